/*
 * Makes the inputs the tagging tests share and counts how often a file is opened. The sample maker
 * writes an NFO and generated font bytes to scratch files, which mkvmerge attaches to a copy of a
 * sample. OpenWatch owns one inotify descriptor for its lifetime, and opens() drains the queued
 * events into a running total.
 */
#include "TaggingTestSupport.hpp"

#include "Sidecars/NFOWriter.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tessary::testing {

namespace fs = std::filesystem;

Bytes fontBytes() {
    Bytes bytes(3000);
    // Values stay within 0 to 250: index 35 gives 248, and index 36 gives 255 % 251 = 4.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
    return bytes;
}

void makeSampleMKV(const fs::path& path, const Bytes& oldNFO, const std::string& sample) {
    const ScratchFolder work;
    const fs::path nfo = work.write("kodi-metadata", oldNFO);
    const fs::path font = work.write("font.ttf", fontBytes());
    fs::create_directories(path.parent_path());
    // mkvmerge applies a name and MIME type to the next --attach-file, so both must precede their
    // file.
    const auto made = ExternalTool::run(
        "mkvmerge", {"--quiet", "-o", path.string(), "--attachment-name", "kodi-metadata", "--attachment-mime-type",
                     "text/xml", "--attach-file", nfo.string(), "--attachment-name", "font.ttf",
                     "--attachment-mime-type", "font/ttf", "--attach-file", font.string(),
                     TestData::path(sample).string()});
    // Warnings fail too, as mkvmerge then exits with 1.
    if (made.exitStatus != 0) throw std::runtime_error("mkvmerge failed: " + made.output + made.errors);
}

Bytes oldFilmNFO() {
    const MediaMetadata old{.kind = MediaKind::film(), .item = ItemMetadata{.title = "Heat", .summary = "An old text."}};
    const std::string text = NFOWriter::movieNFOXML(old, std::nullopt);
    return Bytes(text.begin(), text.end());
}

TagWriteOptions switches(bool embedded, bool sidecarNFO, bool sidecarArtwork, SaveMode mode) {
    return TagWriteOptions{.writeEmbeddedTags = embedded,
                           .writeEmbeddedArtwork = embedded,
                           .writeKodiMetadataAttachment = embedded,
                           .writeSidecarNFO = sidecarNFO,
                           .writeSidecarArtwork = sidecarArtwork,
                           .writeOptionalFolderAndSquareArt = false,
                           .saveMode = mode,
                           .overwriteExistingSidecars = false,
                           .filmSidecarNaming = FilmSidecarNaming::folder,
                           .writeSkipMarkers = false};
}

// Without IN_NONBLOCK, opens() would block once the queue is empty.
OpenWatch::OpenWatch(const fs::path& file) : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (descriptor_ < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
    if (::inotify_add_watch(descriptor_, file.c_str(), IN_OPEN) < 0) {
        // Kept before close(), which may overwrite errno. The descriptor is closed here because a
        // throwing constructor never reaches the destructor.
        const int error = errno;
        ::close(descriptor_);
        throw std::system_error(error, std::generic_category(), "inotify_add_watch");
    }
}

OpenWatch::~OpenWatch() { ::close(descriptor_); }

std::size_t OpenWatch::opens() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
        // An empty queue reads as -1 with EAGAIN, the usual end of the loop.
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            if ((event->mask & IN_OPEN) != 0) ++opens_;
            // Events vary in length: len counts the name bytes after the header.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // The total is cumulative, so callers compare two readings to count the opens between them.
    return opens_;
}

} // namespace tessary::testing
