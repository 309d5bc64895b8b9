#include "SafeWrite/RollbackJournal.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/VolumeRoot.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace tessary {
namespace {

namespace fs = std::filesystem;

// What a retired journal is overwritten with when it cannot be removed: a
// record without an id, which no decoder accepts and recovery only cleans up.
constexpr std::string_view finishedMark = R"({"finished":true})";

// The patch's content from file position from to to as journal pieces: its
// bytes, its runs of zeros and its copies of the file's original bytes, so that
// none of them is repeated in the journal.
std::vector<JournalPiece> piecesOf(const BytePatch& patch, std::uint64_t from, std::uint64_t to) {
    std::vector<JournalPiece> pieces;
    std::uint64_t position = patch.offset;
    std::uint64_t inData = 0;
    const auto part = [&](std::uint64_t length, const PatchFill* fill) {
        const std::uint64_t start = std::max(from, position);
        const std::uint64_t end = std::min(to, position + length);
        if (start < end) {
            if (fill == nullptr) {
                const auto first = patch.data.begin() + static_cast<std::ptrdiff_t>(inData + (start - position));
                pieces.push_back({.bytes = Bytes(first, first + static_cast<std::ptrdiff_t>(end - start))});
            } else if (fill->copiedFrom) {
                const std::uint64_t source = *fill->copiedFrom + (start - position);
                pieces.push_back({.copyOf = ByteRange{.start = source, .end = source + (end - start)}});
            } else {
                pieces.push_back({.zeros = end - start});
            }
        }
        if (fill == nullptr) inData += length;
        position += length;
    };
    for (const PatchFill& fill : patch.fills) {
        part(fill.at - inData, nullptr);
        part(fill.length, &fill);
    }
    part(patch.data.size() - inData, nullptr);
    return pieces;
}

bool overlaps(const BytePatch& patch, std::uint64_t start, std::uint64_t end) {
    return std::max(start, patch.offset) < std::min(end, patch.endOffset());
}

// Original bytes longer than this stay out of memory: they are read from the
// file into the journal a block at a time, and back from the journal.
constexpr std::uint64_t heldOriginalLimit = 1 << 20;

// The original and the planned bytes of every patch inside the file as it is.
// A patch with fills that no other patch overlaps is told in pieces; the
// original bytes of a long patch that no other overlaps are only measured,
// and read when the journal is written.
std::vector<JournalByteRange> journaledRanges(FileHandle& target, std::span<const BytePatch> patches,
                                              std::uint64_t originalFileSize) {
    const OriginalBytes fromTarget = [&target](std::uint64_t position, std::span<std::uint8_t> into) {
        MatroskaParser::readInto(target, position, into);
    };
    std::vector<JournalByteRange> ranges;
    for (const BytePatch& patch : patches) {
        const std::uint64_t start = patch.offset;
        const std::uint64_t end = std::min(patch.endOffset(), originalFileSize);
        if (start >= end) continue;
        const bool alone = std::none_of(patches.begin(), patches.end(), [&](const BytePatch& other) {
            return &other != &patch && overlaps(other, start, end);
        });
        if (alone && end - start > heldOriginalLimit) {
            JournalByteRange range{.offset = start, .storedOriginal = JournalStoredBytes{.length = end - start}};
            if (patch.fills.empty()) {
                const auto first = patch.data.begin();
                range.plannedBytes = Bytes(first, first + static_cast<std::ptrdiff_t>(end - start));
            } else {
                range.plannedPieces = piecesOf(patch, start, end);
            }
            ranges.push_back(std::move(range));
            continue;
        }
        Bytes original = MatroskaParser::readBytes(target, start, static_cast<std::int64_t>(end - start));
        if (!patch.fills.empty() && alone) {
            ranges.push_back(
                {.offset = start, .originalBytes = std::move(original), .plannedPieces = piecesOf(patch, start, end)});
            continue;
        }
        Bytes planned = original;
        // Later patches win where two overlap, as they do on the disk.
        for (const BytePatch& other : patches) {
            other.forEachPiece(start, end, fromTarget, [&](std::uint64_t position, ByteView bytes) {
                std::copy(bytes.begin(), bytes.end(), planned.begin() + static_cast<std::ptrdiff_t>(position - start));
            });
        }
        ranges.push_back({.offset = start, .originalBytes = std::move(original), .plannedBytes = std::move(planned)});
    }
    return ranges;
}

// The bytes the patches add past the file's end.
std::vector<JournalPlannedBytes> plannedAppends(std::span<const BytePatch> patches, std::uint64_t originalFileSize) {
    std::vector<JournalPlannedBytes> appends;
    for (const BytePatch& patch : patches) {
        if (patch.endOffset() <= originalFileSize) continue;
        const std::uint64_t start = std::max(patch.offset, originalFileSize);
        if (!patch.fills.empty()) {
            appends.push_back({.offset = start, .pieces = piecesOf(patch, start, patch.endOffset())});
            continue;
        }
        appends.push_back({.offset = start,
                           .bytes = Bytes(patch.data.begin() + static_cast<std::ptrdiff_t>(start - patch.offset),
                                          patch.data.end())});
    }
    return appends;
}

// A copy the record does not hold the original bytes of is written out as
// bytes instead, read from the file while it is still as it was.
void settleCopies(JournalRecord& record, FileHandle& target, std::vector<JournalPiece>& pieces) {
    for (JournalPiece& piece : pieces) {
        if (!piece.copyOf || record.holdsOriginal(*piece.copyOf)) continue;
        const ByteRange range = *piece.copyOf;
        piece = {.bytes = MatroskaParser::readBytes(target, range.start, static_cast<std::int64_t>(range.length()))};
    }
}

// The record of the write, its original bytes read from the file while it is
// unchanged, but for the large ones, which are only measured here.
JournalRecord recordOf(const RollbackJournal::CreateRequest& request, FileHandle& target) {
    const std::uint64_t originalFileSize = request.originalFileSize;
    const std::uint64_t plannedFinalFileSize = request.plannedFinalFileSize;
    JournalRecord record{.id = UUID::random(),
                         .targetPath = request.url.string(),
                         .originalFileSize = originalFileSize,
                         .clusterSHA256Hex = request.clusterSHA256Hex,
                         .createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
    record.ranges = journaledRanges(target, request.patches, originalFileSize);
    record.plannedAppends = plannedAppends(request.patches, originalFileSize);
    record.plannedFinalFileSize = plannedFinalFileSize;

    // Cutting the file short loses bytes no patch covers; they are kept here so
    // that a rollback brings them back instead of leaving zeros.
    if (plannedFinalFileSize < originalFileSize) {
        const std::uint64_t length = originalFileSize - plannedFinalFileSize;
        record.truncatedTail = JournalByteRange{.offset = plannedFinalFileSize};
        if (length > heldOriginalLimit) {
            record.truncatedTail->storedOriginal = JournalStoredBytes{.length = length};
        } else {
            record.truncatedTail->originalBytes =
                MatroskaParser::readBytes(target, plannedFinalFileSize, static_cast<std::int64_t>(length));
        }
    }

    // Copies the record cannot restore on its own are spelt out while the file is unchanged.
    for (JournalByteRange& range : record.ranges) {
        if (range.plannedPieces) settleCopies(record, target, *range.plannedPieces);
    }
    for (JournalPlannedBytes& append : *record.plannedAppends) {
        if (append.pieces) settleCopies(record, target, *append.pieces);
    }
    return record;
}

} // namespace

void ActiveJournals::insert(const UUID& id) {
    const std::lock_guard guard(lock);
    ids.insert(id);
}

void ActiveJournals::hold(const UUID& id, FileLock fileLock) {
    const std::lock_guard guard(lock);
    fileLocks.insert_or_assign(id, std::move(fileLock));
}

void ActiveJournals::erase(const UUID& id) {
    // Released outside the mutex: closing a descriptor is a call to the system.
    std::optional<FileLock> released;
    {
        const std::lock_guard guard(lock);
        ids.erase(id);
        if (const auto found = fileLocks.find(id); found != fileLocks.end()) {
            released.emplace(std::move(found->second));
            fileLocks.erase(found);
        }
    }
}

bool ActiveJournals::contains(const UUID& id) {
    const std::lock_guard guard(lock);
    return ids.contains(id);
}

RollbackJournal::RollbackJournal(std::filesystem::path directory)
    : RollbackJournal(std::move(directory), VolumeRoot::system()) {}

RollbackJournal::RollbackJournal(std::filesystem::path directory, const VolumeRoot& volumes)
    : directoryURL_(std::move(directory)), volumes_(&volumes) {}

std::filesystem::path RollbackJournal::defaultDirectoryURL() {
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        data = xdg;
    } else {
        data = FileSystemCalls::homeFolder() / ".local" / "share";
    }
    return data / "Tessary" / "Journal";
}

ActiveJournals& RollbackJournal::active() {
    static ActiveJournals registry;
    return registry;
}

std::recursive_mutex& RollbackJournal::recoveryLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::string RollbackJournal::fileName(const UUID& id) { return id.text() + "." + std::string(fileExtension); }

std::string RollbackJournal::temporaryFileName(const UUID& id) { return fileName(id) + ".tmp"; }

std::string RollbackJournal::copyRecordFileName(const UUID& id) {
    return id.text() + "." + std::string(copyRecordExtension);
}

namespace {

// A failure of the journal's own file system, in the words of what was being
// done. The write never began, and what failed is this computer's folder, not
// anything about the video; a full volume has words of its own, since the
// user's remedy is space.
[[noreturn]] void journalFailure(const std::string& what, const FileError& error) {
    const std::string detail = what + ": " + error.code().message();
    if (error.isNoSpace()) throw MatroskaError::noSpaceForJournal(detail);
    throw MatroskaError::journalNotWritten(detail);
}

// The journal folder is this program's own: failing to make it is a failure of
// the journal, not of the file being written.
void makeJournalFolder(const fs::path& folder) {
    try {
        FileSystemCalls::makeFolders(folder);
    } catch (const FileError& error) {
        journalFailure("Could not create the journal folder", error);
    }
}

} // namespace

RollbackJournal::CreatedJournal RollbackJournal::createJournal(const CreateRequest& request) const {
    const fs::path& url = request.url;
    makeJournalFolder(directoryURL_);
    FileHandle target = FileHandle::openForReading(url);
    JournalRecord record = recordOf(request, target);
    if (!request.fingerprintRanges.empty()) {
        record.fingerprint = JournalFingerprint{.ranges = request.fingerprintRanges,
                                                .sha256 = FileRanges::fileSHA256(url, request.fingerprintRanges)};
    }
    if (const auto volume = volumes_->volumeOf(url)) record.volumePath = VolumeRoot::standardized(*volume).string();

    const fs::path journalURL = directoryURL_ / fileName(record.id);
    active().insert(record.id);
    try {
        // Large original bytes go from the file into the journal as it is written, a block at a time.
        active().hold(record.id, writeDurably(record, journalURL, [&target](std::uint64_t position, std::span<std::uint8_t> into) {
                          MatroskaParser::readInto(target, position, into);
                      }));
    } catch (...) {
        active().erase(record.id);
        throw;
    }
    return {.record = std::move(record), .journalURL = journalURL};
}

namespace {

// Takes away a journal file that cannot be made whole; failing that, the
// leftover is recovery's to clean up, and the first failure is what counts.
void discard(const fs::path& path) {
    try {
        FileSystemCalls::remove(path);
    } catch (const FileError&) {
    }
}

// A new temporary journal file, locked before it has content or its final name
// and until the write ends: the recovery of another process sharing the folder
// passes it over.
FileLock createLocked(const fs::path& temporary) {
    std::optional<FileHandle> created;
    try {
        created.emplace(FileHandle::createReplacing(temporary, 0600));
    } catch (const FileError& error) {
        journalFailure("Could not create journal file", error);
    }
    try {
        return FileLock::holding(std::move(*created));
    } catch (const FileError& error) {
        discard(temporary);
        journalFailure("Could not lock journal file", error);
    }
}

// The record's text, written as it is encoded so that large ranges never stand
// whole in memory as text, then synced.
void writeSynced(const FileLock& lock, JournalRecord& record, const OriginalBytes& original, const fs::path& temporary) {
    // The writes go through a copy of the descriptor; the lock keeps its own.
    std::optional<FileHandle> file;
    try {
        file.emplace(lock.file().duplicate());
    } catch (const FileError& error) {
        discard(temporary);
        journalFailure("Could not create journal file", error);
    }
    std::uint64_t written = 0;
    try {
        record.encodeStoring(
            [&](std::string_view text) {
                file->writeAll(written, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
                written += text.size();
            },
            original);
    } catch (const FileError& error) {
        discard(temporary);
        journalFailure("Failed writing journal", error);
    } catch (...) {
        discard(temporary);
        throw;
    }
    try {
        file->sync();
    } catch (const FileError& error) {
        discard(temporary);
        journalFailure("Failed syncing journal to disk", error);
    }
}

} // namespace

FileLock RollbackJournal::writeDurably(JournalRecord& record, const fs::path& journalFile,
                                       const OriginalBytes& original) const {
    const fs::path temporary = directoryURL_ / temporaryFileName(record.id);
    FileLock lock = createLocked(temporary);
    writeSynced(lock, record, original, temporary);
    // Only a complete, synced journal ever carries the name recovery looks for.
    try {
        FileSystemCalls::rename(temporary, journalFile);
    } catch (const FileError& error) {
        discard(temporary);
        journalFailure("Could not create journal file", error);
    }
    // Without the folder on the disk the journal could vanish in a crash after
    // the first patch; so this failure stops the write before it begins.
    try {
        FileSystemCalls::syncFolder(directoryURL_);
    } catch (const FileError& error) {
        discard(journalFile);
        journalFailure("Failed syncing journal folder to disk", error);
    }
    return lock;
}

namespace {

// The record as the staging tells it: the hidden file's name, its identity
// once it exists, and the source as the copy began.
void takeStaging(CopyRecord& record, const FileAccessGateway::CopyStaging& staging) {
    record.stagingPath = staging.path.string();
    record.stagingFile.reset();
    if (staging.file) {
        record.stagingFile = CopyRecord::StagingFile{.device = staging.file->device, .inode = staging.file->inode};
    }
    record.sourceSize = staging.source.size;
    record.sourceModified = staging.source.modified;
}

} // namespace

FileLock RollbackJournal::writeCopyRecord(const CopyRecord& record, const fs::path& recordURL) const {
    const fs::path temporary = fs::path(recordURL.string() + ".tmp");
    const std::string text = record.encoded();
    // Locked before it has content or its final name, and kept locked: the
    // recovery of another process passes it over.
    FileLock lock = createLocked(temporary);
    try {
        FileHandle file = lock.file().duplicate();
        file.writeAll(0, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        file.sync();
        // Only a complete record ever carries the name recovery reads, whole in
        // place of the one before.
        FileSystemCalls::rename(temporary, recordURL);
    } catch (const FileError& error) {
        discard(temporary);
        journalFailure("Could not record the new copy", error);
    }
    // A record that could vanish in a crash would leave the copy's hidden file unknown.
    try {
        FileSystemCalls::syncFolder(directoryURL_);
    } catch (const FileError& error) {
        journalFailure("Failed syncing journal folder to disk", error);
    }
    return lock;
}

RollbackJournal::CreatedCopyRecord RollbackJournal::createCopyRecord(const fs::path& source, const fs::path& copy,
                                                                     const FileAccessGateway::CopyStaging& staging) const {
    makeJournalFolder(directoryURL_);
    CopyRecord record{.id = UUID::random(), .sourcePath = source.string(), .copyPath = copy.string()};
    takeStaging(record, staging);
    // The hidden file lies where the copy will: on the copy's volume. Its
    // folder is asked, since the file itself need not exist yet.
    const fs::path folder = staging.path.has_parent_path() ? staging.path.parent_path() : fs::path(".");
    if (const auto volume = volumes_->volumeOf(folder)) record.volumePath = VolumeRoot::standardized(*volume).string();
    const fs::path recordURL = directoryURL_ / copyRecordFileName(record.id);
    active().insert(record.id);
    try {
        try {
            active().hold(record.id, writeCopyRecord(record, recordURL));
        } catch (...) {
            // Nothing is made yet that the record would tell of.
            discard(recordURL);
            throw;
        }
    } catch (...) {
        active().erase(record.id);
        throw;
    }
    return {.record = std::move(record), .recordURL = recordURL};
}

void RollbackJournal::updateCopyRecord(CreatedCopyRecord& created,
                                       const FileAccessGateway::CopyStaging& staging) const {
    CopyRecord record = created.record;
    takeStaging(record, staging);
    // The lock of the new record replaces that of the old one, which its rename took the name from.
    active().hold(record.id, writeCopyRecord(record, created.recordURL));
    created.record = std::move(record);
}

void RollbackJournal::finishCopy(const CreatedCopyRecord& created) const {
    removeQuietly(created.recordURL);
    active().erase(created.record.id);
}

void RollbackJournal::removeJournal(const fs::path& journalFile) const {
    try {
        (void)FileSystemCalls::linkStatus(journalFile);
    } catch (const FileError& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return;
    }
    FileSystemCalls::remove(journalFile);
    try {
        FileSystemCalls::syncFolder(directoryURL_);
    } catch (const FileError&) {
        // The removal stands; at worst the journal comes back after a crash and
        // recovery finds the file saved since.
    }
}

void RollbackJournal::retireJournal(const fs::path& journalFile) const {
    constexpr int attempts = 3;
    std::string reason;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        try {
            removeJournal(journalFile);
            return;
        } catch (const Error& error) {
            reason = error.errorDescription();
        }
    }
    // Left as it is, the journal would make the next recovery undo this verified
    // write. The mark goes over its beginning first, so that the journal stops
    // being one the moment the mark lands; only then is the rest cut off. A
    // journal that cannot take the mark stays whole, and so stays consistent
    // with the rollback the caller then makes.
    try {
        std::optional<FileHandle> opened;
        try {
            opened.emplace(FileHandle::openForWriting(journalFile));
        } catch (const FileError& error) {
            if (error.code() == std::errc::no_such_file_or_directory) return;
            throw;
        }
        FileHandle& file = *opened;
        file.writeAll(0, ByteView(reinterpret_cast<const std::uint8_t*>(finishedMark.data()), finishedMark.size()));
        file.truncate(finishedMark.size());
        file.sync();
    } catch (const FileError&) {
        throw MatroskaError::ioError("The rollback journal could not be removed: " + reason);
    }
}

void RollbackJournal::finish(const JournalRecord& record) { active().erase(record.id); }

// A journal text never starts this way, so a mark whose cut was lost still counts.
bool RollbackJournal::isFinishedMark(const fs::path& journalFile) {
    std::string start(finishedMark.size(), '\0');
    try {
        FileHandle file = FileHandle::openForReading(journalFile);
        std::size_t got = 0;
        while (got < start.size()) {
            const std::size_t more =
                file.readAt(got, std::span(reinterpret_cast<std::uint8_t*>(start.data()) + got, start.size() - got));
            if (more == 0) return false;
            got += more;
        }
    } catch (const FileError& error) {
        // Opening is part of reading it, to the user.
        if (error.operation() == "read") throw;
        throw FileError("read", journalFile, error.code());
    }
    return start == finishedMark;
}

} // namespace tessary
