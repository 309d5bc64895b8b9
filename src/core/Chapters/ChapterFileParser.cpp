#include "Chapters/ChapterFileParser.hpp"

#include "Chapters/ChapterFileError.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Text.hpp"
#include "Platform/XMLReader.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace tessary::ChapterFileParser {
namespace {

using CheckedArithmetic::add;
using CheckedArithmetic::multiply;

// Reads the whole file, refusing it when it holds more than maximumFileSize bytes.
std::string readFile(const std::filesystem::path& path) {
    const auto bytes = FileSystemCalls::readWholeFile(path, maximumFileSize);
    if (!bytes) throw ChapterFileError::noChapters("The file is larger than 16 MiB.");
    return {bytes->begin(), bytes->end()};
}

// Every byte is one character in ISO Latin-1, so this reading never fails.
std::string latin1ToUTF8(std::string_view bytes) {
    std::u32string points;
    points.reserve(bytes.size());
    for (const char byte : bytes) points.push_back(static_cast<unsigned char>(byte));
    return Text::fromCodePoints(points);
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto next = multiply(value, 10).and_then([&](std::uint64_t tens) {
            return add(tens, static_cast<std::uint64_t>(c - '0'));
        });
        if (!next) return std::nullopt;
        value = *next;
    }
    return value;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = std::min(text.find(separator, from), text.size());
        if (at > from) pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

// "h:mm:ss" with an optional fraction of a second, in nanoseconds. Minutes and
// seconds of 60 and more count as they are; a comma is no decimal separator; a
// time beyond 64 bits of nanoseconds is no time.
std::optional<std::uint64_t> timestamp(std::string_view text) {
    const auto pieces = nonEmptyPieces(text, ':');
    if (pieces.size() != 3) return std::nullopt;
    const auto hours = decimal(pieces[0]);
    const auto minutes = decimal(pieces[1]);
    if (!hours || !minutes) return std::nullopt;

    const std::string_view secondsPiece = pieces[2];
    const std::size_t dot = secondsPiece.find('.');
    std::string_view whole = secondsPiece.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : secondsPiece.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // ".5" is half a second, not five seconds.
    const auto seconds = whole.empty() ? std::optional<std::uint64_t>(0) : decimal(whole);
    if (!seconds) return std::nullopt;

    std::uint64_t fractionNs = 0;
    if (!fraction.empty()) {
        fraction = fraction.substr(0, 9); // finer digits are cut off
        const auto digits = decimal(fraction);
        if (!digits) return std::nullopt;
        fractionNs = *digits;
        for (std::size_t i = fraction.size(); i < 9; ++i) fractionNs *= 10;
    }

    const auto hourSeconds = multiply(*hours, 3600);
    const auto minuteSeconds = multiply(*minutes, 60);
    if (!hourSeconds || !minuteSeconds) return std::nullopt;
    return add(*hourSeconds, *minuteSeconds)
        .and_then([&](std::uint64_t total) { return add(total, *seconds); })
        .and_then([](std::uint64_t total) { return multiply(total, 1'000'000'000); })
        .and_then([&](std::uint64_t totalNs) { return add(totalNs, fractionNs); });
}

// The length in bytes of the line break starting at the position, 0 when none
// does: line feed, vertical tab, form feed, carriage return, next line (U+0085)
// and the line and paragraph separators (U+2028, U+2029).
std::size_t lineBreakLength(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned first = byte(at);
    if (first >= 0x0A && first <= 0x0D) return 1;
    if (first == 0xC2 && byte(at + 1) == 0x85) return 2;
    if (first == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) return 3;
    return 0;
}

// The text without any U+FEFF (a byte-order mark), wherever it stands, in one
// pass: a mark is dropped as soon as the kept text ends with it, which also
// catches one that only forms once an inner one is gone.
std::string withoutByteOrderMarks(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    std::string kept;
    kept.reserve(text.size());
    for (const char byte : text) {
        kept.push_back(byte);
        if (kept.ends_with(mark)) kept.resize(kept.size() - mark.size());
    }
    return kept;
}

// The text form, chapters in the order of their keys compared as strings.
std::vector<ImportedChapter> parseSimple(std::string_view text) {
    std::map<std::string, std::uint64_t> times;
    std::map<std::string, std::string> names;

    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = from;
        std::size_t breakLength = 0;
        while (to < text.size() && (breakLength = lineBreakLength(text, to)) == 0) ++to;
        const std::string_view raw = text.substr(from, to - from);
        from = to + breakLength;
        if (raw.find('=') == std::string_view::npos) continue;

        const std::string line = withoutByteOrderMarks(Text::trimmingWhitespace(raw));
        const std::size_t equals = line.find('=');
        if (!Text::uppercased(line).starts_with("CHAPTER")) continue;

        std::string key = Text::uppercased(std::string_view(line).substr(0, equals));
        std::string value = Text::trimmingWhitespace(std::string_view(line).substr(equals + 1));
        if (key.ends_with("NAME")) {
            key.resize(key.size() - 4);
            names.insert_or_assign(std::move(key), std::move(value));
        } else if (const auto time = timestamp(value)) {
            times.insert_or_assign(std::move(key), *time);
        }
    }

    std::vector<ImportedChapter> chapters;
    for (const auto& [key, time] : times) {
        const auto name = names.find(key);
        chapters.push_back({.startNs = time, .name = name == names.end() ? std::string() : name->second});
    }
    return chapters;
}

// Collects the outermost ChapterAtoms of a chapter XML document as the parser
// reports its events, so that an error part-way keeps the chapters before it.
struct Collector {
    std::vector<ImportedChapter> result;
    std::int64_t depth = 0;
    std::optional<std::uint64_t> start;
    std::optional<std::string> name;
    std::string buffer;

    void elementStarted(std::string_view element) {
        if (element == "ChapterAtom" && depth++ == 0) {
            start.reset();
            name.reset();
        }
        buffer.clear();
    }

    void elementEnded(std::string_view element) {
        if (depth == 1) {
            std::string text = Text::trimmingWhitespaceAndNewlines(buffer);
            if (element == "ChapterTimeStart") {
                start = timestamp(text);
            } else if (element == "ChapterString" && !name) {
                name = std::move(text);
            }
        }
        if (element == "ChapterAtom") {
            if (depth == 1 && start) result.push_back({.startNs = *start, .name = name.value_or("")});
            --depth;
        }
        buffer.clear();
    }
};

// Matroska chapter XML, chapters in document order.
std::vector<ImportedChapter> parseXML(std::string_view text) {
    Collector collector;
    // The text is already decoded, so its bytes are UTF-8 whatever the document
    // declares. The outcome is not looked at: an error ends the document where it stands.
    (void)XMLReader::read(
        text, {.elementStarted = [&](std::string_view name, const auto&) { collector.elementStarted(name); },
               .text = [&](std::string_view piece) { collector.buffer.append(piece); },
               .elementEnded = [&](std::string_view name) { collector.elementEnded(name); },
               .comment = {}});
    return std::move(collector.result);
}

} // namespace

std::vector<ImportedChapter> parse(const std::filesystem::path& path) {
    std::string text = readFile(path);
    if (!Text::isValidUTF8(text)) text = latin1ToUTF8(text);
    return parse(std::string_view(text));
}

std::vector<ImportedChapter> parse(std::string_view text) {
    std::vector<ImportedChapter> chapters =
        text.find("<ChapterAtom") != std::string_view::npos ? parseXML(text) : parseSimple(text);
    if (chapters.empty()) throw ChapterFileError::noChapters();
    for (auto& chapter : chapters) chapter.name = Text::nfc(chapter.name);
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const ImportedChapter& a, const ImportedChapter& b) { return a.startNs < b.startNs; });
    return chapters;
}

} // namespace tessary::ChapterFileParser
