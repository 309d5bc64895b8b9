/*
 * Measures two parts of the safe write on generated Matroska files: hashing the cluster data,
 * against the openssl tool, and planning and applying new tags and a new cover in place. The small
 * builders at the top encode elements, which BenchmarkFile writes one after another into a
 * temporary file, with the Segment's size filled in last. The hash benchmark only reads its file,
 * while the patch benchmark changes its file in every iteration and so parses it again before each
 * plan. Results are reported as counters, averaged or turned into rates after the loop.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "SafeWrite/MatroskaWriter.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; it hands our environment on to the openssl
// process.
extern char** environ;

// Hashing the cluster data must keep up with the system's own hashing tool: at
// least 90 % of the throughput of `openssl dgst -sha256` over the same file, both
// measured here in the same run. Planning and applying a new Tags element and a
// cover picture on a 2 GB file must cost under 20 ms of work besides the I/O.
namespace {

using namespace tessary;
namespace ID = MatroskaID;
using Clock = std::chrono::steady_clock;

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Needs the whole block to be written in one call; a short write throws and is not resumed.
void writeTo(int fd, std::uint64_t offset, const Bytes& bytes) {
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write the benchmark file");
    }
}

// Bytes that do not compress or repeat, made quickly.
Bytes noise(std::size_t length, std::uint64_t seed) {
    Bytes out(length);
    // The generator is a xorshift, which would stay at zero forever if it started there; the added
    // 1 makes seed 0 start at 1. The same seed always gives the same bytes.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    // Fills whole groups of eight bytes only, so a length that is not a multiple of 8 ends in up
    // to seven zeros. The lengths used here, 300,000 and 8 MiB, divide evenly.
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Takes the lowest byte first by shifting, so the output does not depend on the machine's
        // byte order.
        for (int b = 0; b < 8; ++b) out[i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(state >> (8 * b));
    }
    return out;
}

Bytes tracks() {
    return EBMLCodec::encodeMaster(
        ID::tracks,
        EBMLCodec::encodeMaster(ID::trackEntry,
                                joined({EBMLCodec::encodeUIntElement(ID::trackNumber, 1),
                                        EBMLCodec::encodeUIntElement(ID::trackType, 1),
                                        EBMLCodec::encodeStringElement(ID::codecID, "V_MPEG4/ISO/AVC")}),
                                false),
        false);
}

Bytes info(const std::string& title) {
    return EBMLCodec::encodeMaster(ID::info,
                                   joined({EBMLCodec::encodeUIntElement(ID::timestampScale, 1'000'000),
                                           EBMLCodec::encodeStringElement(ID::title, title)}),
                                   false);
}

// Returns only the content of a Tags element, four Tag elements in a row. The file builder wraps
// it in the Tags master itself, while the patch benchmark passes it on as a replacement payload.
Bytes tagsPayload() {
    Bytes tags;
    for (const auto& [name, value] : {std::pair{"TITLE", "Benchmark"}, std::pair{"DATE_RELEASED", "2024"},
                                      std::pair{"DIRECTOR", "Someone"}, std::pair{"SYNOPSIS", "A film about files."}}) {
        tags = joined({tags, EBMLCodec::encodeMaster(
                                 ID::tag,
                                 joined({EBMLCodec::encodeMaster(ID::targets,
                                                                 EBMLCodec::encodeUIntElement(ID::targetTypeValue, 50),
                                                                 false),
                                         EBMLCodec::encodeMaster(ID::simpleTag,
                                                                 joined({EBMLCodec::encodeStringElement(ID::tagName, name),
                                                                         EBMLCodec::encodeStringElement(ID::tagString, value)}),
                                                                 false)}),
                                 false)});
    }
    return tags;
}

// Content without the Attachments master around it, like tagsPayload.
Bytes attachmentsPayload(const Bytes& picture) {
    return EBMLCodec::encodeMaster(ID::attachedFile,
                                   joined({EBMLCodec::encodeStringElement(ID::fileName, "cover.jpg"),
                                           EBMLCodec::encodeStringElement(ID::fileMediaType, "image/jpeg"),
                                           EBMLCodec::encodeElement(ID::fileData, picture),
                                           EBMLCodec::encodeUIntElement(ID::fileUID, 1)}),
                                   false);
}

// A Matroska file: EBML header, Segment with SeekHead, Void, Info, Tracks, the
// Clusters (each a header, then filler: noise, or a sparse hole), and Tags and
// Attachments at the end.
class BenchmarkFile {
public:
    // Lays the elements out front to back, with `at` as the absolute offset of the next one.
    // bytesPerCluster is the full stride including the header, so it must be larger than the 12
    // bytes of ID and size plus the Timestamp.
    BenchmarkFile(const std::string& name, std::uint64_t clusters, std::uint64_t bytesPerCluster, bool sparse)
        : path_(std::filesystem::temp_directory_path() /
                ("tessary-bench-" + name + "-" + std::to_string(::getpid()) + ".mkv")) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + path_.string());

        const Bytes ebml =
            EBMLCodec::encodeMaster(ID::ebml, EBMLCodec::encodeStringElement(ID::docType, "matroska"), false);
        // Leaves room for the Segment's four-byte ID and eight-byte size field, which are written
        // once the end of the file is known.
        const std::uint64_t dataStart = ebml.size() + 12;
        const Bytes seekHead = EBMLCodec::encodeVoid(200); // rewritten by the first write
        const Bytes voidElement = EBMLCodec::encodeVoid(4'000);
        const Bytes infoElement = info("Benchmark");
        const Bytes tracksElement = tracks();
        std::uint64_t at = dataStart;
        writeTo(fd, at, seekHead);
        at += seekHead.size();
        writeTo(fd, at, voidElement);
        at += voidElement.size();
        writeTo(fd, at, infoElement);
        at += infoElement.size();
        writeTo(fd, at, tracksElement);
        at += tracksElement.size();

        // Made once and reused for the Clusters, because generating fresh noise for each would
        // slow the setup. A sparse file needs none.
        const Bytes filler = sparse ? Bytes() : noise(static_cast<std::size_t>(bytesPerCluster), 1);
        for (std::uint64_t i = 0; i < clusters; ++i) {
            // The size field excludes its own 12 bytes of header: with a stride of 2,000,000 it
            // says 1,999,988.
            const Bytes header = joined({EBMLCodec::encodeElementID(ID::cluster),
                                         EBMLCodec::encodeDataSize(bytesPerCluster - 12, 8),
                                         EBMLCodec::encodeUIntElement(0xE7, i * 2'000)});
            writeTo(fd, at, header);
            // Each Cluster's noise differs a little, so no two are the same bytes.
            if (!sparse) {
                // Cut so that header and body together fill exactly one stride; a longer body
                // would run into the next Cluster.
                Bytes body(filler.begin(), filler.begin() + static_cast<std::ptrdiff_t>(bytesPerCluster - header.size()));
                // Keeps the low eight bits of the index, so the first byte is distinct for up to
                // 256 Clusters; the hash file has 128.
                body[0] = static_cast<std::uint8_t>(i);
                writeTo(fd, at + header.size(), body);
            }
            at += bytesPerCluster;
        }
        const Bytes tagsElement = EBMLCodec::encodeMaster(ID::tags, tagsPayload(), false);
        writeTo(fd, at, tagsElement);
        at += tagsElement.size();
        const Bytes attachmentsElement = EBMLCodec::encodeMaster(ID::attachments, attachmentsPayload(noise(300'000, 2)), false);
        writeTo(fd, at, attachmentsElement);
        at += attachmentsElement.size();

        writeTo(fd, 0, ebml);
        // Only now is the payload size known: everything from dataStart to the end of the
        // Attachments. The eight-byte width has to match the 12 bytes reserved above.
        writeTo(fd, ebml.size(), joined({EBMLCodec::encodeElementID(ID::segment), EBMLCodec::encodeDataSize(at - dataStart, 8)}));
        size_ = at;
        // The last write already ended at this offset, so the call only confirms the length. Its
        // result is held until the descriptor is closed.
        const bool sized = ::ftruncate(fd, static_cast<off_t>(size_)) == 0;
        ::close(fd);
        if (!sized) throw std::runtime_error("cannot size " + path_.string());
    }
    ~BenchmarkFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would remove the same file a second time, while the other object may still be using
    // it.
    BenchmarkFile(const BenchmarkFile&) = delete;
    BenchmarkFile& operator=(const BenchmarkFile&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    // The length as built; it is not updated when a benchmark patches the file.
    [[nodiscard]] std::uint64_t size() const noexcept { return size_; }

private:
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
};

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Covers the calling thread only, in user and kernel mode. Time spent blocked, such as waiting for
// the disk, does not count, and neither does work done on other threads.
double threadCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `openssl dgst -sha256` over the file, its output thrown away.
void opensslDigest(const std::filesystem::path& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, so the arguments live in named strings that outlast the
    // spawn call.
    std::string program = "openssl", command = "dgst", algorithm = "-sha256", file = path.string();
    char* argv[] = {program.data(), command.data(), algorithm.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "openssl", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly. The file actions are already destroyed by
    // now, so they are released on failure too.
    if (spawned != 0) throw std::runtime_error("cannot run openssl");
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR means wait again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for openssl");
    }
    // A digest that failed or was killed would give a meaningless time, so it stops the benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("openssl failed");
}

// 1 GiB of cluster data, read through the page cache by both.
void hashClusterData(benchmark::State& state) {
    // 128 Clusters of 8 MiB make 1,073,741,824 bytes. Being static, the file is written once, even
    // if the function runs again.
    static const BenchmarkFile file("hash", 128, 8 << 20, false);
    const MatroskaFile mkv = MatroskaParser::parse(file.path(), ClusterScan::everyCluster);
    std::uint64_t clusterBytes = 0;
    for (const ByteRange& range : mkv.clusterRanges) clusterBytes += range.length();
    (void)FileRanges::fileSHA256(file.path(), mkv.clusterRanges); // the file into the page cache

    double ours = 0;
    double openssl = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(FileRanges::fileSHA256(file.path(), mkv.clusterRanges));
        const auto hashed = Clock::now();
        // Runs right after our own hash in the same iteration, so both meet similar conditions.
        // Its time includes starting the process.
        opensslDigest(file.path());
        const auto digested = Clock::now();
        ours += seconds(hashed - start);
        openssl += seconds(digested - hashed);
        // UseManualTime takes the reported time from here, which keeps the openssl run out of it.
        state.SetIterationTime(seconds(hashed - start));
    }
    const auto iterations = static_cast<double>(state.iterations());
    // Each side is divided by the bytes it really read: ours covers the cluster ranges, openssl
    // the whole file. Five rounds over 1 GiB in 2.5 seconds in total would give about 2,147 MB/s.
    const double oursRate = static_cast<double>(clusterBytes) * iterations / ours;
    const double opensslRate = static_cast<double>(file.size()) * iterations / openssl;
    state.counters["ours_MB_per_s"] = oursRate / 1e6;
    state.counters["openssl_MB_per_s"] = opensslRate / 1e6;
    // Above 1 means our hash is faster; the goal stated at the top corresponds to 0.9.
    state.counters["ours_vs_openssl"] = oursRate / opensslRate;
}

// A 2 GB sparse file whose Tags and Attachments are rewritten in place, a new
// 300 kB cover each time. Planning is pure work; applying is I/O (and an fsync),
// of which only the CPU time counts as work.
void planAndApplyTagsAndCover(benchmark::State& state) {
    static const BenchmarkFile file("patch", 1'000, 2'000'000, true);
    const Bytes tags = tagsPayload();
    // Seed 3 gives other picture bytes than seed 2, with which the file was built. Both payloads
    // are made before the loop, so encoding them is not measured.
    const Bytes attachments = attachmentsPayload(noise(300'000, 3));

    double planSeconds = 0;
    double applySeconds = 0;
    double applyCPUSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration changed the file, so its element positions must be read afresh; a
        // plan based on the old parse could aim at the wrong offsets. Walking the Clusters is not
        // part of the work measured, hence the pause.
        const MatroskaFile mkv = MatroskaParser::parse(file.path(), ClusterScan::everyCluster);
        const std::vector<ByteRange> protectedRanges = mkv.protectedRanges();
        state.ResumeTiming();

        const auto start = Clock::now();
        // May come back empty, in which case the plan keeps the Info element as it is.
        const auto infoPayload = MatroskaWriter::buildUpdatedInfoPayload(mkv, "Benchmark Title");
        const WritePlan plan = MatroskaWriter::planInPlacePatches(
            mkv, {.protectedRanges = protectedRanges,
                  .info = infoPayload ? ElementChange<Bytes>::replace(*infoPayload) : ElementChange<Bytes>::keep(),
                  .tags = ElementChange<Bytes>::replace(tags),
                  .attachments = ElementChange<Bytes>::replace(attachments)});
        // Checks the plan against the same protected ranges before a byte is written, and its cost
        // counts as planning.
        MatroskaWriter::assertPlanSafety(plan, protectedRanges);
        const auto planned = Clock::now();
        const double cpuBefore = threadCPUSeconds();
        MatroskaWriter::applyPatches(plan, file.path(), nullptr, {});
        // Added up apart from the wall time, so that waiting for the fsync shows in apply_ms but
        // not in work_ms.
        applyCPUSeconds += threadCPUSeconds() - cpuBefore;
        const auto applied = Clock::now();
        planSeconds += seconds(planned - start);
        applySeconds += seconds(applied - planned);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["plan_ms"] = planSeconds * 1e3 / iterations;
    state.counters["apply_ms"] = applySeconds * 1e3 / iterations;
    state.counters["apply_cpu_ms"] = applyCPUSeconds * 1e3 / iterations;
    // Wall time of planning plus CPU time of applying, per iteration: totals of 0.02 s and 0.10 s
    // over 20 iterations give 6 ms. This is the figure to hold against the 20 ms goal.
    state.counters["work_ms"] = (planSeconds + applyCPUSeconds) * 1e3 / iterations;
}

} // namespace

BENCHMARK(hashClusterData)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// Without manual time, the library's own figure covers planning and applying, I/O included; only
// the paused parse is left out.
BENCHMARK(planAndApplyTagsAndCover)->Iterations(20)->Unit(benchmark::kMillisecond);
