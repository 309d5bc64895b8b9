#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/ParseReader.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/Printers.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace ID = MatroskaID;
using ReaderTestSupport::CountingHandle;
using testing::ScratchFolder;

Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// The bytes or the error text of one read.
std::string outcome(const std::function<Bytes()>& read) {
    try {
        const Bytes bytes = read();
        return std::string(bytes.begin(), bytes.end());
    } catch (const MatroskaError& error) {
        return "error: " + std::string(error.what());
    }
}

// Header reads and window reads, interleaved as a walk makes them (small steps,
// jumps forward and back, requests at and past the end), give exactly what a
// plain read of the same range gives.
TEST(ParseReader, HeaderReadsGiveWhatAPlainReadGives) {
    ScratchFolder folder;
    const Bytes content = pattern(300'001);
    {
        std::ofstream out(folder / "f", std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }
    CountingHandle handle(folder / "f");
    FileHandle plain = FileHandle::openForReading(folder / "f");
    ParseReader reader(handle, content.size());

    std::mt19937_64 random(16);
    std::uint64_t position = 0;
    for (int step = 0; step < 5'000; ++step) {
        switch (random() % 6) {
        case 0: position += random() % 64; break;                 // the next small element
        case 1: position += 60'000 + random() % 80'000; break;   // over a payload
        case 2: position = random() % content.size(); break;     // anywhere, back too
        case 3: position = content.size() - random() % 40; break; // at the end
        case 4: position = (random() % 80) * 4'096 - random() % 13; break; // across a page boundary
        default: break;
        }
        position %= content.size() + 20;
        const std::int64_t count = random() % 10 == 0 ? static_cast<std::int64_t>(random() % 70'000)
                                                       : static_cast<std::int64_t>(random() % 13);
        const bool header = random() % 3 != 0;
        const std::string expected = outcome([&] { return MatroskaParser::readBytes(plain, position, count); });
        const std::string got = outcome([&] {
            return header ? reader.readHeader(position, count) : reader.read(position, count);
        });
        ASSERT_EQ(got, expected) << (header ? "readHeader(" : "read(") << position << ", " << count << ") at step "
                                 << step;
    }
}

TEST(ParseReader, HeaderReadsAfterAJumpFillOnlyToThePageEnd) {
    ScratchFolder folder;
    const Bytes content = pattern(400'000);
    {
        std::ofstream out(folder / "f", std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }
    CountingHandle handle(folder / "f");
    ParseReader reader(handle, content.size());

    (void)reader.readHeader(100, 12);
    (void)reader.readHeader(200'000, 12);
    (void)reader.readHeader(299'002, 12); // the header crosses a page boundary
    EXPECT_EQ(handle.reads, (std::vector<ByteRange>{{100, 4'096}, {200'000, 200'704}, {299'002, 303'104}}));

    // Misses close together double the refill: a walk over small elements.
    handle.reads.clear();
    (void)reader.readHeader(303'200, 12);
    (void)reader.readHeader(320'000, 12);
    EXPECT_EQ(handle.reads, (std::vector<ByteRange>{{303'200, 311'296}, {320'000, 335'872}}));
}

// Clusters far apart, each listed by the Cues, among Voids and a large attachment.
std::vector<W::Node> manyClusters(int clusters, std::uint64_t clusterHole, const std::vector<std::uint64_t>& cued) {
    std::vector<W::Node> segment{
        W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tracks, "tracks"),
                                 W::seek(ID::attachments, "attachments"), W::seek(ID::cues, "cues")})
            .labelled("seekHead"),
        W::voidElement(200).labelled("void1"),
        W::master(ID::info, {W::uintElement(ID::timestampScale, 1'000'000), W::stringElement(ID::title, "Many")})
            .labelled("info"),
        W::master(ID::tracks, {W::master(ID::trackEntry, {W::uintElement(ID::trackNumber, 1),
                                                         W::uintElement(ID::trackType, 1),
                                                         W::stringElement(ID::codecID, "V_VP9")})})
            .labelled("tracks"),
        W::master(ID::attachments,
                  {W::master(ID::attachedFile, {W::stringElement(ID::fileName, "big.bin"),
                                                W::stringElement(ID::fileMediaType, "application/octet-stream"),
                                                W::master(ID::fileData, {W::hole(3'000'000)}).labelled("fileData"),
                                                W::uintElement(ID::fileUID, 9)})})
            .labelled("attachments"),
    };
    for (int i = 0; i < clusters; ++i) {
        segment.push_back(W::master(ID::cluster, {W::uintElement(0xE7, static_cast<std::uint64_t>(i) * 40),
                                                  W::hole(clusterHole + static_cast<std::uint64_t>(i % 7) * 1'000)})
                              .labelled("cluster" + std::to_string(i)));
        if (i % 500 == 250) segment.push_back(W::voidElement(5'000 + static_cast<std::uint64_t>(i)));
    }
    std::vector<W::Node> points;
    for (std::size_t i = 0; i < cued.size(); ++i) {
        points.push_back(W::master(
            ID::cuePoint, {W::uintElement(ID::cueTime, i * 40),
                           W::master(ID::cueTrackPositions, {W::uintElement(ID::cueTrack, 1),
                                                             W::uintElement(ID::cueClusterPosition, cued[i], 8)})}));
    }
    segment.push_back(W::master(ID::cues, points).labelled("cues"));
    return {W::ebmlHeader(), W::segment(segment)};
}

// The layout of manyClusters before its Cues are known, and each Cluster's
// position for them (from the Segment's data).
struct CuedLayout {
    W::Layout layout;
    std::vector<std::uint64_t> cued;
};
CuedLayout cuedLayout(int clusters, std::uint64_t clusterHole) {
    CuedLayout found{.layout = W::layout(manyClusters(clusters, clusterHole, std::vector<std::uint64_t>(clusters, 0))),
                     .cued = {}};
    const std::uint64_t dataStart = found.layout.at("seekHead").offset;
    for (int i = 0; i < clusters; ++i)
        found.cued.push_back(found.layout.at("cluster" + std::to_string(i)).offset - dataStart);
    return found;
}

// The walk over a file of many Clusters reads their headers and what it decodes,
// not the Clusters, and finds every element where the file has it.
TEST(MatroskaParser, WalkOverManyClustersReadsAFractionOfTheFile) {
    ScratchFolder folder;
    constexpr int clusters = 2'000;
    const auto path = folder / "many.mkv";
    const auto [first, cued] = cuedLayout(clusters, 90'000);
    const W::Layout layout = W::writeFile(path, manyClusters(clusters, 90'000, cued));
    ASSERT_EQ(layout.size, first.size);

    CountingHandle handle(path);
    const MatroskaFile file = MatroskaParser::parse(handle, path, ClusterScan::everyCluster);
    EXPECT_LT(handle.bytesRead, layout.size / 20) << "read " << handle.bytesRead << " of " << layout.size;

    ASSERT_EQ(file.clusterRanges.size(), static_cast<std::size_t>(clusters));
    for (int i = 0; i < clusters; ++i) {
        const W::Placement& cluster = layout.at("cluster" + std::to_string(i));
        ASSERT_EQ(file.clusterRanges[static_cast<std::size_t>(i)], (ByteRange{cluster.offset, cluster.end})) << i;
    }
    EXPECT_EQ(file.voidElements.size(), 5U);
    ASSERT_EQ(file.attachments.size(), 1U);
    const W::Placement& data = layout.at("fileData");
    EXPECT_EQ(file.attachments[0].dataRange, (ByteRange{data.dataOffset, data.end}));
    EXPECT_EQ(file.attachments[0].fileName, "big.bin");
    ASSERT_TRUE(file.info);
    EXPECT_EQ(file.info->title, "Many");
    EXPECT_EQ(file.cuesElements.size(), 1U);
    EXPECT_EQ(file.segment.endOffset, layout.size);

}

// A walk given an earlier walk of the same file takes the runs of Clusters no
// changed range touches from it, gives what a full walk gives, and reads every
// Cluster header again where a range changed or the header is not the one recorded.
TEST(MatroskaParser, WalkAfterAnEarlierOneReadsOnlyWhatChanged) {
    ScratchFolder folder;
    constexpr int clusters = 600;
    const auto path = folder / "many.mkv";
    const W::Layout layout = W::writeFile(path, manyClusters(clusters, 20'000, {}));
    const MatroskaFile full = MatroskaParser::parse(path, ClusterScan::everyCluster);
    ASSERT_EQ(full.clusterRanges.size(), static_cast<std::size_t>(clusters));
    const auto clusterAt = [&](int i) { return layout.at("cluster" + std::to_string(i)); };

    // What a walk finds of the file's elements, compared with the full walk's.
    const auto walk = [&](const MatroskaFile& earlier, std::vector<ByteRange> changed, CountingHandle& handle) {
        const MatroskaParser::EarlierWalk hint{.file = earlier, .changed = changed};
        const MatroskaFile file = MatroskaParser::parse(handle, path, ClusterScan::everyCluster, {}, &hint);
        return file.level1Elements == full.level1Elements && file.clusterRanges == full.clusterRanges &&
               file.attachments == full.attachments && file.segment == full.segment;
    };
    CountingHandle untouched(path);
    EXPECT_TRUE(walk(full, {}, untouched));
    EXPECT_FALSE(untouched.touched({clusterAt(300).offset, clusterAt(300).dataOffset}));

    // A changed byte in Cluster 300: from there on the headers are read again, up to the next run.
    CountingHandle changed(path);
    const std::uint64_t inside = clusterAt(300).dataOffset + 10;
    EXPECT_TRUE(walk(full, {{inside, inside + 1}}, changed));
    EXPECT_TRUE(changed.touched({clusterAt(300).offset, clusterAt(300).dataOffset}));
    EXPECT_FALSE(changed.touched({clusterAt(299).offset, clusterAt(299).dataOffset}));
    EXPECT_FALSE(changed.touched({clusterAt(302).offset, clusterAt(302).dataOffset}));

    // An earlier walk that recorded another header for the first Cluster is not trusted for it.
    MatroskaFile other = full;
    for (EBMLElementHeader& element : other.level1Elements) {
        if (element.offset == clusterAt(0).offset) element.endOffset += 1;
    }
    CountingHandle distrusted(path);
    EXPECT_TRUE(walk(other, {}, distrusted));
    EXPECT_TRUE(distrusted.touched({clusterAt(1).offset, clusterAt(1).dataOffset}));
}

// A handle that lets the walk read on several threads, and counts the reads made
// off the thread that walks. Given where the Clusters lie, the walk's first read
// among them waits for a read of another thread, as a slow disk would let them
// come first: on a loaded machine the reading threads might otherwise not run
// before the walk has read every header itself.
class ConcurrentHandle final : public FileHandle {
public:
    explicit ConcurrentHandle(const std::filesystem::path& path,
                              std::optional<std::pair<std::uint64_t, std::uint64_t>> clusters = {})
        : FileHandle(FileHandle::openForReading(path)), walker_(std::this_thread::get_id()), clusters_(clusters) {}
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (std::this_thread::get_id() != walker_) {
            ++readsElsewhere;
        } else if (clusters_ && offset >= clusters_->first && offset < clusters_->second) {
            // Only a test that would otherwise hang waits this long.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (readsElsewhere == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            clusters_.reset();
        }
        return FileHandle::readAt(offset, into);
    }
    [[nodiscard]] bool readsConcurrently() const noexcept override { return true; }
    std::atomic<int> readsElsewhere = 0;

private:
    std::thread::id walker_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> clusters_;
};

// What a walk found, or the error it ended with.
std::string walked(const std::function<MatroskaFile()>& parse) {
    try {
        const MatroskaFile file = parse();
        std::string found;
        for (const EBMLElementHeader& element : file.level1Elements) {
            found += std::to_string(element.id) + "@" + std::to_string(element.offset) + "-" +
                     std::to_string(element.endOffset) + " ";
        }
        found += "| clusters " + std::to_string(file.clusterRanges.size()) + " voids " +
                 std::to_string(file.voidElements.size()) + " attachments " + std::to_string(file.attachments.size()) +
                 " end " + std::to_string(file.segment.endOffset);
        return found;
    } catch (const MatroskaError& error) {
        return "error: " + std::string(error.what());
    }
}

// The cued Cluster headers read on other threads give the walk exactly what
// reading each in turn gives, whether the Cues and the headers agree or not.
TEST(MatroskaParser, CuedHeadersReadOnThreadsGiveWhatAWalkInTurnGives) {
    ScratchFolder folder;
    constexpr int clusters = 600;
    const auto path = folder / "many.mkv";
    const auto [first, cued] = cuedLayout(clusters, 20'000);
    const auto cluster = [&](int i) { return first.at("cluster" + std::to_string(i)); };

    const auto patched = [&](const std::vector<std::uint64_t>& positions,
                             const std::function<void(std::fstream&)>& damage = {}) {
        W::writeFile(path, manyClusters(clusters, 20'000, positions));
        if (damage) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            damage(file);
        }
    };
    const auto overwrite = [](std::uint64_t at, std::vector<char> bytes) {
        return [at, bytes](std::fstream& file) {
            file.seekp(static_cast<std::streamoff>(at));
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
    };
    std::vector<std::uint64_t> offByOne = cued;
    for (std::size_t i = 0; i < offByOne.size(); i += 3) offByOne[i] += 1;
    std::vector<std::uint64_t> beyond = cued;
    beyond.push_back(first.size);
    beyond.push_back(first.size - 1);
    beyond.push_back(cued[10]);

    const std::vector<std::pair<const char*, std::function<void()>>> rows{
        {"every Cluster cued", [&] { patched(cued); }},
        {"a third of the cues one byte into their Cluster", [&] { patched(offByOne); }},
        {"cues past the end and twice", [&] { patched(beyond); }},
        // The size of Cluster 300 grows by one: the walk leaves the cued positions there.
        {"a Cluster longer than its header said",
         [&] {
             patched(cued, [&](std::fstream& file) {
                 const auto last = static_cast<std::streamoff>(cluster(300).dataOffset - 1);
                 file.seekg(last);
                 const char byte = static_cast<char>(file.get() + 1);
                 file.seekp(last);
                 file.put(byte);
             });
         }},
        {"a Cluster whose identifier reads as none", [&] { patched(cued, overwrite(cluster(400).offset, {0, 0, 0, 0})); }},
        {"a file cut among the Clusters", [&] {
             patched(cued);
             std::filesystem::resize_file(path, cluster(500).offset + 6);
         }},
    };
    for (const auto& [name, make] : rows) {
        make();
        const bool allCued = std::string(name) == "every Cluster cued";
        const auto clusterArea = std::pair(cluster(0).offset, cluster(clusters - 1).offset);
        ConcurrentHandle concurrent(path, allCued ? std::optional(clusterArea) : std::nullopt);
        const std::string together =
            walked([&] { return MatroskaParser::parse(concurrent, path, ClusterScan::everyCluster); });
        CountingHandle inTurn(path);
        const std::string alone = walked([&] { return MatroskaParser::parse(inTurn, path, ClusterScan::everyCluster); });
        EXPECT_EQ(together, alone) << name;
        EXPECT_EQ(walked([&] { return MatroskaParser::parse(path, ClusterScan::everyCluster); }), alone) << name;
        if (allCued) {
            EXPECT_GT(concurrent.readsElsewhere.load(), 0);
        }
    }
}

// The walk posts no more jobs than its caller allows: with none, or with one
// (which the read-ahead takes), every Cluster header is read on the walking
// thread; with two, one is read beside it. The walk finds the same either way.
TEST(MatroskaParser, CuedHeaderReadsTakeTheirWidthFromTheCaller) {
    ScratchFolder folder;
    constexpr int clusters = 600;
    const auto path = folder / "many.mkv";
    const auto [first, cued] = cuedLayout(clusters, 20'000);
    W::writeFile(path, manyClusters(clusters, 20'000, cued));
    CountingHandle inTurn(path);
    const std::string alone = walked([&] { return MatroskaParser::parse(inTurn, path, ClusterScan::everyCluster); });
    const auto parsed = [&](FileHandle& handle, std::size_t width) {
        return walked([&] {
            return MatroskaParser::parse(handle, path, ClusterScan::everyCluster, {}, nullptr,
                                         DecodedMemory::defaultBound,
                                         Helpers{.executor = &Executor::shared(), .jobs = width});
        });
    };
    for (const std::size_t width : {std::size_t{0}, std::size_t{1}}) {
        ConcurrentHandle handle(path);
        EXPECT_EQ(parsed(handle, width), alone) << width;
        EXPECT_EQ(handle.readsElsewhere.load(), 0) << width;
    }
    const auto clusterArea = std::pair(first.at("cluster0").offset, first.at("cluster599").offset);
    ConcurrentHandle beside(path, clusterArea);
    EXPECT_EQ(parsed(beside, 2), alone);
    EXPECT_GT(beside.readsElsewhere.load(), 0);
}

} // namespace
} // namespace tessary
