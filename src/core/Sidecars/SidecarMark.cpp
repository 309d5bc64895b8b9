#include "Sidecars/SidecarMark.hpp"

#include "EBML/CRC32.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/SHA256.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tessary::SidecarMark {
namespace {

constexpr std::string_view nfoPrefix = "<!-- Tessary sidecar sha256=";
constexpr std::string_view nfoSuffix = " -->";
constexpr std::string_view nfoClose = "-->";
constexpr std::string_view xmlDeclOpen = "<?xml";
constexpr std::string_view xmlDeclClose = "?>";
constexpr std::string_view jpegPayloadPrefix = "Tessary sidecar sha256=";
constexpr std::string_view pngKeywordPrefix{"Tessary\0sidecar sha256=", 23};
constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::size_t digestLength = 64;

static_assert(jpegPayloadPrefix.size() + digestLength + 2 <= 0xFFFF, "the mark segment length fits in 16 bits");

// Positions are offsets into the buffer; every walk below checks them against
// its size before reading, and sums are checked so a hostile length cannot wrap.
using CheckedArithmetic::add;

// The bytes as characters, for the library's byte searches (memchr and memcmp).
std::string_view charactersOf(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

bool startsWith(ByteView bytes, std::size_t at, std::string_view text) {
    return at <= bytes.size() && charactersOf(bytes).substr(at).starts_with(text);
}

std::optional<std::size_t> find(ByteView bytes, std::string_view text, std::size_t from = 0) {
    const std::size_t found = charactersOf(bytes).find(text, from);
    if (found == std::string_view::npos) return std::nullopt;
    return found;
}

std::string sha256Hex(ByteView bytes) {
    const auto digest = SHA256::digest(bytes);
    std::string hex;
    hex.reserve(digestLength);
    for (const std::uint8_t byte : digest) {
        hex += hexDigits[byte >> 4];
        hex += hexDigits[byte & 0x0F];
    }
    return hex;
}

bool isValidHex64(ByteView digits) {
    return digits.size() == digestLength && std::all_of(digits.begin(), digits.end(), [](std::uint8_t c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

// Valid hexadecimal digits that equal the digest apart from letter case.
bool digitsMatch(ByteView digits, const std::string& digest) {
    return std::equal(digits.begin(), digits.end(), digest.begin(), digest.end(), [](std::uint8_t c, char d) {
        const auto lower = (c >= 'A' && c <= 'F') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
        return lower == static_cast<std::uint8_t>(d);
    });
}

std::uint32_t readBigEndianUInt32(ByteView bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

void appendBigEndianUInt32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The bytes without [from, to).
Bytes cutting(ByteView bytes, std::size_t from, std::size_t to) {
    Bytes rest(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(from));
    rest.insert(rest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(to), bytes.end());
    return rest;
}

bool isJPEG(ByteView bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

bool isPNG(ByteView bytes) {
    constexpr std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

struct JPEGMarkMatch {
    std::size_t segmentStart; // the first FF before the marker, fill bytes included
    std::size_t segmentEnd;
    std::size_t payloadStart;
    std::size_t payloadEnd;
};

struct PNGMarkMatch {
    std::size_t chunkStart;
    std::size_t chunkEnd;
    std::size_t typeStart;
    std::size_t dataStart;
    std::size_t dataEnd;
};

// Walks the header segments only: the scan data is never entered. The walk
// starts after the start-of-image marker, or at a segment boundary it reached before.
std::optional<JPEGMarkMatch> findJPEGMark(ByteView bytes, std::size_t from = 2) {
    const std::size_t size = bytes.size();
    if (size < 4 || !isJPEG(bytes)) return std::nullopt;
    std::size_t p = from;
    while (true) {
        if (p >= size || bytes[p] != 0xFF) return std::nullopt;
        std::size_t m = p;
        while (m < size && bytes[m] == 0xFF) ++m;
        if (m >= size) return std::nullopt;
        const std::uint8_t code = bytes[m];
        if (code == 0x00 || code == 0xD9 || code == 0xDA) return std::nullopt;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
            p = m + 1;
            continue;
        }
        if (size - m < 3) return std::nullopt;
        const std::size_t length = (std::size_t{bytes[m + 1]} << 8) | bytes[m + 2];
        if (length < 2) return std::nullopt;
        const auto end = add(m + 1, length);
        if (!end || *end > size) return std::nullopt;
        if (code == 0xFE && *end - (m + 3) >= jpegPayloadPrefix.size() && startsWith(bytes, m + 3, jpegPayloadPrefix))
            return JPEGMarkMatch{.segmentStart = p, .segmentEnd = *end, .payloadStart = m + 3, .payloadEnd = *end};
        p = *end;
    }
}

// Hops from chunk header to chunk header, from the first or from a chunk boundary
// it reached before; the signature was checked by the caller.
std::optional<PNGMarkMatch> findPNGMark(ByteView bytes, std::size_t from = 8) {
    const std::size_t size = bytes.size();
    if (size < 20) return std::nullopt;
    std::size_t p = from;
    while (size - p >= 12) {
        const std::uint32_t length = readBigEndianUInt32(bytes, p);
        if ((length & 0x8000'0000U) != 0) return std::nullopt;
        const auto end = add(p + 12, length);
        if (!end || *end > size) return std::nullopt;
        if (startsWith(bytes, p + 4, "tEXt") && length >= pngKeywordPrefix.size() &&
            startsWith(bytes, p + 8, pngKeywordPrefix))
            return PNGMarkMatch{.chunkStart = p, .chunkEnd = *end, .typeStart = p + 4, .dataStart = p + 8,
                                .dataEnd = p + 8 + length};
        if (startsWith(bytes, p + 4, "IEND")) return std::nullopt;
        p = *end;
    }
    return std::nullopt;
}

// Every strip below gives what removing the first mark and searching again from
// the start would give, in one pass over the bytes: a file may hold any number
// of marks, and copying the rest of it once per mark would take quadratic time.

// An NFO mark runs from the prefix to the first "-->" after it, with one line
// feed after that. Where a mark was cut out, the kept bytes before it and the
// bytes after it may form a new prefix, which is a mark as well.
Bytes stripNFOMarks(ByteView from) {
    Bytes kept;
    kept.reserve(from.size());
    std::size_t at = 0; // from here on the bytes are still to be looked at
    // Cuts the mark whose prefix ends at the position; false when it has no close.
    const auto cutMark = [&](std::size_t prefixEnd) {
        const auto close = find(from, nfoClose, prefixEnd);
        if (!close) return false;
        at = *close + nfoClose.size();
        if (at < from.size() && from[at] == '\n') ++at;
        return true;
    };
    // How many bytes of a prefix that runs on from the kept bytes into the rest
    // they hold. Its one "<" is its first byte, so only the last "<" can start one.
    static_assert(nfoPrefix.find('<', 1) == std::string_view::npos);
    const auto prefixAcrossCut = [&]() -> std::optional<std::size_t> {
        const std::size_t tail = std::min(kept.size(), nfoPrefix.size() - 1);
        const std::size_t lastOpen = charactersOf(kept).substr(kept.size() - tail).rfind('<');
        if (lastOpen == std::string_view::npos) return std::nullopt;
        const std::size_t inKept = tail - lastOpen;
        if (startsWith(kept, kept.size() - inKept, nfoPrefix.substr(0, inKept)) &&
            startsWith(from, at, nfoPrefix.substr(inKept))) {
            return inKept;
        }
        return std::nullopt;
    };

    // Each round starts at the beginning or right after a cut.
    while (true) {
        if (const auto inKept = prefixAcrossCut()) {
            if (!cutMark(at + nfoPrefix.size() - *inKept)) break;
            kept.erase(kept.end() - static_cast<std::ptrdiff_t>(*inKept), kept.end());
            continue;
        }
        const auto prefix = find(from, nfoPrefix, at);
        if (!prefix) break;
        kept.insert(kept.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
                    from.begin() + static_cast<std::ptrdiff_t>(*prefix));
        at = *prefix;
        if (!cutMark(*prefix + nfoPrefix.size())) break; // an unclosed mark: it and all after it stay
    }
    kept.insert(kept.end(), from.begin() + static_cast<std::ptrdiff_t>(at), from.end());
    return kept;
}

// The marks' ranges are collected by one walk: a walk that starts again after a
// cut reaches the same positions and then sees the bytes after the cut mark.
template <typename FindMark>
Bytes strippingRanges(ByteView from, std::size_t walkStart, FindMark findMarkFrom) {
    Bytes kept;
    kept.reserve(from.size());
    std::size_t copied = 0;
    for (std::size_t at = walkStart;;) {
        const auto range = findMarkFrom(from, at);
        if (!range) break;
        kept.insert(kept.end(), from.begin() + static_cast<std::ptrdiff_t>(copied),
                    from.begin() + static_cast<std::ptrdiff_t>(range->first));
        copied = at = range->second;
    }
    kept.insert(kept.end(), from.begin() + static_cast<std::ptrdiff_t>(copied), from.end());
    return kept;
}

Bytes stripJPEGMarks(ByteView from) {
    return strippingRanges(from, 2, [](ByteView bytes, std::size_t at) -> std::optional<std::pair<std::size_t, std::size_t>> {
        const auto match = findJPEGMark(bytes, at);
        if (!match) return std::nullopt;
        return std::pair{match->segmentStart, match->segmentEnd};
    });
}

Bytes stripPNGMarks(ByteView from) {
    return strippingRanges(from, 8, [](ByteView bytes, std::size_t at) -> std::optional<std::pair<std::size_t, std::size_t>> {
        const auto match = findPNGMark(bytes, at);
        if (!match) return std::nullopt;
        return std::pair{match->chunkStart, match->chunkEnd};
    });
}

// After the XML declaration, or at the start (after any byte-order mark). A mark
// prefix left in the bytes is an unclosed one (stripping removes every closed
// one); the new mark must come before it, or the finders would take the two for
// one mark that runs from the old prefix to the new mark's end, and the next
// strip would cut the bytes between them. A declaration that holds such a prefix
// is no valid declaration anyway, so the mark then goes before it.
std::size_t nfoInsertionOffset(ByteView bytes) {
    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
    if (!startsWith(bytes, start, xmlDeclOpen)) return start;
    const auto close = find(bytes, xmlDeclClose, start);
    if (!close) return start;
    std::size_t offset = *close + xmlDeclClose.size();
    if (offset + 1 < bytes.size() && bytes[offset] == '\r' && bytes[offset + 1] == '\n')
        offset += 2;
    else if (offset < bytes.size() && bytes[offset] == '\n')
        offset += 1;
    if (const auto prefix = find(bytes, nfoPrefix, start); prefix && *prefix < offset) return start;
    return offset;
}

// The end of an IHDR chunk that opens the file, when it is there and complete.
std::optional<std::size_t> pngIHDREndOffset(ByteView bytes) {
    if (bytes.size() < 20) return std::nullopt;
    const std::uint32_t length = readBigEndianUInt32(bytes, 8);
    if ((length & 0x8000'0000U) != 0 || !startsWith(bytes, 12, "IHDR")) return std::nullopt;
    const std::size_t end = std::size_t{length} + 20;
    if (end > bytes.size()) return std::nullopt;
    return end;
}

} // namespace

Bytes markNFO(ByteView document) {
    const Bytes stripped = stripNFOMarks(document);
    Bytes line;
    append(line, nfoPrefix);
    append(line, sha256Hex(stripped));
    append(line, nfoSuffix);
    line.push_back('\n');
    Bytes out = stripped;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(nfoInsertionOffset(stripped)), line.begin(), line.end());
    return out;
}

Bytes markJPEG(ByteView bytes) {
    if (!isJPEG(bytes)) return Bytes(bytes.begin(), bytes.end());
    const Bytes stripped = stripJPEGMarks(bytes);
    const std::size_t segmentLength = jpegPayloadPrefix.size() + digestLength + 2;
    Bytes segment{0xFF, 0xFE, static_cast<std::uint8_t>(segmentLength >> 8), static_cast<std::uint8_t>(segmentLength)};
    append(segment, jpegPayloadPrefix);
    append(segment, sha256Hex(stripped));
    Bytes out(stripped.begin(), stripped.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), stripped.begin() + 2, stripped.end());
    return out;
}

Bytes markPNG(ByteView bytes) {
    if (!isPNG(bytes)) return Bytes(bytes.begin(), bytes.end());
    const Bytes stripped = stripPNGMarks(bytes);
    const auto offset = pngIHDREndOffset(stripped);
    if (!offset) return Bytes(bytes.begin(), bytes.end());
    Bytes typeAndData;
    append(typeAndData, "tEXt");
    append(typeAndData, pngKeywordPrefix);
    append(typeAndData, sha256Hex(stripped));
    Bytes chunk;
    appendBigEndianUInt32(chunk, static_cast<std::uint32_t>(typeAndData.size() - 4));
    chunk.insert(chunk.end(), typeAndData.begin(), typeAndData.end());
    appendBigEndianUInt32(chunk, CRC32::checksum(typeAndData));
    Bytes out(stripped.begin(), stripped.begin() + static_cast<std::ptrdiff_t>(*offset));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), stripped.begin() + static_cast<std::ptrdiff_t>(*offset), stripped.end());
    return out;
}

Bytes markImage(ByteView bytes) {
    if (isJPEG(bytes)) return markJPEG(bytes);
    if (isPNG(bytes)) return markPNG(bytes);
    return Bytes(bytes.begin(), bytes.end());
}

SidecarOwnership ownershipOfNFO(ByteView bytes) {
    const auto start = find(bytes, nfoPrefix);
    if (!start) return SidecarOwnership::unmarked;
    const std::size_t digitsStart = *start + nfoPrefix.size();
    if (bytes.size() - digitsStart < digestLength) return SidecarOwnership::editedElsewhere;
    const std::size_t suffixStart = digitsStart + digestLength;
    if (!startsWith(bytes, suffixStart, nfoSuffix)) return SidecarOwnership::editedElsewhere;
    const auto digits = bytes.subspan(digitsStart, digestLength);
    if (!isValidHex64(digits)) return SidecarOwnership::editedElsewhere;
    std::size_t end = suffixStart + nfoSuffix.size();
    if (end < bytes.size() && bytes[end] == '\n') ++end;
    return digitsMatch(digits, sha256Hex(cutting(bytes, *start, end))) ? SidecarOwnership::ours
                                                                       : SidecarOwnership::editedElsewhere;
}

SidecarOwnership ownershipOfJPEG(ByteView bytes) {
    if (!isJPEG(bytes)) return SidecarOwnership::unmarked;
    const auto match = findJPEGMark(bytes);
    if (!match) return SidecarOwnership::unmarked;
    const auto digits =
        bytes.subspan(match->payloadStart + jpegPayloadPrefix.size(),
                      match->payloadEnd - match->payloadStart - jpegPayloadPrefix.size());
    if (!isValidHex64(digits)) return SidecarOwnership::editedElsewhere;
    return digitsMatch(digits, sha256Hex(cutting(bytes, match->segmentStart, match->segmentEnd)))
               ? SidecarOwnership::ours
               : SidecarOwnership::editedElsewhere;
}

SidecarOwnership ownershipOfPNG(ByteView bytes) {
    if (!isPNG(bytes)) return SidecarOwnership::unmarked;
    const auto match = findPNGMark(bytes);
    if (!match) return SidecarOwnership::unmarked;
    const auto typeAndData = bytes.subspan(match->typeStart, match->dataEnd - match->typeStart);
    if (readBigEndianUInt32(bytes, match->dataEnd) != CRC32::checksum(typeAndData))
        return SidecarOwnership::editedElsewhere;
    const auto digits = bytes.subspan(match->dataStart + pngKeywordPrefix.size(),
                                      match->dataEnd - match->dataStart - pngKeywordPrefix.size());
    if (!isValidHex64(digits)) return SidecarOwnership::editedElsewhere;
    return digitsMatch(digits, sha256Hex(cutting(bytes, match->chunkStart, match->chunkEnd)))
               ? SidecarOwnership::ours
               : SidecarOwnership::editedElsewhere;
}

SidecarOwnership ownership(ByteView of, SidecarKind kind) {
    switch (kind) {
    case SidecarKind::nfo: return ownershipOfNFO(of);
    case SidecarKind::artwork:
        if (isJPEG(of)) return ownershipOfJPEG(of);
        if (isPNG(of)) return ownershipOfPNG(of);
        return SidecarOwnership::unmarked;
    }
    return SidecarOwnership::unmarked;
}

Bytes removingMark(ByteView from) {
    if (isJPEG(from)) return stripJPEGMarks(from);
    if (isPNG(from)) return stripPNGMarks(from);
    if (find(from, nfoPrefix)) return stripNFOMarks(from);
    return Bytes(from.begin(), from.end());
}

std::int64_t minimumMarkedSize(SidecarKind kind) noexcept {
    switch (kind) {
    case SidecarKind::nfo: return static_cast<std::int64_t>(nfoPrefix.size() + nfoSuffix.size() + digestLength);
    case SidecarKind::artwork: return static_cast<std::int64_t>(jpegPayloadPrefix.size() + 70);
    }
    return 0;
}

} // namespace tessary::SidecarMark
