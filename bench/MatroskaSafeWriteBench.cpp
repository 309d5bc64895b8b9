#include "BenchFiles.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "SafeWrite/MatroskaWriter.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

// The whole safe write on a 2 GB file, side by side with the tools a user would
// otherwise trust, in one run:
// - in place, a new title, tags and a cover with the written-parts check, journal
//   and verification included: within 2x of mkvpropedit doing the same edit;
// - the same with the whole-file check: within 1.2x of running
//   `openssl dgst -sha256` over the file twice;
// - a new copy: its copy within 1.2x of `cp`, verification on top; since the
//   copy is synced before the write goes on, `cp` followed by `sync` of the copy
//   is measured too;
// - the peak memory of each write under 64 MB: the growth of the resident size
//   during a write, besides the whole process's peak.
// Each step starts after a sync(2), so that none pays for the writeback of the one before.
namespace {

using namespace tessary;
using namespace tessary::BenchFiles;
namespace fs = std::filesystem;

void safeWriteAgainstTheTools(benchmark::State& state) {
    const std::uint64_t residentAtStart = resident();
    const fs::path folder = fs::temp_directory_path() / ("tessary-safe-write-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path ours = folder / "ours.mkv";
    makeFileApart(ours, coverPicture(1000, 1500, 0), Layout{});
    const fs::path theirs = folder / "theirs.mkv";
    run({"cp", ours.string(), theirs.string()});
    const Bytes cover = coverPicture(1000, 1500, 80);
    writeBytes(folder / "cover.jpg", cover);
    const MatroskaWriter writer(RollbackJournal(folder / "Journal"), std::make_shared<LocalFileAccessGateway>());

    double oursInPlace = 0, mkvpropedit = 0, oursWhole = 0, openssl = 0, oursCopy = 0, oursCopyOnly = 0, cp = 0,
           cpSynced = 0;
    std::uint64_t peak = 0, peakGrowth = 0;
    const auto note = [&](const Measured& m) {
        peak = std::max(peak, m.peakBytes);
        peakGrowth = std::max(peakGrowth, m.peakGrowthBytes);
    };
    int round = 0;
    for (auto _ : state) {
        const std::string title = "Benchmark " + std::to_string(++round);
        // The same edit by both: a new title, tags and the cover replaced.
        const Measured inPlace = measuredWrite(writer, metadata(title, cover), ours, SaveMode::inPlace, WriteCheck::writtenParts);
        note(inPlace);
        oursInPlace += inPlace.seconds;
        mkvpropedit += timed(mkvpropeditArguments(theirs, folder, title));

        // The whole-file check reads every audio and video byte twice.
        const Measured whole = measuredWrite(writer, metadata(title + " whole", cover), ours, SaveMode::inPlace, WriteCheck::wholeFile);
        note(whole);
        oursWhole += whole.seconds;
        openssl += timed({"openssl", "dgst", "-sha256", ours.string()}) + timed({"openssl", "dgst", "-sha256", ours.string()});

        // A new copy, synced, then written with the written-parts check; the
        // tools' copies first and last, so that neither side goes first always.
        const fs::path copy = folder / "copy.mkv";
        cp += timed({"cp", ours.string(), copy.string()});
        fs::remove(copy);
        cpSynced += timed({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", ours.string(), copy.string()});
        fs::remove(copy);
        const Measured copied = measuredWrite(writer, metadata(title + " copy", cover), ours, SaveMode::newCopy,
                                              WriteCheck::writtenParts, copy);
        note(copied);
        oursCopy += copied.seconds;
        oursCopyOnly += copied.copySeconds;
        fs::remove(copy);
        cpSynced += timed({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", ours.string(), copy.string()});
        fs::remove(copy);
        state.SetIterationTime(inPlace.seconds);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["file_GB"] = static_cast<double>(fs::file_size(ours)) / 1e9;
    state.counters["inplace_ms"] = oursInPlace * 1e3 / n;
    state.counters["mkvpropedit_ms"] = mkvpropedit * 1e3 / n;
    state.counters["inplace_vs_mkvpropedit"] = oursInPlace / mkvpropedit;
    state.counters["wholefile_ms"] = oursWhole * 1e3 / n;
    state.counters["openssl_twice_ms"] = openssl * 1e3 / n;
    state.counters["wholefile_vs_openssl_twice"] = oursWhole / openssl;
    state.counters["newcopy_ms"] = oursCopy * 1e3 / n;
    state.counters["newcopy_copy_ms"] = oursCopyOnly * 1e3 / n;
    state.counters["cp_ms"] = cp * 1e3 / n;
    cpSynced /= 2;
    state.counters["cp_sync_ms"] = cpSynced * 1e3 / n;
    state.counters["copy_vs_cp"] = oursCopyOnly / cp;
    state.counters["copy_vs_cp_sync"] = oursCopyOnly / cpSynced;
    state.counters["rss_at_start_MB"] = static_cast<double>(residentAtStart) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowth) / 1e6;

    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(safeWriteAgainstTheTools)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
