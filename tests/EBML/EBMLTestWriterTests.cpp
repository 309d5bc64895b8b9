/*
 * Checks the writer that turns a tree of element nodes into Matroska bytes, in memory through
 * build and on disk through writeFile. The first test covers the ways to bend an element, such as
 * a forced width, an unknown size or a false one. The second writes a file of more than 5 GiB,
 * then uses the returned layout, which gives positions by label, to read small pieces back and
 * compare them.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/EBMLTestWriter.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace M = MatroskaID;

// Every later Matroska test builds its files with the test writer, so its rules
// are checked here against bytes written out by hand from the format.
TEST(EBMLTestWriter, WritesTheDeclaredBytes) {
    const std::string_view check = "123456789";
    EXPECT_EQ(W::crc32(Bytes(check.begin(), check.end())), 0xCBF43926u);

    // The checksum covers the title element alone, not the checksum element that precedes it.
    const std::uint32_t crc = W::crc32({0x7B, 0xA9, 0x81, 'T'});
    // The Info element by hand: a four-byte identifier, then size 0x8A, which is 10, for 6 bytes
    // of checksum element and 4 of title. The checksum is stored low byte first.
    Bytes expected{0x15,
                   0x49,
                   0xA9,
                   0x66,
                   0x8A,
                   0xBF,
                   0x84,
                   std::uint8_t(crc),
                   std::uint8_t(crc >> 8),
                   std::uint8_t(crc >> 16),
                   std::uint8_t(crc >> 24),
                   0x7B,
                   0xA9,
                   0x81,
                   'T'};
    const Bytes tail{0xEC, 0x7F, 0xFF,                  // unknown size of width 2
                     0xD7, 0x89, 0x01,                  // a size of 9 over one byte
                     0x86, 0x10, 0x00, 0x00, 0x01, 'x', // forced width 4
                     0xDE, 0xAD,                        // garbage
                     0xEC, 0x40, 0x7E};                 // a Void of 129 bytes
    expected.insert(expected.end(), tail.begin(), tail.end());
    // The zero payload of the last Void: 129 bytes less its 3 header bytes.
    expected.resize(expected.size() + 126, 0x00);
    EXPECT_EQ(W::build({W::master(M::info, {W::stringElement(M::title, "T")}).withCRC32(),
                        W::element(M::void_, {}).unknown(2), W::uintElement(0xD7, 1).declaring(9),
                        W::stringElement(0x86, "x").sized(4), W::raw({0xDE, 0xAD}), W::voidElement(129)}),
              expected);
    // Without a third argument an integer takes as few bytes as it needs, but at least one; with
    // it the value is padded in front, so 1 over three bytes is 0x00 0x00 0x01.
    EXPECT_EQ(W::build({W::uintElement(0xD7, 0), W::uintElement(0xD7, 256), W::uintElement(0xD7, 1, 3)}),
              (Bytes{0xD7, 0x81, 0x00, 0xD7, 0x82, 0x01, 0x00, 0xD7, 0x83, 0x00, 0x00, 0x01}));
}

TEST(EBMLTestWriter, PlacesFilesPastFourGibibytesSparsely) {
    // 5 GiB, so that what follows the cluster lies at offsets that don't fit in 32 bits.
    constexpr std::uint64_t clusterData = 5ull << 30;
    // The Seek entries name their targets by label, and these come later in the tree, so positions
    // have to be worked out before the SeekHead's bytes are final.
    const std::vector<W::Node> nodes{
        W::ebmlHeader().labelled("ebml"),
        W::segment(
            {
                W::master(M::seekHead, {W::seek(M::cues, "cues"), W::seek(M::tags, "tags")}).labelled("seekHead"),
                W::master(M::cluster, {W::hole(clusterData)}).labelled("cluster"),
                W::master(M::cues, {W::master(M::cuePoint, {W::uintElement(M::cueTime, 0)})}).labelled("cues"),
                W::master(M::tags, {}).labelled("tags"),
            })
            .unknown(8)
            .labelled("segment"),
        W::raw({'t', 'a', 'i', 'l'}),
    };
    // The process id keeps test processes that run at the same time from sharing a file.
    const auto path =
        std::filesystem::temp_directory_path() / ("tessary-writer-" + std::to_string(::getpid()) + ".mkv");
    const W::Layout layout = W::writeFile(path, nodes);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), layout.size);
    // st_blocks counts units of 512 bytes, so this compares the space really used, under 1 MiB,
    // with a file length of over 5 GiB.
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 1ull << 20) << "holes must stay sparse";

    // Reads a short piece at a 64-bit offset, so the huge file is never loaded whole.
    const auto readAt = [&](std::uint64_t offset, std::size_t length) {
        Bytes bytes(length);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::pread(fd, bytes.data(), length, static_cast<off_t>(offset)), static_cast<ssize_t>(length));
        ::close(fd);
        return bytes;
    };
    const W::Placement segment = layout.at("segment");
    const W::Placement cues = layout.at("cues");
    EXPECT_GT(cues.offset, 4ull << 30);
    EXPECT_EQ(layout.at("cluster").end - layout.at("cluster").dataOffset, clusterData);
    EXPECT_EQ(readAt(cues.offset, 4), (Bytes{0x1C, 0x53, 0xBB, 0x6B}));
    EXPECT_EQ(readAt(layout.size - 4, 4), (Bytes{'t', 'a', 'i', 'l'}));
    // The Segment's four-byte identifier, then an unknown size of width 8: the marker 0x01 and
    // seven bytes of ones.
    EXPECT_EQ(readAt(segment.offset, 12),
              (Bytes{0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    // The Seek entries point at their targets, counted from the Segment's payload.
    const W::Placement head = layout.at("seekHead");
    const Bytes seekHead = readAt(head.dataOffset, head.end - head.dataOffset);
    std::vector<std::uint64_t> positions;
    for (const auto& seek : MatroskaParser::iterateChildren(seekHead)) {
        // Child ranges count from the start of the view that was parsed, so each level is cut out
        // of its own parent: first the Seek payload from the SeekHead, then the field from that
        // Seek.
        const ByteView entry = ByteView(seekHead).subspan(seek.payloadRange.start, seek.payloadRange.length());
        for (const auto& field : MatroskaParser::iterateChildren(entry)) {
            if (field.id == M::seekPosition) {
                positions.push_back(
                    EBMLCodec::readUInt(entry.subspan(field.payloadRange.start, field.payloadRange.length())));
            }
        }
    }
    // In the order of the Seek entries, cues before tags. File offsets would be too large by the
    // bytes in front of the Segment's payload, hence the subtraction.
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{cues.offset - segment.dataOffset,
                                                     layout.at("tags").offset - segment.dataOffset}));
    std::filesystem::remove(path);
}

} // namespace
} // namespace tessary
