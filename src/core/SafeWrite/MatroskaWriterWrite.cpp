#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Edit/MatroskaEdit.hpp"
#include "Matroska/FileAsRead.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/LayoutProof.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "SafeWrite/JournalReader.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <string>
#include <system_error>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Stage = TagWriteProgress::Stage;

std::optional<FileStatus> statusOnDisk(const fs::path& path) {
    try {
        return FileSystemCalls::statusIfPresent(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// The file looked at just before (looked), read again by this write (read):
// another file put under the name, or the file changed, in between is refused.
void requireUntouched(const MatroskaFile& read, const FileStatus& looked, const std::string& when) {
    switch (FileAsRead::byStatus(read, looked)) {
    case FileAsRead::Standing::same:
    case FileAsRead::Standing::unrecorded: return;
    case FileAsRead::Standing::replaced:
        throw MatroskaError::replacedSinceRead("Another file was put at its path " + when);
    default: throw MatroskaError::changedSinceRead("It was changed " + when);
    }
}

// The same file as two looks at it saw it, between them: another file put
// under the name, or the file written, in between is refused.
void requireUntouchedSince(const FileStatus& then, const FileStatus& now, const std::string& when) {
    if (!now.sameFile(then)) throw MatroskaError::replacedSinceRead("Another file was put at its path " + when);
    if (!FileAsRead::untouched(then, now)) throw MatroskaError::changedSinceRead("It was changed " + when);
}

bool isChapters(const EBMLElementHeader& element) { return element.id == MatroskaID::chapters; }

// The ranges the plan must leave alone: the file's protected ranges, but for
// the Chapters element the edit replaces.
std::vector<ByteRange> protectedRangesFor(const MatroskaFile& mkv, const MatroskaEdit& edit) {
    if (edit.chapters.replacement() != nullptr &&
        std::count_if(mkv.level1Elements.begin(), mkv.level1Elements.end(), isChapters) >= 2) {
        throw MatroskaError::encodingError("The file has more than one Chapters element");
    }
    std::vector<ByteRange> ranges = mkv.protectedRanges();
    if (edit.chapters.isKeep()) return ranges;
    const auto chapters = std::find_if(mkv.level1Elements.begin(), mkv.level1Elements.end(), isChapters);
    if (chapters != mkv.level1Elements.end()) {
        const auto found = std::find(ranges.begin(), ranges.end(), chapters->range());
        if (found != ranges.end()) ranges.erase(found);
    }
    return ranges;
}

// The new Info payload the title change needs; kept when it needs none.
ElementChange<Bytes> infoChange(const MatroskaFile& mkv, const ElementChange<std::string>& title) {
    if (title.isKeep()) return ElementChange<Bytes>::keep();
    const std::string* replacement = title.replacement();
    auto payload = MatroskaWriter::buildUpdatedInfoPayload(mkv, replacement ? std::optional(*replacement) : std::nullopt);
    return payload ? ElementChange<Bytes>::replace(std::move(*payload)) : ElementChange<Bytes>::keep();
}

// The title the Info holds after the edit; a file without an Info has none.
std::optional<std::string> titleAfter(const MatroskaFile& mkv, const ElementChange<std::string>& title) {
    if (!mkv.info || title.isRemove()) return std::nullopt;
    if (const std::string* replacement = title.replacement()) return *replacement;
    return mkv.info->title;
}

std::vector<ByteRange> patchRanges(const std::vector<BytePatch>& patches) {
    std::vector<ByteRange> ranges;
    ranges.reserve(patches.size());
    for (const BytePatch& patch : patches) ranges.push_back(patch.range());
    return ranges;
}

// In test builds, the plan is checked once more against the file as written:
// no patch lies on what the written file protects, apart from the elements
// the plan itself wrote.
void checkPlanAgainstWrittenFile([[maybe_unused]] const WritePlan& plan,
                                 [[maybe_unused]] const MatroskaFile& written) {
#ifndef NDEBUG
    std::vector<ByteRange> ranges = written.protectedRanges();
    std::erase_if(ranges, [&](const ByteRange& range) {
        return std::any_of(plan.patches.begin(), plan.patches.end(),
                           [&](const BytePatch& patch) { return patch.range() == range; });
    });
    MatroskaWriter::assertPlanSafety(plan, ranges, written);
#endif
}

} // namespace

// What one write has settled so far, step by step.
struct MatroskaWriter::Run {
    const MediaMetadata& metadata;
    const WriteRequest& request;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool newCopy = false;
    fs::path destination;
    bool requested = false;
    WriteCheck check = WriteCheck::wholeFile;
    std::optional<WriteProgressEmitter> emitterStorage;
    WriteProgressEmitter* emitter = nullptr;
    MatroskaFile mkv;
    // The structure was parsed by this write rather than reused.
    bool walked = false;
    std::optional<std::string> clusterHash;
    MatroskaEdit edit;
    std::vector<ByteRange> protectedRanges;
    WritePlan patches;
    WriteBaseline baseline;
    std::optional<WrittenParts> writtenParts;
    std::optional<RollbackJournal::CreatedJournal> journal;
    // The node the patches go to, held from the last look before them, so that a
    // rollback can tell whether any name still reaches it.
    std::optional<FileHandle> patched;
    // The record of a new copy, from its hidden file to the end of the write.
    std::optional<RollbackJournal::CreatedCopyRecord> copyRecord;
    MatroskaFile parsedAfterWrite;
    // The pictures, rendered beside the write while the file is read; none when they are rendered with the plan.
    std::optional<SideResult<MatroskaAttachmentCodec::RenderedPictures>> pictures;

    void reach(WriteStep step) const {
        if (request.testStepHook) request.testStepHook({.step = step});
    }
    void enter(const Stage& stage, std::optional<std::uint64_t> done = std::nullopt,
               std::optional<std::uint64_t> total = std::nullopt) const {
        if (emitter != nullptr) emitter->enter(stage, done, total);
    }
    // A hash progress that reports the stage's bytes; empty without progress.
    FileRanges::HashProgress bytesOf(const Stage& stage) const {
        if (emitter == nullptr) return {};
        return [emitter = emitter, stage](std::uint64_t done, std::uint64_t total) {
            emitter->updateBytes(stage, done, total);
        };
    }
    [[nodiscard]] double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // What the write did, from its edit (or, with nothing to write, from the file as read).
    [[nodiscard]] MatroskaWriteResult result(MatroskaFile&& parsed) {
        const std::vector<MatroskaTag>& tags = requested ? edit.tagsAfter : mkv.tags;
        const std::vector<MatroskaAttachment>& attachments = requested ? edit.attachmentsAfter : mkv.attachments;
        MatroskaWriteResult result{.outputURL = destination,
                                   .durationSeconds = elapsed(),
                                   .clusterSHA256Hex = clusterHash,
                                   .tagsWrittenCount = static_cast<std::int64_t>(tags.size()),
                                   .usedNewCopy = newCopy,
                                   .check = check,
                                   .skipMarkerNotes = edit.skipMarkerNotes,
                                   .chaptersImported = edit.chaptersImported};
        for (const MatroskaAttachment& attachment : attachments) result.attachmentsWrittenNames.push_back(attachment.fileName);
        if (!newCopy && mkv.readNode) result.writtenNode = FileStatus{.device = mkv.readNode->device, .inode = mkv.readNode->inode};
        result.parsedAfterWrite = std::move(parsed);
        return result;
    }
};

MatroskaWriteResult MatroskaWriter::write(const MediaMetadata& metadata, const fs::path& path,
                                          const TagWriteOptions& options,
                                          const std::optional<fs::path>& copyDestinationURL, WriteCheck check,
                                          ClusterScan clusterScan, const std::optional<MatroskaFile>& knownStructure,
                                          const TagWriteProgressCallback& progress,
                                          const WriteFailureHook& testFailureHook) const {
    return write(metadata, {.url = path,
                            .options = options,
                            .copyDestinationURL = copyDestinationURL,
                            .check = check,
                            .clusterScan = clusterScan,
                            .knownStructure = knownStructure ? &*knownStructure : nullptr,
                            .progress = progress,
                            .testStepHook = stepHook(testFailureHook)});
}

MatroskaWriteResult MatroskaWriter::write(const MediaMetadata& metadata, const WriteRequest& request) const {
    Run run{.metadata = metadata, .request = request};
    run.newCopy = request.options.saveMode == SaveMode::newCopy;
    run.destination = request.url;
    // A copy onto the file itself or a folder is refused before anything is touched.
    if (run.newCopy) {
        run.destination = request.copyDestinationURL ? *request.copyDestinationURL : defaultCopyURL(request.url);
        refuseCopyOnto(request.url, run.destination);
    }
    // The pictures need only the metadata: rendered by a job of the helpers
    // while the file is read, they are ready when the plan needs them. Without
    // a job to spare, or one that has not started by then, the plan renders them itself.
    if (request.helpers.jobsFor(1) > 0 && request.options.writeEmbeddedArtwork &&
        MatroskaEdit::isRequested(metadata, request.options)) {
        run.pictures.emplace(*request.helpers.executor, [&metadata, &options = request.options] {
            return MatroskaAttachmentCodec::renderPictures(metadata, options);
        });
    }
    recover(run);
    // The copy's record goes once the write has ended, however it ended; only a
    // crash leaves it to recovery.
    try {
        MatroskaWriteResult result = writeRecovered(run);
        if (run.copyRecord) journal_.finishCopy(*run.copyRecord);
        return result;
    } catch (const MatroskaError& error) {
        // A copy whose rollback failed stays, with its journal, for recovery.
        if (error.kind() != MatroskaError::Kind::rollbackFailed) removeStoppedCopy(run);
        if (run.copyRecord) journal_.finishCopy(*run.copyRecord);
        throw;
    } catch (...) {
        removeStoppedCopy(run);
        if (run.copyRecord) journal_.finishCopy(*run.copyRecord);
        throw;
    }
}

void MatroskaWriter::removeStoppedCopy(const Run& run) const noexcept {
    // Only the file this write made is taken away, never one put under its name since.
    if (!run.copyRecord || !run.copyRecord->record.stagingFile) return;
    const CopyRecord::StagingFile& made = *run.copyRecord->record.stagingFile;
    try {
        const FileStatus copy = FileSystemCalls::linkStatus(run.destination);
        if (copy.kind != FileKind::regular || !copy.sameFile({.device = made.device, .inode = made.inode})) return;
        FileSystemCalls::remove(run.destination);
        if (run.request.onCopyRemoved) run.request.onCopyRemoved();
        FileSystemCalls::syncFolder(run.destination.has_parent_path() ? run.destination.parent_path() : fs::path("."));
    } catch (...) {
        // Not there (the copy never got its name), or it cannot go: the caller
        // heard where it is (onCopyMade), and at worst a crash brings it back,
        // which recovery tells of.
    }
}

MatroskaWriteResult MatroskaWriter::writeRecovered(Run& run) const {
    if (run.newCopy) copy(run);
    try {
        readStructure(run);
        if (!run.requested) {
            if (run.emitter != nullptr) {
                run.emitter->finish(run.check == WriteCheck::wholeFile ? Stage::hashingBeforeWrite()
                                                                       : Stage::readingStructure());
            }
            return run.result(std::move(run.mkv));
        }
        plan(run);
        hashGuards(run);
    } catch (const MatroskaError& error) {
        refuseIfNoLongerAsRead(run, error);
        throw;
    }
    writeJournal(run);
    applyJournaled(run);
    if (run.emitter != nullptr) {
        run.emitter->finish(run.check == WriteCheck::wholeFile ? Stage::verifyingHash()
                                                               : Stage::verifyingWrittenParts());
    }
    return run.result(std::move(run.parsedAfterWrite));
}

void MatroskaWriter::recover(Run& run) const {
    run.reach(WriteStep::recover);
    recoverEarlierWrites(run.request.url);
    // The copy replaces whatever is at the destination; an unfinished write
    // there is settled first, so that its journal never meets the new copy.
    if (run.newCopy) recoverEarlierWrites(run.destination);
}

void MatroskaWriter::refuseIfNoLongerAsRead(const Run& run, const MatroskaError& error) {
    // A file replaced or cut under a save's reads fails them in words of a
    // damaged file; it is told as what it is. A copy is this write's own file.
    const MatroskaFile* known = run.request.knownStructure;
    if (run.newCopy || known == nullptr) return;
    switch (error.kind()) {
    case MatroskaError::Kind::stillBeingWritten:
    case MatroskaError::Kind::replacedSinceRead:
    case MatroskaError::Kind::changedSinceRead: return;
    default: FileAsRead::require(*known, FileAsRead::look(*known, run.destination));
    }
}

void MatroskaWriter::copy(Run& run) const {
    run.reach(WriteStep::copy);
    const MatroskaFile* known = run.request.knownStructure;
    // Another file under the name, or the file grown, cut short or of other
    // content since it was read, is refused before a byte is copied. The same
    // look gives the length below.
    std::optional<FileStatus> looked;
    if (known != nullptr) {
        const FileAsRead::Look found = FileAsRead::look(*known, run.request.url);
        FileAsRead::require(*known, found);
        looked = found.now;
    } else {
        looked = statusOnDisk(run.request.url);
    }
    const std::uint64_t length = looked ? looked->size : 0;
    // A folder marked append-only takes the copy's hidden file but refuses its
    // rename and its removal, so the whole film would stay there hidden: refused
    // before a byte is copied, as an immutable folder refuses the hidden file.
    const fs::path folder = run.destination.has_parent_path() ? run.destination.parent_path() : fs::path(".");
    if (const auto marked = FileSystemCalls::changeAttributes(folder); marked.appendOnly || marked.immutable) {
        throw FileError::fromErrno("copy", run.destination, EPERM);
    }
    // The source as the copy opened it must be the file looked at above: one
    // moved over the name or changed in between is not copied.
    std::optional<FileStatus> opened;
    const auto checkSource = [known, &looked, &opened](const FileStatus& source) {
        if (known != nullptr && looked) requireUntouchedSince(*looked, source, "as it was opened to be copied");
        opened = source;
    };
    makeCopy(run.request.url, run.destination, known != nullptr ? known->fileSize : length, run.request.progress,
             run.request.progressClock, checkSource, run.copyRecord);
    if (run.request.onCopyMade) run.request.onCopyMade(run.destination);
    if (known == nullptr) return;
    // A source that grew while it was copied is still being written: its copy
    // is refused (and taken away) whatever room its metadata would find.
    if (const auto copied = statusOnDisk(run.destination); copied && copied->size > known->fileSize) {
        throw MatroskaError::stillBeingWritten("Its length changed from " + std::to_string(known->fileSize) + " to " +
                                               std::to_string(copied->size) + " bytes while it was copied");
    }
    // Written while it was copied, even at its own length, the copy may mix two
    // recordings: the source must be untouched since the copy opened it, and the
    // copy must hold what was read.
    if (const auto after = statusOnDisk(run.request.url); opened && after) {
        requireUntouchedSince(*opened, *after, "while it was copied");
    }
    if (known->fingerprint && !FileAsRead::holdsContentRead(*known, run.destination)) {
        throw MatroskaError::changedSinceRead("Its copy is not the file read");
    }
}

void MatroskaWriter::readStructure(Run& run) const {
    run.reach(WriteStep::readStructure);
    const WriteRequest& request = run.request;
    run.check = resolved(request.check, run.destination, *volumes_);
    const MatroskaFile* known = request.knownStructure;
    // Saved in place, the file must be the one read, and its structure is
    // reused while the file is as read: one look at the file tells both. A new
    // copy's source was looked at before it was copied, and the copy after.
    bool reuse = false;
    std::optional<FileStatus> looked;
    if (!run.newCopy && known != nullptr) {
        const FileAsRead::Look found = FileAsRead::look(*known, run.destination);
        FileAsRead::require(*known, found);
        looked = found.now;
        reuse = looked && MatroskaParser::isUnchanged(*known, run.destination, *looked);
    }
    run.requested = MatroskaEdit::isRequested(run.metadata, request.options);
    // A file that may not be written is refused before it is read, hashed or
    // journaled: a journal of a write that cannot happen could never be applied.
    if (run.requested) requireWritable(run.destination);
    if (request.progress) {
        run.emitter = &run.emitterStorage.emplace(WriteProgressEmitter::Shares{.check = run.check,
                                                                               .includesCopy = run.newCopy,
                                                                               .includesStructureParse = !reuse,
                                                                               .noOp = !run.requested},
                                                  request.progress, request.progressClock);
    }
    if (reuse) {
        run.mkv = *known;
    } else {
        MatroskaParser::ParseProgress parseProgress;
        if (WriteProgressEmitter* emitter = run.emitter) {
            emitter->enter(Stage::readingStructure());
            parseProgress = [emitter](std::uint64_t done, std::uint64_t total) {
                emitter->updateFraction(Stage::readingStructure(),
                                        total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total));
            };
        }
        // The pictures' job, when there is one, takes one of the jobs allowed.
        run.mkv = MatroskaParser::parse(run.destination, request.clusterScan, parseProgress,
                                        DecodedMemory::defaultBound,
                                        run.pictures ? request.helpers.lessOne() : request.helpers);
        run.walked = true;
        // Read again in place, the file must be the one just found as read: its
        // content was looked at then.
        if (looked) requireUntouched(run.mkv, *looked, "as it was read again");
    }
    // The walk trusts every size field; what a write relies on is proven from the
    // file first, and a layout that cannot be is refused before anything else.
    if (run.requested) run.mkv.layoutProof = LayoutProof::establish(run.mkv).proven();
    // All audio and video data, hashed before the write.
    if (run.check == WriteCheck::wholeFile) {
        run.enter(Stage::hashingBeforeWrite(), 0, totalLength(run.mkv.clusterRanges));
        run.clusterHash =
            FileRanges::fileSHA256(run.destination, run.mkv.clusterRanges, run.bytesOf(Stage::hashingBeforeWrite()));
    }
}

void MatroskaWriter::plan(Run& run) const {
    run.reach(WriteStep::plan);
    run.edit = run.pictures
                   ? MatroskaEdit::plan(run.metadata, run.request.options, run.mkv, run.destination, run.pictures->take())
                   : MatroskaEdit::plan(run.metadata, run.request.options, run.mkv, run.destination);
    run.protectedRanges = protectedRangesFor(run.mkv, run.edit);
    // The length the caller read the file at: bytes added after it since belong
    // to a program still writing the file.
    const MatroskaFile* known = run.request.knownStructure;
    run.patches = planInPlacePatches(run.mkv, {.protectedRanges = run.protectedRanges,
                                               .info = infoChange(run.mkv, run.edit.title),
                                               .chapters = run.edit.chapters,
                                               .tags = run.edit.tags,
                                               .attachments = run.edit.attachments,
                                               .attachmentFills = run.edit.attachmentFills});
    assertPlanSafety(run.patches, run.protectedRanges, run.mkv,
                     known != nullptr ? std::optional(known->fileSize) : std::nullopt);
}

void MatroskaWriter::hashGuards(Run& run) const {
    run.reach(WriteStep::hashGuards);
    // The bytes next to each patch, hashed before the write: the written-parts
    // check proves the write by them, and with either check they show, with the
    // length, whether someone else still writes the file.
    const WritePlan& patches = run.patches;
    run.baseline = {.fileSize = run.mkv.fileSize,
                    .guardRanges = guardRanges(patchRanges(patches.patches), guardMargin,
                                               std::min(patches.finalFileSize, run.mkv.fileSize))};
    if (const auto& read = run.mkv.readNode) run.baseline.node = FileStatus{.device = read->device, .inode = read->inode};
    if (run.check != WriteCheck::writtenParts) {
        run.baseline.guardHash = FileRanges::fileSHA256(run.destination, run.baseline.guardRanges);
        return;
    }
    run.enter(Stage::fingerprintingGuards(), 0, totalLength(run.baseline.guardRanges));
    run.baseline.guardHash = FileRanges::fileSHA256(run.destination, run.baseline.guardRanges,
                                                    run.bytesOf(Stage::fingerprintingGuards()));
    run.writtenParts = WrittenParts{
        .patches = patches.patches, .guardRanges = run.baseline.guardRanges, .guardHash = run.baseline.guardHash};
}

void MatroskaWriter::writeJournal(Run& run) const {
    run.reach(WriteStep::journal);
    // From here on the journal is on the disk: any failure rolls the file back.
    run.enter(Stage::writingJournal());
    run.journal = journal_.createJournal({.url = run.destination,
                                          .originalFileSize = run.mkv.fileSize,
                                          .clusterSHA256Hex = run.clusterHash,
                                          .patches = run.patches.patches,
                                          .plannedFinalFileSize = run.patches.finalFileSize,
                                          .fingerprintRanges = fingerprintRanges(run.mkv.clusterRanges)});
}

void MatroskaWriter::applyJournaled(Run& run) const {
    const RollbackJournal::CreatedJournal& journal = *run.journal;
    lastLookBeforeApply(run);
    // What the patches copy (a large attachment moved with its element) comes
    // from the journal's original bytes, since the patches overwrite them; large
    // ones are read back from the journal file a block at a time.
    JournalReader fromJournal(journal.record, journal.journalURL);
    const OriginalBytes original = [&fromJournal](std::uint64_t position, std::span<std::uint8_t> into) {
        if (!fromJournal.originalAt(position, into)) {
            throw MatroskaError::encodingError("Bytes a patch copies at offset " + std::to_string(position) +
                                               " are not in the rollback journal");
        }
    };
    try {
        applyPatches(run.patches, run.destination, run.emitter, run.request.testStepHook, &run.baseline, original);
        verify(run, original);
        // A journal left behind would undo this verified write at the next
        // recovery; when it cannot be removed or defused, the write is undone now.
        run.reach(WriteStep::retireJournal);
        journal_.retireJournal(journal.journalURL);
    } catch (const MatroskaError& error) {
        // Refused as it was opened, before its first patch, or written through
        // the handle while another file took its name and the file written
        // went with its last name: nothing anyone can reach to undo, and the
        // journal's bytes must not go into the file now under the name.
        if (error.kind() == MatroskaError::Kind::replacedSinceRead) {
            dropUnusedJournal(run);
            throw;
        }
        rollBack(run, error.errorDescription(), error.technicalDetails());
    } catch (const FileError& error) {
        // A volume too full for the file to grow is the user's to mend, so the sentence names it.
        const char* reason = error.isNoSpace()
                                 ? "The file's volume is full: there isn't enough free space on it for the new metadata."
                                 : "Writing did not complete cleanly.";
        rollBack(run, reason, describe(error).sentence);
    } catch (const std::exception& error) {
        rollBack(run, "Writing did not complete cleanly.", describe(error).sentence);
    } catch (...) {
        rollBack(run, "Writing did not complete cleanly.", "An unknown error occurred.");
    }
    RollbackJournal::finish(journal.record);
}

void MatroskaWriter::lastLookBeforeApply(Run& run) const {
    // A file that grew or changed since it was read (still being recorded or
    // downloaded) is left as it is.
    try {
        run.reach(WriteStep::apply);
        run.enter(Stage::applyingPatches());
        // Another file moved under the name while the file was hashed gets none of its patches.
        FileAsRead::require(run.mkv, FileAsRead::look(run.mkv, run.destination), "while it was being saved");
        requireUnchanged(run.baseline, run.destination, run.mkv.fileSize);
        run.patched = FileHandle::openForReading(run.destination);
    } catch (...) {
        dropUnusedJournal(run);
        throw;
    }
}

void MatroskaWriter::dropUnusedJournal(Run& run) const {
    try {
        journal_.retireJournal(run.journal->journalURL);
    } catch (const std::exception&) {
        // Nothing was patched, so a journal left here is one that recovery
        // finds nothing to undo in; the refusal is what the caller must hear.
    }
    RollbackJournal::finish(run.journal->record);
}

void MatroskaWriter::verify(Run& run, const OriginalBytes& original) const {
    run.reach(WriteStep::verify);
    const MatroskaEdit& edit = run.edit;
    std::optional<ChapterCheck> chapters;
    if (edit.chaptersWritten) {
        chapters = ChapterCheck{.written = *edit.chaptersWritten,
                                .replacing = edit.replacesChapters,
                                .allowedRemovals = edit.removedSkipChapters};
    }
    run.parsedAfterWrite = verifyWrittenFile(
        run.destination, run.mkv,
        {.clusterScan = run.request.clusterScan,
         .walkedBeforeWrite = run.walked,
         .clusterHash = run.clusterHash,
         .writtenParts = run.writtenParts,
         .writtenPatches = run.patches.patches,
         .original = original,
         .title = titleAfter(run.mkv, edit.title),
         .tags = edit.tags.isKeep() ? std::nullopt : std::optional(std::span(edit.tagsAfter)),
         .attachments = edit.attachments.isKeep() ? std::nullopt : std::optional(std::span(edit.attachmentsAfter)),
         .chapters = chapters,
         .helpers = run.request.helpers},
        run.emitter);
    checkPlanAgainstWrittenFile(run.patches, run.parsedAfterWrite);
}

bool MatroskaWriter::nameTakenFromPatched(const Run& run) {
    if (!run.patched) return false;
    try {
        const FileStatus patched = run.patched->status();
        if (patched.linkCount != 0) return false;
        const std::optional<FileStatus> atPath = FileSystemCalls::statusIfPresent(run.destination);
        return atPath && !atPath->sameFile(patched);
    } catch (const FileError&) {
        return false;
    }
}

void MatroskaWriter::rollBack(Run& run, const std::string& reason, const std::string& detail) const {
    const RollbackJournal::CreatedJournal& journal = *run.journal;
    run.enter(Stage::rollingBack());
    // Another file took the name, and no name reaches the file patched: there
    // is nothing anyone can reach to restore, and the journal would only be
    // told at the next start as a file saved again since.
    if (nameTakenFromPatched(run)) {
        dropUnusedJournal(run);
        throw MatroskaError::replacedSinceRead("Another file was put at its path while it was written");
    }
    try {
        journal_.rollback(journal.record, journal.journalURL, run.baseline.node);
    } catch (const std::exception& rollbackError) {
        RollbackJournal::finish(journal.record);
        throw MatroskaError::rollbackFailed(detail, describe(rollbackError).sentence);
    }
    RollbackJournal::finish(journal.record);
    throw MatroskaError::rolledBack(reason, detail);
}

} // namespace tessary
