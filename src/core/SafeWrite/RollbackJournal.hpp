#pragma once

#include "EBML/BytePatch.hpp"
#include "EBML/ByteRange.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/UUID.hpp"
#include "SafeWrite/CopyRecord.hpp"
#include "SafeWrite/JournalRecord.hpp"
#include "SafeWrite/RecoveredJournalSummary.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class VolumeRoot;

// The ids of the journals this process has created and whose write has not
// ended yet; recovery leaves them alone. Beside them, the file lock each such
// journal holds, which tells other processes' recoveries the same. Its mutex is
// held only for one insert, removal or test, and always taken after the
// recovery lock, never before it.
struct ActiveJournals {
    std::mutex lock;
    std::set<UUID> ids;
    std::map<UUID, FileLock> fileLocks;

    void insert(const UUID& id);
    // Keeps the journal's file lock until its id is erased.
    void hold(const UUID& id, FileLock fileLock);
    // Takes the id out and releases the journal's file lock.
    void erase(const UUID& id);
    [[nodiscard]] bool contains(const UUID& id);
};

// The rollback journal of in-place writes: before a write changes a byte, the
// present content of every range it will overwrite, the cut-off tail of a file it
// shortens, and what it plans to leave, are written to a journal file and synced.
// The file is removed after a verified write; one left behind by a crash or a lost
// drive lets recovery undo the write later. While its write goes on, a journal
// file is locked, so that the recovery of another process sharing the folder
// leaves it alone. Beside the journals, the write of a new copy keeps a copy
// record (CopyRecord) from before its hidden file is made until the write
// ends. Creating an instance touches nothing; any number of instances, in any
// number of processes, may share a folder.
class RollbackJournal final {
public:
    static constexpr std::string_view fileExtension = "tessary-journal";
    static constexpr std::string_view copyRecordExtension = "tessary-copy";

    struct CreatedJournal {
        JournalRecord record;
        std::filesystem::path journalURL;
    };

    struct CreatedCopyRecord {
        CopyRecord record;
        std::filesystem::path recordURL;
    };

    // The write a journal is created for. The patches are the caller's and must
    // outlive the call.
    struct CreateRequest {
        std::filesystem::path url;
        std::uint64_t originalFileSize = 0;
        std::optional<std::string> clusterSHA256Hex = std::nullopt;
        std::span<const BytePatch> patches;
        std::uint64_t plannedFinalFileSize = 0;
        // Where the file's fingerprint is taken; none gives no fingerprint.
        std::vector<ByteRange> fingerprintRanges;
    };

    // volumes finds the volume a file lives on and tells whether it is mounted.
    explicit RollbackJournal(std::filesystem::path directory);
    RollbackJournal(std::filesystem::path directory, const VolumeRoot& volumes);

    [[nodiscard]] const std::filesystem::path& directoryURL() const noexcept { return directoryURL_; }

    // $XDG_DATA_HOME (when it is an absolute path), else ~/.local/share, then
    // "Tessary/Journal". Not created here.
    [[nodiscard]] static std::filesystem::path defaultDirectoryURL();

    // The registry of journals being written by this process, shared by every instance.
    [[nodiscard]] static ActiveJournals& active();
    // Held for a whole recovery run, so that one runs at a time; recursive.
    [[nodiscard]] static std::recursive_mutex& recoveryLock();

    // Records the original bytes under each patch (and, when the write shortens
    // the file, the tail it cuts off), the planned bytes and appends, the file's
    // fingerprint and volume, and writes the journal durably: to a temporary name,
    // synced, renamed into place, the folder synced. The journal file is locked
    // (flock) from its creation until finish. On return the id is registered.
    // Errors are thrown; nothing is then registered and no journal is left. A
    // journal that cannot be written throws MatroskaError::noSpaceForJournal when
    // its volume is full, else journalNotWritten.
    [[nodiscard]] CreatedJournal createJournal(const CreateRequest& request) const;

    // Removes one journal file and syncs the folder (a failing folder sync is
    // ignored). A journal already gone is no error; a failing removal throws.
    void removeJournal(const std::filesystem::path& journalFile) const;

    // Removes the journal of a verified write, trying again a few times; when it
    // cannot be removed, overwrites it with a mark that recovery never undoes and
    // cleans up later. Throws only when neither works, since the journal would
    // then undo the verified write at the next recovery.
    void retireJournal(const std::filesystem::path& journalFile) const;

    // Takes the record's id out of the registry once its write has ended, and
    // releases its journal's lock.
    static void finish(const JournalRecord& record);

    // Records the new copy of source about to be made at copy in the hidden
    // file staging (named, and made or not yet), durably as a journal is
    // written, locked and registered until finishCopy. Throws
    // MatroskaError::journalNotWritten (noSpaceForJournal when the journal's
    // volume is full) when it cannot be written; nothing is then registered and no
    // record is left.
    [[nodiscard]] CreatedCopyRecord createCopyRecord(const std::filesystem::path& source,
                                                     const std::filesystem::path& copy,
                                                     const FileAccessGateway::CopyStaging& staging) const;

    // Writes the record again as staging now tells it (the hidden file named
    // anew, or made), durably, in place of the one before in one rename, and
    // keeps the new one locked. Throws as createCopyRecord does; the record
    // before then stays, registered, for finishCopy.
    void updateCopyRecord(CreatedCopyRecord& created, const FileAccessGateway::CopyStaging& staging) const;

    // Removes the copy record once its write has ended, however it ended: the
    // caller hears of a copy a failure left. A failing removal is ignored.
    // Releases its lock and takes its id out of the registry.
    void finishCopy(const CreatedCopyRecord& created) const;

    // Undoes unfinished writes whose journals are in the folder, one summary per
    // journal handled, in file-name order. With a path, only the journals of that
    // exact target path, and unreadable journals are left out. Leftover temporary
    // journal files of writes no longer in progress are removed. A journal whose
    // lock another process holds belongs to a write still going on: it is left
    // alone, and reported as failed only to a caller asking for its path, who
    // must not write that file now. A journal whose checksum does not match is
    // never applied: failed, the file untouched. Without a path, the copy
    // records of writes no longer in progress are settled after the journals:
    // the hidden file of a copy cut short is removed when it is still the one
    // the record names (its device and inode), or, for a record written before
    // the file was made, when an empty file stands under its name (nothing is
    // copied into it before its identity is recorded); a copy that got its name but
    // not its tags (left as it was made, or just restored by its journal) is
    // told of as unfinishedCopy and left where it is. A record whose copy
    // waits for its drive or for its journal stays for the next run. Never throws.
    [[nodiscard]] std::vector<RecoveredJournalSummary> recoverPendingJournals(
        const std::optional<std::string>& onlyFor = std::nullopt) const;

    // Writes the original bytes back (last range first), puts back a cut-off
    // tail, restores the original length, syncs, reads the restored bytes back
    // from the disk and removes the journal (a failing removal is ignored).
    // Original bytes the record leaves in the journal file are read from it a
    // piece at a time. With writtenNode (the node a live write patched), a file
    // at the path that is another node gets not a byte: it throws
    // replacedSinceRead, and the journal stays.
    void rollback(const JournalRecord& record, const std::filesystem::path& journalFile,
                  const std::optional<FileStatus>& writtenNode = std::nullopt) const;

    // Whether the volume the record's file lived on is mounted: its recorded
    // volume folder, or the usual mount folder of its path, is a mount root.
    [[nodiscard]] bool volumeIsMounted(const JournalRecord& record) const;

    // The journal file name of an id, and the temporary name it is written under first.
    [[nodiscard]] static std::string fileName(const UUID& id);
    [[nodiscard]] static std::string temporaryFileName(const UUID& id);
    // The copy record file name of an id.
    [[nodiscard]] static std::string copyRecordFileName(const UUID& id);

    // Whether the file system could be in a state the journaled write left it in:
    // its size between the old and the planned size, every recorded byte either
    // the original or the planned one, the appends' bytes as planned, and a cut-off
    // tail's bytes the original ones or zero. Reads the file past the page cache,
    // a piece at a time, and original bytes the record leaves in its journal file
    // from that file. Throws when the size or the bytes cannot be read.
    [[nodiscard]] static bool matchesPlannedWrite(const JournalRecord& record, const std::filesystem::path& path,
                                                  const std::filesystem::path& journalFile = {});
    // Each byte read equals the original or the planned byte at its position.
    [[nodiscard]] static bool bytesMatchEither(ByteView read, ByteView original, ByteView planned);

private:
    // Whether the journal file starts with the text a retired journal that could
    // not be removed is overwritten with. Throws the FileError of reading it.
    [[nodiscard]] static bool isFinishedMark(const std::filesystem::path& journalFile);
    [[nodiscard]] RecoveredJournalSummary recover(const JournalRecord& record,
                                                  const std::filesystem::path& journalFile) const;
    void removeQuietly(const std::filesystem::path& journalFile) const;
    // One entry of the journal folder: its summary, or none where there is
    // nothing to report (not a journal, another file's, finished, in progress).
    [[nodiscard]] std::optional<RecoveredJournalSummary> recoverEntry(const std::string& name,
                                                                      const std::optional<std::string>& onlyFor) const;
    // Whether the journal belongs to the path and is worth a summary, when its
    // lock is held elsewhere.
    [[nodiscard]] static std::optional<RecoveredJournalSummary> writtenElsewhere(
        const std::filesystem::path& journalFile, const std::optional<std::string>& onlyFor);
    // Removes a temporary journal that no write holds any longer.
    static void removeAbandoned(const std::filesystem::path& temporaryFile);
    // One copy record of the folder, once the journals are handled: its summary,
    // or none where there is nothing to tell.
    [[nodiscard]] std::optional<RecoveredJournalSummary> recoverCopyEntry(
        const std::string& name, const std::vector<RecoveredJournalSummary>& journals) const;
    // What becomes of a copy record no write holds; journals are the summaries of this run's journals.
    [[nodiscard]] std::optional<RecoveredJournalSummary> settleCopy(
        const CopyRecord& record, const std::filesystem::path& recordFile,
        const std::vector<RecoveredJournalSummary>& journals) const;
    // Whether the volume a file lived on is mounted: the recorded volume
    // folder, or else the usual mount folder of its path, is a mount root.
    [[nodiscard]] bool volumeIsMounted(const std::optional<std::string>& volumePath, const std::string& path) const;
    // Writes the copy record durably under its name and returns its lock.
    [[nodiscard]] FileLock writeCopyRecord(const CopyRecord& record, const std::filesystem::path& recordURL) const;
    // Stored original bytes are read through original as they are written.
    [[nodiscard]] FileLock writeDurably(JournalRecord& record, const std::filesystem::path& journalFile,
                                        const OriginalBytes& original) const;

    std::filesystem::path directoryURL_;
    const VolumeRoot* volumes_;
};

} // namespace tessary
