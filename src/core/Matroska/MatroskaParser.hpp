#pragma once

#include "EBML/ByteRange.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/DecodedMemory.hpp"
#include "Matroska/MatroskaAttachment.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Executor.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tessary {
class FileHandle;
}

// The reading operations over Matroska structures. Every operation opens its own
// file handle and closes it before returning; nothing is kept between calls.
namespace tessary::MatroskaParser {

// One child found in an in-memory master payload; both ranges count from the
// payload's first byte.
struct ChildSlice {
    std::uint32_t id = 0;
    ByteRange elementRange; // identifier, size field and payload
    ByteRange payloadRange;

    bool operator==(const ChildSlice&) const = default;
};

// The children of a master payload, in order. A child whose size runs past the
// payload is cut at its end, one of unknown size runs to it, and the first child
// whose identifier or size cannot be read ends the list.
[[nodiscard]] std::vector<ChildSlice> iterateChildren(ByteView payload);

// The child at the position of a master payload as iterateChildren finds it;
// none where its identifier or size cannot be read.
[[nodiscard]] std::optional<ChildSlice> childAt(ByteView payload, std::size_t position) noexcept;

// The children as iterateChildren finds them, one at a time: their list costs
// twenty times the bytes of a payload of two-byte children.
template <typename Visit> void forEachChild(ByteView payload, Visit&& visit) {
    std::size_t position = 0;
    while (position < payload.size()) {
        const auto child = childAt(payload, position);
        if (!child) return;
        visit(*child);
        position = static_cast<std::size_t>(child->elementRange.end);
    }
}

// Called on the parsing thread with the bytes of the Segment walked so far and
// the Segment's size.
using ParseProgress = std::function<void(std::uint64_t bytesDone, std::uint64_t bytesTotal)>;

// Metadata elements (Info, Tracks, Chapters, SeekHead, Tags, the EBML header and
// the texts of an attachment) are read whole. One whose size runs past the element
// it is in (or the file) is damaged, and one of those larger than this is refused
// as such before it is read; a sound one of any size answers to the memory bound
// (DecodedMemory), which its payload counts against while it is held.
inline constexpr std::uint64_t maxMetadataElementSize = 256ULL * 1024 * 1024;

// The one positioned read: exactly count bytes at the position, an empty buffer
// for a count below 1. Fewer bytes throw MatroskaError::corruptedStructure
// ("Unexpected end of file at offset …"); a failing read throws
// MatroskaError::ioError ("Read failed at offset …"). Memory grows with the bytes
// that arrive, so a huge count read from a corrupt file cannot exhaust it.
[[nodiscard]] Bytes readBytes(FileHandle& handle, std::uint64_t position, std::int64_t count);
// The same read and errors, filling the caller's buffer exactly, so that a loop
// over many pieces reads into one buffer that is never cleared first.
void readInto(FileHandle& handle, std::uint64_t position, std::span<std::uint8_t> into);

// The file's structure: the EBML header, the Segment, its top-level elements
// with their positions, SeekHeads, Info, tracks, tags, chapters, attachments
// (ranges only) and Cluster ranges, never audio or video data, and the
// fingerprint of the bytes it read (FileAsRead::FingerprintTaker). A walk that
// a change overtook (the file's status before the first read is not the one
// after the last) is walked again, and a file that changes under three walks
// is refused as stillBeingWritten. Throws MatroskaError;
// metadata whose payload and records would take more memory than the bound
// (DecodedMemory) is refused as metadataTooLarge, a Segment of far more top-level
// elements than any real one as corruptedStructure.
//
// With an earlier walk of the same file (a write's own read before it changed the
// file) and the byte ranges changed since, a Cluster whose header reads as that
// walk recorded it starts a run taken from that walk: the Clusters that followed
// it there, up to the first one a changed range touches, are not read again.
// decodedMemoryBound bounds the memory of the records decoded from the metadata.
// helpers says where a walk over many cued Clusters runs work beside itself,
// and how many jobs it posts there: its read-ahead hints (the first job) and
// its reads of the Cluster headers (the rest); with none it gives the hints
// and reads the headers on the calling thread, which also reads those no job
// takes in time.
[[nodiscard]] MatroskaFile parse(const std::filesystem::path& path, ClusterScan clusterScan,
                                 const ParseProgress& progress = {},
                                 std::uint64_t decodedMemoryBound = DecodedMemory::defaultBound,
                                 Helpers helpers = {});
// The same over a handle the caller opened on path and keeps; the parse reads only
// through it, so a caller can see every read.
[[nodiscard]] MatroskaFile parse(FileHandle& handle, const std::filesystem::path& path, ClusterScan clusterScan,
                                 const ParseProgress& progress = {});

// A walk of the file made earlier, and the bytes changed since (see parse).
struct EarlierWalk {
    const MatroskaFile& file;
    std::span<const ByteRange> changed;
};
[[nodiscard]] MatroskaFile parse(const std::filesystem::path& path, ClusterScan clusterScan,
                                 const ParseProgress& progress, const EarlierWalk& earlier,
                                 Helpers helpers = {});
[[nodiscard]] MatroskaFile parse(FileHandle& handle, const std::filesystem::path& path, ClusterScan clusterScan,
                                 const ParseProgress& progress, const EarlierWalk* earlier,
                                 std::uint64_t decodedMemoryBound = DecodedMemory::defaultBound,
                                 Helpers helpers = {});

// Whether a kept parse still describes the file at path: the same lexical path,
// and the file the same by its status alone (FileAsRead::Standing::same: node,
// size, modification time and change time). Reads the file's status only;
// never throws.
[[nodiscard]] bool isUnchanged(const MatroskaFile& file, const std::filesystem::path& path) noexcept;
// The same, by what the path showed just now (FileSystemCalls::statusIfPresent),
// for a caller that looks at it for other checks too.
[[nodiscard]] bool isUnchanged(const MatroskaFile& file, const std::filesystem::path& path,
                               const FileStatus& status) noexcept;

// The attachment's bytes: those it carries, else one read of its data range.
// Opening the file throws FileError;
// the rest throws MatroskaError.
[[nodiscard]] Bytes readAttachmentData(const MatroskaAttachment& attachment, const std::filesystem::path& path);

// The times of the video tracks' cued keyframes in nanoseconds, ascending and
// without duplicates. Reads only Cues payloads (up to 64 MiB each); a file
// without video tracks or Cues gives an empty list. Throws MatroskaError.
[[nodiscard]] std::vector<std::uint64_t> readVideoKeyframeTimes(const MatroskaFile& file);

} // namespace tessary::MatroskaParser
