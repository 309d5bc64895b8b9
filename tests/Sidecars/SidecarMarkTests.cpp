/*
 * Pins the exact bytes of the marks in NFO, JPEG and PNG documents and the verdicts on altered
 * ones. Helpers build tiny documents by hand and assemble the expected mark from the SHA-256 of
 * the unmarked bytes. The formats share one cycle: mark, judge as ours, mark again without change,
 * strip back to the original. Variants are then edited, doubled or misplaced, and later cases
 * cover other formats, truncation and raw values.
 */
#include "EBML/CRC32.hpp"
#include "Platform/SHA256.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "support/ByteText.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tessary {
namespace {

using SidecarMark::ownership;

using testing::bytesOf;
using testing::textOf;

// Takes the high half of a byte before the low one, so 0xA5 becomes "a5"; 32 digest bytes give 64
// lowercase digits.
std::string hex(ByteView data) {
    std::string out;
    for (auto byte : SHA256::digest(data)) {
        constexpr std::string_view digits = "0123456789abcdef";
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

// Pass the document without its mark, since that is what the digest covers. The line is 28
// characters of prefix, 64 digits, 4 of closing text and a line feed, 97 in all.
std::string nfoLine(std::string_view document) {
    return "<!-- Tessary sidecar sha256=" + hex(bytesOf(document)) + " -->\n";
}

// Most significant byte first, as PNG stores its integers: 87 is written as 0, 0, 0, 87.
void appendUInt32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the data alone, while the CRC covers type and data, so those two are
// joined before the checksum. A chunk is 12 bytes longer than its data; the empty IEND is just
// those 12.
Bytes pngChunk(std::string_view type, const Bytes& data) {
    Bytes out;
    appendUInt32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typeAndData = bytesOf(type);
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    out.insert(out.end(), typeAndData.begin(), typeAndData.end());
    appendUInt32(out, CRC32::checksum(typeAndData));
    return out;
}

// A structurally complete PNG: signature, IHDR, IDAT, IEND (the pixels are not needed here).
Bytes smallPNG() {
    Bytes out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The 8-byte signature and the 25 bytes of IHDR (13 of data plus 12) put the end of IHDR at
    // offset 33, where the PNG test expects the mark.
    for (const auto& chunk : {pngChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}),
                              pngChunk("IDAT", {0x78, 0x01, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01}),
                              pngChunk("IEND", {})})
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// SOI, an APP0 segment, a start of scan with some entropy-coded bytes, EOI.
Bytes smallJPEG() {
    // A segment length counts its own two bytes, so 6 covers itself and "JFIF". The start of scan
    // is then at 2 + 2 + 6 = 10, an offset the tests below rely on.
    Bytes out{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
    const Bytes scan{0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0x56, 0xFF, 0x00, 0x78, 0xFF, 0xD9};
    out.insert(out.end(), scan.begin(), scan.end());
    return out;
}

Bytes inserting(const Bytes& into, std::size_t at, const Bytes& what) {
    Bytes out = into;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
    return out;
}

std::size_t occurrences(const Bytes& haystack, std::string_view needle) {
    std::size_t count = 0;
    for (auto it = haystack.begin();; ++it) {
        it = std::search(it, haystack.end(), needle.begin(), needle.end());
        // Tested before the loop increments, so the iterator never moves past the end.
        if (it == haystack.end()) return count;
        ++count;
    }
}

TEST(SidecarMark, PutsTheNFOLineAfterTheDeclarationOrByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Row {
        std::string head; // before the mark
        std::string tail; // after the mark
    };
    // The mark follows a closed declaration and its LF or CRLF, or else the byte order mark, or
    // else opens the document. A declaration that is never closed does not count, so the mark goes
    // in front of it. An empty document becomes just the mark.
    const Row rows[] = {
        {"<?xml version=\"1.0\"?>\n", "<movie/>\n"},
        {"<?xml version=\"1.0\"?>\r\n", "<movie/>\r\n"},
        {"<?xml version=\"1.0\"?>", "<movie/>"},
        {"<?xml version=\"1.0\"?>", "\r<movie/>"}, // a lone CR is not a line end
        {bom, "<movie/>"},
        {bom + "<?xml version=\"1.0\"?>\n", "<movie/>"},
        {"", "<?xml never closed <movie/>"},
        {bom, "<?xml never closed"},
        {"", ""},
    };
    for (const auto& row : rows) {
        const std::string document = row.head + row.tail;
        const Bytes marked = SidecarMark::markNFO(bytesOf(document));
        EXPECT_EQ(textOf(marked), row.head + nfoLine(document) + row.tail) << document;
        EXPECT_EQ(SidecarMark::ownershipOfNFO(marked), SidecarOwnership::ours) << document;
        EXPECT_EQ(SidecarMark::markNFO(marked), marked) << document;
        EXPECT_EQ(SidecarMark::removingMark(marked), bytesOf(document)) << document;
    }
}

TEST(SidecarMark, JudgesNFOOwnership) {
    const std::string document = "<?xml version=\"1.0\"?>\n<movie><title>A</title></movie>\n";
    const std::string line = nfoLine(document);
    const std::string marked = "<?xml version=\"1.0\"?>\n" + line + "<movie><title>A</title></movie>\n";
    ASSERT_EQ(textOf(SidecarMark::markNFO(bytesOf(document))), marked);

    std::string upper = marked;
    // The digits start at 50: 22 characters for the declaration and its line feed, then 28 of
    // prefix. Upper-case digits must still be accepted.
    std::transform(upper.begin() + 50, upper.begin() + 50 + 64, upper.begin() + 50,
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    std::string edited = marked;
    // Hits the "v" of the closing movie tag, outside the mark, so the stored digest no longer
    // fits.
    edited[edited.size() - 5] = 'X';
    std::string noSpace = marked;
    noSpace.erase(noSpace.find(" -->"), 1);
    const std::string twice = marked + line;

    struct Row {
        std::string document;
        SidecarOwnership expected;
    };
    // A mark that is present but malformed, duplicated or out of date gives editedElsewhere; the
    // one unmarked row has no prefix at all.
    const Row rows[] = {
        {marked, SidecarOwnership::ours},
        {upper, SidecarOwnership::ours},
        {edited, SidecarOwnership::editedElsewhere},
        {document, SidecarOwnership::unmarked},
        {noSpace, SidecarOwnership::editedElsewhere},
        {twice, SidecarOwnership::editedElsewhere},
        {"<!-- Tessary sidecar sha256=" + std::string(64, 'g') + " -->\n", SidecarOwnership::editedElsewhere},
        {"<!-- Tessary sidecar sha256=abc -->", SidecarOwnership::editedElsewhere},
        {"<!-- Tessary sidecar sha256=" + std::string(64, 'a'), SidecarOwnership::editedElsewhere},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SidecarMark::ownershipOfNFO(bytesOf(row.document)), row.expected) << row.document;
        EXPECT_EQ(ownership(bytesOf(row.document), SidecarKind::nfo), row.expected) << row.document;
    }

    // Stripping takes the mark up to "-->" even without the space, and every copy of it.
    EXPECT_EQ(SidecarMark::removingMark(bytesOf(noSpace)), bytesOf(document));
    // Both copies are removed before the digest is taken, so one mark remains and it equals the
    // mark of the original document.
    const Bytes remarked = SidecarMark::markNFO(bytesOf(twice));
    EXPECT_EQ(textOf(remarked), marked);
    EXPECT_EQ(SidecarMark::ownershipOfNFO(remarked), SidecarOwnership::ours);

    // A prefix with no "-->" after it cannot be stripped.
    const Bytes unclosed = bytesOf(document + "<!-- Tessary sidecar sha256=" + std::string(64, 'a') + "\n");
    EXPECT_EQ(SidecarMark::removingMark(unclosed), unclosed);
    EXPECT_EQ(SidecarMark::ownershipOfNFO(unclosed), SidecarOwnership::editedElsewhere);
}

TEST(SidecarMark, WritesTheJPEGCommentSegmentRightAfterStartOfImage) {
    const Bytes bare{0xFF, 0xD8};
    const Bytes marked = SidecarMark::markJPEG(bare);
    ASSERT_EQ(static_cast<std::int64_t>(marked.size()), SidecarMark::minimumMarkedSize(SidecarKind::artwork));
    // 2 bytes of start of image, 4 of marker and length, 23 of text and 64 digits make 93. The
    // segment length is 89 because it includes its own two bytes: 2 + 23 + 64.
    EXPECT_EQ(marked.size(), 93u);
    const Bytes expectedHead{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 89};
    EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), marked.begin()));
    EXPECT_EQ(textOf(Bytes(marked.begin() + 6, marked.end())), "Tessary sidecar sha256=" + hex(bare));
    EXPECT_EQ(SidecarMark::ownershipOfJPEG(marked), SidecarOwnership::ours);

    const Bytes jpeg = smallJPEG();
    const Bytes markedJPEG = SidecarMark::markJPEG(jpeg);
    EXPECT_EQ(markedJPEG.size(), jpeg.size() + 91);
    EXPECT_EQ(SidecarMark::markJPEG(markedJPEG), markedJPEG);
    EXPECT_EQ(SidecarMark::markImage(jpeg), markedJPEG);
    EXPECT_EQ(ownership(markedJPEG, SidecarKind::artwork), SidecarOwnership::ours);
    EXPECT_EQ(SidecarMark::removingMark(markedJPEG), jpeg);
}

TEST(SidecarMark, JudgesJPEGOwnershipByWalkingTheHeaderSegments) {
    const Bytes jpeg = smallJPEG();
    const Bytes marked = SidecarMark::markJPEG(jpeg);
    const Bytes segment(marked.begin() + 2, marked.begin() + 93);
    const std::size_t scanStart = 10;

    Bytes edited = marked;
    edited[edited.size() - 4] ^= 1;
    Bytes badDigits = marked;
    badDigits[2 + 4 + 23] = 'z';
    Bytes shortDigits = marked;
    // Drops the last digit and lowers the length from 89 to 88, so the segment stays well formed
    // and the digit count alone is wrong.
    shortDigits.erase(shortDigits.begin() + 92);
    shortDigits[5] = 88;
    // Fill bytes before the marker belong to the segment.
    const Bytes filled = inserting(marked, 2, {0xFF, 0xFF});
    // A zero length is malformed: the walk stops before it reaches the mark.
    const Bytes malformed = inserting(jpeg, 2, Bytes{0xFF, 0xE1, 0x00, 0x00});

    struct Row {
        const char* name;
        Bytes data;
        SidecarOwnership expected;
    };
    // The walk ends at the start of scan and at a length that is malformed or overruns the data,
    // so a mark beyond those points is not seen. The overrunning segment claims 0x7F00, or 32,512
    // bytes. The last row has lost its first byte and no longer opens with FF D8.
    const Row rows[] = {
        {"edited scan", edited, SidecarOwnership::editedElsewhere},
        {"non-hex digit", badDigits, SidecarOwnership::editedElsewhere},
        {"63 digits", shortDigits, SidecarOwnership::editedElsewhere},
        {"fill bytes", filled, SidecarOwnership::ours},
        {"second mark", inserting(marked, 2, segment), SidecarOwnership::editedElsewhere},
        {"mark after start of scan", inserting(jpeg, scanStart + 4, segment), SidecarOwnership::unmarked},
        {"mark after malformed segment", inserting(malformed, 6, segment), SidecarOwnership::unmarked},
        {"mark after a segment running past the end",
         inserting(inserting(jpeg, 2, Bytes{0xFF, 0xE1, 0x7F, 0x00}), 6, segment), SidecarOwnership::unmarked},
        {"unmarked", jpeg, SidecarOwnership::unmarked},
        {"not a JPEG", Bytes(marked.begin() + 1, marked.end()), SidecarOwnership::unmarked},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SidecarMark::ownershipOfJPEG(row.data), row.expected) << row.name;
        EXPECT_EQ(ownership(row.data, SidecarKind::artwork), row.expected) << row.name;
    }

    EXPECT_EQ(SidecarMark::removingMark(filled), jpeg);
    const Bytes twice = inserting(marked, 2, segment);
    EXPECT_EQ(SidecarMark::markJPEG(twice), marked);
    const Bytes inScan = inserting(jpeg, scanStart + 4, segment);
    // Stripping keeps to the same limit as judging: past the start of scan the bytes are picture
    // data and stay.
    EXPECT_EQ(SidecarMark::removingMark(inScan), inScan);
}

TEST(SidecarMark, WritesThePNGTextChunkRightAfterIHDR) {
    const Bytes png = smallPNG();
    const Bytes marked = SidecarMark::markPNG(png);
    // A payload of 87 bytes (23 of text, 64 digits) plus 12 for length, type and CRC adds 99.
    ASSERT_EQ(marked.size(), png.size() + 99);
    EXPECT_TRUE(std::equal(png.begin(), png.begin() + 33, marked.begin()));
    // The length is given because the text holds a zero byte, at which a plain literal would be
    // cut off.
    Bytes data = bytesOf(std::string_view("Tessary\0sidecar sha256=", 23));
    const std::string digest = hex(png);
    data.insert(data.end(), digest.begin(), digest.end());
    const Bytes chunk = pngChunk("tEXt", data);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), marked.begin() + 33));
    EXPECT_EQ(marked[36], 87);
    EXPECT_EQ(SidecarMark::ownershipOfPNG(marked), SidecarOwnership::ours);
    EXPECT_EQ(SidecarMark::markPNG(marked), marked);
    EXPECT_EQ(SidecarMark::markImage(png), marked);
    EXPECT_EQ(SidecarMark::removingMark(marked), png);

    Bytes wrongCRC = marked;
    wrongCRC[33 + 98] ^= 1;
    Bytes edited = marked;
    // Counted from the end, 12 bytes are IEND and 4 the IDAT checksum, so the 20th lies in the
    // IDAT data.
    edited[edited.size() - 20] ^= 1;
    const Bytes twice = inserting(marked, 33, chunk);
    struct Row {
        const char* name;
        Bytes data;
        SidecarOwnership expected;
    };
    const Row rows[] = {
        {"wrong CRC", wrongCRC, SidecarOwnership::editedElsewhere},
        {"edited", edited, SidecarOwnership::editedElsewhere},
        {"second mark", twice, SidecarOwnership::editedElsewhere},
        {"mark after IEND", inserting(png, png.size(), chunk), SidecarOwnership::unmarked},
        {"unmarked", png, SidecarOwnership::unmarked},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SidecarMark::ownershipOfPNG(row.data), row.expected) << row.name;
        EXPECT_EQ(ownership(row.data, SidecarKind::artwork), row.expected) << row.name;
    }
    EXPECT_EQ(SidecarMark::markPNG(twice), marked);

    // IDAT first: not a PNG that can be marked, returned as it came, old marks included.
    Bytes idatFirst(png.begin(), png.begin() + 8);
    idatFirst.insert(idatFirst.end(), png.begin() + 33, png.end());
    const Bytes idatFirstWithMark = inserting(idatFirst, 8, chunk);
    EXPECT_EQ(SidecarMark::markPNG(idatFirstWithMark), idatFirstWithMark);
}

TEST(SidecarMark, OtherFormatsAreUnmarkedPicturesButFollowTheNFORules) {
    // The digest is of "GIF89a;", which is what remains once the line is cut out, so the NFO rules
    // find a matching mark although the picture rules ignore it.
    const Bytes gif = bytesOf("GIF89a" + nfoLine("GIF89a;") + ";");
    EXPECT_EQ(ownership(gif, SidecarKind::artwork), SidecarOwnership::unmarked);
    EXPECT_EQ(ownership(gif, SidecarKind::nfo), SidecarOwnership::ours);
    EXPECT_EQ(SidecarMark::markImage(gif), gif);
    EXPECT_EQ(SidecarMark::markJPEG(smallPNG()), smallPNG());
    EXPECT_EQ(SidecarMark::markPNG(smallJPEG()), smallJPEG());
    EXPECT_EQ(SidecarMark::minimumMarkedSize(SidecarKind::nfo), 96);
    // The line feed is not part of the smallest mark, hence 97 - 1 = 96.
    EXPECT_EQ(static_cast<std::int64_t>(nfoLine("").size()) - 1, SidecarMark::minimumMarkedSize(SidecarKind::nfo));

    // A JPEG is stripped by the JPEG rules only: NFO mark text inside it stays.
    const std::string nfoText = "<!-- Tessary sidecar sha256=" + std::string(64, 'a') + " -->\n";
    // Offset 16 is inside the entropy-coded bytes, which begin at 14.
    const Bytes jpeg = inserting(smallJPEG(), 16, bytesOf(nfoText));
    EXPECT_EQ(SidecarMark::removingMark(SidecarMark::markJPEG(jpeg)), jpeg);
    EXPECT_EQ(occurrences(SidecarMark::removingMark(jpeg), "Tessary"), 1u);
}

TEST(SidecarMark, TruncatedOrDamagedPicturesNeverReadOutOfBounds) {
    for (const Bytes& whole : {SidecarMark::markJPEG(smallJPEG()), SidecarMark::markPNG(smallPNG())}) {
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const auto verdict = ownership(cut, SidecarKind::artwork);
            // A shortened copy lacks at least its last byte, so its mark is incomplete or its
            // digest no longer fits.
            EXPECT_NE(verdict, SidecarOwnership::ours) << size;
            (void)SidecarMark::removingMark(cut);
            (void)SidecarMark::markImage(cut);
            (void)SidecarMark::ownershipOfNFO(cut);
        }
        // Lengths with every high bit set, at each position.
        for (std::size_t at = 2; at + 4 <= whole.size(); ++at) {
            Bytes damaged = whole;
            const auto from = damaged.begin() + static_cast<std::ptrdiff_t>(at);
            // Four bytes fill a whole PNG length field, or a two-byte JPEG length and its
            // neighbours; the loop bound keeps the fill inside the copy. Results are dropped, as
            // the calls need only return.
            std::fill(from, from + 4, 0xFF);
            (void)ownership(damaged, SidecarKind::artwork);
            (void)SidecarMark::removingMark(damaged);
            (void)SidecarMark::markImage(damaged);
        }
    }
}

// Raw names are matched with their case, so "NFO" gives nullopt. Adding a kind to the list makes
// the count fail here.
TEST(SidecarKind, HasExactRawValues) {
    EXPECT_EQ(rawValue(SidecarKind::nfo), "nfo");
    EXPECT_EQ(fromRaw<SidecarKind>("artwork"), SidecarKind::artwork);
    EXPECT_EQ(fromRaw<SidecarKind>("NFO"), std::nullopt);
    EXPECT_EQ(allCases<SidecarKind>().size(), 2u);
}

} // namespace
} // namespace tessary
