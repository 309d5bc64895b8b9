#pragma once

#include "Model/MediaMetadata.hpp"
#include "Platform/Base64.hpp"
#include "SafeWrite/MatroskaWriter.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the large-file benchmarks share: files laid out as a muxer writes them,
// the peer tools run as a user runs them, and the process's memory.
namespace tessary::BenchFiles {

using Clock = std::chrono::steady_clock;

[[nodiscard]] double seconds(Clock::duration duration);

// Runs a program found on the PATH, its output thrown away; throws unless it ends
// with 0 (mkvpropedit also with 1: it only warned).
void run(const std::vector<std::string>& arguments);
// Writes out whatever earlier steps left dirty, so that no step pays for the one before.
void settle();
// settle(), then the seconds the program took.
[[nodiscard]] double timed(const std::vector<std::string>& arguments);

// Writes the file's dirty pages out and drops all its cached pages, so the next
// read of it comes from the disk.
void dropPages(const std::filesystem::path& path);

// The resident size and its peak since resetPeak(), in bytes.
[[nodiscard]] std::uint64_t resident();
[[nodiscard]] std::uint64_t peakResident();
void resetPeak();

// A JPEG as a camera or a poster site gives one: smooth colour with grain.
[[nodiscard]] Bytes coverPicture(int width, int height, std::uint8_t shade);
// The same, made in a child process, so this process has not started the
// picture library when it first saves.
[[nodiscard]] Bytes coverPictureApart(const std::filesystem::path& folder, int width, int height, std::uint8_t shade);

struct Layout {
    std::uint64_t targetSize = 2'000'000'000;
    std::size_t blockSize = 64 * 1024;
    std::size_t blocksPerCluster = 64;
    // A foreign attachment of this many bytes, with the cover in Attachments
    // before the Clusters (as mkvmerge places them); else Attachments come last.
    std::uint64_t frontAttachmentBytes = 0;
    // The title in Info and in the global tags.
    std::string title = "Benchmark";
    // This many chapters in one edition, spread evenly over the duration, as
    // mkvmerge writes simple chapters, in Chapters after Tracks (where mkvmerge
    // places them); none when 0.
    std::size_t chapterCount = 0;
};

// A file as a muxer writes one: SeekHead, Void, Info, Tracks (video and audio),
// Chapters when asked for, Clusters of SimpleBlocks of both tracks, Cues naming every Cluster, Tags and
// Attachments holding "cover.jpg". Made in a child process, so that its memory
// never counts as the measured operations'.
void makeFileApart(const std::filesystem::path& path, const Bytes& cover, const Layout& layout);

// A new title, tags and a cover: the same edit as tagsXML() and the cover file
// make with mkvpropedit.
[[nodiscard]] MediaMetadata metadata(const std::string& title, const Bytes& cover);
[[nodiscard]] TagWriteOptions options(SaveMode mode);
[[nodiscard]] std::string tagsXML(const std::string& title);
[[nodiscard]] std::vector<std::string> mkvpropeditArguments(const std::filesystem::path& file,
                                                            const std::filesystem::path& folder,
                                                            const std::string& title);

void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

struct Measured {
    double seconds = 0;
    double copySeconds = 0;
    std::uint64_t peakBytes = 0;
    std::uint64_t peakGrowthBytes = 0;
};

// One whole write, as the application runs it, after settle().
[[nodiscard]] Measured measuredWrite(const MatroskaWriter& writer, const MediaMetadata& film,
                                     const std::filesystem::path& path, SaveMode mode, WriteCheck check,
                                     const std::optional<std::filesystem::path>& copyTo = std::nullopt,
                                     bool dropFirst = false);

// A new folder under the system's temporary folder, or under the one given,
// removed with its contents.
class TemporaryFolder {
public:
    TemporaryFolder();
    explicit TemporaryFolder(const std::filesystem::path& under);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tessary::BenchFiles
