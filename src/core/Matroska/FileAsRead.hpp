#pragma once

#include "EBML/ByteRange.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Platform/FileStatus.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

class FileHandle;

// The one rule of whether the file at a path is still the file a parse read.
// The node tells another file moved over the name; the length a file that grew
// or was cut; the change time, which no program can set back, that nothing
// touched the file at all. When the times moved, only the content can tell:
// the read's fingerprint must still match. Neither UIDs nor times prove a file
// the same: a bit-exact muxer gives every file of one layout no Segment UID and
// track UID 1, and `cp -p` keeps the length and modification time.
namespace FileAsRead {

enum class Standing {
    // Node, length, modification and change time as read.
    same,
    // Only the times moved (touch, chmod, a rollback that put the bytes back):
    // node, length and fingerprint are as read.
    sameContent,
    // Another node is at the path.
    replaced,
    // The node and length are as read, its content is not.
    changed,
    grew,
    shrank,
    // Node and length as read but the times moved, before the content was looked at (byStatus only).
    timesMoved,
    // The read recorded no node (a structure made by hand): it tells nothing of the file.
    unrecorded,
    // Nothing can be looked at under the path; the step that opens it tells why.
    unreachable,
};

// What the file at a path shows now against the read, and its status then.
struct Look {
    Standing standing = Standing::unreachable;
    std::optional<FileStatus> now;
};

// The first `length` bytes of the first Cluster and the last of the last one,
// merged: the audio and video a fingerprint samples.
[[nodiscard]] std::vector<ByteRange> clusterEnds(const std::vector<ByteRange>& clusterRanges, std::uint64_t length);

// Where a read takes its fingerprint: the EBML and Segment headers, each
// level-1 metadata element a save may write over (Info, Tracks, Tags,
// Chapters, Attachments, SeekHead and any other but Clusters and Cues; a Void
// by its header, Attachments without the files' data, which a parse never
// reads), whole when small, else by its head and tail, and the head of
// the first Cluster and the tail of the last. Bounded whatever the file's size
// or its number of elements, within the file's length.
[[nodiscard]] std::vector<ByteRange> fingerprintRanges(const MatroskaFile& file);

// The fingerprint of the parsed file, read through the parse's own handle;
// absent when its bytes cannot be read.
[[nodiscard]] std::optional<ContentFingerprint> take(FileHandle& handle, const MatroskaFile& file) noexcept;

// Whether nothing touched a file between two looks at it: the same node,
// length, modification and change time.
[[nodiscard]] bool untouched(const FileStatus& then, const FileStatus& now) noexcept;

// By the status alone: same, replaced, grew, shrank, unrecorded, or timesMoved
// when only the content can tell.
[[nodiscard]] Standing byStatus(const MatroskaFile& read, const FileStatus& now) noexcept;

// The file the path reaches now, looked at through one open handle: its status,
// and its fingerprint when its times moved. Never throws.
[[nodiscard]] Look look(const MatroskaFile& read, const std::filesystem::path& path) noexcept;
[[nodiscard]] Look look(const MatroskaFile& read, FileHandle& handle) noexcept;

// Whether a file (a copy, say) holds the content the read's fingerprint tells
// of. False without a fingerprint or when it cannot be read.
[[nodiscard]] bool holdsContentRead(const MatroskaFile& read, const std::filesystem::path& path) noexcept;

// Throws the refusal the standing calls for, before a byte is written:
// replacedSinceRead for another node, changedSinceRead for a file cut short or
// of other content, stillBeingWritten for one that grew. Passes for same,
// sameContent, unrecorded and unreachable (and for timesMoved, which only
// byStatus gives, the caller looking at the content itself). `when` ends the
// sentence of a length ("since it was read").
void require(const MatroskaFile& read, const Look& look, const std::string& when = "since it was read");

// Whether the standing lets the file be written as the one read.
[[nodiscard]] constexpr bool isAsRead(Standing standing) noexcept {
    return standing == Standing::same || standing == Standing::sameContent || standing == Standing::unrecorded ||
           standing == Standing::unreachable;
}

} // namespace FileAsRead
} // namespace tessary
