/*
 * Builds one sparse Matroska file of about 2 GB in the temporary folder and times how long the
 * parser takes to open it, either walking the Clusters or starting from the Cues. The layout is
 * worked out by hand: positions are counted from the start of the Segment's data, and each element
 * is then written at its own absolute offset. Both benchmarks share the file, which the first use
 * builds and the end of the process removes. A handle that counts the bytes it returns shows how
 * much of the file a parse read.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileHandle.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Opening a large file must cost its metadata, not its size: a 2 GB file with
// about 1,000 Clusters should parse in well under 50 ms once cached, and with
// fromCues read under 1 MB of it.
namespace {

using namespace tessary;
namespace ID = MatroskaID;

constexpr std::uint64_t clusterCount = 1'000;
// The stride from one Cluster to the next, header included: 1,000 of them put the Cues
// 2,000,000,000 bytes after the first Cluster.
constexpr std::uint64_t clusterSize = 2'000'000; // bytes per Cluster, almost all of it a sparse hole

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Writes at an absolute offset without moving the descriptor's position, so the elements can be
// written in whatever order their contents become known. A short write counts as a failure and is
// not resumed.
void writeAt(int fd, std::uint64_t offset, const Bytes& bytes) {
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write the benchmark file");
    }
}

// A sparse file: EBML header, a Segment with SeekHead, Info, Tracks, the
// Clusters (each a header and a Timestamp, then a hole) and Cues naming every Cluster.
class SparseMatroskaFile {
public:
    SparseMatroskaFile()
        : path_(std::filesystem::temp_directory_path() / ("tessary-bench-" + std::to_string(::getpid()) + ".mkv")) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + path_.string());

        const Bytes ebml =
            EBMLCodec::encodeMaster(ID::ebml, concat({EBMLCodec::encodeStringElement(ID::docType, "matroska")}), false);
        // The Segment's four-byte ID and a size field forced to eight bytes. The header written
        // further down must keep that width, or every absolute offset based on dataStart shifts.
        const std::uint64_t segmentHeaderLength = 4 + 8;
        const std::uint64_t dataStart = ebml.size() + segmentHeaderLength;

        // Fixed-width SeekPositions, so the SeekHead's length is known before the positions are.
        const auto seek = [](std::uint32_t id, std::uint64_t position) {
            // The position is padded with leading zeros to eight bytes, which leaves its value
            // unchanged because EBML integers are big-endian. Position 0 and position
            // 2,000,000,000 therefore give entries of equal length.
            return EBMLCodec::encodeMaster(
                ID::seek,
                concat({EBMLCodec::encodeElement(ID::seekID, EBMLCodec::encodeElementID(id)),
                        EBMLCodec::encodeElement(ID::seekPosition,
                                                 concat({Bytes(8 - EBMLCodec::encodeUIntPayload(position).size(), 0),
                                                         EBMLCodec::encodeUIntPayload(position)}))}),
                false);
        };
        const Bytes info = EBMLCodec::encodeMaster(ID::info,
                                                   concat({EBMLCodec::encodeUIntElement(ID::timestampScale, 1'000'000),
                                                           EBMLCodec::encodeStringElement(ID::title, "Benchmark")}),
                                                   false);
        const Bytes tracks = EBMLCodec::encodeMaster(
            ID::tracks,
            EBMLCodec::encodeMaster(ID::trackEntry,
                                    concat({EBMLCodec::encodeUIntElement(ID::trackNumber, 1),
                                            EBMLCodec::encodeUIntElement(ID::trackType, 1),
                                            EBMLCodec::encodeStringElement(ID::codecID, "V_MPEG4/ISO/AVC")}),
                                    false),
            false);
        // Measured with zeros in place of the positions. The real SeekHead below must hold the
        // same three entries, or it would no longer end where Info begins.
        const std::uint64_t seekHeadLength =
            EBMLCodec::encodeMaster(ID::seekHead, concat({seek(ID::info, 0), seek(ID::tracks, 0), seek(ID::cues, 0)}),
                                    false)
                .size();
        // These positions count from dataStart, as Matroska wants in SeekPosition and
        // CueClusterPosition; dataStart is added only when writing to the file.
        const std::uint64_t infoAt = seekHeadLength;
        const std::uint64_t tracksAt = infoAt + info.size();
        const std::uint64_t firstClusterAt = tracksAt + tracks.size();
        const std::uint64_t cuesAt = firstClusterAt + clusterCount * clusterSize;

        Bytes cuePoints;
        for (std::uint64_t i = 0; i < clusterCount; ++i) {
            const std::uint64_t at = firstClusterAt + i * clusterSize;
            const Bytes timestamp = EBMLCodec::encodeUIntElement(0xE7, i * 2'000);
            // The size field leaves out the Cluster's own 12 header bytes (four of ID, eight of
            // size), so it says 1,999,988 and the next Cluster starts exactly 2,000,000 bytes on.
            // Only the header and Timestamp are written; the rest of the payload is a hole that
            // reads as zeros.
            writeAt(fd, dataStart + at,
                    concat({EBMLCodec::encodeElementID(ID::cluster), EBMLCodec::encodeDataSize(clusterSize - 12, 8),
                            timestamp}));
            // Each Cluster gets one cue with its own timestamp and position: for i = 3 that is
            // time 6,000 and firstClusterAt + 6,000,000. The two must stay in step with the
            // Cluster written above.
            cuePoints = concat(
                {cuePoints,
                 EBMLCodec::encodeMaster(
                     ID::cuePoint,
                     concat({EBMLCodec::encodeUIntElement(ID::cueTime, i * 2'000),
                             EBMLCodec::encodeMaster(ID::cueTrackPositions,
                                                     concat({EBMLCodec::encodeUIntElement(ID::cueTrack, 1),
                                                             EBMLCodec::encodeUIntElement(ID::cueClusterPosition, at)}),
                                                     false)}),
                     false)});
        }
        const Bytes cues = EBMLCodec::encodeMaster(ID::cues, cuePoints, false);
        const Bytes seekHead = EBMLCodec::encodeMaster(
            ID::seekHead, concat({seek(ID::info, infoAt), seek(ID::tracks, tracksAt), seek(ID::cues, cuesAt)}), false);
        // cuesAt already counts from the start of the Segment's data, so adding the length of the
        // Cues gives the payload size without the Segment's header.
        const std::uint64_t segmentSize = cuesAt + cues.size();

        writeAt(fd, 0, ebml);
        writeAt(fd, ebml.size(),
                concat({EBMLCodec::encodeElementID(ID::segment), EBMLCodec::encodeDataSize(segmentSize, 8)}));
        writeAt(fd, dataStart, seekHead);
        writeAt(fd, dataStart + infoAt, info);
        writeAt(fd, dataStart + tracksAt, tracks);
        writeAt(fd, dataStart + cuesAt, cues);
        size_ = dataStart + segmentSize;
        // The result is kept until the descriptor is closed, so a failure here does not leave it
        // open.
        const bool sized = ::ftruncate(fd, static_cast<off_t>(size_)) == 0;
        ::close(fd);
        if (!sized) throw std::runtime_error("cannot size " + path_.string());
    }
    ~SparseMatroskaFile() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // Each object removes its path when destroyed, so a copy would delete the file under the other
    // one.
    SparseMatroskaFile(const SparseMatroskaFile&) = delete;
    SparseMatroskaFile& operator=(const SparseMatroskaFile&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] std::uint64_t size() const noexcept { return size_; }

private:
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
};

// Built on the first call, before the timed loop. The library may call a benchmark function
// several times while it settles on an iteration count, and the static keeps those calls from
// writing the file again.
const SparseMatroskaFile& sparseFile() {
    static const SparseMatroskaFile file;
    return file;
}

// Counts by overriding readAt, so only reads that go through this virtual call are seen. It adds
// what was returned, not what was asked for, so a read cut short by the end of the file counts its
// real length.
class CountingHandle final : public FileHandle {
public:
    explicit CountingHandle(const std::filesystem::path& path) : FileHandle(FileHandle::openForReading(path)) {}
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        const std::size_t got = FileHandle::readAt(offset, into);
        bytesRead += got;
        return got;
    }
    std::uint64_t bytesRead = 0;
};

void parseLargeFile(benchmark::State& state, ClusterScan scan) {
    const SparseMatroskaFile& file = sparseFile();
    std::uint64_t bytesRead = 0;
    std::uint64_t clusterRanges = 0;
    for (auto _ : state) {
        // A new handle for each iteration starts the count at zero, so the counters below describe
        // one parse, the last, and not a sum. Opening the file is part of the measured time.
        CountingHandle handle(file.path());
        const MatroskaFile parsed = MatroskaParser::parse(handle, file.path(), scan);
        benchmark::DoNotOptimize(parsed.clusterRanges.data());
        bytesRead = handle.bytesRead;
        clusterRanges = parsed.clusterRanges.size();
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
    state.counters["cluster_ranges"] = static_cast<double>(clusterRanges);
    // Seconds per Cluster of the file, whether it was walked or jumped over.
    state.counters["time_per_cluster"] = benchmark::Counter(
        static_cast<double>(clusterCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void parseEveryCluster(benchmark::State& state) { parseLargeFile(state, ClusterScan::everyCluster); }
void parseFromCues(benchmark::State& state) { parseLargeFile(state, ClusterScan::fromCues); }

} // namespace

BENCHMARK(parseEveryCluster)->Unit(benchmark::kMillisecond);
BENCHMARK(parseFromCues)->Unit(benchmark::kMillisecond);
