/*
 * Checks the low-level EBML codec in both directions: identifiers, data sizes and payload values
 * are read from bytes, then encoded and compared with bytes written by hand or built by the test
 * writer. Later tests build on the earlier ones, from single fields to whole elements, masters
 * with a checksum, Void padding and elements that must fill a slot of a given length. Two rules
 * run through all of it: a size whose value bits are all ones means unknown, and a Void takes at
 * least two bytes.
 */
#include "EBML/CRC32.hpp"
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/EBMLTestWriter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
using ID = EBMLCodec::ElementID;
using Size = EBMLCodec::DataSize;

constexpr std::uint64_t max8 = 0xFFFFFFFFFFFFFEull; // 2^56 - 2

// Runs f, which must throw a MatroskaError of kind encodingError, and returns its detail text for
// comparison. If nothing is thrown the test is marked as failed and an empty string comes back; an
// exception of another type passes through to GoogleTest.
template <typename F>
std::string encodingErrorDetail(F&& f) {
    try {
        f();
    } catch (const MatroskaError& error) {
        EXPECT_EQ(error.kind(), MatroskaError::Kind::encodingError);
        return error.detail();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(EBMLCodec, ReadsElementIdentifiers) {
    struct Row {
        Bytes buffer;
        std::size_t at;
        std::optional<ID> expected;
    };
    // The leading zero bits of the first byte give the length, and the marker bit stays part of
    // the identifier: 0x42 is 0100 0010, one zero, so two bytes are read and the result is 0x4286.
    // Lengths above four are refused.
    const Row rows[] = {
        {{0xEC}, 0, ID{0xEC, 1}},
        {{0x42, 0x86}, 0, ID{0x4286, 2}},
        {{0x2A, 0xD7, 0xB1}, 0, ID{0x2AD7B1, 3}},
        {{0x1A, 0x45, 0xDF, 0xA3}, 0, ID{0x1A45DFA3, 4}},
        {{0x00, 0x1A, 0x45, 0xDF, 0xA3}, 1, ID{0x1A45DFA3, 4}},
        {{0x0F, 0xFF, 0xFF, 0xFF, 0xFF}, 0, std::nullopt}, // five bytes long
        {{0x00}, 0, std::nullopt},
        {{0x1A, 0x45, 0xDF}, 0, std::nullopt}, // runs past the buffer
        {{0xEC}, 1, std::nullopt},
        {{}, 0, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(EBMLCodec::readElementID(row.buffer, row.at), row.expected);
}

TEST(EBMLCodec, ReadsDataSizesAndTheUnknownSizeOfEveryWidth) {
    struct Row {
        Bytes buffer;
        std::optional<Size> expected;
    };
    // Here the marker bit is removed from the value: 0x40 0x7F has width 2 and yields 127. An
    // unknown size is a Size without a value but with its width, whereas an outer nullopt means
    // that no size could be read at all.
    const Row rows[] = {
        {{0x80}, Size{0, 1}},
        {{0xFE}, Size{126, 1}},
        {{0xFF}, Size{std::nullopt, 1}},
        {{0x7F}, std::nullopt}, // one leading zero bit: width 2, and the second byte is missing
        {{0x40, 0x7F}, Size{127, 2}},
        {{0x7F, 0xFF}, Size{std::nullopt, 2}},
        {{0x10, 0x00, 0x00, 0x05}, Size{5, 4}},
        {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Size{std::nullopt, 8}},
        {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, Size{max8, 8}},
        {{0x00, 0x80}, std::nullopt},
        {{0x40}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(EBMLCodec::readDataSize(row.buffer, 0), row.expected) << ::testing::PrintToString(row.buffer);
    }
}

TEST(EBMLCodec, ReadsPayloadValues) {
    EXPECT_EQ(EBMLCodec::readUInt({}), 0u);
    EXPECT_EQ(EBMLCodec::readUInt(Bytes{0x01, 0x00}), 256u);
    // Of a payload longer than 8 bytes only the last 8 count.
    EXPECT_EQ(EBMLCodec::readUInt(Bytes{0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}), 0x0102030405060708u);

    // An empty payload reads as zero; otherwise a float is big-endian and takes 4 or 8 bytes.
    // Lengths such as 2 or 5 give nothing, even when the bytes are all zero.
    EXPECT_EQ(EBMLCodec::readFloat({}), 0.0);
    EXPECT_EQ(EBMLCodec::readFloat(Bytes{0x3F, 0xC0, 0x00, 0x00}), 1.5);
    EXPECT_EQ(EBMLCodec::readFloat(Bytes{0x40, 0x9F, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00}), 2000.0);
    EXPECT_EQ(EBMLCodec::readFloat(Bytes{0x3F, 0xC0}), std::nullopt);
    EXPECT_EQ(EBMLCodec::readFloat(Bytes(5, 0x00)), std::nullopt);

    // Zero bytes are cut from the end but kept inside the text, and bytes that are not UTF-8 give
    // an empty string, not an error.
    EXPECT_EQ(EBMLCodec::readUTF8(Bytes{'a', 'b', 'c', 0, 0, 0}), "abc");
    EXPECT_EQ(EBMLCodec::readUTF8(Bytes{'a', 0, 'b', 0}), std::string("a\0b", 3));
    EXPECT_EQ(EBMLCodec::readUTF8(Bytes{0xFF}), "");
    EXPECT_EQ(EBMLCodec::readUTF8(Bytes{'e', 0xCC, 0x81}), "\xC3\xA9"); // decomposed é arrives composed
}

TEST(EBMLCodec, SizeWidthsStopShortOfTheAllOnesValue) {
    struct Row {
        int width;
        std::uint64_t max;
    };
    // A size of n bytes carries 7n value bits, and the all-ones pattern is taken, so the largest
    // value is 2^(7n) - 2: for one byte 128 - 2 = 126, for two 16384 - 2 = 0x3FFE.
    const Row rows[] = {{1, 126},         {2, 0x3FFE},        {3, 0x1FFFFE},        {4, 0xFFFFFFE},
                        {5, 0x7FFFFFFFE}, {6, 0x3FFFFFFFFFE}, {7, 0x1FFFFFFFFFFFE}, {8, max8}};
    for (const auto& row : rows) {
        EXPECT_EQ(EBMLCodec::maxDataSize(row.width), row.max);
        EXPECT_EQ(EBMLCodec::minimalDataSizeWidth(row.max), row.width);
        // One more than the maximum would be the all-ones pattern, so it needs the next width.
        // Width 8 has no next one.
        if (row.width < 8) {
            EXPECT_EQ(EBMLCodec::minimalDataSizeWidth(row.max + 1), row.width + 1);
        }
    }
    EXPECT_EQ(EBMLCodec::maxDataSize(0), 0u);
    EXPECT_EQ(EBMLCodec::maxDataSize(9), 0u);
    // The answer stays at 8 even for a value that no width can hold, so it doesn't prove that the
    // value fits; encodeDataSize refuses such a value itself.
    EXPECT_EQ(EBMLCodec::minimalDataSizeWidth(std::numeric_limits<std::uint64_t>::max()), 8);
}

TEST(EBMLCodec, EncodesDataSizes) {
    struct Row {
        std::uint64_t value;
        std::optional<int> width;
        Bytes expected;
    };
    // Without a width the shortest one is used: 127 takes two bytes because 0xFF would mean
    // unknown. A given width pads with zero bits, so 5 in four bytes is 0x10 0x00 0x00 0x05, where
    // 0x10 is the marker.
    const Row rows[] = {
        {0, {}, {0x80}},
        {126, {}, {0xFE}},
        {127, {}, {0x40, 0x7F}},
        {5, 4, {0x10, 0x00, 0x00, 0x05}},
        {0x3FFE, {}, {0x7F, 0xFE}},
        {max8, {}, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {1, 8, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
    };
    for (const auto& row : rows) {
        const Bytes encoded = EBMLCodec::encodeDataSize(row.value, row.width);
        EXPECT_EQ(encoded, row.expected) << row.value;
        // Reading back must give the same value and the same width, padded sizes included.
        EXPECT_EQ(EBMLCodec::readDataSize(encoded, 0), (Size{row.value, static_cast<int>(row.expected.size())}));
    }
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeDataSize(200, 1); }),
              "Value 200 does not fit in 1-byte EBML size VINT");
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeDataSize(127, 1); }),
              "Value 127 does not fit in 1-byte EBML size VINT");
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeDataSize(max8 + 1); }),
              "Value 72057594037927935 does not fit in 8-byte EBML size VINT");
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeDataSize(1, 9); }), "Invalid EBML data size width 9");
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeDataSize(1, 0); }), "Invalid EBML data size width 0");
}

TEST(EBMLCodec, EncodesIdentifiersAndUnsignedPayloads) {
    // An identifier already contains its marker bit, so it is written as it stands, high byte
    // first, without a width argument.
    for (const std::uint32_t id : {0xECu, 0x4286u, 0x2AD7B1u, 0x1A45DFA3u}) {
        const Bytes encoded = EBMLCodec::encodeElementID(id);
        EXPECT_EQ(EBMLCodec::readElementID(encoded, 0), (ID{id, static_cast<int>(encoded.size())}));
    }
    EXPECT_EQ(EBMLCodec::encodeElementID(0x1A45DFA3), (Bytes{0x1A, 0x45, 0xDF, 0xA3}));

    // Zero is written as one zero byte, although an empty payload would read back as 0 as well.
    EXPECT_EQ(EBMLCodec::encodeUIntPayload(0), Bytes{0x00});
    EXPECT_EQ(EBMLCodec::encodeUIntPayload(256), (Bytes{0x01, 0x00}));
    EXPECT_EQ(EBMLCodec::encodeUIntPayload(std::numeric_limits<std::uint64_t>::max()), Bytes(8, 0xFF));
}

TEST(EBMLCodec, EncodesElementsAsTheTestWriterDoes) {
    const Bytes payload{'a', 'b', 'c'};
    EXPECT_EQ(EBMLCodec::encodeElement(0x4282, payload), W::build({W::element(0x4282, payload)}));
    // The last argument sets the width of the size field; the payload is unchanged.
    EXPECT_EQ(EBMLCodec::encodeElement(0x4282, payload, 8), W::build({W::element(0x4282, payload).sized(8)}));
    EXPECT_EQ(EBMLCodec::encodeUIntElement(0x2AD7B1, 1'000'000), W::build({W::uintElement(0x2AD7B1, 1'000'000)}));
    EXPECT_EQ(EBMLCodec::encodeStringElement(0x7BA9, "Titel"), W::build({W::stringElement(0x7BA9, "Titel")}));

    // A master with CRC-32: the checksum covers the other children and is stored least significant byte first.
    const Bytes children = W::build({W::uintElement(0xD7, 1), W::stringElement(0x86, "V_VP8")});
    const Bytes withCRC = EBMLCodec::encodeMaster(0xAE, children, true);
    EXPECT_EQ(withCRC,
              W::build({W::master(0xAE, {W::uintElement(0xD7, 1), W::stringElement(0x86, "V_VP8")}).withCRC32()}));
    const std::uint32_t crc = CRC32::checksum(children);
    // The master's own header is two bytes, 0xAE and a one-byte size, so the checksum element
    // fills bytes 2 to 7: identifier 0xBF, size 4 as 0x84, then the four checksum bytes. It comes
    // before the other children.
    EXPECT_EQ(Bytes(withCRC.begin() + 2, withCRC.begin() + 8),
              (Bytes{0xBF, 0x84, std::uint8_t(crc), std::uint8_t(crc >> 8), std::uint8_t(crc >> 16),
                     std::uint8_t(crc >> 24)}));
    EXPECT_EQ(EBMLCodec::encodeMaster(0xAE, children, false), W::build({W::element(0xAE, children)}));
    // The usual CRC-32 check input, whose result 0xCBF43926 appears here in reversed byte order.
    const std::string_view check = "123456789";
    EXPECT_EQ(CRC32::checksumLittleEndianBytes(Bytes(check.begin(), check.end())),
              (std::array<std::uint8_t, 4>{0x26, 0x39, 0xF4, 0xCB}));
}

TEST(EBMLCodec, VoidsTakeExactlyTheRequestedLength) {
    EXPECT_EQ(EBMLCodec::encodeVoid(2), (Bytes{0xEC, 0x80}));
    // The largest Void with a one-byte size: identifier, size and 126 zero bytes make 128.
    Bytes v128{0xEC, 0xFE};
    v128.resize(128, 0x00);
    EXPECT_EQ(EBMLCodec::encodeVoid(128), v128);
    // A one-byte size would have to hold 127, which means unknown. The size field grows to two
    // bytes instead and the payload stays at 126: 1 + 2 + 126 = 129.
    Bytes v129{0xEC, 0x40, 0x7E};
    v129.resize(129, 0x00);
    EXPECT_EQ(EBMLCodec::encodeVoid(129), v129);
    // Single steps cover the change of size width at 129; the larger strides go on past 16385, the
    // longest Void with a two-byte size.
    for (std::int64_t n = 2; n <= 20'000; n += (n < 300 ? 1 : 997)) {
        const Bytes v = EBMLCodec::encodeVoid(n);
        ASSERT_EQ(static_cast<std::int64_t>(v.size()), n);
        // Parsing gives one child that spans the whole buffer, so the declared size leaves no
        // bytes over and doesn't run past the end.
        const auto children = MatroskaParser::iterateChildren(v);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0].id, MatroskaID::void_);
        EXPECT_EQ(children[0].elementRange, (ByteRange{0, static_cast<std::uint64_t>(n)}));
    }
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeVoid(1); }),
              "Cannot construct a Void element shorter than 2 bytes (requested 1)");
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeVoid(-5); }),
              "Cannot construct a Void element shorter than 2 bytes (requested -5)");
    EXPECT_EQ(encodingErrorDetail([] { (void)EBMLCodec::encodeVoid(std::int64_t{1} << 57); }),
              "Void totalLength 144115188075855872 exceeds maximum EBML VINT range");
}

TEST(EBMLCodec, FillsASlotExactlyOrNotAtAll) {
    const Bytes payload(10, 0x41);
    const std::uint32_t id = 0x4487; // two bytes
    struct Row {
        std::int64_t slot;
        bool crc;
        std::optional<Bytes> expected;
    };
    // Builds the expected element with the test writer. Without a width the size field is the
    // shortest that fits.
    const auto element = [&](std::optional<int> width, bool crc) {
        W::Node node = W::element(id, payload);
        if (crc) node = node.withCRC32();
        if (width) node = node.sized(*width);
        return W::build({node});
    };
    const auto followedBy = [](Bytes bytes, const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    // The plain element takes 2 + 1 + 10 = 13 bytes, and 19 with the 6-byte checksum element
    // inside. One spare byte is too little for a Void, so at 14 and 20 the size field is widened;
    // from two spare bytes on, a Void follows, as 40 - 13 = 27 shows. A slot that is too short or
    // negative gives nothing.
    const Row rows[] = {
        {12, false, std::nullopt},
        {13, false, element({}, false)},
        {14, false, element(2, false)},
        {15, false, followedBy(element({}, false), {0xEC, 0x80})},
        {40, false, followedBy(element({}, false), W::build({W::voidElement(27)}))},
        {-1, false, std::nullopt},
        {18, true, std::nullopt},
        {19, true, element({}, true)},
        {20, true, element(2, true)},
        {21, true, followedBy(element({}, true), {0xEC, 0x80})},
    };
    for (const auto& row : rows) {
        const auto filled = EBMLCodec::encodeElementFittingSlot(id, payload, row.slot, row.crc);
        EXPECT_EQ(filled, row.expected) << row.slot << (row.crc ? " with CRC-32" : "");
        if (filled) {
            EXPECT_EQ(static_cast<std::int64_t>(filled->size()), row.slot);
        }
    }
    // The spare byte goes into the size field: 10 is written as 0x40 0x0A in place of 0x8A.
    const auto widened = EBMLCodec::encodeElementFittingSlot(id, payload, 14, false);
    ASSERT_TRUE(widened);
    EXPECT_EQ(Bytes(widened->begin() + 2, widened->begin() + 4), (Bytes{0x40, 0x0A}));
}

} // namespace
} // namespace tessary
