/*
 * Writes a journal record as JSON ended by a SHA-256 checksum and reads it back, refusing text
 * that breaks the record's rules. Writing runs through one Emitter, which buffers, hashes and
 * counts the characters; encodeStoring also draws original bytes from its caller block by block
 * and then puts what it learnt of them into the record. Reading starts from a whole text or from a
 * scan of the journal file, and a Decoder hides the difference from the functions that build the
 * record. Decoding does not enforce the checksum: checksumMatches and the result of read report
 * it, and the caller has to look.
 */
#include "SafeWrite/JournalRecord.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/SHA256.hpp"
#include "Platform/Text.hpp"
#include "SafeWrite/JournalText.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace tessary {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void invalid(const std::string& why) {
    throw MatroskaError::ioError("The rollback journal is not valid: " + why);
}

// A null value counts as an absent one, so a mandatory key that is null is reported as missing.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& required(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr) invalid(std::string("missing key \"") + key + "\"");
    return *value;
}

std::uint64_t unsignedValue(const Json& value, const char* key) {
    // Only integers that were written without sign or fraction; the parser keeps
    // the full 64-bit range for those.
    if (!value.is_number_unsigned()) invalid(std::string("\"") + key + "\" is not an unsigned integer");
    // The parser turns an integer too large for 64 bits into a floating-point number, so
    // 18446744073709551616 was refused above and does not arrive here wrapped to 0.
    return value.get<std::uint64_t>();
}

// Reads the journal's values; after a scan of its file, the strings the scan
// left there are read back from it, and original bytes whose text was left
// there stay there.
class Decoder {
public:
    // Without a file each string stands for itself, as when a whole text is decoded.
    Decoder() = default;
    Decoder(FileHandle& file, const std::vector<JournalText::SetAside>& setAside) : file_(&file), setAside_(&setAside) {}

    [[nodiscard]] std::string text(const Json& value, const char* key) const {
        // The type is tested before leftOut, whose get_ref would throw the library's own exception
        // for a value that is not a string.
        if (!value.is_string()) invalid(std::string("\"") + key + "\" is not a string");
        if (const JournalText::SetAside* left = leftOut(value)) return JournalText::load(*file_, *left);
        return value.get<std::string>();
    }

    [[nodiscard]] Bytes bytes(const Json& value, const char* key) const {
        const auto bytes = Base64::decoded(text(value, key));
        if (!bytes) invalid(std::string("\"") + key + "\" is not Base64");
        return *bytes;
    }

    // A range's original bytes: held, or stored when their text stays in the file.
    void original(const Json& value, const char* key, JournalByteRange& range) const {
        if (!value.is_string()) invalid(std::string("\"") + key + "\" is not a string");
        const JournalText::SetAside* left = leftOut(value);
        if (left == nullptr) {
            range.originalBytes = bytes(value, key);
            return;
        }
        // Checked here once, block by block, as a whole string would be; each
        // block's digest then guards every later read of it.
        JournalStoredBytes stored{.blockStarts = left->blockStarts, .textEnd = left->text.end};
        std::string raw;
        std::string text;
        Bytes decoded;
        for (std::size_t block = 0; block < stored.blockStarts.size(); ++block) {
            // JournalReader finds a block by dividing a position by the block length, so each
            // block before the last must have its full text; the last alone may be short or
            // padded.
            const bool last = block + 1 == stored.blockStarts.size();
            JournalText::read(*file_, stored.blockText(block), raw);
            // Padding only at the very end, as in one Base64 text.
            const bool whole = JournalText::unescapeASCII(raw, text) &&
                               (last || (text.size() == JournalText::blockCharacters && text.back() != '='));
            if (!whole || !Base64::decode(text, decoded)) invalid(std::string("\"") + key + "\" is not Base64");
            stored.length += decoded.size();
            // The digest is made from what the file holds now, not taken from the journal. It
            // shows a change after this reading; damage from before is for the checksum to tell.
            stored.blockDigests.push_back(SHA256::digest(decoded));
        }
        // originalBytes stays empty in this case, and a set storedOriginal is what tells readers
        // to go to the file.
        range.storedOriginal = std::move(stored);
    }

private:
    // The string the scan left in the file that the value stands for, if any.
    [[nodiscard]] const JournalText::SetAside* leftOut(const Json& value) const {
        if (setAside_ == nullptr) return nullptr;
        // A string left in the file is stood for by a NUL character and its decimal index in the
        // list: NUL followed by 12 gives 1, then 1 * 10 + 2, the thirteenth entry.
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty() || text.front() != '\0') return nullptr;
        std::size_t index = 0;
        for (std::size_t i = 1; i < text.size(); ++i) index = index * 10 + static_cast<std::size_t>(text[i] - '0');
        // A NUL alone carries no index, and an index past the list has no string to stand for.
        if (text.size() < 2 || index >= setAside_->size()) invalid("not JSON");
        return &(*setAside_)[index];
    }

    // Both pointers are null or both are set, which is why leftOut tests only one. Neither is
    // owned: the file and the list must outlive the decoder.
    FileHandle* file_ = nullptr;
    const std::vector<JournalText::SetAside>* setAside_ = nullptr;
};

const Json& objectValue(const Json& value, const char* key) {
    if (!value.is_object()) invalid(std::string("\"") + key + "\" is not an object");
    return value;
}

// Hands the value back so that it can be looped over at once. The test must come first, since the
// library would also iterate an object's members or a single value.
const Json& arrayValue(const Json& value, const char* key) {
    if (!value.is_array()) invalid(std::string("\"") + key + "\" is not an array");
    return value;
}

// The path's bytes when the journal holds them, else its text.
std::string decodePath(const Decoder& decoder, const Json& json, const Json& text, const std::string& key) {
    std::string path = decoder.text(text, key.c_str());
    // The exact bytes of "targetPath" stand under "targetPathBytes". The readable text is read
    // even when they replace it, so it must be a string in either case.
    const std::string bytesKey = key + "Bytes";
    if (const Json* bytes = member(json, bytesKey.c_str())) {
        const Bytes exact = decoder.bytes(*bytes, bytesKey.c_str());
        path.assign(exact.begin(), exact.end());
    }
    return path;
}

// Every journal this version writes ends with this member and the closing
// brace; the checksum covers every byte before the member.
constexpr std::string_view checksumOpening = ",\"checksum\":\"";
// A SHA-256 digest has 32 bytes, each written as two hexadecimal digits.
constexpr std::size_t checksumDigits = 64;

std::string checksumOf(std::string_view text) {
    return SHA256::hex(SHA256::digest(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

// A piece that names more than one kind is read as the first of bytes, zeros and copyOf. Lengths
// are not judged here, because what a piece may hold or copy depends on the rest of the record;
// checkAllPieces does that at the end.
std::vector<JournalPiece> decodePieces(const Decoder& decoder, const Json& json, const char* key) {
    std::vector<JournalPiece> pieces;
    for (const Json& piece : arrayValue(json, key)) {
        objectValue(piece, key);
        if (const Json* bytes = member(piece, "bytes")) {
            pieces.push_back({.bytes = decoder.bytes(*bytes, "bytes")});
        } else if (const Json* zeros = member(piece, "zeros")) {
            pieces.push_back({.zeros = unsignedValue(*zeros, "zeros")});
        } else if (const Json* copy = member(piece, "copyOf")) {
            if (!copy->is_array() || copy->size() != 2) invalid("a copied piece is not a pair");
            const ByteRange range{.start = unsignedValue((*copy)[0], "copyOf"), .end = unsignedValue((*copy)[1], "copyOf")};
            // An equal pair such as [7,7] is an empty copy and passes; [9,7] is refused, as its
            // unsigned length would wrap.
            if (range.start > range.end) invalid("a copied piece ends before it starts");
            pieces.push_back({.copyOf = range});
        } else {
            invalid(std::string("a piece of \"") + key + "\" is neither bytes, zeros nor a copy");
        }
    }
    return pieces;
}

// Serves the ranges and the cut-off tail alike. Planned bytes and planned pieces may both be set
// on return; checkAllPieces refuses the combinations that are not allowed.
JournalByteRange decodeRange(const Decoder& decoder, const Json& json, const char* key) {
    objectValue(json, key);
    JournalByteRange range{.offset = unsignedValue(required(json, "offset"), "offset")};
    decoder.original(required(json, "originalBytes"), "originalBytes", range);
    if (const Json* planned = member(json, "plannedBytes")) range.plannedBytes = decoder.bytes(*planned, "plannedBytes");
    if (const Json* pieces = member(json, "plannedPieces")) {
        range.plannedPieces = decodePieces(decoder, *pieces, "plannedPieces");
    }
    return range;
}

// The pieces fill their range exactly and copy only bytes the record holds;
// the lengths are checked before anything else, so a crafted journal cannot
// make anything larger than it says.
void checkPieces(const JournalRecord& record, const std::vector<JournalPiece>& pieces, std::uint64_t expectedLength,
                 bool zerosAllowed) {
    // An upper bound for the length of a copy, in which overlapping ranges count twice. Two ranges
    // of 100 bytes give 200: a copy of 201 is refused at once, while one of 150 passes on to
    // holdsOriginal for the exact answer.
    std::uint64_t held = record.truncatedTail ? record.truncatedTail->originalLength() : 0;
    for (const JournalByteRange& range : record.ranges) {
        held = CheckedArithmetic::saturatingAdd(held, range.originalLength());
    }
    std::uint64_t total = 0;
    for (const JournalPiece& piece : pieces) {
        if (!piece.bytes && !piece.copyOf && !zerosAllowed) invalid("appended bytes hold a run of zeros");
        if (piece.copyOf && piece.copyOf->length() > held) invalid("a copied piece lies outside the journal's original bytes");
        // Tested before it is added, so the total cannot overflow or pass the expected length.
        // With 10 expected and 6 reached, a piece of 4 fits and one of 5 is refused.
        if (piece.length() > expectedLength - std::min(total, expectedLength)) invalid("pieces run past their range");
        total += piece.length();
    }
    if (total != expectedLength) invalid("pieces do not fill their range");
    // A second pass, because holdsOriginal gathers and merges the record's ranges on each call;
    // the cheap length tests have refused what they can by now.
    for (const JournalPiece& piece : pieces) {
        if (piece.copyOf && !record.holdsOriginal(*piece.copyOf)) {
            invalid("a copied piece lies outside the journal's original bytes");
        }
    }
}

JournalFingerprint decodeFingerprint(const Decoder& decoder, const Json& fingerprint) {
    objectValue(fingerprint, "fingerprint");
    JournalFingerprint decoded;
    for (const Json& pair : arrayValue(required(fingerprint, "ranges"), "ranges")) {
        if (!pair.is_array() || pair.size() != 2) invalid("a fingerprint range is not a pair");
        const ByteRange range{.start = unsignedValue(pair[0], "ranges"), .end = unsignedValue(pair[1], "ranges")};
        if (range.start > range.end) invalid("a fingerprint range ends before it starts");
        decoded.ranges.push_back(range);
    }
    // Kept as the text it is: neither its length nor its digits are checked here.
    decoded.sha256 = decoder.text(required(fingerprint, "sha256"), "sha256");
    return decoded;
}

std::vector<JournalPlannedBytes> decodeAppends(const Decoder& decoder, const Json& appends) {
    std::vector<JournalPlannedBytes> decoded;
    for (const Json& append : arrayValue(appends, "plannedAppends")) {
        objectValue(append, "plannedAppends");
        JournalPlannedBytes planned{.offset = unsignedValue(required(append, "offset"), "offset")};
        // Pieces win over bytes when an append has both, and one of the two must be there.
        if (const Json* pieces = member(append, "pieces")) {
            planned.pieces = decodePieces(decoder, *pieces, "pieces");
        } else {
            planned.bytes = decoder.bytes(required(append, "bytes"), "bytes");
        }
        decoded.push_back(std::move(planned));
    }
    return decoded;
}

// Pieces stay pieces: what they copy may be far too large to be made bytes.
void checkAllPieces(const JournalRecord& record) {
    // The tail may have planned bytes but no pieces. Writing does not test this, so a record whose
    // tail has pieces could be written and then not read back.
    if (record.truncatedTail && record.truncatedTail->plannedPieces) invalid("the cut-off tail has planned pieces");
    for (const JournalByteRange& range : record.ranges) {
        if (!range.plannedPieces) continue;
        if (range.plannedBytes) invalid("a range has planned bytes twice");
        // Planned pieces replace a range in place, so together they must be as long as its
        // original bytes.
        checkPieces(record, *range.plannedPieces, range.originalLength(), true);
    }
    if (!record.plannedAppends) return;
    for (const JournalPlannedBytes& append : *record.plannedAppends) {
        if (!append.pieces) continue;
        // An append states no length of its own, so the sum of its pieces serves as the expected
        // one. It is added up with an overflow check, as a wrapped sum would make the comparison
        // in checkPieces meaningless.
        std::uint64_t length = 0;
        for (const JournalPiece& piece : *append.pieces) {
            if (!piece.bytes && !piece.copyOf) invalid("appended bytes hold a run of zeros");
            const auto sum = CheckedArithmetic::add(length, piece.length());
            if (!sum) invalid("appended pieces are too long");
            length = *sum;
        }
        checkPieces(record, *append.pieces, length, false);
    }
}

JournalRecord decodedJSON(const Json& json, const Decoder& decoder) {
    JournalRecord record;
    const auto id = UUID::parse(decoder.text(required(json, "id"), "id"));
    if (!id) invalid("\"id\" is not a UUID");
    record.id = *id;
    record.targetPath = decodePath(decoder, json, required(json, "targetPath"), "targetPath");
    record.originalFileSize = unsignedValue(required(json, "originalFileSize"), "originalFileSize");
    if (const Json* hash = member(json, "clusterSHA256Hex")) {
        record.clusterSHA256Hex = decoder.text(*hash, "clusterSHA256Hex");
    }
    const auto createdAt = journalDate(decoder.text(required(json, "createdAt"), "createdAt"));
    if (!createdAt) invalid("\"createdAt\" is not an ISO 8601 date and time");
    record.createdAt = *createdAt;
    for (const Json& range : arrayValue(required(json, "ranges"), "ranges")) {
        record.ranges.push_back(decodeRange(decoder, range, "ranges"));
    }
    if (const Json* volume = member(json, "volumePath")) {
        record.volumePath = decodePath(decoder, json, *volume, "volumePath");
    }
    if (const Json* fingerprint = member(json, "fingerprint")) record.fingerprint = decodeFingerprint(decoder, *fingerprint);
    if (const Json* appends = member(json, "plannedAppends")) record.plannedAppends = decodeAppends(decoder, *appends);
    if (const Json* size = member(json, "plannedFinalFileSize")) {
        record.plannedFinalFileSize = unsignedValue(*size, "plannedFinalFileSize");
    }
    if (const Json* tail = member(json, "truncatedTail")) {
        record.truncatedTail = decodeRange(decoder, *tail, "truncatedTail");
    }
    // Comes last because a copied piece may refer to any range or to the tail, and these must all
    // be decoded first.
    checkAllPieces(record);
    return record;
}

// Writes the text in bounded pieces with every slash escaped, hashing what it
// writes for the checksum.
class Emitter {
public:
    // The room beyond flushSize is for one encoded group: 49152 bytes become 65536 Base64
    // characters, or 131072 if each were a slash and took two.
    explicit Emitter(const std::function<void(std::string_view)>& write) : write_(write) {
        // Never grown while it is used: large journals pass megabytes through it.
        buffer_.reserve(flushSize + 2 * group * 4 / 3 + 64);
    }

    // In JSON a slash can stand only inside a string, where \/ means the same, so structure and
    // values can both pass through here. The text ab/cd is written as six characters, and
    // position() counts them after the escaping.
    void raw(std::string_view text) {
        // Copied in runs between slashes: megabytes of Base64 pass through here.
        for (std::size_t slash; (slash = text.find('/')) != std::string_view::npos; text.remove_prefix(slash + 1)) {
            buffer_.append(text.substr(0, slash));
            buffer_.append("\\/");
        }
        buffer_.append(text);
        if (buffer_.size() >= flushSize) flush();
    }
    // Where the next character goes in the whole text.
    [[nodiscard]] std::uint64_t position() const noexcept { return flushed_ + buffer_.size(); }
    // The library's dump quotes and escapes the text and throws when it is not valid UTF-8; that
    // exception is turned into this program's own. Paths that may not be UTF-8 go through emitPath
    // instead.
    void string(const std::string& text) {
        try {
            raw(Json(text).dump());
        } catch (const nlohmann::json::exception& error) {
            throw MatroskaError::encodingError(std::string("Could not encode the rollback journal: ") + error.what());
        }
    }
    void number(std::uint64_t value) { raw(std::to_string(value)); }
    void base64(ByteView bytes) {
        raw("\"");
        base64Text(bytes);
        raw("\"");
    }
    // The Base64 text alone, encoded in whole groups of three bytes, so that the pieces join into one text.
    void base64Text(ByteView bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += group) {
            Base64::encode(bytes.subspan(at, std::min(group, bytes.size() - at)), encoded_);
            raw(encoded_);
        }
    }
    // Ends the text with the checksum of everything before it.
    void finish() {
        // The flush must come first, so that the hasher has seen all the text before it is
        // finished. The checksum member then goes straight to write_, past the hasher, because it
        // covers only what stands before it. Nothing may be emitted after this.
        flush();
        std::string member(checksumOpening);
        member += SHA256::hex(hasher_.finish());
        member += "\"}";
        write_(member);
    }

private:
    static constexpr std::size_t flushSize = 1 << 20;
    // Bytes encoded at a time: small enough for the buffers to be reused.
    static constexpr std::size_t group = 3 * 16 * 1024;
    // Hashes exactly the bytes it passes on, slashes already escaped, so that the checksum fits
    // the file as it is read. The count grows by what the buffer loses, which leaves position()
    // the same before and after a flush.
    void flush() {
        if (buffer_.empty()) return;
        hasher_.update(ByteView(reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()));
        write_(buffer_);
        flushed_ += buffer_.size();
        buffer_.clear();
    }

    // Held by reference: the function must live as long as the emitter.
    const std::function<void(std::string_view)>& write_;
    std::string buffer_;
    std::string encoded_;
    std::uint64_t flushed_ = 0;
    SHA256::Hasher hasher_;
};

// A piece with neither bytes nor a copy is written as a run of zeros, even when its length is 0.
void emitPieces(Emitter& out, const std::vector<JournalPiece>& pieces) {
    out.raw("[");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.raw(",");
        const JournalPiece& piece = pieces[i];
        if (piece.bytes) {
            out.raw("{\"bytes\":");
            out.base64(*piece.bytes);
        } else if (piece.copyOf) {
            out.raw("{\"copyOf\":[");
            out.number(piece.copyOf->start);
            out.raw(",");
            out.number(piece.copyOf->end);
            out.raw("]");
        } else {
            out.raw("{\"zeros\":");
            out.number(piece.zeros);
        }
        out.raw("}");
    }
    out.raw("]");
}

// Original bytes read from the file before the write and written into the
// journal a block at a time, and what was learnt of each stored range, in the
// order the ranges are written.
struct Storing {
    // Borrowed from the caller of encodeStoring. It must fill the whole span or throw, since the
    // buffer is hashed and encoded without asking how much was read.
    const std::function<void(std::uint64_t position, std::span<std::uint8_t> into)>& read;
    std::vector<JournalStoredBytes> learned;

    void emit(Emitter& out, const JournalByteRange& range) {
        // Only the length is taken from the range; block starts and digests are learnt anew. A
        // length of 0 writes an empty string and leaves both lists empty.
        JournalStoredBytes stored{.length = range.storedOriginal->length};
        // Filled by each read before it is used: never cleared.
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[JournalStoredBytes::blockLength]);
        out.raw("\"");
        for (std::uint64_t at = 0; at < stored.length; at += JournalStoredBytes::blockLength) {
            const std::span<std::uint8_t> block(
                buffer.get(), static_cast<std::size_t>(std::min(stored.length - at, JournalStoredBytes::blockLength)));
            // The position counts in the file being described, not in the journal, hence the
            // range's offset.
            read(range.offset + at, block);
            // Digest and text are made from the same buffer, so a second read of the file cannot
            // make them differ.
            stored.blockDigests.push_back(SHA256::digest(block));
            // Taken before the block's text is emitted and counted in escaped characters, so it is
            // the place in the journal itself where reading has to begin.
            stored.blockStarts.push_back(out.position());
            // Blocks join into one Base64 text only if a full block needs no padding, which asks
            // for a blockLength divisible by three.
            out.base64Text(block);
        }
        // Taken before the closing quote, which does not belong to the last block's text.
        stored.textEnd = out.position();
        out.raw("\"");
        learned.push_back(std::move(stored));
    }
};

// Stored bytes can be written only with a Storing to fetch them. Without one this throws, and part
// of the text may already have gone to the output by then.
void emitRange(Emitter& out, const JournalByteRange& range, Storing* storing) {
    out.raw("{\"offset\":");
    out.number(range.offset);
    out.raw(",\"originalBytes\":");
    if (!range.storedOriginal) {
        out.base64(range.originalBytes);
    } else if (storing != nullptr) {
        storing->emit(out, range);
    } else {
        throw MatroskaError::encodingError("Could not encode the rollback journal: the original bytes at offset " +
                                           std::to_string(range.offset) + " are kept in a journal file");
    }
    if (range.plannedBytes) {
        out.raw(",\"plannedBytes\":");
        out.base64(*range.plannedBytes);
    }
    if (range.plannedPieces) {
        out.raw(",\"plannedPieces\":");
        emitPieces(out, *range.plannedPieces);
    }
    out.raw("}");
}

// Writes its own leading comma, so a path cannot be the first member of the object. A path that is
// not UTF-8 gets a readable form under its key and its exact bytes in a second member, which
// decodePath prefers.
void emitPath(Emitter& out, const std::string& key, const std::string& path) {
    out.raw(",\"" + key + "\":");
    if (Text::isValidUTF8(path)) {
        out.string(path);
        return;
    }
    out.string(Text::fromCodePoints(Text::codePoints(path)));
    out.raw(",\"" + key + "Bytes\":");
    out.base64(ByteView(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
}

} // namespace

std::string journalDateText(std::chrono::sys_seconds date) {
    // Rounded down rather than toward zero, so that a time before 1970 still leaves a time of day
    // that is not negative: one second before the epoch is 1969-12-31 with 86399 seconds, written
    // as 23:59:59.
    const auto days = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::hh_mm_ss time{date - days};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

// Accepts only the one form journalDateText writes for years 0000 to 9999. The length is tested
// first, which makes the fixed positions below valid.
std::optional<std::chrono::sys_seconds> journalDate(std::string_view text) {
    // YYYY-MM-DDThh:mm:ssZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    // Reads digits one by one, so that a sign or a blank, which library conversions often allow,
    // makes the date invalid.
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    // The calendar check refuses days that do not exist, such as 2023-02-29; a leap second written
    // as 60 is refused too.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return std::chrono::sys_days(ymd) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

std::string JournalRecord::encoded() const {
    std::string text;
    // Gathers the whole text in memory, and like encode it throws for a record with stored
    // original bytes.
    encode([&text](std::string_view piece) { text += piece; });
    return text;
}

namespace {

// Compact JSON, absent fields left out, in this order; a journal damaged on
// the disk must never be applied, so a checksum of all before it ends it.
void emitRecord(Emitter& out, const JournalRecord& record, Storing* storing) {
    // The id comes first and without a comma, which lets each later member start with its own,
    // whether or not the optional ones before it are there.
    out.raw("{\"id\":");
    out.string(record.id.text());
    emitPath(out, "targetPath", record.targetPath);
    out.raw(",\"originalFileSize\":");
    out.number(record.originalFileSize);
    if (record.clusterSHA256Hex) {
        out.raw(",\"clusterSHA256Hex\":");
        out.string(*record.clusterSHA256Hex);
    }
    out.raw(",\"createdAt\":");
    out.string(journalDateText(record.createdAt));
    out.raw(",\"ranges\":[");
    for (std::size_t i = 0; i < record.ranges.size(); ++i) {
        if (i > 0) out.raw(",");
        emitRange(out, record.ranges[i], storing);
    }
    out.raw("]");
    if (record.volumePath) emitPath(out, "volumePath", *record.volumePath);
    if (const auto& fingerprint = record.fingerprint) {
        out.raw(",\"fingerprint\":{\"ranges\":[");
        for (std::size_t i = 0; i < fingerprint->ranges.size(); ++i) {
            // The comma belongs to the opening of each pair after the first, so an empty list
            // comes out as [].
            out.raw(i > 0 ? ",[" : "[");
            out.number(fingerprint->ranges[i].start);
            out.raw(",");
            out.number(fingerprint->ranges[i].end);
            out.raw("]");
        }
        out.raw("],\"sha256\":");
        out.string(fingerprint->sha256);
        out.raw("}");
    }
    if (const auto& appends = record.plannedAppends) {
        out.raw(",\"plannedAppends\":[");
        for (std::size_t i = 0; i < appends->size(); ++i) {
            const JournalPlannedBytes& append = (*appends)[i];
            out.raw(i > 0 ? ",{\"offset\":" : "{\"offset\":");
            out.number(append.offset);
            // Just one of the two is written, pieces before bytes, which is the order
            // decodeAppends looks for them.
            if (append.pieces) {
                out.raw(",\"pieces\":");
                emitPieces(out, *append.pieces);
            } else {
                out.raw(",\"bytes\":");
                out.base64(append.bytes);
            }
            out.raw("}");
        }
        out.raw("]");
    }
    if (record.plannedFinalFileSize) {
        out.raw(",\"plannedFinalFileSize\":");
        out.number(*record.plannedFinalFileSize);
    }
    if (record.truncatedTail) {
        out.raw(",\"truncatedTail\":");
        emitRange(out, *record.truncatedTail, storing);
    }
    // Flushes what is left in the buffer; without this call the end of the text would be lost
    // along with the checksum.
    out.finish();
}

} // namespace

// Nothing planned gives no value, which differs from 0, a plan that leaves no bytes. The sum
// saturates because a record built in memory may not have passed checkAllPieces.
std::optional<std::uint64_t> JournalByteRange::plannedLength() const noexcept {
    if (plannedPieces) {
        std::uint64_t total = 0;
        for (const JournalPiece& piece : *plannedPieces) total = CheckedArithmetic::saturatingAdd(total, piece.length());
        return total;
    }
    if (plannedBytes) return plannedBytes->size();
    return std::nullopt;
}

void JournalRecord::encode(const std::function<void(std::string_view)>& write) const {
    Emitter out(write);
    emitRecord(out, *this, nullptr);
}

// The learnt positions count from the first character written, so they are of use only if the
// pieces passed to write make up the journal file from its very start.
void JournalRecord::encodeStoring(const std::function<void(std::string_view)>& write,
                                  const std::function<void(std::uint64_t, std::span<std::uint8_t>)>& original) {
    Emitter out(write);
    Storing storing{.read = original};
    emitRecord(out, *this, &storing);
    // Learnt in the order the ranges were written: the ranges, then the tail.
    auto learned = storing.learned.begin();
    // The record is changed only after the whole text was written: if a read or a write throws,
    // its stored ranges keep what they had. Each stored range takes one entry, and held ranges
    // take none.
    for (JournalByteRange& range : ranges) {
        if (range.storedOriginal) range.storedOriginal = std::move(*learned++);
    }
    if (truncatedTail && truncatedTail->storedOriginal) truncatedTail->storedOriginal = std::move(*learned++);
}

// Ranges are merged first, because a stretch may be held by several together: with 0 to 12 and 10
// to 20 held, 5 to 15 lies in neither alone but within the merged 0 to 20. An empty range counts
// as held wherever it lies.
bool JournalRecord::holdsOriginal(ByteRange range) const {
    if (range.isEmpty()) return true;
    std::vector<ByteRange> held;
    const auto add = [&held](const JournalByteRange& stretch) {
        held.push_back({.start = stretch.offset,
                        .end = CheckedArithmetic::saturatingAdd(stretch.offset, stretch.originalLength())});
    };
    for (const JournalByteRange& stretch : ranges) add(stretch);
    if (truncatedTail) add(*truncatedTail);
    const std::vector<ByteRange> merged = FileRanges::merged(std::move(held));
    return std::any_of(merged.begin(), merged.end(),
                       [&](const ByteRange& part) { return part.start <= range.start && range.end <= part.end; });
}

bool JournalRecord::checksumMatches(std::string_view text) {
    // The opening has 13 characters, the digest 64 and the closing quote and brace 2, so the
    // member is 79 characters long.
    const std::size_t memberLength = checksumOpening.size() + checksumDigits + 2;
    if (text.size() > memberLength && text.ends_with("\"}")) {
        const std::string_view before = text.substr(0, text.size() - memberLength);
        const std::string_view member = text.substr(before.size());
        if (member.starts_with(checksumOpening)) {
            // With the member in its place the comparison alone decides, and the text is not
            // parsed.
            return member.substr(checksumOpening.size(), checksumDigits) == checksumOf(before);
        }
    }
    // Not where this version writes it: a journal of an earlier version has
    // none at all; one anywhere else, or in another form, was not written so.
    const Json json = Json::parse(text, nullptr, false);
    return !json.is_discarded() && json.is_object() && !json.contains("checksum");
}

JournalRecord JournalRecord::decoded(std::string_view text) {
    // With these arguments the parser gives a discarded value instead of throwing, so that bad
    // text ends in the journal's own error.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) invalid("not JSON");
    if (!json.is_object()) invalid("not a JSON object");
    return decodedJSON(json, Decoder());
}

// Decodes the journal from its file without holding the long strings the scan sets aside. The file
// must stay unchanged during the call, as the decoder goes back to it for them.
JournalRecord::FromFile JournalRecord::read(FileHandle& journalFile, std::uint64_t longerThan) {
    const std::uint64_t size = journalFile.size();
    const std::uint64_t memberLength = checksumOpening.size() + checksumDigits + 2;
    // In a file of 1079 bytes the checksum member would start at 1000. A file too short for one
    // gives 0 here, and the member is then not looked for.
    const std::uint64_t before = size > memberLength ? size - memberLength : 0;
    const JournalText::Scanned scanned = JournalText::scan(journalFile, before, longerThan);
    const Json json = Json::parse(scanned.text, nullptr, false);
    if (json.is_discarded()) invalid("not JSON");
    if (!json.is_object()) invalid("not a JSON object");
    FromFile read{.record = decodedJSON(json, Decoder(journalFile, scanned.setAside))};
    // As checksumMatches tells it of the whole text.
    read.checksumMatches = !json.contains("checksum");
    // Up to here the answer is true only for a journal without a checksum key. One that has it
    // needs the member at the very end and a digest equal to that of the scan; otherwise the
    // answer stays false.
    if (size > memberLength) {
        const std::string member = JournalText::raw(journalFile, {.start = before, .end = size});
        if (member.ends_with("\"}") && member.starts_with(checksumOpening)) {
            read.checksumMatches = member.substr(checksumOpening.size(), checksumDigits) == SHA256::hex(scanned.digest);
        }
    }
    return read;
}

} // namespace tessary
