/*
 * Judges whether a file is still the one a parse read, first by its status and then by digests of
 * the byte ranges that were read. During a parse, FingerprintTaker digests each range and finish
 * folds the sorted pieces into one fingerprint; digestNow later folds the same ranges of the file
 * on disk through the same feed, which makes the two comparable. look joins byStatus to that
 * comparison and reports a Standing instead of throwing. require then lets the Standing pass or
 * throws the matching error.
 */
#include "Matroska/FileAsRead.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/ParseReader.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"

#include <algorithm>
#include <array>

namespace tessary::FileAsRead {
namespace {

using CheckedArithmetic::saturatingAdd;

// A range read again is hashed in pieces of this, from one buffer.
constexpr std::size_t comparePiece = 1024 * 1024;

// One range's place and digest, as the fingerprint's digest takes them.
void feed(ContentDigest::Hasher& into, ByteRange range, const ContentDigest::Digest& digest) {
    // Bytes 0 to 7 take the start and 8 to 15 the end, least significant byte first whatever the
    // machine's own order. The digest follows from byte 16, so it must fit in 16 bytes. A start of
    // 258 is stored as 2, 1 and six zeros.
    std::array<std::uint8_t, 32> place{};
    for (std::size_t i = 0; i < 8; ++i) {
        place[i] = static_cast<std::uint8_t>(range.start >> (8 * i));
        place[8 + i] = static_cast<std::uint8_t>(range.end >> (8 * i));
    }
    std::copy(digest.begin(), digest.end(), place.begin() + 16);
    into.update(place);
}

// The digest the fingerprint's ranges give in the file now. Throws
// MatroskaError: ioError for a read that fails, corruptedStructure for bytes
// no longer there.
ContentDigest::Digest digestNow(FileHandle& handle, std::uint64_t length, const std::vector<ByteRange>& ranges) {
    // Small ranges close together (an attachment's names between the files)
    // come from one window; large ones straight from the file, a piece at a time.
    ParseReader reader(handle, length);
    // One hasher serves range after range, so finish must leave it ready for the next.
    ContentDigest::Hasher range;
    ContentDigest::Hasher whole;
    Bytes piece;
    for (const ByteRange& at : ranges) {
        if (at.length() < ParseReader::windowCapacity) {
            range.update(reader.read(at.start, static_cast<std::int64_t>(at.length())));
        } else {
            piece.resize(comparePiece);
            // The pieces only bound the memory used: 2.5 MiB goes into one digest as 1, 1 and 0.5
            // MiB.
            for (std::uint64_t done = at.start; done < at.end;) {
                const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(comparePiece, at.end - done));
                const std::span<std::uint8_t> into(piece.data(), count);
                MatroskaParser::readInto(handle, done, into);
                range.update(into);
                done += count;
            }
        }
        feed(whole, at, range.finish());
    }
    return whole.finish();
}

// Whether the file behind the handle holds the content read; throws as digestNow.
bool holdsContent(const MatroskaFile& read, FileHandle& handle, std::uint64_t length) {
    // The fingerprint is dereferenced unchecked: both callers return early without one.
    try {
        return digestNow(handle, length, read.fingerprint->ranges) == read.fingerprint->digest;
    } catch (const MatroskaError& error) {
        // Bytes read that the file no longer has are not as read.
        if (error.kind() == MatroskaError::Kind::corruptedStructure) return false;
        // A failing read says nothing about the content, so it goes on to the caller instead of
        // counting as a difference.
        throw;
    }
}

std::string lengthChange(std::uint64_t read, std::uint64_t now, const std::string& when) {
    return "Its length changed from " + std::to_string(read) + " to " + std::to_string(now) + " bytes " + when;
}

} // namespace

// Expects the ranges in file order, as it takes the front and back for first and last. One Cluster
// at 100..<150 gives 100..<110 and 140..<150 for a length of 10, but a single 100..<150 for 40,
// where the samples 100..<140 and 110..<150 overlap.
std::vector<ByteRange> clusterEnds(const std::vector<ByteRange>& clusterRanges, std::uint64_t length) {
    if (clusterRanges.empty()) return {};
    const ByteRange& first = clusterRanges.front();
    const ByteRange& last = clusterRanges.back();
    const ByteRange head{.start = first.start, .end = std::min(saturatingAdd(first.start, length), first.end)};
    // The comparison keeps the unsigned subtraction from wrapping; max then keeps the sample
    // inside the last Cluster.
    const ByteRange tail{.start = std::max(last.start, last.end > length ? last.end - length : 0), .end = last.end};
    return FileRanges::merged({head, tail});
}

void FingerprintTaker::add(ByteRange range, std::initializer_list<ByteView> parts) {
    for (const ByteView part : parts) hasher_.update(part);
    pieces_.push_back({.range = range, .digest = hasher_.finish()});
}

void FingerprintTaker::addRead(ParseReader& reader, ByteRange range) {
    if (range.isEmpty()) return;
    add(range, {reader.readAgain(range.start, static_cast<std::int64_t>(range.length()))});
}

ContentFingerprint FingerprintTaker::finish() {
    // Sorting makes the fingerprint independent of the order in which the parse met the ranges,
    // and brings equal ranges together for unique.
    std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
        return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
    });
    // Pieces fold when both range and digest are equal. A range read twice with different bytes
    // stays twice, and a later comparison, which finds one content for both, cannot match.
    pieces_.erase(std::unique(pieces_.begin(), pieces_.end()), pieces_.end());
    ContentFingerprint fingerprint;
    fingerprint.ranges.reserve(pieces_.size());
    ContentDigest::Hasher whole;
    for (const Piece& piece : pieces_) {
        fingerprint.ranges.push_back(piece.range);
        feed(whole, piece.range, piece.digest);
    }
    fingerprint.digest = whole.finish();
    pieces_.clear();
    return fingerprint;
}

bool untouched(const FileStatus& then, const FileStatus& now) noexcept {
    return now.sameFile(then) && now.size == then.size && now.modified == then.modified && now.changed == then.changed;
}

Standing byStatus(const MatroskaFile& read, const FileStatus& now) noexcept {
    // A structure made by hand tells nothing of any file, its length included.
    if (!read.readNode) return Standing::unrecorded;
    // The order of the tests decides: another node is replaced whatever its length, and a changed
    // length is told before the times, which a write moves as well.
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
    const Standing status = byStatus(read, *found.now);
    found.standing = status;
    if (status != Standing::same && status != Standing::timesMoved && status != Standing::grew) return found;
    // A read of the node that kept no content (none is taken without a node)
    // cannot show it the same.
    if (!read.fingerprint) {
        // Moved times with no content to compare count as a change; same and grew stand on the
        // status alone.
        if (status == Standing::timesMoved) found.standing = Standing::changed;
        return found;
    }
    // A match leaves same and grew as they are and turns timesMoved into sameContent; a mismatch
    // makes all three changed. So a file that went from 1000 to 1200 bytes stays grew only if the
    // ranges read before still match.
    try {
        if (!holdsContent(read, handle, found.now->size)) {
            found.standing = Standing::changed;
        } else if (status == Standing::timesMoved) {
            found.standing = Standing::sameContent;
        }
    } catch (...) {
        found.standing = Standing::unreadable;
        found.failure = std::current_exception();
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

// Compares the fingerprint's ranges alone; node, times and length play no part, so a copy
// elsewhere can pass.
bool holdsContentRead(const MatroskaFile& read, const std::filesystem::path& path) {
    if (!read.fingerprint) return false;
    FileHandle handle = [&] {
        try {
            return FileHandle::openForReading(path, FileHandle::Reading::withoutWaiting);
        } catch (const FileError& error) {
            throw MatroskaError::ioError("Unable to open " + path.filename().string() + ": " + error.code().message());
        }
    }();
    return holdsContent(read, handle, handle.size());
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
    // look sets failure whenever it gives unreadable; a Look built elsewhere must do so too, as
    // rethrowing a null pointer is undefined.
    case Standing::unreadable: std::rethrow_exception(look.failure);
    case Standing::replaced:
        throw MatroskaError::replacedSinceRead(
            "Another file is at its path: device " + std::to_string(now.device) + ", inode " +
            std::to_string(now.inode) + ", where the file read was device " + std::to_string(read.readNode->device) +
            ", inode " + std::to_string(read.readNode->inode));
    case Standing::shrank: throw MatroskaError::changedSinceRead(lengthChange(read.fileSize, now.size, when));
    case Standing::grew: throw MatroskaError::stillBeingWritten(lengthChange(read.fileSize, now.size, when));
    // From look, the length here is as read or larger, since a shorter file is reported as shrank
    // before its content is compared.
    case Standing::changed:
        throw MatroskaError::changedSinceRead(
            now.size == read.fileSize ? "Its content is not that of the file read, though its length is"
                                      : "Its content is not that of the file read, and its length changed from " +
                                            std::to_string(read.fileSize) + " to " + std::to_string(now.size) +
                                            " bytes " + when);
    }
}

} // namespace tessary::FileAsRead
