#include "BenchFiles.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/FileHandle.hpp"
#include "SafeWrite/MatroskaWriter.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Opening and saving a large file must cost its metadata, not its Clusters. On
// files of 200 MB, 2 GB (about 1,260 Clusters) and 2 GB with about 20,000
// Clusters, warm and with the file's pages dropped, side by side with the tools a
// user knows, each the median of paired runs:
// - a parse (automatic Cluster scan, as the application opens a file) against
//   `mkvmerge -J`: cold within 1.5x on both 2 GB files;
// - an in-place save of a new title, tags and cover with the written-parts check,
//   the whole write as the application runs it (the first save of the process
//   included, the picture library started on a worker at start-up as the
//   application starts it), against mkvpropedit
//   making the same edit: warm within 1.0x on the 2 GB file, cold within 3x on
//   the one with 20,000 Clusters;
// - the bytes a parse of the 20,000-Cluster file reads: under 5 % of the file;
// - the peak memory growth of the first save of the process, which moves a 30 MB
//   attachment from before the Clusters to the end, and of the next, which moves
//   a 200 MB one: under 64 MB whatever the attachment's size.
// The files are made in a temporary folder, one size at a time, and removed.
namespace {

using namespace tessary;
using namespace tessary::BenchFiles;
namespace fs = std::filesystem;

constexpr int pairedRuns = 5;

struct FileCase {
    std::string name;
    Layout layout;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class CountingHandle final : public FileHandle {
public:
    explicit CountingHandle(const fs::path& path) : FileHandle(FileHandle::openForReading(path)) {}
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        const std::size_t got = FileHandle::readAt(offset, into);
        bytesRead += got;
        ++reads;
        return got;
    }
    // Counted atomically, so the parse reads through it as it reads a plain handle.
    [[nodiscard]] bool readsConcurrently() const noexcept override { return true; }
    std::atomic<std::uint64_t> bytesRead = 0;
    std::atomic<std::uint64_t> reads = 0;
};

double timedParse(const fs::path& path, bool cold) {
    settle();
    if (cold) dropPages(path);
    const auto start = Clock::now();
    const MatroskaFile parsed = MatroskaParser::parse(path, ClusterScan::automatic);
    benchmark::DoNotOptimize(parsed.clusterRanges.data());
    return seconds(Clock::now() - start);
}

double timedTool(const std::vector<std::string>& arguments, const fs::path& path, bool cold) {
    if (!cold) return timed(arguments);
    settle();
    dropPages(path);
    const auto start = Clock::now();
    run(arguments);
    return seconds(Clock::now() - start);
}

struct Row {
    std::string what;
    double ours = 0;
    double theirs = 0;
    std::string goal;
};

void largeFilesAgainstTheTools(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("tessary-large-file-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Made apart, so this process starts the picture library only as the application does.
    const Bytes oldCover = coverPictureApart(folder, 1000, 1500, 0);
    const Bytes cover = coverPictureApart(folder, 1000, 1500, 80);
    writeBytes(folder / "cover.jpg", cover);
    const MatroskaWriter writer(RollbackJournal(folder / "Journal"), std::make_shared<LocalFileAccessGateway>());

    const std::vector<FileCase> cases{
        {"200MB", {.targetSize = 200'000'000, .blockSize = 66'000, .blocksPerCluster = 24}},
        {"2GB", {.targetSize = 2'000'000'000, .blockSize = 66'000, .blocksPerCluster = 24}},
        {"2GB_20k", {.targetSize = 2'000'000'000, .blockSize = 25'000, .blocksPerCluster = 4}},
    };

    std::vector<Row> rows;
    double bytesReadShare = 0;
    std::vector<std::pair<std::uint64_t, double>> peakGrowths;
    int round = 0;
    for (auto _ : state) {
        // A foreign attachment before the Clusters, which the save moves to the end:
        // measured first, while the process holds no memory freed by the larger files' saves.
        peakGrowths.clear();
        for (const std::uint64_t attachment : {30'000'000ULL, 200'000'000ULL}) {
            const fs::path moving = folder / "attachment.mkv";
            makeFileApart(moving, oldCover,
                          {.targetSize = 200'000'000, .blockSize = 66'000, .blocksPerCluster = 24,
                           .frontAttachmentBytes = attachment});
            const Measured moved =
                measuredWrite(writer, metadata("Moved", cover), moving, SaveMode::inPlace, WriteCheck::writtenParts);
            peakGrowths.emplace_back(attachment, static_cast<double>(moved.peakGrowthBytes));
            fs::remove(moving);
        }
        rows.clear();
        for (const FileCase& file : cases) {
            const fs::path ours = folder / (file.name + "-ours.mkv");
            const fs::path theirs = folder / (file.name + "-theirs.mkv");
            makeFileApart(ours, oldCover, file.layout);
            run({"cp", ours.string(), theirs.string()});
            const MatroskaFile structure = MatroskaParser::parse(ours, ClusterScan::everyCluster);
            const std::string label = file.name + " (" + std::to_string(structure.clusterRanges.size()) + " clusters)";

            for (const bool cold : {false, true}) {
                const std::string temperature = cold ? "cold" : "warm";
                std::vector<double> parseOurs, parseTheirs, saveOurs, saveTheirs;
                for (int run = 0; run < pairedRuns; ++run) {
                    // Alternated, so that neither side always goes first.
                    const auto mkvmergeJ = [&] {
                        parseTheirs.push_back(timedTool({"mkvmerge", "-J", ours.string()}, ours, cold));
                    };
                    if (run % 2 == 1) mkvmergeJ();
                    parseOurs.push_back(timedParse(ours, cold));
                    if (run % 2 == 0) mkvmergeJ();

                    const std::string title = "Benchmark " + std::to_string(++round);
                    const auto mkvpropedit = [&] {
                        saveTheirs.push_back(timedTool(mkvpropeditArguments(theirs, folder, title), theirs, cold));
                    };
                    if (run % 2 == 1) mkvpropedit();
                    saveOurs.push_back(measuredWrite(writer, metadata(title, cover), ours, SaveMode::inPlace,
                                                     WriteCheck::writtenParts, std::nullopt, cold)
                                           .seconds);
                    if (run % 2 == 0) mkvpropedit();
                }
                const std::string parseGoal = cold && file.name != "200MB" ? "<= 1.5x" : "";
                std::string saveGoal;
                if (!cold && file.name == "2GB") saveGoal = "<= 1.0x";
                if (cold && file.name == "2GB_20k") saveGoal = "<= 3x";
                rows.push_back({label + " " + temperature + " parse vs mkvmerge -J", median(parseOurs),
                                median(parseTheirs), parseGoal});
                rows.push_back({label + " " + temperature + " save vs mkvpropedit", median(saveOurs),
                                median(saveTheirs), saveGoal});
            }

            if (file.name == "2GB_20k") {
                CountingHandle handle(ours);
                const MatroskaFile parsed = MatroskaParser::parse(handle, ours, ClusterScan::automatic);
                benchmark::DoNotOptimize(parsed.clusterRanges.data());
                bytesReadShare = static_cast<double>(handle.bytesRead.load()) / static_cast<double>(fs::file_size(ours));
                state.counters["parse_20k_MB_read"] = static_cast<double>(handle.bytesRead.load()) / 1e6;
                state.counters["parse_20k_reads"] = static_cast<double>(handle.reads.load());
            }
            fs::remove(ours);
            fs::remove(theirs);
        }

        state.SetIterationTime(1);
    }

    std::printf("\n%-58s %10s %10s %7s  %s\n", "median of paired runs", "ours ms", "theirs ms", "ratio", "goal");
    for (const Row& row : rows) {
        std::printf("%-58s %10.1f %10.1f %6.2fx  %s\n", row.what.c_str(), row.ours * 1e3, row.theirs * 1e3,
                    row.ours / row.theirs, row.goal.c_str());
        std::string key = row.what;
        std::replace(key.begin(), key.end(), ' ', '_');
        state.counters[key + "_ratio"] = row.ours / row.theirs;
    }
    std::printf("%-58s %9.2f %%  goal < 5 %%\n", "bytes read by a parse of the 20,000-cluster file", bytesReadShare * 100);
    for (const auto& [attachment, growth] : peakGrowths) {
        const std::string what = "peak memory growth of a save moving a " + std::to_string(attachment / 1'000'000) +
                                 " MB attachment";
        std::printf("%-58s %8.1f MB  goal < 64 MB\n", what.c_str(), growth / 1e6);
        state.counters["attachment_move_" + std::to_string(attachment / 1'000'000) + "MB_peak_growth_MB"] = growth / 1e6;
    }
    std::printf("\n");
    state.counters["parse_20k_read_share"] = bytesReadShare;

    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(largeFilesAgainstTheTools)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
