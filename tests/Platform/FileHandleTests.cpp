/*
 * Writes a file of several transfer pieces through a hook that notes the size of each pwrite, then
 * reopens it and compares reads around the piece boundaries with the bytes written.
 */
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"

#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessary {
namespace {

constexpr std::size_t piece = FileHandle::largestTransfer;

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // As 131 is odd, neighbouring bytes differ by 131 or 132 modulo 256, so data shifted by one
    // byte mismatches at every position.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

// Spans of several MiB go through one system call each MiB, and a read across the
// pieces' seams, or up to the end of the file inside a piece, gives the very bytes.
TEST(FileHandle, MovesLargeSpansAMiBASystemCallAtMost) {
    const testing::ScratchFolder folder;
    const auto path = folder.path() / "large.bin";
    const std::vector<std::uint8_t> bytes = pattern(3 * piece + 5);

    std::vector<std::size_t> writes;
    {
        // The hook stands only inside this block, and the handle, declared after it, is destroyed
        // before it goes.
        const FileSystemCalls::ScopedCalls calls({.pwrite = [&](int descriptor, const void* data, std::size_t count,
                                                                off_t offset) {
            writes.push_back(count);
            return ::pwrite(descriptor, data, count, offset);
        }});
        FileHandle file = FileHandle::createNew(path, 0600);
        file.writeAll(0, ByteView(bytes.data(), bytes.size()));
    }
    // 3 * piece + 5 bytes need at least four calls of one piece at most, so a fifth would mean
    // needless splitting.
    EXPECT_EQ(writes.size(), 4U);
    EXPECT_TRUE(std::ranges::all_of(writes, [](std::size_t count) { return count <= piece; }));

    FileHandle file = FileHandle::openForReading(path);
    struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t asked;
        std::size_t expected;
    };
    // The second row takes 3 bytes, a whole piece and 4 bytes; the third starts at piece + 1 and
    // finds 2 * piece + 4 bytes left.
    const std::vector<Case> cases{
        {"the whole file", 0, bytes.size(), bytes.size()},
        {"across two seams", piece - 3, piece + 7, piece + 7},
        {"past the end, which falls inside a piece", piece + 1, 4 * piece, bytes.size() - piece - 1},
        {"from the end", bytes.size(), piece, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<std::uint8_t> into(each.asked, 0xEE);
        ASSERT_EQ(file.readAt(each.offset, into), each.expected);
        EXPECT_TRUE(std::equal(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(each.expected),
                               bytes.begin() + static_cast<std::ptrdiff_t>(each.offset)));
    }
}

} // namespace
} // namespace tessary
