#include "Matroska/FileAsRead.hpp"

#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/FileRanges.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"

#include <algorithm>

namespace tessary::FileAsRead {
namespace {

using CheckedArithmetic::saturatingAdd;

// An element up to twice this is taken whole, a larger one by its head and tail.
constexpr std::uint64_t elementEnd = 8 * 1024;
// The most the metadata elements add, however many a file holds.
constexpr std::uint64_t metadataBound = 256 * 1024;
// The first Cluster's head and the last one's tail.
constexpr std::uint64_t clusterEnd = 16 * 1024;

// The head and tail of a range, or the whole range when they would meet; the
// bytes added.
std::uint64_t addEnds(std::vector<ByteRange>& ranges, ByteRange range, std::uint64_t end) {
    if (range.isEmpty()) return 0;
    if (range.end - range.start <= 2 * end) {
        ranges.push_back(range);
        return range.end - range.start;
    }
    ranges.push_back({.start = range.start, .end = range.start + end});
    ranges.push_back({.start = range.end - end, .end = range.end});
    return 2 * end;
}

std::string lengthChange(std::uint64_t read, std::uint64_t now, const std::string& when) {
    return "Its length changed from " + std::to_string(read) + " to " + std::to_string(now) + " bytes " + when;
}

} // namespace

std::vector<ByteRange> clusterEnds(const std::vector<ByteRange>& clusterRanges, std::uint64_t length) {
    if (clusterRanges.empty()) return {};
    const ByteRange& first = clusterRanges.front();
    const ByteRange& last = clusterRanges.back();
    const ByteRange head{.start = first.start, .end = std::min(saturatingAdd(first.start, length), first.end)};
    const ByteRange tail{.start = std::max(last.start, last.end > length ? last.end - length : 0), .end = last.end};
    return FileRanges::merged({head, tail});
}

std::vector<ByteRange> fingerprintRanges(const MatroskaFile& file) {
    std::vector<ByteRange> ranges;
    std::uint64_t taken = addEnds(ranges, {.start = 0, .end = file.segment.dataOffset()}, elementEnd);
    for (const EBMLElementHeader& element : file.level1Elements) {
        if (taken >= metadataBound) break;
        switch (element.id) {
        case MatroskaID::cluster:
        case MatroskaID::cues: continue;
        // What a Void holds is nobody's; an element written into it changes its header.
        case MatroskaID::void_:
            taken += addEnds(ranges, {.start = element.offset, .end = element.dataOffset()}, elementEnd);
            continue;
        // The files attached are pictures and fonts a parse never reads: their
        // names, types, UIDs and sizes around them are.
        case MatroskaID::attachments: {
            ByteRange rest = element.range();
            for (const MatroskaAttachment& attachment : file.attachments) {
                const auto& data = attachment.dataRange;
                if (!data || data->start < rest.start || data->end > rest.end) continue;
                taken += addEnds(ranges, {.start = rest.start, .end = data->start}, elementEnd);
                rest.start = data->end;
            }
            taken += addEnds(ranges, rest, elementEnd);
            continue;
        }
        default: taken += addEnds(ranges, element.range(), elementEnd);
        }
    }
    for (const ByteRange& range : clusterEnds(file.clusterRanges, clusterEnd)) ranges.push_back(range);
    // Within the file, whatever its sizes declare.
    for (ByteRange& range : ranges) {
        range.end = std::min(range.end, file.fileSize);
        range.start = std::min(range.start, range.end);
    }
    return FileRanges::merged(std::move(ranges));
}

std::optional<ContentFingerprint> take(FileHandle& handle, const MatroskaFile& file) noexcept {
    try {
        ContentFingerprint fingerprint{.ranges = fingerprintRanges(file)};
        fingerprint.sha256 = FileRanges::handleSHA256(handle, fingerprint.ranges);
        return fingerprint;
    } catch (...) {
        return std::nullopt;
    }
}

bool untouched(const FileStatus& then, const FileStatus& now) noexcept {
    return now.sameFile(then) && now.size == then.size && now.modified == then.modified && now.changed == then.changed;
}

Standing byStatus(const MatroskaFile& read, const FileStatus& now) noexcept {
    // A structure made by hand tells nothing of any file, its length included.
    if (!read.readNode) return Standing::unrecorded;
    if (now.device != read.readNode->device || now.inode != read.readNode->inode) return Standing::replaced;
    if (now.size < read.fileSize) return Standing::shrank;
    if (now.size > read.fileSize) return Standing::grew;
    const bool timesAsRead =
        now.changed == read.readNode->changed && now.modified.timePoint() == read.modificationDate;
    return timesAsRead ? Standing::same : Standing::timesMoved;
}

Look look(const MatroskaFile& read, FileHandle& handle) noexcept {
    Look found;
    try {
        found.now = handle.status();
    } catch (...) {
        return found;
    }
    found.standing = byStatus(read, *found.now);
    if (found.standing != Standing::timesMoved) return found;
    try {
        found.standing = read.fingerprint && FileRanges::handleSHA256(handle, read.fingerprint->ranges) ==
                                                 read.fingerprint->sha256
                             ? Standing::sameContent
                             : Standing::changed;
    } catch (...) {
        // Bytes the read had that cannot be read now are not as read.
        found.standing = Standing::changed;
    }
    return found;
}

Look look(const MatroskaFile& read, const std::filesystem::path& path) noexcept {
    try {
        // A FIFO put under the name must not block the look.
        FileHandle handle = FileHandle::openForReading(path, FileHandle::Reading::withoutWaiting);
        return look(read, handle);
    } catch (...) {
        return {};
    }
}

bool holdsContentRead(const MatroskaFile& read, const std::filesystem::path& path) noexcept {
    if (!read.fingerprint) return false;
    try {
        return FileRanges::fileSHA256(path, read.fingerprint->ranges) == read.fingerprint->sha256;
    } catch (...) {
        return false;
    }
}

void require(const MatroskaFile& read, const Look& look, const std::string& when) {
    if (!look.now) return;
    const FileStatus& now = *look.now;
    switch (look.standing) {
    case Standing::same:
    case Standing::sameContent:
    case Standing::timesMoved:
    case Standing::unrecorded:
    case Standing::unreachable: return;
    case Standing::replaced:
        throw MatroskaError::replacedSinceRead(
            "Another file is at its path: device " + std::to_string(now.device) + ", inode " +
            std::to_string(now.inode) + ", where the file read was device " + std::to_string(read.readNode->device) +
            ", inode " + std::to_string(read.readNode->inode));
    case Standing::shrank: throw MatroskaError::changedSinceRead(lengthChange(read.fileSize, now.size, when));
    case Standing::grew: throw MatroskaError::stillBeingWritten(lengthChange(read.fileSize, now.size, when));
    case Standing::changed:
        throw MatroskaError::changedSinceRead("Its content is not that of the file read, though its length is");
    }
}

} // namespace tessary::FileAsRead
