#pragma once

#include "EBML/ByteRange.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Platform/Base64.hpp"
#include "Platform/ContentDigest.hpp"
#include "Platform/FileStatus.hpp"

#include <exception>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

class FileHandle;
class ParseReader;

// The one rule of whether the file at a path is still the file a parse read.
// The node tells another file moved over the name, the length a file that grew
// or was cut; the content read tells the rest, and is compared at every look,
// whatever the times say: some volumes (exFAT, FAT) keep times to the second or
// not at all, and a tag editor may set the modification time back. Neither UIDs
// nor times prove a file the same: a bit-exact muxer gives every file of one
// layout no Segment UID and track UID 1, and `cp -p` keeps the length and
// modification time.
namespace FileAsRead {

enum class Standing {
    // Node, length, modification and change time as read, and the content read.
    same,
    // Only the times moved (touch, chmod, a rollback that put the bytes back):
    // node, length and content are as read.
    sameContent,
    // Another node is at the path.
    replaced,
    // The node is as read, some byte read is not: written over in place,
    // whether or not its length or times moved.
    changed,
    // Every byte read is still there, and more follow: still being written.
    grew,
    shrank,
    // Node and length as read but the times moved, before the content was looked at (byStatus only).
    timesMoved,
    // The read recorded no node (a structure made by hand): it tells nothing of the file.
    unrecorded,
    // Nothing can be looked at under the path; the step that opens it tells why.
    unreachable,
    // Bytes the read had cannot be read now (a failing disk): the look's failure says why.
    unreadable,
};

// What the file at a path shows now against the read, and its status then.
struct Look {
    Standing standing = Standing::unreachable;
    std::optional<FileStatus> now;
    // The read that failed (unreadable): a MatroskaError::ioError.
    std::exception_ptr failure;
};

// The first `length` bytes of the first Cluster and the last of the last one,
// merged: the audio and video a parse's fingerprint, and a journal's, sample.
[[nodiscard]] std::vector<ByteRange> clusterEnds(const std::vector<ByteRange>& clusterRanges, std::uint64_t length);

// How much of the first and the last Cluster a parse's fingerprint takes.
inline constexpr std::uint64_t clusterSample = 16 * 1024;

// The fingerprint of a parse, taken from the bytes it decodes as it reads them:
// the EBML header, the Segment's header, every metadata element a save writes
// over or carries into the file (Info, Tracks, Tags, Chapters, SeekHead, and
// Attachments but for the attached files' data, which a parse never reads)
// whole, the header of every other element but a Cluster, and clusterSample of
// the first Cluster and of the last. So it covers what the parse decoded (what
// DecodedMemory bounds) and headers, and costs no read of its own but the
// Cluster samples' and, rarely, bytes that fell out of the parse's window.
class FingerprintTaker {
public:
    // A range whose bytes the parse holds, in parts that together are the range in order.
    void add(ByteRange range, std::initializer_list<ByteView> parts);
    // A range the parse read, through its reader: from the window as far as it
    // holds them (ParseReader::readAgain).
    void addRead(ParseReader& reader, ByteRange range);
    // The fingerprint of the ranges added; a range added twice counts once.
    [[nodiscard]] ContentFingerprint finish();

private:
    struct Piece {
        ByteRange range;
        ContentDigest::Digest digest;
        bool operator==(const Piece&) const = default;
    };
    ContentDigest::Hasher hasher_;
    std::vector<Piece> pieces_;
};

// Whether nothing touched a file between two looks at it: the same node,
// length, modification and change time.
[[nodiscard]] bool untouched(const FileStatus& then, const FileStatus& now) noexcept;

// By the status alone: same, replaced, grew, shrank, unrecorded, or timesMoved
// when only the content can tell.
[[nodiscard]] Standing byStatus(const MatroskaFile& read, const FileStatus& now) noexcept;

// The file the path reaches now, looked at through one open handle: its status
// and, for a file of the node read that did not shrink, its content. Reads
// what the fingerprint covers; never throws.
[[nodiscard]] Look look(const MatroskaFile& read, const std::filesystem::path& path) noexcept;
[[nodiscard]] Look look(const MatroskaFile& read, FileHandle& handle) noexcept;

// Whether a file (a copy, say) holds the content the read's fingerprint tells
// of. False without a fingerprint. Bytes that cannot be read throw the read's
// MatroskaError::ioError: a failing volume is no other content.
[[nodiscard]] bool holdsContentRead(const MatroskaFile& read, const std::filesystem::path& path);

// Throws the refusal the standing calls for, before a byte is written:
// replacedSinceRead for another node, changedSinceRead for a file cut short or
// of other content, stillBeingWritten for one that only grew past the bytes
// read, the read's own error for one that cannot be read. Passes for same,
// sameContent, unrecorded and unreachable (and for timesMoved, which only
// byStatus gives, the caller looking at the content itself). `when` ends the
// sentence of a length ("since it was read").
void require(const MatroskaFile& read, const Look& look, const std::string& when = "since it was read");

} // namespace FileAsRead
} // namespace tessary
