#include "EBML/ClusterScan.hpp"
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "EBML/MatroskaWriter.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/Image.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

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
namespace ID = MatroskaID;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t fileTarget = 2'000'000'000;
constexpr std::size_t blockSize = 64 * 1024;
constexpr std::size_t blocksPerCluster = 64; // 4 MiB Clusters

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Bytes that neither compress nor repeat, made quickly.
void fillNoise(Bytes& out, std::uint64_t seed) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (int b = 0; b < 8; ++b) out[i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(state >> (8 * b));
    }
}

Bytes floatElement(std::uint32_t id, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes payload(8);
    for (int i = 0; i < 8; ++i) payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return EBMLCodec::encodeElement(id, payload);
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Runs a program found on the PATH, its output thrown away; throws unless it ends with 0.
void run(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + arguments[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + arguments[0]);
    }
    // mkvpropedit ends with 1 when it only warned.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > (arguments[0] == "mkvpropedit" ? 1 : 0)) {
        throw std::runtime_error(arguments[0] + " failed");
    }
}

// Writes out whatever earlier steps left dirty, and lets deletions finish, so
// that no step pays for the one before it.
void settle() { ::sync(); }

double timed(const std::vector<std::string>& arguments) {
    settle();
    const auto start = Clock::now();
    run(arguments);
    return seconds(Clock::now() - start);
}

// The peak resident memory since the last reset, in bytes.
std::uint64_t peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

std::uint64_t resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// The peak from here on starts at the present resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A picture as a camera or a poster site gives one: smooth colour with grain.
Bytes coverPicture(int width, int height, std::uint8_t shade) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    Bytes bmp(54 + pixelBytes);
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, pixelBytes);
    std::uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const auto noise = static_cast<int>((grain >> 16) % 24);
            std::uint8_t* pixel = &bmp[54 + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3];
            pixel[0] = static_cast<std::uint8_t>(std::min(255, x * 255 / width / 2 + noise));
            pixel[1] = static_cast<std::uint8_t>(std::min(255, y * 255 / height / 2 + noise + shade / 4));
            pixel[2] = static_cast<std::uint8_t>(std::min(255, 96 + shade / 2 + noise));
        }
    }
    const auto image = Image::decode(bmp);
    if (!image) throw std::runtime_error("cannot make the cover");
    const auto jpeg = image->encodedJPEG(0.9);
    if (!jpeg) throw std::runtime_error("cannot encode the cover");
    return *jpeg;
}

Bytes simpleTag(const std::string& name, const std::string& value) {
    return EBMLCodec::encodeMaster(
        ID::simpleTag, concat({EBMLCodec::encodeStringElement(ID::tagName, name), EBMLCodec::encodeStringElement(ID::tagString, value)}),
        false);
}

// A file as a muxer writes one: SeekHead, Void, Info, Tracks (video and audio),
// 4 MiB Clusters of 64 KiB SimpleBlocks of both tracks, Cues, Tags and a cover.
void makeFile(const fs::path& path, const Bytes& cover) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    std::uint64_t at = 0;
    const auto append = [&](const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            if (wrote <= 0) throw std::runtime_error("cannot write the benchmark file");
            done += static_cast<std::size_t>(wrote);
        }
        at += bytes.size();
    };

    const Bytes ebml = EBMLCodec::encodeMaster(
        ID::ebml,
        concat({EBMLCodec::encodeUIntElement(0x4286, 1), EBMLCodec::encodeUIntElement(0x42F7, 1),
                EBMLCodec::encodeUIntElement(0x42F2, 4), EBMLCodec::encodeUIntElement(0x42F3, 8),
                EBMLCodec::encodeStringElement(ID::docType, "matroska"), EBMLCodec::encodeUIntElement(0x4287, 4),
                EBMLCodec::encodeUIntElement(0x4285, 2)}),
        false);
    append(ebml);
    const std::uint64_t segmentSizeAt = at + 4;
    append(concat({EBMLCodec::encodeElementID(ID::segment), EBMLCodec::encodeDataSize(0, 8)}));
    const std::uint64_t dataStart = at;

    const std::uint64_t seekHeadAt = at;
    append(EBMLCodec::encodeVoid(160)); // the SeekHead, once every position is known
    append(EBMLCodec::encodeVoid(1024));
    const std::uint64_t infoAt = at;
    append(EBMLCodec::encodeMaster(ID::info,
                                   concat({EBMLCodec::encodeUIntElement(ID::timestampScale, 1'000'000),
                                           EBMLCodec::encodeStringElement(ID::muxingApp, "bench"),
                                           EBMLCodec::encodeStringElement(ID::writingApp, "bench"),
                                           floatElement(ID::duration, 4'000'000.0),
                                           EBMLCodec::encodeStringElement(ID::title, "Benchmark")}),
                                   false));
    const std::uint64_t tracksAt = at;
    const Bytes video = EBMLCodec::encodeMaster(
        ID::trackEntry,
        concat({EBMLCodec::encodeUIntElement(ID::trackNumber, 1), EBMLCodec::encodeUIntElement(ID::trackUID, 101),
                EBMLCodec::encodeUIntElement(ID::trackType, 1), EBMLCodec::encodeStringElement(ID::codecID, "V_VP9"),
                EBMLCodec::encodeMaster(0xE0, concat({EBMLCodec::encodeUIntElement(0xB0, 1920),
                                                      EBMLCodec::encodeUIntElement(0xBA, 1080)}),
                                        false)}),
        false);
    const Bytes audio = EBMLCodec::encodeMaster(
        ID::trackEntry,
        concat({EBMLCodec::encodeUIntElement(ID::trackNumber, 2), EBMLCodec::encodeUIntElement(ID::trackUID, 102),
                EBMLCodec::encodeUIntElement(ID::trackType, 2), EBMLCodec::encodeStringElement(ID::codecID, "A_PCM/INT/LIT"),
                EBMLCodec::encodeMaster(ID::audio, concat({floatElement(0xB5, 48000.0),
                                                           EBMLCodec::encodeUIntElement(ID::channels, 2),
                                                           EBMLCodec::encodeUIntElement(0x6264, 16)}),
                                        false)}),
        false);
    append(EBMLCodec::encodeMaster(ID::tracks, concat({video, audio}), false));

    Bytes noise(blockSize);
    Bytes cues;
    std::uint64_t timestamp = 0;
    for (std::uint64_t cluster = 0; at < fileTarget; ++cluster) {
        const std::uint64_t clusterAt = at;
        Bytes body = EBMLCodec::encodeUIntElement(0xE7, timestamp);
        for (std::size_t block = 0; block < blocksPerCluster; ++block) {
            fillNoise(noise, cluster * blocksPerCluster + block);
            const std::uint8_t track = block % 4 == 3 ? 0x82 : 0x81;
            const auto relative = static_cast<std::uint16_t>(block * 100);
            Bytes payload{track, static_cast<std::uint8_t>(relative >> 8), static_cast<std::uint8_t>(relative & 0xFF),
                          static_cast<std::uint8_t>(block == 0 ? 0x80 : 0x00)};
            payload.insert(payload.end(), noise.begin(), noise.end());
            body = concat({body, EBMLCodec::encodeElement(0xA3, payload)});
        }
        append(EBMLCodec::encodeElement(ID::cluster, body));
        cues = concat({cues, EBMLCodec::encodeMaster(
                                 0xBB,
                                 concat({EBMLCodec::encodeUIntElement(0xB3, timestamp),
                                         EBMLCodec::encodeMaster(0xB7,
                                                                 concat({EBMLCodec::encodeUIntElement(0xF7, 1),
                                                                         EBMLCodec::encodeUIntElement(0xF1, clusterAt - dataStart)}),
                                                                 false)}),
                                 false)});
        timestamp += blocksPerCluster * 100;
    }
    const std::uint64_t cuesAt = at;
    append(EBMLCodec::encodeMaster(ID::cues, cues, false));
    const std::uint64_t tagsAt = at;
    append(EBMLCodec::encodeMaster(
        ID::tags,
        EBMLCodec::encodeMaster(ID::tag,
                                concat({EBMLCodec::encodeMaster(ID::targets, EBMLCodec::encodeUIntElement(ID::targetTypeValue, 50), false),
                                        simpleTag("TITLE", "Benchmark"), simpleTag("ENCODER", "bench")}),
                                false),
        false));
    const std::uint64_t attachmentsAt = at;
    append(EBMLCodec::encodeMaster(
        ID::attachments,
        EBMLCodec::encodeMaster(ID::attachedFile,
                                concat({EBMLCodec::encodeStringElement(ID::fileName, "cover.jpg"),
                                        EBMLCodec::encodeStringElement(ID::fileMediaType, "image/jpeg"),
                                        EBMLCodec::encodeElement(ID::fileData, cover),
                                        EBMLCodec::encodeUIntElement(ID::fileUID, 1)}),
                                false),
        false));
    const std::uint64_t end = at;

    Bytes seeks;
    for (const auto& [id, position] : {std::pair{ID::info, infoAt}, std::pair{ID::tracks, tracksAt},
                                       std::pair{ID::cues, cuesAt}, std::pair{ID::tags, tagsAt},
                                       std::pair{ID::attachments, attachmentsAt}}) {
        seeks = concat({seeks, EBMLCodec::encodeMaster(
                                   ID::seek,
                                   concat({EBMLCodec::encodeElement(ID::seekID, EBMLCodec::encodeElementID(id)),
                                           EBMLCodec::encodeUIntElement(ID::seekPosition, position - dataStart)}),
                                   false)});
    }
    at = seekHeadAt;
    const auto seekHead = EBMLCodec::encodeElementFittingSlot(ID::seekHead, seeks, 160, false);
    if (!seekHead) throw std::runtime_error("the SeekHead does not fit");
    append(*seekHead);
    at = segmentSizeAt;
    append(EBMLCodec::encodeDataSize(end - dataStart, 8));
    ::fsync(fd);
    ::close(fd);
}

// Makes the file in a child process, so that the memory spent making it never
// counts as the writes' memory here.
fs::path makeFileApart(const fs::path& path, const Bytes& cover) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            makeFile(path, cover);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for the file");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot make the benchmark file");
    return path;
}

MediaMetadata metadata(const std::string& title, const Bytes& cover) {
    MediaMetadata result{.kind = MediaKind::film(),
                         .item = ItemMetadata{.title = title,
                                              .releaseDate = PartialDate{.year = 2024, .month = 5, .day = 1},
                                              .summary = "A film about files that must never lose a byte.",
                                              .genres = {"Drama"},
                                              .directors = {"Someone"}}};
    result.artwork.poster = ArtworkAsset{.data = cover, .mimeType = "image/jpeg", .width = 1000, .height = 1500};
    return result;
}

TagWriteOptions options(SaveMode mode) {
    return {.writeEmbeddedTags = true,
            .writeEmbeddedArtwork = true,
            .writeKodiMetadataAttachment = false,
            .writeSidecarNFO = false,
            .writeSidecarArtwork = false,
            .writeOptionalFolderAndSquareArt = false,
            .saveMode = mode,
            .overwriteExistingSidecars = false,
            .filmSidecarNaming = FilmSidecarNaming::video,
            .writeSkipMarkers = false};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string tagsXML(const std::string& title) {
    return "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
           "<Simple><Name>TITLE</Name><String>" + title + "</String></Simple>"
           "<Simple><Name>DATE_RELEASED</Name><String>2024-05-01</String></Simple>"
           "<Simple><Name>SUMMARY</Name><String>A film about files that must never lose a byte.</String></Simple>"
           "<Simple><Name>GENRE</Name><String>Drama</String></Simple>"
           "<Simple><Name>DIRECTOR</Name><String>Someone</String></Simple></Tag></Tags>\n";
}

struct Measured {
    double seconds = 0;
    double copySeconds = 0;
    std::uint64_t peakBytes = 0;
    std::uint64_t peakGrowthBytes = 0;
};

Measured measuredWrite(const MatroskaWriter& writer, const MediaMetadata& film, const fs::path& path, SaveMode mode,
                       WriteCheck check, const std::optional<fs::path>& copyTo = std::nullopt) {
    settle();
    Measured measured;
    std::mutex lock;
    std::optional<Clock::time_point> copyEnded;
    const std::uint64_t before = resident();
    resetPeak();
    const auto start = Clock::now();
    const auto progress = [&](const TagWriteProgress& report) {
        const std::lock_guard guard(lock);
        if (!copyEnded && !report.stage().is<TagWriteProgress::Stage::CopyingFile>()) copyEnded = Clock::now();
    };
    (void)writer.write(film, path, options(mode), copyTo, check, ClusterScan::automatic, std::nullopt, progress);
    measured.seconds = seconds(Clock::now() - start);
    measured.peakBytes = peakResident();
    measured.peakGrowthBytes = measured.peakBytes > before ? measured.peakBytes - before : 0;
    if (copyEnded) measured.copySeconds = seconds(*copyEnded - start);
    return measured;
}

void safeWriteAgainstTheTools(benchmark::State& state) {
    const std::uint64_t residentAtStart = resident();
    const fs::path folder = fs::temp_directory_path() / ("tessary-safe-write-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path ours = makeFileApart(folder / "ours.mkv", coverPicture(1000, 1500, 0));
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
        writeText(folder / "tags.xml", tagsXML(title));
        mkvpropedit += timed({"mkvpropedit", theirs.string(), "--edit", "info", "--set", "title=" + title, "--tags",
                              "global:" + (folder / "tags.xml").string(), "--attachment-name", "cover.jpg",
                              "--attachment-mime-type", "image/jpeg", "--replace-attachment",
                              "name:cover.jpg:" + (folder / "cover.jpg").string()});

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
