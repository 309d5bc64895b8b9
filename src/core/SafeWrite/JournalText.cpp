/*
 * Reads a journal's JSON text in one bounded pass that leaves long strings in the file, and
 * fetches those strings later, whole or block by block. While a string is open, scan hands its
 * bytes to a StringScan, which checks them and notes where blocks start; everything else is copied
 * into the resulting text, where a marker stands for each string left out. load resolves such a
 * string whole, while read and unescapeASCII work on one block through reused buffers. The
 * recorded positions are absolute, so the file must not change between the scan and these later
 * reads.
 */
#include "SafeWrite/JournalText.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/FileHandle.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace tessary::JournalText {
namespace {

// The most scan holds of the file at once. A run given to takePlain is no longer than this, so a
// kept text exceeds longerThan by at most one read before it is let go.
constexpr std::size_t readSize = 1 << 20;

[[noreturn]] void invalid(const std::string& why) {
    throw MatroskaError::ioError("The rollback journal is not valid: " + why);
}

[[noreturn]] void notJSON() { invalid("not JSON"); }

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A character of a string that stands for itself and starts no sequence.
bool isPlain(std::uint8_t c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Fills into from the position; throws when the file ends first.
void readExactly(FileHandle& file, std::uint64_t position, std::span<std::uint8_t> into) {
    // readAt may give fewer bytes than asked, so it is called again for the rest; zero means the
    // file has no more.
    std::size_t done = 0;
    while (done < into.size()) {
        const std::size_t got = file.readAt(position + done, into.subspan(done));
        if (got == 0) invalid("it ended early");
        done += got;
    }
}

// One string of the text as the scan meets it, checked byte by byte as a JSON
// parser checks it.
class StringScan {
public:
    // An object's key is never left out for its length: the reading looks keys up by their text.
    StringScan(std::uint64_t start, std::uint64_t longerThan, bool key)
        : start_(start), longerThan_(key ? UINT64_MAX : longerThan) {
        blockStarts_.push_back(start);
    }

    // Takes the string's next byte at the file position; true once it was the closing quote.
    bool take(std::uint8_t c, std::uint64_t position) {
        // After a high surrogate only a backslash may follow, so neither a plain character nor the
        // closing quote can leave half a pair behind.
        if (escape_ == 0 && lowSurrogateDue_ && c != '\\') notJSON();
        if (continuations_ > 0) {
            if (c < low_ || c > high_) notJSON();
            // The narrowed bounds hold for the first continuation byte alone; later ones may be
            // anything from 0x80 to 0xBF.
            low_ = 0x80;
            high_ = 0xBF;
            --continuations_;
            keep(c);
            return false;
        }
        if (escape_ == 1) {
            if (lowSurrogateDue_ && c != 'u') notJSON();
            switch (c) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': escape_ = 0; break;
            case 'u': escape_ = 2; value_ = 0; break;
            default: notJSON();
            }
            keep(c);
            return false;
        }
        if (escape_ >= 2) {
            const int digit = hexDigit(c);
            if (digit < 0) notJSON();
            value_ = value_ * 16 + static_cast<std::uint32_t>(digit);
            keep(c);
            // escape_ runs from 2 to 6 over the four digits, so a fourth digit ends the escape and
            // value_ is complete.
            if (++escape_ == 6) {
                escape_ = 0;
                endUnicodeEscape();
            }
            return false;
        }
        if (c == '"') return true;
        if (c < 0x20) notJSON();
        // Called at a character's first byte only, so no block starts inside an escape or a UTF-8
        // sequence.
        beginCharacter(position);
        if (c == '\\') {
            escape_ = 1;
        } else if (c >= 0x80) {
            startSequence(c);
        }
        keep(c);
        return false;
    }

    // Whether the next byte starts a character (no escape or UTF-8 sequence under way).
    [[nodiscard]] bool betweenCharacters() const noexcept {
        return escape_ == 0 && continuations_ == 0 && !lowSurrogateDue_;
    }
    // Takes a run of characters that need no checking beyond their range
    // (printable ASCII but the quote and the backslash) at once.
    void takePlain(std::span<const std::uint8_t> run, std::uint64_t position) {
        // k is the first multiple of blockCharacters not yet passed; zero is skipped because the
        // constructor recorded the first block. With 1,048,570 characters counted and a run of 10
        // at position 5,000, k is 1,048,576 and a block starts at 5,006. A string ending exactly
        // on a multiple gets no empty block after it.
        for (std::uint64_t k = characters_ == 0 ? blockCharacters : (characters_ + blockCharacters - 1) / blockCharacters * blockCharacters;
             k < characters_ + run.size(); k += blockCharacters) {
            blockStarts_.push_back(position + (k - characters_));
        }
        characters_ += run.size();
        // The counting above comes before this return because a left-out string still needs its
        // later block starts.
        if (setAside_) return;
        raw_.append(reinterpret_cast<const char*>(run.data()), run.size());
        if (raw_.size() > longerThan_) leaveOut();
    }

    [[nodiscard]] bool setAside() const noexcept { return setAside_; }
    [[nodiscard]] const std::string& kept() const noexcept { return raw_; }
    // Moves the block starts away, so the scan of this string must be over; end is the closing
    // quote's position, which the range excludes.
    [[nodiscard]] SetAside leftOut(std::uint64_t end) && {
        return {.text = {.start = start_, .end = end}, .blockStarts = std::move(blockStarts_)};
    }

private:
    void beginCharacter(std::uint64_t position) {
        if (characters_ > 0 && characters_ % blockCharacters == 0) blockStarts_.push_back(position);
        ++characters_;
    }
    void keep(std::uint8_t c) {
        if (setAside_) return;
        raw_ += static_cast<char>(c);
        // raw_ holds the text as the file spells it, escapes unresolved: with a limit of 65,536,
        // the 65,537th byte makes the string a left-out one.
        if (raw_.size() > longerThan_) leaveOut();
    }
    void leaveOut() {
        setAside_ = true;
        std::string().swap(raw_);
    }
    void endUnicodeEscape() {
        if (lowSurrogateDue_) {
            if (value_ < 0xDC00 || value_ > 0xDFFF) notJSON();
            lowSurrogateDue_ = false;
        } else if (value_ >= 0xD800 && value_ <= 0xDBFF) {
            lowSurrogateDue_ = true;
        } else if (value_ >= 0xDC00 && value_ <= 0xDFFF) {
            notJSON();
        } else if (value_ == 0) {
            // Left out, so that "\u0000" at the start of a kept string only ever marks a left-out one.
            leaveOut();
        }
    }
    // The byte ranges of well-formed UTF-8, as a JSON parser checks them.
    void startSequence(std::uint8_t c) {
        if (c >= 0xC2 && c <= 0xDF) {
            continuations_ = 1;
        } else if (c == 0xE0) {
            continuations_ = 2;
            // A lower byte would spell in three bytes a character that fits in two; 0x90 after
            // 0xF0 likewise bars overlong four-byte forms.
            low_ = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            continuations_ = 2;
        } else if (c == 0xED) {
            continuations_ = 2;
            // A higher byte would encode a surrogate, U+D800 to U+DFFF, which UTF-8 does not
            // allow.
            high_ = 0x9F;
        } else if (c == 0xF0) {
            continuations_ = 3;
            low_ = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            continuations_ = 3;
        } else if (c == 0xF4) {
            continuations_ = 3;
            // Keeps the character at or below U+10FFFF, the last one Unicode has.
            high_ = 0x8F;
        } else {
            notJSON();
        }
    }

    std::uint64_t start_;
    std::uint64_t longerThan_;
    std::vector<std::uint64_t> blockStarts_;
    // Characters begun so far, counted on after the string is left out; a surrogate pair written
    // as two escapes counts as two.
    std::uint64_t characters_ = 0;
    std::string raw_;
    bool setAside_ = false;
    // 0 outside an escape, 1 after the backslash, 2 to 5 at the digits of \u.
    int escape_ = 0;
    std::uint32_t value_ = 0;
    bool lowSurrogateDue_ = false;
    int continuations_ = 0;
    std::uint8_t low_ = 0x80;
    std::uint8_t high_ = 0xBF;
};

} // namespace

Scanned scan(FileHandle& file, std::uint64_t hashedLength, std::uint64_t longerThan) {
    Scanned scanned;
    SHA256::Hasher hasher;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[readSize]);
    // Outlives each read, so a string, an escape or a UTF-8 sequence may be split between two
    // pieces.
    std::optional<StringScan> string;
    // Outside strings: the open objects and arrays, and the last character that is not white space.
    std::string containers;
    char last = 0;
    std::uint64_t position = 0;
    for (;;) {
        const std::size_t got = file.readAt(position, std::span(buffer.get(), readSize));
        if (got == 0) break;
        const std::span<const std::uint8_t> piece(buffer.get(), got);
        if (position < hashedLength) {
            // Only the part before hashedLength counts: with hashedLength 1,500,000, a full piece
            // at 1,048,576 adds its first 451,424 bytes.
            hasher.update(piece.first(static_cast<std::size_t>(std::min<std::uint64_t>(got, hashedLength - position))));
        }
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint8_t c = piece[i];
            const std::uint64_t at = position + i;
            // Long Base64 text passes here in runs; a byte inside an unfinished escape, sequence
            // or surrogate pair must go to take, which checks it.
            if (string && string->betweenCharacters() && isPlain(c)) {
                std::size_t end = i + 1;
                while (end < got && isPlain(piece[end])) ++end;
                string->takePlain(piece.subspan(i, end - i), at);
                i = end - 1;
                continue;
            }
            if (!string) {
                scanned.text += static_cast<char>(c);
                if (c == '"') {
                    // In {"a":"b"} the first quote follows a brace and opens a key, the second
                    // follows a colon and opens a value. The stack is needed because a comma
                    // inside an array is followed by a value.
                    const bool key = !containers.empty() && containers.back() == '{' && (last == '{' || last == ',');
                    string.emplace(at + 1, longerThan, key);
                } else if (c == '{' || c == '[') {
                    containers += static_cast<char>(c);
                } else if ((c == '}' || c == ']') && !containers.empty()) {
                    containers.pop_back();
                }
                // Set after the key test, which needs the character before the quote.
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') last = static_cast<char>(c);
                continue;
            }
            if (!string->take(c, at)) continue;
            if (string->setAside()) {
                // The index counts from 0 and is taken before the push, so it matches the string's
                // place in setAside.
                scanned.text += "\\u0000" + std::to_string(scanned.setAside.size());
                scanned.setAside.push_back(std::move(*string).leftOut(at));
            } else {
                scanned.text += string->kept();
            }
            scanned.text += '"';
            string.reset();
        }
        position += got;
    }
    if (string) notJSON();
    scanned.digest = hasher.finish();
    return scanned;
}

void read(FileHandle& file, ByteRange text, std::string& into) {
    // Resizing keeps the buffer's capacity, so later blocks of no greater length need no new
    // allocation.
    into.resize(static_cast<std::size_t>(text.length()));
    readExactly(file, text.start, std::span(reinterpret_cast<std::uint8_t*>(into.data()), into.size()));
}

std::string raw(FileHandle& file, ByteRange text) {
    std::string out;
    read(file, text, out);
    return out;
}

std::string load(FileHandle& file, const SetAside& string) {
    // The range excludes the quotes, so they are put back to make a complete JSON value. With
    // exceptions off, a bad text gives a discarded value, which is no string and is refused below.
    const nlohmann::json value = nlohmann::json::parse("\"" + raw(file, string.text) + "\"", nullptr, false);
    if (!value.is_string()) notJSON();
    return value.get<std::string>();
}

bool unescapeASCII(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Copied in runs between escapes: a block is a megabyte of text.
        const std::size_t escape = std::min(text.find('\\', i), text.size());
        out.append(text.substr(i, escape - i));
        i = escape;
        if (i == text.size()) break;
        // Steps to the letter after the backslash; a text that ends on the backslash has none.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            if (text.size() - i < 5) return false;
            std::uint32_t value = 0;
            for (std::size_t k = 1; k <= 4; ++k) {
                const int digit = hexDigit(static_cast<std::uint8_t>(text[i + k]));
                if (digit < 0) return false;
                value = value * 16 + static_cast<std::uint32_t>(digit);
            }
            if (value >= 0x80) return false;
            out += static_cast<char>(value);
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return true;
}

} // namespace tessary::JournalText
