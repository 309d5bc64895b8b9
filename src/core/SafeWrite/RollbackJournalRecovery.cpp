#include "SafeWrite/RollbackJournal.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/UncachedReader.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/Error.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/VolumeRoot.hpp"
#include "SafeWrite/JournalReader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Outcome = RecoveredJournalSummary::Outcome;

std::uint64_t endOf(std::uint64_t offset, std::uint64_t length) {
    return CheckedArithmetic::saturatingAdd(offset, length);
}

// The journal file read in bounded memory (its large original bytes stay in
// it). Opening and looking at it are part of reading it, to the user.
JournalRecord::FromFile readJournal(const fs::path& path) {
    try {
        FileHandle file = FileHandle::openForReading(path);
        return JournalRecord::read(file);
    } catch (const FileError& error) {
        if (error.operation() == "read") throw;
        throw FileError("read", path, error.code());
    }
}

// Hands out a stretch of count bytes in parts of at most one reader piece,
// each with where it starts in the stretch; stops at the first part visit
// refuses.
template <typename Visit>
bool everyPart(std::uint64_t count, Visit&& visit) {
    for (std::uint64_t done = 0; done < count; done += JournalReader::pieceLength) {
        if (!visit(done, static_cast<std::size_t>(std::min(count - done, JournalReader::pieceLength)))) return false;
    }
    return true;
}

// Three buffers of one reader piece, filled before each use and never cleared.
struct Buffers {
    std::unique_ptr<std::uint8_t[]> disk{new std::uint8_t[JournalReader::pieceLength]};
    std::unique_ptr<std::uint8_t[]> original{new std::uint8_t[JournalReader::pieceLength]};
    std::unique_ptr<std::uint8_t[]> planned{new std::uint8_t[JournalReader::pieceLength]};
};

void readDisk(FileHandle& handle, std::uint64_t offset, std::span<std::uint8_t> into) {
    MatroskaParser::readInto(handle, offset, into);
}

// A file is missing only when the system says so; any other failure to look
// counts as present, so that the steps after it report what went wrong.
bool fileExists(const std::string& path) {
    try {
        return FileSystemCalls::statusIfPresent(path).has_value();
    } catch (const FileError&) {
        return true;
    }
}

// "<UUID>.tessary-journal.tmp" or "<UUID>.tessary-copy.tmp": a journal or a
// copy record being written, or left half-written.
std::optional<UUID> temporaryJournalID(std::string_view name) {
    for (const std::string_view extension : {RollbackJournal::fileExtension, RollbackJournal::copyRecordExtension}) {
        const std::string suffix = fmt::format(".{}.tmp", extension);
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        return UUID::parse(name.substr(0, name.size() - suffix.size()));
    }
    return std::nullopt;
}

// The entry itself, a link not followed; absent when nothing can be found under the name.
std::optional<FileStatus> entryIfPresent(const std::string& path) {
    try {
        return FileSystemCalls::linkStatus(path);
    } catch (const FileError& error) {
        if (error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory) {
            return std::nullopt;
        }
        throw;
    }
}

// The file the copy record names as the copy's hidden file: the same inode on the same device.
bool isRecordedStaging(const std::optional<FileStatus>& status, const CopyRecord& record) {
    return status && record.stagingFile && status->kind == FileKind::regular &&
           status->device == record.stagingFile->device && status->inode == record.stagingFile->inode;
}

// The hidden file of a record written before the file was made: nothing is
// copied into it before its identity is recorded, so it is empty; anything
// else found under its name is not the copy's.
bool isNamedStaging(const std::optional<FileStatus>& status, const CopyRecord& record) {
    return status && !record.stagingFile && status->kind == FileKind::regular && status->size == 0;
}

void removeStaging(const fs::path& staging) {
    FileSystemCalls::remove(staging);
    try {
        FileSystemCalls::syncFolder(staging.has_parent_path() ? staging.parent_path() : fs::path("."));
    } catch (const FileError&) {
        // The removal stands; at worst the hidden file comes back after a crash, still recorded nowhere.
    }
}

// A copy record is a few hundred bytes; anything much longer is not one.
constexpr std::uint64_t copyRecordLimit = 1 << 20;

// The part of each recorded stretch that a file of this size still holds; absent
// when the size alone shows that no state of the planned write left the file so.
std::optional<std::vector<ByteRange>> presentParts(const JournalRecord& record, std::uint64_t size,
                                                   std::uint64_t plannedSize) {
    const std::uint64_t low = std::min(record.originalFileSize, plannedSize);
    const std::uint64_t high = std::max(record.originalFileSize, plannedSize);
    if (size < low || size > high) return std::nullopt;

    const auto presentPart = [size](std::uint64_t offset, std::uint64_t length) {
        return ByteRange{.start = offset, .end = std::min(size, endOf(offset, length))};
    };
    std::vector<ByteRange> parts;
    for (const JournalByteRange& range : record.ranges) {
        if (range.plannedLength() != range.originalLength()) return std::nullopt;
        const std::uint64_t end = endOf(range.offset, range.originalLength());
        // Inside both the old and the planned file: no state of the write cut it.
        if (size < end && end <= plannedSize) return std::nullopt;
        if (range.offset < size) parts.push_back(presentPart(range.offset, range.originalLength()));
    }
    if (record.plannedAppends) {
        for (const JournalPlannedBytes& append : *record.plannedAppends) {
            if (append.offset < size) parts.push_back(presentPart(append.offset, append.length()));
        }
    }
    const auto& tail = record.truncatedTail;
    if (tail && tail->offset < size) parts.push_back(presentPart(tail->offset, tail->originalLength()));
    return parts;
}

// The first recorded range (the truncated tail last) whose bytes on the disk,
// read past the page cache, differ from its original bytes; null when every
// one holds them. Throws when the file or the journal cannot be read.
const JournalByteRange* firstChangedRange(const JournalRecord& record, const fs::path& path, JournalReader& journal) {
    std::vector<const JournalByteRange*> recorded;
    for (const JournalByteRange& range : record.ranges) recorded.push_back(&range);
    if (record.truncatedTail) recorded.push_back(&*record.truncatedTail);
    std::vector<ByteRange> parts;
    for (const JournalByteRange* range : recorded) {
        parts.push_back({.start = range->offset, .end = endOf(range->offset, range->originalLength())});
    }
    UncachedReader reader(path, parts);
    Buffers buffers;
    for (const JournalByteRange* range : recorded) {
        const bool same = everyPart(range->originalLength(), [&](std::uint64_t from, std::size_t count) {
            const std::span<std::uint8_t> disk(buffers.disk.get(), count);
            const std::span<std::uint8_t> original(buffers.original.get(), count);
            readDisk(reader.handle(), range->offset + from, disk);
            journal.original(*range, from, original);
            return std::equal(disk.begin(), disk.end(), original.begin());
        });
        if (!same) return range;
    }
    return nullptr;
}

// Whether the file already holds its original length and every recorded byte,
// read from the disk: the write changed nothing, or its undoing is complete.
// A file that cannot be read this way counts as changed.
bool holdsOriginal(const JournalRecord& record, const fs::path& path, JournalReader& journal) {
    try {
        if (FileSystemCalls::status(path).size != record.originalFileSize) return false;
    } catch (const FileError&) {
        return false;
    }
    try {
        return firstChangedRange(record, path, journal) == nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

// Who put the bytes that lie past the file's old end: this write alone (or
// nobody), someone else alone (a program still recording the file), or both.
enum class AddedBy { thisWrite, others, both };

// Whether the file holds the append's planned bytes from start to end,
// compared a piece at a time.
bool holdsAppend(const JournalPlannedBytes& append, FileHandle& handle, std::uint64_t start, std::uint64_t end,
                 JournalReader& journal, Buffers& buffers) {
    return everyPart(end - start, [&](std::uint64_t from, std::size_t count) {
        const std::span<std::uint8_t> disk(buffers.disk.get(), count);
        const std::span<std::uint8_t> planned(buffers.planned.get(), count);
        readDisk(handle, start + from, disk);
        journal.planned(append, start - append.offset + from, planned);
        return std::equal(disk.begin(), disk.end(), planned.begin());
    });
}

AddedBy addedBy(const JournalRecord& record, const fs::path& path, std::uint64_t size, JournalReader& journal) {
    const std::uint64_t oldEnd = record.originalFileSize;
    if (size <= oldEnd) return AddedBy::thisWrite;
    std::vector<const JournalPlannedBytes*> appends;
    if (record.plannedAppends) {
        for (const JournalPlannedBytes& append : *record.plannedAppends) appends.push_back(&append);
    }
    std::sort(appends.begin(), appends.end(), [](const auto* a, const auto* b) { return a->offset < b->offset; });
    FileHandle handle = FileHandle::openForReading(path);
    Buffers buffers;
    bool someOwn = false;
    bool allOwn = true;
    std::uint64_t reached = oldEnd;
    for (const JournalPlannedBytes* append : appends) {
        const std::uint64_t start = std::max(append->offset, oldEnd);
        const std::uint64_t end = std::min(endOf(append->offset, append->length()), size);
        if (start >= end) continue;
        if (start > reached) allOwn = false;
        const bool own = holdsAppend(*append, handle, start, end, journal, buffers);
        someOwn = someOwn || own;
        allOwn = allOwn && own;
        reached = std::max(reached, end);
    }
    if (allOwn && reached >= size) return AddedBy::thisWrite;
    return someOwn ? AddedBy::both : AddedBy::others;
}

// The file's bytes, read past the page cache a piece at a time, against the
// original and planned bytes of a journaled write.
class PlannedWriteComparison {
public:
    PlannedWriteComparison(const JournalRecord& record, const fs::path& path, const fs::path& journalFile,
                           std::uint64_t size, const std::vector<ByteRange>& parts)
        : record_(record), size_(size), reader_(path, parts), journal_(record, journalFile) {}

    // Every recorded byte is the original or the planned one.
    bool rangesMatch() {
        for (const JournalByteRange& range : record_.ranges) {
            const bool matches = everyPart(present(range.offset, range.originalLength()), [&](std::uint64_t from, std::size_t count) {
                const std::span<std::uint8_t> original(buffers_.original.get(), count);
                const std::span<std::uint8_t> planned(buffers_.planned.get(), count);
                journal_.original(range, from, original);
                journal_.planned(range, from, planned);
                return RollbackJournal::bytesMatchEither(disk(range.offset + from, count), original, planned);
            });
            if (!matches) return false;
        }
        return true;
    }

    // The appends' bytes are as planned.
    bool appendsMatch() {
        if (!record_.plannedAppends) return true;
        for (const JournalPlannedBytes& append : *record_.plannedAppends) {
            const bool matches = everyPart(present(append.offset, append.length()), [&](std::uint64_t from, std::size_t count) {
                const std::span<std::uint8_t> planned(buffers_.planned.get(), count);
                journal_.planned(append, from, planned);
                const std::span<std::uint8_t> read = disk(append.offset + from, count);
                return std::equal(read.begin(), read.end(), planned.begin());
            });
            if (!matches) return false;
        }
        return true;
    }

    // The write never touches the tail before cutting it; a rollback cut short
    // while putting it back leaves zeros where the file grew again.
    bool tailMatches() {
        if (!record_.truncatedTail) return true;
        const JournalByteRange& tail = *record_.truncatedTail;
        return everyPart(present(tail.offset, tail.originalLength()), [&](std::uint64_t from, std::size_t count) {
            const std::span<std::uint8_t> original(buffers_.original.get(), count);
            journal_.original(tail, from, original);
            const std::span<std::uint8_t> read = disk(tail.offset + from, count);
            for (std::size_t i = 0; i < count; ++i) {
                if (read[i] != original[i] && read[i] != 0) return false;
            }
            return true;
        });
    }

private:
    // The length of the stretch from the offset that the file still holds.
    [[nodiscard]] std::uint64_t present(std::uint64_t offset, std::uint64_t length) const {
        return offset >= size_ ? 0 : std::min(size_, endOf(offset, length)) - offset;
    }

    std::span<std::uint8_t> disk(std::uint64_t offset, std::size_t count) {
        const std::span<std::uint8_t> read(buffers_.disk.get(), count);
        readDisk(reader_.handle(), offset, read);
        return read;
    }

    const JournalRecord& record_;
    std::uint64_t size_;
    UncachedReader reader_;
    JournalReader journal_;
    Buffers buffers_;
};

} // namespace

std::vector<RecoveredJournalSummary> RollbackJournal::recoverPendingJournals(
    const std::optional<std::string>& onlyFor) const {
    const std::lock_guard recovery(recoveryLock());
    std::vector<RecoveredJournalSummary> summaries;

    const auto entries = FileSystemCalls::listFolder(directoryURL_);
    if (!entries) return summaries;
    std::vector<std::string> names;
    for (const FileSystemCalls::FolderEntry& entry : *entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        if (auto summary = recoverEntry(name, onlyFor)) summaries.push_back(std::move(*summary));
    }
    // A copy's journal is handled first, so that a copy it restores is known
    // here as one that never got its tags.
    if (!onlyFor) {
        const std::string extension = "." + std::string(copyRecordExtension);
        const std::vector<RecoveredJournalSummary> journals = summaries;
        for (const std::string& name : names) {
            if (fs::path(name).extension() != extension) continue;
            if (auto summary = recoverCopyEntry(name, journals)) summaries.push_back(std::move(*summary));
        }
    }
    return summaries;
}

std::optional<RecoveredJournalSummary> RollbackJournal::recoverCopyEntry(
    const std::string& name, const std::vector<RecoveredJournalSummary>& journals) const {
    const fs::path entry = directoryURL_ / name;
    if (const auto id = UUID::parse(fs::path(name).stem().string()); id && active().contains(*id)) return std::nullopt;
    const auto failed = [&](const std::exception& error) {
        return RecoveredJournalSummary{
            .targetPath = name, .outcome = Outcome::failed, .errorMessage = describe(error).sentence};
    };
    // Held by the write that makes the copy, here or in another process.
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLocking(entry);
    } catch (const FileError& failure) {
        if (failure.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        return failed(failure);
    }
    if (!lock || !lock->stillNames(entry)) return std::nullopt;
    CopyRecord record;
    try {
        const auto text = FileSystemCalls::readWholeFile(entry, copyRecordLimit);
        if (!text) throw MatroskaError::ioError("The copy record is not valid: it is too long");
        record = CopyRecord::decoded(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    } catch (const std::exception& failure) {
        return failed(failure);
    }
    if (active().contains(record.id)) return std::nullopt;
    return settleCopy(record, entry, journals);
}

std::optional<RecoveredJournalSummary> RollbackJournal::settleCopy(
    const CopyRecord& record, const fs::path& recordFile, const std::vector<RecoveredJournalSummary>& journals) const {
    const auto failed = [&](const std::exception& error) {
        return RecoveredJournalSummary{
            .targetPath = record.copyPath, .outcome = Outcome::failed, .errorMessage = describe(error).sentence};
    };
    const auto journalOfCopy = [&](Outcome outcome) {
        return std::any_of(journals.begin(), journals.end(), [&](const RecoveredJournalSummary& summary) {
            return summary.targetPath == record.copyPath && summary.outcome == outcome;
        });
    };
    try {
        // Cut short before its rename: only the hidden file the record names is
        // taken away, never another found under its name.
        const auto staged = entryIfPresent(record.stagingPath);
        if (isRecordedStaging(staged, record) || isNamedStaging(staged, record)) {
            removeStaging(record.stagingPath);
            removeQuietly(recordFile);
            return std::nullopt;
        }
        // Cut short before the hidden file was made, or before it was known:
        // it never got the copy's name.
        if (!record.stagingFile) {
            if (!staged && !volumeIsMounted(record.volumePath, record.copyPath)) return std::nullopt;
            removeQuietly(recordFile);
            return std::nullopt;
        }
        // Renamed, the hidden file became the copy: same inode.
        const auto copy = entryIfPresent(record.copyPath);
        if (isRecordedStaging(copy, record)) {
            // Its journal waits for its drive or could not be undone: settled once it is.
            if (journalOfCopy(Outcome::waitingForDrive) || journalOfCopy(Outcome::failed)) return std::nullopt;
            // Left as it was made, or its write just undone: the copy has no tags
            // of this write. Otherwise it was written to the end (or changed by
            // someone since), and there is nothing to tell.
            const bool asMade = copy->size == record.sourceSize && copy->modified == record.sourceModified;
            removeQuietly(recordFile);
            if (asMade || journalOfCopy(Outcome::restored)) {
                return RecoveredJournalSummary{.targetPath = record.copyPath, .outcome = Outcome::unfinishedCopy};
            }
            return std::nullopt;
        }
        // Neither is there: its drive is away, or the copy was moved or deleted since.
        if (!volumeIsMounted(record.volumePath, record.copyPath)) return std::nullopt;
        removeQuietly(recordFile);
        return std::nullopt;
    } catch (const std::exception& error) {
        return failed(error);
    }
}

std::optional<RecoveredJournalSummary> RollbackJournal::recoverEntry(const std::string& name,
                                                                     const std::optional<std::string>& onlyFor) const {
    const std::string extension = fmt::format(".{}", fileExtension);
    const fs::path entry = directoryURL_ / name;
    // A temporary journal never reached its name, so its write changed
    // nothing; unless that write is still going on, here or elsewhere, it is litter.
    if (const auto id = temporaryJournalID(name)) {
        if (!active().contains(*id)) removeAbandoned(entry);
        return std::nullopt;
    }
    if (fs::path(name).extension() != extension) return std::nullopt;
    if (const auto id = UUID::parse(fs::path(name).stem().string()); id && active().contains(*id)) return std::nullopt;

    // A journal whose lock another process holds belongs to a write still
    // going on there, or to its recovery. Ours is held while this journal is
    // handled, for the same reason.
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLocking(entry);
    } catch (const FileError& failure) {
        if (failure.code() == std::errc::no_such_file_or_directory) return std::nullopt; // finished since the listing
        if (onlyFor) return std::nullopt;
        return RecoveredJournalSummary{
            .targetPath = name, .outcome = Outcome::failed, .errorMessage = describe(failure).sentence};
    }
    if (!lock) return writtenElsewhere(entry, onlyFor);
    if (!lock->stillNames(entry)) return std::nullopt; // its write finished and removed it since the listing

    JournalRecord::FromFile read;
    try {
        if (isFinishedMark(entry)) {
            removeQuietly(entry);
            return std::nullopt;
        }
        read = readJournal(entry);
    } catch (const std::exception& failure) {
        if (onlyFor) return std::nullopt;
        return RecoveredJournalSummary{
            .targetPath = name, .outcome = Outcome::failed, .errorMessage = describe(failure).sentence};
    }
    const JournalRecord& record = read.record;
    if (onlyFor && record.targetPath != *onlyFor) return std::nullopt;
    if (active().contains(record.id)) return std::nullopt;
    if (!read.checksumMatches) {
        const auto damaged = MatroskaError::ioError(
            "The rollback journal is not valid: its checksum does not match its content");
        return RecoveredJournalSummary{
            .targetPath = record.targetPath, .outcome = Outcome::failed, .errorMessage = describe(damaged).sentence};
    }
    return recover(record, entry);
}

std::optional<RecoveredJournalSummary> RollbackJournal::writtenElsewhere(const fs::path& journalFile,
                                                                         const std::optional<std::string>& onlyFor) {
    // A recovery of all journals has nothing to say about a write going on.
    if (!onlyFor) return std::nullopt;
    JournalRecord record;
    try {
        record = readJournal(journalFile).record;
    } catch (const std::exception&) {
        return std::nullopt; // gone or unreadable: as with any journal, nothing for a path
    }
    if (record.targetPath != *onlyFor) return std::nullopt;
    // Writing the file now would patch it under the other write's feet.
    return RecoveredJournalSummary{.targetPath = record.targetPath,
                                   .outcome = Outcome::failed,
                                   .errorMessage = "another process is still writing it"};
}

void RollbackJournal::removeAbandoned(const fs::path& temporaryFile) {
    try {
        const auto lock = FileLock::tryLocking(temporaryFile);
        if (lock && lock->stillNames(temporaryFile)) FileSystemCalls::remove(temporaryFile);
    } catch (const FileError&) {
        // Gone already, or not ours to look at: a leftover does no harm.
    }
}

RecoveredJournalSummary RollbackJournal::recover(const JournalRecord& record, const fs::path& journalFile) const {
    const auto summary = [&](Outcome outcome) { return RecoveredJournalSummary{.targetPath = record.targetPath, .outcome = outcome}; };
    const auto failed = [&](const std::exception& error) {
        return RecoveredJournalSummary{
            .targetPath = record.targetPath, .outcome = Outcome::failed, .errorMessage = describe(error).sentence};
    };

    if (!fileExists(record.targetPath)) {
        if (!volumeIsMounted(record)) return summary(Outcome::waitingForDrive);
        removeQuietly(journalFile);
        return summary(Outcome::fileGone);
    }
    const fs::path url = record.targetPath;
    if (record.fingerprint) {
        std::string digest;
        try {
            digest = FileRanges::fileSHA256(url, record.fingerprint->ranges);
        } catch (const std::exception& error) {
            return failed(error);
        }
        if (digest != record.fingerprint->sha256) {
            removeQuietly(journalFile);
            return summary(Outcome::differentFile);
        }
    }
    try {
        if (!matchesPlannedWrite(record, url, journalFile)) {
            removeQuietly(journalFile);
            return summary(Outcome::savedAgainSince);
        }
    } catch (const std::exception& error) {
        return failed(error);
    }
    try {
        rollback(record, journalFile);
    } catch (const std::exception& error) {
        return failed(error);
    }
    return summary(Outcome::restored);
}

void RollbackJournal::removeQuietly(const fs::path& journalFile) const {
    try {
        removeJournal(journalFile);
    } catch (const std::exception&) {
        // The outcome stands; the journal is handled again next time.
    }
}

bool RollbackJournal::volumeIsMounted(const JournalRecord& record) const {
    return volumeIsMounted(record.volumePath, record.targetPath);
}

bool RollbackJournal::volumeIsMounted(const std::optional<std::string>& volumePath, const std::string& path) const {
    const fs::path folder = volumePath ? fs::path(*volumePath) : VolumeRoot::conventionalMountFolder(path);
    return volumes_->isMountRoot(folder);
}

bool RollbackJournal::bytesMatchEither(ByteView read, ByteView original, ByteView planned) {
    if (original.size() < read.size() || planned.size() < read.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i] != original[i] && read[i] != planned[i]) return false;
    }
    return true;
}

bool RollbackJournal::matchesPlannedWrite(const JournalRecord& record, const fs::path& path,
                                          const fs::path& journalFile) {
    if (!record.plannedFinalFileSize) return true;
    std::uint64_t size = 0;
    try {
        size = FileSystemCalls::status(path).size;
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Could not read file size: " + error.code().message());
    }
    const auto parts = presentParts(record, size, *record.plannedFinalFileSize);
    if (!parts) return false;
    PlannedWriteComparison compared(record, path, journalFile, size, *parts);
    return compared.rangesMatch() && compared.appendsMatch() && compared.tailMatches();
}

void RollbackJournal::rollback(const JournalRecord& record, const fs::path& journalFile,
                               const std::optional<FileStatus>& writtenNode) const {
    const fs::path url = record.targetPath;
    JournalReader journal(record, journalFile);
    // Nothing to undo (the write failed before its first byte, say): the file
    // need not be opened for writing, and one that may not be written is no
    // failed rollback. It is only synced, as an undoing would be.
    if (holdsOriginal(record, url, journal)) {
        FileHandle handle = FileHandle::openForReading(url);
        try {
            handle.sync();
        } catch (const FileError& error) {
            throw MatroskaError::ioError("fsync failed during rollback: " + error.code().message());
        }
        removeQuietly(journalFile);
        return;
    }
    // The old length comes back by cutting only bytes this write added: bytes
    // that someone else added past the old end (a file still being recorded)
    // are kept, and the file keeps its length. Where both added bytes, the
    // write's own cannot be taken out from between them.
    AddedBy added = AddedBy::thisWrite;
    {
        FileHandle file = FileHandle::openForUpdating(url);
        // Checked on the handle written through: the original bytes of one file
        // must never go into another moved under its name since it was patched.
        if (writtenNode && !file.status().sameFile(*writtenNode)) {
            throw MatroskaError::replacedSinceRead("Another file was put at its path before it could be restored");
        }
        if (record.plannedFinalFileSize) added = addedBy(record, url, file.size(), journal);
        // Large original bytes come back from the journal a piece at a time.
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[JournalReader::pieceLength]);
        const auto restore = [&](const JournalByteRange& range) {
            if (!range.storedOriginal) {
                file.writeAll(range.offset, range.originalBytes);
                return;
            }
            everyPart(range.originalLength(), [&](std::uint64_t from, std::size_t count) {
                const std::span<std::uint8_t> original(buffer.get(), count);
                journal.original(range, from, original);
                file.writeAll(range.offset + from, original);
                return true;
            });
        };
        for (auto range = record.ranges.rbegin(); range != record.ranges.rend(); ++range) restore(*range);
        if (record.truncatedTail) restore(*record.truncatedTail);
        if (added == AddedBy::thisWrite) file.truncate(record.originalFileSize);
        try {
            file.sync();
        } catch (const FileError& error) {
            throw MatroskaError::ioError("fsync failed during rollback: " + error.code().message());
        }
    }

    if (const JournalByteRange* changed = firstChangedRange(record, url, journal)) {
        throw MatroskaError::ioError("Restored bytes at offset " + std::to_string(changed->offset) +
                                     " read back differently");
    }
    if (added == AddedBy::both) {
        throw MatroskaError::ioError("Another program added bytes after those this write added at the end of the file");
    }
    removeQuietly(journalFile);
}

} // namespace tessary
