#pragma once

#include "EBML/BytePatch.hpp"
#include "EBML/ByteRange.hpp"
#include "EBML/MatroskaError.hpp"
#include "Edit/ElementChange.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Model/TagWriteProgress.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Executor.hpp"
#include "SafeWrite/MatroskaWriteResult.hpp"
#include "SafeWrite/RollbackJournal.hpp"
#include "SafeWrite/WriteCheck.hpp"
#include "SafeWrite/WriteFailureStage.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"
#include "SafeWrite/WriteStep.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessary {

class FileAccessGateway;
class VolumeInfo;

// The patches of one in-place write, in ascending order of offset, and the length
// the file has afterwards.
struct WritePlan {
    std::vector<BytePatch> patches;
    std::uint64_t finalFileSize = 0;

    bool operator==(const WritePlan&) const = default;
};

// What the written-parts check proves a write by: the patches, the bytes around
// them and their hash as it was before the write.
struct WrittenParts {
    std::vector<BytePatch> patches;
    std::vector<ByteRange> guardRanges;
    std::string guardHash;

    bool operator==(const WrittenParts&) const = default;
};

// What a write saw of the file before changing it: its length and the hash of
// the bytes next to each patch. A file that no longer shows them is being
// changed by someone else, most often a program still recording or fetching it.
struct WriteBaseline {
    std::uint64_t fileSize = 0;
    std::vector<ByteRange> guardRanges;
    std::string guardHash;
    // The node the write read (device and inode), when known: the file the
    // patches are written through must be that one.
    std::optional<FileStatus> node = std::nullopt;

    bool operator==(const WriteBaseline&) const = default;
};

// What the in-place plan does to each metadata element. The Info is kept or
// replaced, never taken out; a removed element's space becomes free.
struct PatchRequest {
    // The bytes no patch may touch.
    std::vector<ByteRange> protectedRanges;
    ElementChange<Bytes> info = ElementChange<Bytes>::keep();
    ElementChange<Bytes> chapters = ElementChange<Bytes>::keep();
    ElementChange<Bytes> tags = ElementChange<Bytes>::keep();
    ElementChange<Bytes> attachments = ElementChange<Bytes>::keep();
    // Bytes of a new Attachments payload that stand between its bytes without
    // being held: the data of large attachments it keeps, copied from the file.
    std::vector<PatchFill> attachmentFills;
};

// What the chapters read back after a write are compared with.
struct ChapterCheck {
    std::span<const ChapterEdition> written;
    // An import that replaced the file's chapters: none of the file's chapters has to stay.
    bool replacing = false;
    // Chapters of the file that may be gone.
    std::span<const ChapterAtom> allowedRemovals;
};

// What the read-back verification of a write expects of the file. The spans
// point into the caller's values and must outlive the call.
struct WriteVerification {
    // How the Clusters were found before the write.
    ClusterScan clusterScan = ClusterScan::automatic;
    // The file before the write was walked by this same write, not handed in: the
    // re-parse then takes every run of Clusters more than guardMargin away from
    // any patch from that walk instead of reading their headers again (the
    // patches themselves are read back from the disk, and the written-parts or
    // whole-file check proves the bytes around them).
    bool walkedBeforeWrite = false;
    // With wholeFile: the hash of all cluster data before the write.
    std::optional<std::string> clusterHash = std::nullopt;
    // With writtenParts: what that check proves the write by.
    std::optional<WrittenParts> writtenParts = std::nullopt;
    // The plan's patches, read back past the page cache when there are no written parts.
    std::span<const BytePatch> writtenPatches;
    // The file's bytes before the write, which patches that copy them are compared with.
    OriginalBytes original = {};
    // The title the Info should hold (trimmed here; empty means none).
    std::optional<std::string> title = std::nullopt;
    // The tags and attachments, when the write rewrote them.
    std::optional<std::span<const MatroskaTag>> tags = std::nullopt;
    std::optional<std::span<const MatroskaAttachment>> attachments = std::nullopt;
    // The chapters, when the write replaced them.
    std::optional<ChapterCheck> chapters = std::nullopt;
    // Where the re-parse runs work beside itself (MatroskaParser::parse).
    Helpers helpers = {};
};

// One write: where and how. metadata is given beside it.
struct WriteRequest {
    std::filesystem::path url;
    TagWriteOptions options;
    // For a new copy: where it goes; absent gives MatroskaWriter::defaultCopyURL.
    std::optional<std::filesystem::path> copyDestinationURL = std::nullopt;
    WriteCheck check = WriteCheck::automatic;
    ClusterScan clusterScan = ClusterScan::automatic;
    // The file's structure as the caller parsed it, reused when the file is unchanged since; null for none.
    // The file written must still be the one it was read from (FileAsRead).
    const MatroskaFile* knownStructure = nullptr;
    TagWriteProgressCallback progress = {};
    // The clock the progress reports are paced by; tests step one of their own.
    WriteProgressEmitter::Clock progressClock = WriteProgressEmitter::uptimeNanoseconds;
    WriteStepHook testStepHook = {};
    // Told where the new copy is once it has its name, on the writing thread; a
    // write that fails after that removes the copy and says so (onCopyRemoved),
    // unless its rollback failed or the copy cannot be removed: it is then left there.
    std::function<void(const std::filesystem::path& copy)> onCopyMade = {};
    std::function<void()> onCopyRemoved = {};
    // Where the write runs work beside the calling thread, and how many jobs
    // at once: the pictures it renders while it reads the file take one (the
    // write renders them itself when that job has not started by the time it
    // needs them), the reads of the file the rest; with none it renders and
    // reads on the calling thread alone.
    Helpers helpers = {};
};

// Writes metadata into Matroska files without moving audio or video data: plans
// where new Info, Chapters, Attachments, Tags and SeekHead elements go, tests the
// plan against the bytes that must not change, records the bytes it will change in
// a rollback journal, writes the plan, proves the result from the disk, and rolls
// the file back when anything fails after the first byte changed.
class MatroskaWriter final {
public:
    // The journal receives this writer's journals and undoes unfinished writes; the
    // gateway only makes new copies; volumes resolve WriteCheck::automatic.
    MatroskaWriter(RollbackJournal journal, std::shared_ptr<const FileAccessGateway> fileGateway);
    MatroskaWriter(RollbackJournal journal, std::shared_ptr<const FileAccessGateway> fileGateway,
                   const VolumeInfo& volumes);

    [[nodiscard]] const RollbackJournal& journal() const noexcept { return journal_; }

    // ---- The write (MatroskaWriterWrite.cpp).

    // Writes the metadata's title, tags, attachments and chapters into the file,
    // in place or into a new copy (copyDestinationURL, else defaultCopyURL),
    // never moving audio or video data.
    //
    // Refused before a byte of the metadata is written, each error thrown as it is:
    // - a new copy onto the file itself or a folder (FileError), before anything else;
    // - an earlier unfinished write to the file, or to the copy's destination, not
    //   undone yet (MatroskaError::ioError); one that can be undone is undone first;
    // - a file no longer the one read (knownStructure, by FileAsRead), before a copy
    //   is made: replacedSinceRead, changedSinceRead, or stillBeingWritten when it grew;
    // - a file that cannot be opened for writing (FileError), before its structure is read.
    //
    // Once the journal is on the disk:
    // - a file grown, changed or replaced by the last look before the first patch
    //   is refused the same way, and its journal dropped;
    // - a later failure rolls the file back (MatroskaError::rolledBack, or
    //   rollbackFailed when undoing fails too), keeping bytes another program added;
    // - a file whose name another file took as it was written leaves nothing to
    //   undo: refused as replacedSinceRead, its journal dropped.
    //
    // A new copy is synced before the write goes on, and recorded in the journal
    // folder from before its hidden file is made until the write ends, so that
    // recovery finds what a crash left. A failure after it got its name (a source
    // written while it was copied among them) removes it (onCopyRemoved), unless
    // its rollback failed: its journal keeps it for recovery.
    //
    // The progress callback may be called from another thread during a copy; the
    // step hook is called as each step begins and after each patch.
    [[nodiscard]] MatroskaWriteResult write(const MediaMetadata& metadata, const WriteRequest& request) const;

    // The same, as the documented entry point: the failure hook is called after
    // each patch and before verification.
    [[nodiscard]] MatroskaWriteResult write(const MediaMetadata& metadata, const std::filesystem::path& path,
                                            const TagWriteOptions& options,
                                            const std::optional<std::filesystem::path>& copyDestinationURL,
                                            WriteCheck check, ClusterScan clusterScan,
                                            const std::optional<MatroskaFile>& knownStructure,
                                            const TagWriteProgressCallback& progress = {},
                                            const WriteFailureHook& testFailureHook = {}) const;

    // The first free name beside the video: "Film (tagged).mkv", then
    // "Film (tagged 2).mkv" and so on. Nothing is created.
    [[nodiscard]] static std::filesystem::path defaultCopyURL(const std::filesystem::path& path);

    // ---- Planning (MatroskaWriterPatches.cpp). These only compute.

    // The payload of a new Info element carrying the wanted title (trimmed of white
    // space and line breaks; empty means none), or absent when the Info can stay:
    // the file has none, or its title already is the wanted one. Every other child
    // is carried over byte for byte; the Title goes last.
    [[nodiscard]] static std::optional<Bytes> buildUpdatedInfoPayload(const MatroskaFile& mkv,
                                                                      const std::optional<std::string>& desiredTitle);

    // The payload of a SeekHead listing the entries in order.
    [[nodiscard]] static Bytes encodeSeekEntriesPayload(const std::vector<SeekEntry>& entries);

    // Where the new elements go. A kept element stays as it is, a removed one
    // leaves its space free, a replaced one goes into its old place when it fits.
    // The space used is that of the replaced elements, every top-level
    // Void and CRC-32, the SeekHeads after the first, and the Segment's end; with a
    // layout proof, an element's space is only what the proof vouches for. Throws
    // MatroskaError::encodingError when the elements cannot be placed.
    [[nodiscard]] static WritePlan planInPlacePatches(const MatroskaFile& mkv, const PatchRequest& request);

    // Throws MatroskaError::safetyViolation when a patch touches a protected range,
    // the planned length cuts one off, or two patches overlap.
    static void assertPlanSafety(const WritePlan& plan, const std::vector<ByteRange>& protectedRanges);
    // The same for the file the plan was made for, whose refusal names what stands
    // in the way when that is the bytes after the file's Segment: when the file
    // was read at a shorter length (lengthWhenRead), a program still writing it
    // (MatroskaError::stillBeingWritten).
    static void assertPlanSafety(const WritePlan& plan, const std::vector<ByteRange>& protectedRanges,
                                 const MatroskaFile& mkv, std::optional<std::uint64_t> lengthWhenRead = std::nullopt);

    // ---- Writing (MatroskaWriterApply.cpp).

    // Writes the patches in order, cuts the file to the planned length when it is
    // longer, and syncs it. Opening, writing and truncating throw FileError; a
    // failed sync throws MatroskaError::ioError. The hook is called after each
    // patch with the apply step and the patch's index; what it throws ends the
    // write at once. A sync that finds the volume full throws its FileError. With a
    // baseline, the file's length is checked before each patch and, with the
    // guard bytes, once more before the truncation: a file that grew or changed
    // meanwhile throws the stillBeingWritten of requireUnchanged, and no byte
    // another program added is ever overwritten or cut off.
    // Bytes a patch copies come from original, the file's bytes before the write
    // (which the patches may overwrite meanwhile, so never the file itself).
    static void applyPatches(const WritePlan& plan, const std::filesystem::path& path, WriteProgressEmitter* emitter,
                             const WriteStepHook& testStepHook, const WriteBaseline* baseline = nullptr,
                             const OriginalBytes& original = {});

    // Throws MatroskaError::stillBeingWritten unless the file is expectedSize
    // bytes long and its bytes next to the patches are those of the baseline.
    static void requireUnchanged(const WriteBaseline& baseline, const std::filesystem::path& path,
                                 std::uint64_t expectedSize);

    // Opens the file for writing and closes it again; throws the FileError of a
    // file that may not be written (read-only, or not the user's).
    static void requireWritable(const std::filesystem::path& path);

    // ---- Hashing and guard ranges (MatroskaWriterHashing.cpp).

    // Bytes on each side of a write whose hash proves that the write left them alone.
    static constexpr std::uint64_t guardMargin = 1'048'576;
    // The bytes within margin of some given range, inside 0..<limit, that no given range covers.
    [[nodiscard]] static std::vector<ByteRange> guardRanges(const std::vector<ByteRange>& around, std::uint64_t margin,
                                                            std::uint64_t limit);
    // The first and last 64 KiB of the cluster data, merged when they meet.
    [[nodiscard]] static std::vector<ByteRange> fingerprintRanges(const std::vector<ByteRange>& clusterRanges);

    // ---- Read-back verification (MatroskaWriterVerify.cpp). Every mismatch throws
    // MatroskaError::verificationFailed.

    // Parses the written file again and compares it with what was planned: the
    // cluster layout (walked one by one unless the parse before the write jumped
    // over the Clusters) and, when the file before the write carries a layout
    // proof, the written file's proof and cluster data; with a cluster hash, all
    // cluster data hashed again; with written parts, the patches and the guard
    // bytes read back past the page cache, and without them the plan's patches
    // (writtenPatches) read back past the page cache alone; the track count,
    // chapters, title, and the tags and attachments when they were rewritten.
    // Returns the file as parsed from the disk, with its layout proof.
    [[nodiscard]] static MatroskaFile verifyWrittenFile(const std::filesystem::path& path, const MatroskaFile& originalMKV,
                                                        const WriteVerification& expected,
                                                        WriteProgressEmitter* emitter);

    // Compares the chapters read back with those written, and checks that every
    // chapter of the file before the write is still there (or was allowed to go)
    // and that none that was kept moved.
    static void verifyChapters(const std::vector<ChapterEdition>& reparsed, const std::vector<ChapterEdition>& original,
                               const ChapterCheck& expected);

private:
    // The state of one write as its steps fill it in (MatroskaWriterWrite.cpp).
    struct Run;

    // The steps after recovery, under the copy record when there is one.
    [[nodiscard]] MatroskaWriteResult writeRecovered(Run& run) const;
    // The steps, in order. Each calls the step hook as it begins.
    void recover(Run& run) const;
    void copy(Run& run) const;
    // Throws the refusal of a file no longer as read when a read of it failed
    // (the file replaced or cut under the read); else returns, for the error to go on.
    static void refuseIfNoLongerAsRead(const Run& run, const MatroskaError& error);
    void readStructure(Run& run) const;
    void plan(Run& run) const;
    void hashGuards(Run& run) const;
    void writeJournal(Run& run) const;
    // The last look at the file, the patches, verification and the journal's
    // retirement, with the rollback of any failure among them.
    void applyJournaled(Run& run) const;
    // Refuses a file changed since it was read, retiring the journal nothing was patched under.
    void lastLookBeforeApply(Run& run) const;
    // Retires and lets go of a journal nothing can use: its patches were never
    // applied, or no name reaches the file they went to.
    void dropUnusedJournal(Run& run) const;
    // Takes away the new copy a failed write made, when it is still the file made.
    void removeStoppedCopy(const Run& run) const noexcept;
    // Reads the written file back and checks it against the plan.
    void verify(Run& run, const OriginalBytes& original) const;
    // Whether another file took the name and no name reaches the file patched any more.
    [[nodiscard]] static bool nameTakenFromPatched(const Run& run);
    void rollBack(Run& run, const std::string& reason, const std::string& detail) const;

    // Refuses a copy over the file itself (by any path or link to it) and over a
    // folder, with the FileError the gateway's copy gives for these.
    static void refuseCopyOnto(const std::filesystem::path& path, const std::filesystem::path& destination);
    // Throws when a journal of the path is still pending after recovery.
    void recoverEarlierWrites(const std::filesystem::path& path) const;
    // Copies the file to the destination, reporting the copy's progress, and syncs
    // the copy; the record of the copy is made as its hidden file appears.
    // checkSource is given the source as the copy opened it, before anything is
    // made; what it throws ends the copy.
    void makeCopy(const std::filesystem::path& path, const std::filesystem::path& destination,
                  std::uint64_t totalBytes, const TagWriteProgressCallback& progress,
                  const WriteProgressEmitter::Clock& progressClock,
                  const std::function<void(const FileStatus&)>& checkSource,
                  std::optional<RollbackJournal::CreatedCopyRecord>& record) const;

    RollbackJournal journal_;
    std::shared_ptr<const FileAccessGateway> fileGateway_;
    const VolumeInfo* volumes_;
};

} // namespace tessary
