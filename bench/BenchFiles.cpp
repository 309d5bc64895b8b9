/*
 * Makes the benchmarks' inputs and takes their measurements: synthetic Matroska files, JPEG
 * covers, metadata, runs of outside programs, page cache control and memory readings. A Matroska
 * file is written front to back with room held for its SeekHead and Segment size, which are filled
 * in once the positions are known. Heavy preparation can run in a forked child that leaves its
 * result on disk, so that it does not raise the memory peak of the measuring process. The memory
 * readings depend on Linux's /proc.
 */
#include "BenchFiles.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Platform/Image.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

// POSIX leaves this declaration to the program; run() passes it on so that a child gets this
// process's environment.
extern char** environ;

namespace tessary::BenchFiles {
namespace {

namespace ID = MatroskaID;
namespace fs = std::filesystem;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

// Bytes that neither compress nor repeat, made quickly.
void fillNoise(Bytes& out, std::uint64_t seed) {
    // The added 1 matters for seed 0, the first block of the first cluster: a xorshift generator
    // whose state is 0 yields nothing but zeros. The multiplier sets neighbouring seeds far apart.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    // Fills whole groups of 8 bytes only; a buffer of 20 gets 16 bytes of noise and keeps its last
    // 4 as they were.
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(out.data() + i, &state, 8);
    }
}

Bytes floatElement(std::uint32_t id, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes payload(8);
    // EBML stores floats with the highest byte first, whatever the machine's own order. 48000.0
    // has the bits 0x40E7700000000000 and is written as 40 E7 70 and five zero bytes.
    for (int i = 0; i < 8; ++i) payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return EBMLCodec::encodeElement(id, payload);
}

Bytes simpleTag(const std::string& name, const std::string& value) {
    return EBMLCodec::encodeMaster(ID::simpleTag,
                                   concat({EBMLCodec::encodeStringElement(ID::tagName, name),
                                           EBMLCodec::encodeStringElement(ID::tagString, value)}),
                                   false);
}

// Reads one memory line of the kernel's status file, given in kB, and returns bytes: "VmRSS: 1234
// kB" becomes 1234 × 1024 = 1,263,616. stoull skips the blanks before the number and stops at the
// unit. A name that is not found gives 0.
std::uint64_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name)) return std::stoull(line.substr(std::strlen(name))) * 1024;
    }
    return 0;
}

void waitFor(pid_t child, const std::string& what) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal can interrupt the wait without the child having ended, so EINTR just means
        // waiting again.
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + what);
    }
    // A child killed by a signal has no exit code, so that case is tested first and counts as a
    // failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot make " + what);
}

// Runs the work in a forked copy of this process, so its memory use is not added to this one's.
// Changes to variables are lost with the child; results have to travel through files. Only the
// calling thread exists in the child, so the work must not wait for another one.
template <typename Work> void inChild(const std::string& what, Work&& work) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // An exception must not leave this block, or the child would carry on in the caller's code
        // as a second benchmark process. Leaving through _exit skips static destructors and exit
        // handlers, which would otherwise remove temporary folders the parent still uses.
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    waitFor(child, what);
}

// A file that cannot be opened gives an empty result, which coverPictureApart treats as a failure.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Encodes the cover and, if foreignBytes is above 0, a second attachment of noise placed ahead of
// it. The two have different UIDs, so they stay distinct.
Bytes attachmentsElement(const Bytes& cover, std::uint64_t foreignBytes) {
    Bytes files;
    if (foreignBytes > 0) {
        Bytes foreign(static_cast<std::size_t>(foreignBytes));
        fillNoise(foreign, 77);
        append(files, EBMLCodec::encodeMaster(ID::attachedFile,
                                              concat({EBMLCodec::encodeStringElement(ID::fileName, "extra.bin"),
                                                      EBMLCodec::encodeStringElement(ID::fileMediaType,
                                                                                     "application/octet-stream"),
                                                      EBMLCodec::encodeElement(ID::fileData, foreign),
                                                      EBMLCodec::encodeUIntElement(ID::fileUID, 2)}),
                                              false));
    }
    append(files, EBMLCodec::encodeMaster(ID::attachedFile,
                                          concat({EBMLCodec::encodeStringElement(ID::fileName, "cover.jpg"),
                                                  EBMLCodec::encodeStringElement(ID::fileMediaType, "image/jpeg"),
                                                  EBMLCodec::encodeElement(ID::fileData, cover),
                                                  EBMLCodec::encodeUIntElement(ID::fileUID, 1)}),
                                          false));
    return EBMLCodec::encodeMaster(ID::attachments, files, false);
}

// Equal to 1 h 6 min 40 s. The file's timestamp scale is 1,000,000 ns, so one tick is 1 ms and
// this number can be stored as the Duration unchanged. Cluster timestamps advance separately and
// do not follow it.
constexpr double durationMs = 4'000'000.0;

// One edition of generically named chapters, spread evenly over the duration,
// each as mkvmerge writes a simple chapter: ChapterUID, ChapterTimeStart and one
// ChapterDisplay with its ChapString and ChapLanguage (six elements, so that
// 160,000 of them stay within the parser's bound on decoded elements).
Bytes chaptersPayload(std::size_t count) {
    Bytes edition = concat({EBMLCodec::encodeUIntElement(ID::editionUID, 1),
                            EBMLCodec::encodeUIntElement(ID::editionFlagDefault, 1)});
    // An estimate of the bytes per chapter, which saves repeated reallocation; a longer chapter
    // still fits, as the buffer grows.
    edition.reserve(count * 48);
    // The count must not be 0, which makeFile checks before calling. With 160,000 chapters the
    // spacing is 4 × 10^12 / 160,000 = 25,000,000 ns, or 25 ms. Division rounds down, so the last
    // chapter starts before the end.
    const auto spacingNs = static_cast<std::uint64_t>(durationMs * 1e6) / count;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes display = concat({EBMLCodec::encodeStringElement(ID::chapString, "Chapter " + std::to_string(i + 1)),
                                      EBMLCodec::encodeStringElement(ID::chapLanguage, "eng")});
        append(edition, EBMLCodec::encodeElement(
                            ID::chapterAtom, concat({EBMLCodec::encodeUIntElement(ID::chapterUID, i + 1),
                                                     EBMLCodec::encodeUIntElement(ID::chapterTimeStart, i * spacingNs),
                                                     EBMLCodec::encodeElement(ID::chapterDisplay, display)})));
    }
    return EBMLCodec::encodeElement(ID::editionEntry, edition);
}

// Writes the whole file through put, which writes at the position in "at" and moves it on. Setting
// "at" back to an earlier position is how the reserved places are filled at the end.
void makeFile(const fs::path& path, const Bytes& cover, const Layout& layout) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    std::uint64_t at = 0;
    const auto put = [&](const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // pwrite may take fewer bytes than asked for, so the loop goes on with the rest; "at"
            // moves only once the whole piece is written.
            const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            if (wrote <= 0) throw std::runtime_error("cannot write the benchmark file");
            done += static_cast<std::size_t>(wrote);
        }
        at += bytes.size();
    };

    put(EBMLCodec::encodeMaster(
        ID::ebml,
        concat({EBMLCodec::encodeUIntElement(0x4286, 1), EBMLCodec::encodeUIntElement(0x42F7, 1),
                EBMLCodec::encodeUIntElement(0x42F2, 4), EBMLCodec::encodeUIntElement(0x42F3, 8),
                EBMLCodec::encodeStringElement(ID::docType, "matroska"), EBMLCodec::encodeUIntElement(0x4287, 4),
                EBMLCodec::encodeUIntElement(0x4285, 2)}),
        false));
    // The Segment's ID takes 4 bytes, so its size field starts right after them. It is written as
    // 0 in a fixed width of 8 bytes, so the true size can replace it later without moving
    // anything.
    const std::uint64_t segmentSizeAt = at + 4;
    put(concat({EBMLCodec::encodeElementID(ID::segment), EBMLCodec::encodeDataSize(0, 8)}));
    // Positions in the SeekHead and the Cues count from here, the first byte of the Segment's
    // contents, not from the start of the file.
    const std::uint64_t dataStart = at;

    const std::uint64_t seekHeadAt = at;
    put(EBMLCodec::encodeVoid(160)); // the SeekHead, once every position is known
    // Unlike the Void before it, this one is not replaced below and stays in the finished file.
    put(EBMLCodec::encodeVoid(1024));
    const std::uint64_t infoAt = at;
    put(EBMLCodec::encodeMaster(ID::info,
                                concat({EBMLCodec::encodeUIntElement(ID::timestampScale, 1'000'000),
                                        EBMLCodec::encodeStringElement(ID::muxingApp, "bench"),
                                        EBMLCodec::encodeStringElement(ID::writingApp, "bench"),
                                        floatElement(ID::duration, durationMs),
                                        EBMLCodec::encodeStringElement(ID::title, layout.title)}),
                                false));
    const std::uint64_t tracksAt = at;
    // Track numbers 1 and 2 must match those in the block headers below. The blocks hold noise, so
    // the codec names are labels and nothing here can be played.
    const Bytes video = EBMLCodec::encodeMaster(
        ID::trackEntry,
        concat({EBMLCodec::encodeUIntElement(ID::trackNumber, 1), EBMLCodec::encodeUIntElement(ID::trackUID, 101),
                EBMLCodec::encodeUIntElement(ID::trackType, 1), EBMLCodec::encodeStringElement(ID::codecID, "V_VP9"),
                EBMLCodec::encodeMaster(
                    0xE0, concat({EBMLCodec::encodeUIntElement(0xB0, 1920), EBMLCodec::encodeUIntElement(0xBA, 1080)}),
                    false)}),
        false);
    const Bytes audio = EBMLCodec::encodeMaster(
        ID::trackEntry,
        concat({EBMLCodec::encodeUIntElement(ID::trackNumber, 2), EBMLCodec::encodeUIntElement(ID::trackUID, 102),
                EBMLCodec::encodeUIntElement(ID::trackType, 2),
                EBMLCodec::encodeStringElement(ID::codecID, "A_PCM/INT/LIT"),
                EBMLCodec::encodeMaster(ID::audio,
                                        concat({floatElement(0xB5, 48000.0), EBMLCodec::encodeUIntElement(ID::channels, 2),
                                                EBMLCodec::encodeUIntElement(0x6264, 16)}),
                                        false)}),
        false);
    put(EBMLCodec::encodeMaster(ID::tracks, concat({video, audio}), false));

    // Stays empty without chapters, and the SeekHead then gets no entry for them.
    std::optional<std::uint64_t> chaptersAt;
    if (layout.chapterCount > 0) {
        chaptersAt = at;
        put(EBMLCodec::encodeElement(ID::chapters, chaptersPayload(layout.chapterCount)));
    }

    // With a size given, the attachments stand before the clusters; otherwise they are written
    // after the tags. Either way the file has exactly one Attachments element, and it includes the
    // cover.
    std::optional<std::uint64_t> attachmentsAt;
    if (layout.frontAttachmentBytes > 0) {
        attachmentsAt = at;
        put(attachmentsElement(cover, layout.frontAttachmentBytes));
    }

    Bytes noise(layout.blockSize);
    Bytes cues;
    Bytes body;
    Bytes payload;
    std::uint64_t timestamp = 0;
    // The size is checked between clusters, so the file passes targetSize by up to one cluster,
    // and then by the Cues, the tags and perhaps the attachments. A target already reached by the
    // headers gives no clusters at all.
    for (std::uint64_t cluster = 0; at < layout.targetSize; ++cluster) {
        const std::uint64_t clusterAt = at;
        body = EBMLCodec::encodeUIntElement(0xE7, timestamp);
        for (std::size_t block = 0; block < layout.blocksPerCluster; ++block) {
            // Each block gets a seed of its own, so no two are filled alike; with 8 blocks per
            // cluster, block 3 of cluster 2 has seed 2 × 8 + 3 = 19.
            fillNoise(noise, cluster * layout.blocksPerCluster + block);
            // The track number is a variable-length integer whose top bit marks a length of one
            // byte, so 0x81 is track 1 and 0x82 track 2. Blocks 3, 7, 11 and so on go to the audio
            // track.
            const std::uint8_t track = block % 4 == 3 ? 0x82 : 0x81;
            // Blocks lie 100 ms apart, counted from their cluster's timestamp: block 3 has 300,
            // stored as 01 2C. Matroska reads this field as a signed 16-bit number, so a cluster
            // can hold at most 328 blocks; the next would be at 32,800, above 32,767.
            const auto relative = static_cast<std::uint16_t>(block * 100);
            // The last header byte holds the flags, where 0x80 marks a keyframe. Only a cluster's
            // first block has it, and that block belongs to the video track, so each cue leads to
            // a keyframe.
            payload = {track, static_cast<std::uint8_t>(relative >> 8), static_cast<std::uint8_t>(relative & 0xFF),
                       static_cast<std::uint8_t>(block == 0 ? 0x80 : 0x00)};
            append(payload, noise);
            append(body, EBMLCodec::encodeElement(0xA3, payload));
        }
        put(EBMLCodec::encodeElement(ID::cluster, body));
        // One cue point per cluster, gathered in memory and written after the last cluster, when
        // all positions are known.
        append(cues, EBMLCodec::encodeMaster(
                         0xBB,
                         concat({EBMLCodec::encodeUIntElement(0xB3, timestamp),
                                 EBMLCodec::encodeMaster(0xB7,
                                                         concat({EBMLCodec::encodeUIntElement(0xF7, 1),
                                                                 EBMLCodec::encodeUIntElement(0xF1, clusterAt - dataStart)}),
                                                         false)}),
                         false));
        // The next cluster begins one step after this one's last block, so timestamps rise evenly
        // across the boundary.
        timestamp += layout.blocksPerCluster * 100;
    }
    const std::uint64_t cuesAt = at;
    put(EBMLCodec::encodeMaster(ID::cues, cues, false));
    const std::uint64_t tagsAt = at;
    put(EBMLCodec::encodeMaster(
        ID::tags,
        EBMLCodec::encodeMaster(
            ID::tag,
            concat({EBMLCodec::encodeMaster(ID::targets, EBMLCodec::encodeUIntElement(ID::targetTypeValue, 50), false),
                    simpleTag("TITLE", layout.title), simpleTag("ENCODER", "bench")}),
            false),
        false));
    if (!attachmentsAt) {
        attachmentsAt = at;
        put(attachmentsElement(cover, 0));
    }
    // Kept now, because "at" moves back below and the Segment size depends on the true end.
    const std::uint64_t end = at;

    std::vector<std::pair<std::uint32_t, std::uint64_t>> entries{{ID::info, infoAt},
                                                                 {ID::tracks, tracksAt},
                                                                 {ID::cues, cuesAt},
                                                                 {ID::tags, tagsAt},
                                                                 {ID::attachments, *attachmentsAt}};
    if (chaptersAt) entries.emplace_back(ID::chapters, *chaptersAt);
    Bytes seeks;
    for (const auto& [id, position] : entries) {
        append(seeks, EBMLCodec::encodeMaster(
                          ID::seek,
                          concat({EBMLCodec::encodeElement(ID::seekID, EBMLCodec::encodeElementID(id)),
                                  EBMLCodec::encodeUIntElement(ID::seekPosition, position - dataStart)}),
                          false));
    }
    at = seekHeadAt;
    // The SeekHead replaces the first Void and must stay within its 160 bytes, or it would run
    // into the elements after it. A longer list of entries ends in the error below.
    const auto seekHead = EBMLCodec::encodeElementFittingSlot(ID::seekHead, seeks, 160, false);
    if (!seekHead) throw std::runtime_error("the SeekHead does not fit");
    put(*seekHead);
    at = segmentSizeAt;
    // Again 8 bytes wide, so it covers the placeholder exactly and leaves the first byte of the
    // contents alone.
    put(EBMLCodec::encodeDataSize(end - dataStart, 8));
    ::fsync(fd);
    ::close(fd);
}

} // namespace

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Runs a program to its end with its output discarded, and throws if it cannot start or fails. The
// list must hold at least the program's name, which is looked up in PATH.
void run(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp wants pointers to writable strings and a null pointer at the end. The copies
    // are complete before their addresses are taken, so no reallocation can invalidate them.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error as a number and does not report it through errno, hence the
    // comparison with 0.
    if (spawned != 0) throw std::runtime_error("cannot run " + arguments[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + arguments[0]);
    }
    // mkvpropedit exits with 1 when it finished with warnings, so 1 passes for it alone. The name
    // must match exactly: given with a path, it would need 0 like the others.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > (arguments[0] == "mkvpropedit" ? 1 : 0)) {
        throw std::runtime_error(arguments[0] + " failed");
    }
}

void settle() { ::sync(); }

// Earlier writes are flushed before the clock starts, so their write-back does not slow the
// program. The time includes starting the process, but no final flush of what it wrote.
double timed(const std::vector<std::string>& arguments) {
    settle();
    const auto start = Clock::now();
    run(arguments);
    return seconds(Clock::now() - start);
}

void dropPages(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    // The kernel drops only pages that are already on disk, so the data is synced first. A length
    // of 0 means up to the end of the file.
    const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    if (!dropped) throw std::runtime_error("cannot drop the pages of " + path.string());
}

std::uint64_t resident() { return statusField("VmRSS:"); }
std::uint64_t peakResident() { return statusField("VmHWM:"); }
// Writing 5 here makes the kernel lower the recorded peak to the present resident size, so that
// peakResident() then covers only what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

Bytes coverPicture(int width, int height, std::uint8_t shade) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 1001 needs 3003 bytes and gets
    // 3004, while 1000 needs exactly 3000.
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
    // Planes and bits per pixel are 16-bit fields with the low byte first; their high bytes are
    // already zero, like each header field not set here.
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, pixelBytes);
    // A fixed start makes the same arguments give the same picture in each run.
    std::uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            // Taken from the upper bits because the low bits of such a generator repeat after a
            // short period. The result lies between 0 and 23.
            const auto noise = static_cast<int>((grain >> 16) % 24);
            std::uint8_t* pixel = &bmp[54 + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3];
            pixel[0] = static_cast<std::uint8_t>(std::min(255, x * 255 / width / 2 + noise));
            pixel[1] = static_cast<std::uint8_t>(std::min(255, y * 255 / height / 2 + noise + shade / 4));
            // For shade 90 this is 96 + 45 plus the noise, so 141 to 164. Even shade 255 gives at
            // most 96 + 127 + 23 = 246, below the limit.
            pixel[2] = static_cast<std::uint8_t>(std::min(255, 96 + shade / 2 + noise));
        }
    }
    const auto image = Image::decode(bmp);
    if (!image) throw std::runtime_error("cannot make the cover");
    const auto jpeg = image->encodedJPEG(0.9);
    if (!jpeg) throw std::runtime_error("cannot encode the cover");
    return *jpeg;
}

// Makes the cover in a child process, so that the bitmap, decoder and encoder leave no trace in
// this one's memory peak. The bytes come back through a file named after the shade, which is
// removed once read; calls that overlap therefore need different folders or shades.
Bytes coverPictureApart(const fs::path& folder, int width, int height, std::uint8_t shade) {
    const fs::path path = folder / ("cover-" + std::to_string(shade) + ".jpg");
    inChild("the cover", [&] { writeBytes(path, coverPicture(width, height, shade)); });
    Bytes bytes = readBytes(path);
    fs::remove(path);
    if (bytes.empty()) throw std::runtime_error("cannot make the cover");
    return bytes;
}

void makeFileApart(const fs::path& path, const Bytes& cover, const Layout& layout) {
    // Just the child's exit status comes back, so any error inside makeFile is reported here in
    // the same general words.
    inChild("the benchmark file", [&] { makeFile(path, cover, layout); });
}

MediaMetadata metadata(const std::string& title, const Bytes& cover) {
    MediaMetadata result{.kind = MediaKind::film(),
                         .item = ItemMetadata{.title = title,
                                              .releaseDate = PartialDate{.year = 2024, .month = 5, .day = 1},
                                              .summary = "A film about files that must never lose a byte.",
                                              .genres = {"Drama"},
                                              .directors = {"Someone"}}};
    // The size is stated and not read from the picture, so covers passed in should be made at 1000
    // × 1500.
    result.artwork.poster = ArtworkAsset{.data = cover, .mimeType = "image/jpeg", .width = 1000, .height = 1500};
    return result;
}

// Turns on embedded tags and artwork and nothing else, so a measured save has no sidecar files to
// write. Only the save mode varies between callers.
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

// Carries the same date, summary, genre and director as metadata(), so that both tools have like
// work to do. The title is inserted as it stands and must not contain characters special to XML,
// such as & or <.
std::string tagsXML(const std::string& title) {
    return "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
           "<Simple><Name>TITLE</Name><String>" +
           title +
           "</String></Simple>"
           "<Simple><Name>DATE_RELEASED</Name><String>2024-05-01</String></Simple>"
           "<Simple><Name>SUMMARY</Name><String>A film about files that must never lose a byte.</String></Simple>"
           "<Simple><Name>GENRE</Name><String>Drama</String></Simple>"
           "<Simple><Name>DIRECTOR</Name><String>Someone</String></Simple></Tag></Tags>\n";
}

// Also writes tags.xml into the folder, so this has to be called before the command is run. The
// folder must hold cover.jpg too, and the file must already have an attachment of that name to
// replace, as those from makeFile do.
std::vector<std::string> mkvpropeditArguments(const fs::path& file, const fs::path& folder, const std::string& title) {
    writeText(folder / "tags.xml", tagsXML(title));
    return {"mkvpropedit", file.string(), "--edit", "info", "--set", "title=" + title, "--tags",
            "global:" + (folder / "tags.xml").string(), "--attachment-name", "cover.jpg", "--attachment-mime-type",
            "image/jpeg", "--replace-attachment", "name:cover.jpg:" + (folder / "cover.jpg").string()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    // The temporary stream is closed at the end of this statement, so a reader that follows gets
    // the buffered bytes as well.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Measured measuredWrite(const MatroskaWriter& writer, const MediaMetadata& film, const fs::path& path, SaveMode mode,
                       WriteCheck check, const std::optional<fs::path>& copyTo, bool dropFirst) {
    // Flushing and dropping pages come before the memory reading and the clock, so that neither
    // counts towards the result.
    settle();
    if (dropFirst) dropPages(path);
    Measured measured;
    // Progress may be reported from a thread other than this one, so the callback takes a lock.
    std::mutex lock;
    std::optional<Clock::time_point> copyEnded;
    const std::uint64_t before = resident();
    resetPeak();
    const auto start = Clock::now();
    const auto progress = [&](const TagWriteProgress& report) {
        const std::lock_guard guard(lock);
        // The first report of a stage other than copying marks the end of the copy; later ones
        // leave the time alone. Without any such report copySeconds is not set.
        if (!copyEnded && !report.stage().is<TagWriteProgress::Stage::CopyingFile>()) copyEnded = Clock::now();
    };
    (void)writer.write(film, path, options(mode), copyTo, check, ClusterScan::automatic, std::nullopt, progress);
    measured.seconds = seconds(Clock::now() - start);
    measured.peakBytes = peakResident();
    // The values are unsigned, so a peak below the starting size is reported as 0 instead of
    // wrapping round. From 200 MB at the start to a peak of 260 MB, the growth is 60 MB.
    measured.peakGrowthBytes = measured.peakBytes > before ? measured.peakBytes - before : 0;
    if (copyEnded) measured.copySeconds = seconds(*copyEnded - start);
    return measured;
}

TemporaryFolder::TemporaryFolder() : TemporaryFolder(std::filesystem::temp_directory_path()) {}

TemporaryFolder::TemporaryFolder(const std::filesystem::path& under) {
    // mkdtemp replaces the six X in place with characters that make the name unique, so it needs a
    // writable string, and the final path is read back from it.
    std::string pattern = (under / "tessary-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // A destructor must not throw, so this takes the overload that reports errors through a
    // variable; a folder that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace tessary::BenchFiles
