#pragma once

#include "EBML/CRC32.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/ChapterImport.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/VolumeInfo.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/InPlaceWriteSupport.hpp"
#include "support/JournalTestSupport.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/TestPictures.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

// Helpers of the write driver and crash tests: metadata that changes every kind
// of element, files laid out for it, and system calls that fail on one file only.
namespace tessary::WriteDriverSupport {

namespace W = EBMLTestWriter;
namespace ID = MatroskaID;
using InPlaceWriteSupport::info;
using InPlaceWriteSupport::patterned;
using InPlaceWriteSupport::pcmCluster;
using InPlaceWriteSupport::pcmTracks;

// A film with a new title, tags and two imported chapters that replace the
// file's; no pictures, so that writing it needs no threads of the picture library.
inline MediaMetadata filmWithoutPictures() {
    MediaMetadata metadata = MetadataFixtures::filmWithCollection();
    metadata.artwork = {};
    metadata.chapterImport = ChapterImport{.chapters = {{.startNs = 0, .name = "Opening"},
                                                        {.startNs = 1'000'000'000, .name = "Middle"}},
                                           .sourceFileName = "chapters.txt",
                                           .mode = ChapterImportMode::replace};
    return metadata;
}

// The same with a poster.
inline MediaMetadata film() {
    MediaMetadata metadata = filmWithoutPictures();
    const Bytes poster = TestPictures::make(200, 300, ".jpg");
    metadata.artwork.poster = ArtworkAsset{.data = poster, .mimeType = "image/jpeg", .width = 200, .height = 300};
    return metadata;
}

// Tags, artwork and the metadata attachment; no sidecars, no skip markers.
inline TagWriteOptions embedding(SaveMode mode) {
    TagWriteOptions result = MetadataFixtures::embeddingOptions(mode);
    result.filmSidecarNaming = FilmSidecarNaming::video;
    return result;
}

inline std::vector<W::Node> clusters() {
    return {pcmCluster(0, 3'000, 1), pcmCluster(375, 3'000, 2), pcmCluster(750, 3'000, 3)};
}

inline std::vector<W::Node> with(std::vector<W::Node> first, const std::vector<W::Node>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

inline W::Node oldAttachments(std::size_t size) {
    return W::master(ID::attachments, {W::master(ID::attachedFile, {W::stringElement(ID::fileName, "cover.jpg"),
                                                                   W::stringElement(ID::fileMediaType, "image/jpeg"),
                                                                   W::element(ID::fileData, patterned(size, 3)),
                                                                   W::uintElement(ID::fileUID, 1)})});
}

struct Layout {
    std::string name;
    std::vector<W::Node> nodes;
};

// Files laid out as muxers leave them, and one whose large old cover at the
// end makes every write end the file earlier.
inline std::vector<Layout> layouts() {
    const auto seekHead = [](std::vector<std::pair<std::uint32_t, std::string>> targets) {
        std::vector<W::Node> seeks;
        for (const auto& [id, label] : targets) seeks.push_back(W::seek(id, label));
        return W::master(ID::seekHead, seeks);
    };
    return {
        {"large metadata at the end",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}, {ID::attachments, "attachments"}}),
                           W::voidElement(300), info("Old").labelled("info"), pcmTracks().labelled("tracks")},
                          with(clusters(), {oldAttachments(400'000).labelled("attachments")})))}},
        {"unknown-size Segment",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}}), W::voidElement(200),
                           info("Old").labelled("info"), pcmTracks().labelled("tracks")},
                          clusters()))
              .unknown()}},
    };
}

// The file an open descriptor refers to.
inline std::string pathOf(int descriptor) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The system's calls, each replaced where a function is given: it sees the path of
// the file and returns -1 with errno set to fail, or anything else to go ahead.
struct Faults {
    std::function<int(const std::string& path)> pwrite;
    std::function<int(const std::string& path)> fsync;

    [[nodiscard]] FileSystemCalls::Calls calls() const {
        return {
            .pwrite = [faults = *this](int fd, const void* bytes, std::size_t count, off_t offset) -> ssize_t {
                if (faults.pwrite && faults.pwrite(pathOf(fd)) < 0) return -1;
                return ::pwrite(fd, bytes, count, offset);
            },
            .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
            .fsync = [faults = *this](int fd) {
                if (faults.fsync && faults.fsync(pathOf(fd)) < 0) return -1;
                return ::fsync(fd);
            },
        };
    }
};

// The file's bytes with another Segment UID, its Info's CRC-32 made good: the
// same length, another recording as far as any program can tell.
inline Bytes withAnotherSegmentUID(const std::filesystem::path& path) {
    Bytes bytes = JournalTestSupport::readFile(path);
    const MatroskaFile mkv = MatroskaParser::parse(path, ClusterScan::everyCluster);
    const auto uid = std::find_if(mkv.info->rawChildren.begin(), mkv.info->rawChildren.end(),
                                  [](const SegmentInfoSummary::RawChild& child) { return child.id == ID::segmentUID; });
    if (uid == mkv.info->rawChildren.end()) throw std::runtime_error("the sample has no Segment UID");
    const auto at = std::search(bytes.begin(), bytes.end(), uid->rawElement.begin(), uid->rawElement.end());
    *(at + static_cast<std::ptrdiff_t>(uid->rawElement.size()) - 1) ^= 0xFF;
    if (mkv.info->hasCRC32) {
        // The CRC-32 element (6 bytes) comes first and covers the rest of the payload.
        const std::size_t payload = mkv.info->element.dataOffset();
        const auto crc = CRC32::checksumLittleEndianBytes(
            std::span(bytes).subspan(payload + 6, mkv.info->element.endOffset - payload - 6));
        std::copy(crc.begin(), crc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(payload + 2));
    }
    return bytes;
}

inline int fail(int error) {
    errno = error;
    return -1;
}

// A volume that says whether it is local as the test wants.
class TestVolumeInfo final : public VolumeInfo {
public:
    explicit TestVolumeInfo(bool local) : local_(local) {}
    std::optional<bool> isLocal(const std::filesystem::path&) const override { return local_; }

private:
    bool local_;
};

} // namespace tessary::WriteDriverSupport
