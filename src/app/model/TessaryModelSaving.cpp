// The batch write: queued files saved one after another, and each file's outcome.
#include "model/TessaryModel.hpp"
#include "model/ChapterList.hpp"

#include "model/FileDuration.hpp"
#include "model/MainThreadSlices.hpp"
#include "model/UnreadFile.hpp"

#include "EBML/MatroskaError.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "SkipDB/SkipQuery.hpp"
#include "TMDB/TMDBRedaction.hpp"
#include "Tagging/TagExecutionError.hpp"


#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <system_error>

namespace tessary {

namespace {

constexpr double castPhotoShare = 0.03;

// "%.1f" with "." whatever the locale (snprintf follows LC_NUMERIC).
std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result(text);
    std::ranges::replace(result, ',', '.');
    return result;
}

// Why the file system refused a save, in a sentence that names the cause. The
// writer raises these only before any byte of the file changed; a new copy that
// could not be made left nothing behind.
std::string refusedSaveMessage(const FileError& failure, const std::string& name,
                               const TessaryModel::WriteFailureContext& context) {
    const std::string unchanged = " The original file wasn't changed.";
    // Once the new copy has its name, what refuses is about the copy, which the
    // error's own sentence names.
    if (context.saveMode == SaveMode::newCopy && context.copyLeft) return failure.errorDescription() + unchanged;
    const std::error_condition cause = failure.code().default_error_condition();
    const bool makingCopy = context.saveMode == SaveMode::newCopy;
    if (cause == std::errc::permission_denied) {
        if (makingCopy && failure.path() == context.file) {
            return "Tessary couldn't make a new copy of " + name + ": you don't have permission to read it." +
                   unchanged;
        }
        if (makingCopy) {
            return "Tessary isn't allowed to add a new copy of " + name +
                   " beside it: you don't have permission to write to its folder." + unchanged;
        }
        return "Tessary isn't allowed to change " + name + ": you don't have permission to write to it." + unchanged;
    }
    if (cause == std::errc::read_only_file_system) {
        return name + " is on a read-only volume, so Tessary couldn't " +
               (makingCopy ? "make a new copy beside it." : "write to it.") + unchanged;
    }
    // What a file or folder marked immutable or append-only answers to a write,
    // named by the attribute it has; without either the system's words stand.
    const FileSystemCalls::ChangeAttributes& marked = context.attributes;
    if (cause == std::errc::operation_not_permitted && (marked.immutable || marked.appendOnly)) {
        if (makingCopy) {
            return "The folder of " + name + " is marked " + (marked.immutable ? "immutable" : "append-only") +
                   ", so Tessary couldn't make a new copy in it." + unchanged;
        }
        if (marked.immutable) return name + " is marked immutable, so no program may change it." + unchanged;
        return name + " is marked append-only, so programs may only add to its end and Tessary couldn't update it." +
               unchanged;
    }
    if (failure.isNoSpace()) {
        if (makingCopy) return "There isn't enough free space beside " + name + " for a new copy of it." + unchanged;
        return "There isn't enough free space on the volume of " + name + " to update it." + unchanged;
    }
    return failure.errorDescription() + unchanged;
}

// The rollback journal (the recovery backup, in its folder on this computer)
// could not be written: the save never began, so neither the file nor a copy
// of it was opened for writing.
std::string backupNotWrittenMessage(const MatroskaError& failure, const std::string& name,
                                    const TessaryModel::WriteFailureContext& context) {
    const std::string why = failure.kind() == MatroskaError::Kind::noSpaceForJournal
                                ? "There isn't enough free space on this computer's disk for the recovery backup "
                                  "Tessary keeps while it saves, so "
                                : "Tessary couldn't write to the recovery backup's folder on this computer, so ";
    const std::string unchanged = " The original file wasn't changed.";
    if (context.saveMode != SaveMode::newCopy) return why + "it didn't start writing to " + name + "." + unchanged;
    if (context.copyLeft) return why + "the new copy of " + name + " didn't get its tags." + unchanged;
    return why + "it didn't make a new copy of " + name + "." + unchanged;
}

// What a save refused before any byte of the file changed did not do.
std::string notDone(const TessaryModel::WriteFailureContext& context) {
    if (context.saveMode != SaveMode::newCopy) return "Tessary didn't start writing to it.";
    const bool copyMade = context.copyLeft || context.copyRemoved;
    return copyMade ? "the new copy of it didn't get its tags." : "Tessary didn't make a new copy of it.";
}

// Another program has the file, or had it since it was read: it is still
// writing it, another file was put under its name, or it was changed so that
// no save may follow. Refused before any byte of it changed, and before a copy
// was made unless it changed while it was copied; the details edited were
// never written into another file.
std::string notAsReadMessage(const MatroskaError& failure, const std::string& name,
                             const TessaryModel::WriteFailureContext& context) {
    switch (failure.kind()) {
    case MatroskaError::Kind::stillBeingWritten:
        return name + " is still being written by another program, so " + notDone(context) +
               " Add it to the list again once it is complete. The original file wasn't changed.";
    case MatroskaError::Kind::replacedSinceRead:
        return name + " was replaced by another file since Tessary read it, so " + notDone(context) +
               " Add it to the list again to read the new file. The file now under that name wasn't changed.";
    default:
        return name + " was changed by another program since it was read, so " + notDone(context) +
               " Add it to the list again to read it as it is now. The original file wasn't changed.";
    }
}

// What a refusal that no permission explains (EPERM) may come from: the
// attributes of the file saved in place, or of the folder a new copy goes in
// (beside the file). Looked at on the saving thread, since the file's volume
// may be slow to answer.
FileSystemCalls::ChangeAttributes attributesBehind(const std::exception_ptr& error, const std::filesystem::path& file,
                                                   SaveMode mode) {
    try {
        std::rethrow_exception(error);
    } catch (const FileError& failure) {
        if (failure.code().default_error_condition() != std::errc::operation_not_permitted) return {};
        return FileSystemCalls::changeAttributes(mode == SaveMode::newCopy ? file.parent_path() : file);
    } catch (...) {
        return {};
    }
}

// Where the new copy a failed save made was left.
std::string copyLeftSentence(const std::filesystem::path& copy, const std::string& name,
                             const std::filesystem::path& file) {
    if (copy.parent_path() == file.parent_path()) {
        return "An unfinished new copy, \u201C" + copy.filename().string() + "\u201D, was left beside " + name + ".";
    }
    return "An unfinished new copy of " + name + " was left at \u201C" + copy.string() + "\u201D.";
}

// A file's share of a batch's progress: its size.
double savingWeight(const QueuedFileItem& item) {
    return item.parsedMKV ? std::max(1.0, static_cast<double>(item.parsedMKV->fileSize)) : 1.0;
}

} // namespace

// Everything one batch holds from its start to its end.
struct TessaryModel::SavingBatch {
    std::vector<UUID> ids;
    // Each file's share of the progress, beside its id: a node per file (a tree,
    // then a hash table) took a millisecond or two of the turn that starts the save.
    std::vector<double> weights;
    double totalWeight = 1;
    double doneWeight = 0;
    TagWriteOptions options;
    std::shared_ptr<SavingServices> services;
    // Requested by a stop; ends the cast-photo downloads, never a write or a skip lookup.
    std::stop_source stop;
    std::size_t position = 0;
    // Run once each, after the batch's end.
    std::vector<std::function<void()>> endWaiters;

    // The file whose turn it is.
    struct Turn {
        UUID id;
        std::string name;
        std::filesystem::path url;
        MediaMetadata queuedMetadata; // the file's metadata at its turn
        MediaMetadata metadata;       // what is written: cast photos filled, chapters and timings composed
        double weight = 1;
        double baseShare = 0;
        // The file's pending chapter changes and timings as its turn began (the timings its own lookup found).
        std::optional<ChapterImport> chapterImport;
        std::map<std::int64_t, std::string> chapterNameEdits;
        std::optional<std::vector<SkipSegment>> skipSegments;
    };
    Turn turn;
};

struct TessaryModel::SavingOutcome {
    std::optional<TagExecutionResult> result;
    // The written file as read back, with its chapter list, made on the worker.
    SharedMatroskaFile structure;
    std::exception_ptr error;
    // The new copy the save made before it failed, or whether it took it away again.
    std::optional<std::filesystem::path> copyLeft;
    bool copyRemoved = false;
    // What the file system's refusal may have come from (WriteFailureContext).
    FileSystemCalls::ChangeAttributes attributes;
};

void TessaryModel::tagAllReady() {
    if (isWritingBatch_) {
        return;
    }
    // Each file's weight is taken as the queue is walked: found again by id, one
    // by one, the files of a long queue cost the save's first turn a millisecond or two.
    std::vector<UUID> ids;
    std::vector<double> weights;
    for (const QueuedFileItem& item : items_) {
        if (item.status == QueuedFileStatus::ready) {
            ids.push_back(item.id);
            weights.push_back(savingWeight(item));
        }
    }
    if (!ids.empty()) {
        runBatch(std::move(ids), std::move(weights));
    }
}

void TessaryModel::tagItem(const UUID& id) {
    // A file whose read failed has no structure to save into: a write would
    // take the guess from its name for its tags and remove those it holds.
    const QueuedFileItem* item = queue_->find(id);
    if (!isWritingBatch_ && (item == nullptr || !failedToRead(*item))) {
        runBatch({id});
    }
}

void TessaryModel::runBatch(std::vector<UUID> ids) {
    std::vector<double> weights;
    weights.reserve(ids.size());
    for (const UUID& id : ids) {
        const QueuedFileItem* found = queue_->find(id);
        weights.push_back(found != nullptr ? savingWeight(*found) : 1.0);
    }
    runBatch(std::move(ids), std::move(weights));
}

void TessaryModel::runBatch(std::vector<UUID> ids, std::vector<double> weights) {
    auto batch = std::make_shared<SavingBatch>();
    batch->options = settings_->writeOptions();
    batch->services = savingServices_;
    setWritingBatch(true);
    setStoppingBatch(false);
    isStoppingForQuit_ = false;
    setBatchProgress(0);
    setBatchDetailText({});
    const QueuedFileItem* first = ids.empty() ? nullptr : queue_->find(ids.front());
    if (first != nullptr) {
        batchCurrentFileName_ = first->url.filename().string();
        batchWaitingCount_ = static_cast<std::int64_t>(ids.size()) - 1;
    } else {
        batchCurrentFileName_ = std::nullopt;
        batchWaitingCount_ = 0;
    }
    batch->totalWeight = std::max(1.0, std::accumulate(weights.begin(), weights.end(), 0.0));
    batch->weights = std::move(weights);
    batchTally_ = {.serial = batchTally_.serial + 1, .total = static_cast<std::int64_t>(ids.size()), .running = true};
    batch->ids = std::move(ids);
    savingBatch_ = batch;
    tellBatchChanged();
    // The batch runs as a task of its own: its first step comes after this call
    // returns, on a turn of its own (not a posted call, which would run in the
    // turn that lays out and paints the batch's start).
    batchStart_->wake();
}

void TessaryModel::stopBatch() {
    if (!isWritingBatch_) {
        return;
    }
    setStoppingBatch(true);
    batchWaitingCount_ = 0;
    setBatchStatusText("Stopping after this file…");
    if (savingBatch_) {
        savingBatch_->stop.request_stop();
    }
}

void TessaryModel::stopForQuit(std::function<void()> completion) {
    isStoppingForQuit_ = true;
    cancelPlexSendsForQuit();
    if (isWritingBatch_) {
        stopBatch();
        if (savingBatch_) {
            savingBatch_->endWaiters.push_back([this, completion = std::move(completion)] {
                cancelPlexSendsForQuit();
                completion();
            });
            return;
        }
    }
    isStoppingForQuit_ = false;
    completion();
}

bool TessaryModel::savingStopAsked(const SavingBatch& batch) const {
    return isStoppingBatch_ || batch.stop.stop_requested();
}

const QueuedFileItem* TessaryModel::nextSavingItem(SavingBatch& batch) const {
    for (; !savingStopAsked(batch) && batch.position < batch.ids.size(); ++batch.position) {
        const QueuedFileItem* found = queue_->find(batch.ids[batch.position]);
        // A file still being read, or whose read failed, is passed over: its saved
        // tags are not known, and a write would replace them with a guess from its name.
        if (found != nullptr && found->status != QueuedFileStatus::reading && !failedToRead(*found)) {
            return found;
        }
    }
    return nullptr;
}

void TessaryModel::nextSavingFile(const std::shared_ptr<SavingBatch>& batch) {
    const QueuedFileItem* item = nextSavingItem(*batch);
    if (item == nullptr) {
        endSavingBatch(batch);
        return;
    }
    SavingBatch::Turn turn;
    turn.id = item->id;
    turn.name = item->url.filename().string();
    turn.url = item->url;
    // Every detail the write takes is taken here, at one moment: what is edited
    // from now on stays on the row for the next save (takesEdits).
    turn.queuedMetadata = item->metadata;
    turn.metadata = item->metadata;
    turn.chapterImport = item->chapterImport;
    turn.chapterNameEdits = item->chapterNameEdits;
    turn.skipSegments = item->skipSegments;
    if (batch->position < batch->weights.size()) turn.weight = batch->weights[batch->position];
    batch->turn = std::move(turn);
    const SavingBatch::Turn& current = batch->turn;
    const auto count = batch->ids.size();
    batchCurrentFileName_ = current.name;
    batchWaitingCount_ = savingStopAsked(*batch) ? 0 : static_cast<std::int64_t>(count - batch->position - 1);
    // A file whose cast has every photo it can get goes on without a round trip
    // through a worker that would fetch nothing.
    const bool castPhotos = batch->options.writeSidecarArtwork && TMDBMatcher::castPhotosMissing(current.metadata);
    const std::string stage = "Fetching cast photos";
    // The file's turn and its first step, told as one change of its row.
    modifyItem(current.id, [&](QueuedFileItem& file) {
        file.status = QueuedFileStatus::writing;
        file.editsMissedSave = false;
        file.writeProgress = 0;
        file.writeStage = castPhotos ? std::optional(WriteStageText{.stage = stage}) : std::nullopt;
        file.errorTitle = std::nullopt;
        file.errorMessage = std::nullopt;
    });
    setBatchStatusText(count == 1 ? "Saving " + current.name
                                  : "Saving " + std::to_string(batch->position + 1) + " of " + std::to_string(count) +
                                        " · " + current.name);
    setBatchProgress(batch->doneWeight / batch->totalWeight);

    if (!castPhotos) {
        savingSkipStep(batch);
        return;
    }
    setBatchDetailText(stage);
    // Either the batch's stop or the model's end ends the downloads; the fill
    // hands back the metadata the write takes.
    work_->run(
        *waiting_, batch->stop.get_token(),
        [services = batch->services, metadata = std::move(batch->turn.metadata)](std::stop_token stop) {
            return services->fillMissingCastPhotos(metadata, stop);
        },
        [this, batch](MediaMetadata filled) { afterCastPhotos(batch, std::move(filled)); },
        [this, batch](const JobFailure& failure) { castPhotosFailed(batch, failure); });
}

// The turn's metadata went with the fill that threw: the file is not written and
// stays ready with its edits, its sentence shows, and the batch goes on. A fill
// the batch's stop ended shows nothing, and the batch ends.
void TessaryModel::castPhotosFailed(const std::shared_ptr<SavingBatch>& batch, const JobFailure& failure) {
    putBackUnwritten(*batch);
    jobFailed(failure);
    if (savingStopAsked(*batch)) {
        endSavingBatch(batch);
        return;
    }
    afterSavingOutcome(batch, true);
}

void TessaryModel::putBackUnwritten(const SavingBatch& batch) {
    modifyItem(batch.turn.id, [](QueuedFileItem& file) {
        file.status = QueuedFileStatus::ready;
        file.writeProgress = 0;
        file.writeStage = std::nullopt;
    });
}

void TessaryModel::afterCastPhotos(const std::shared_ptr<SavingBatch>& batch, MediaMetadata filled) {
    if (savingStopAsked(*batch)) {
        putBackUnwritten(*batch);
        endSavingBatch(batch);
        return;
    }
    SavingBatch::Turn& turn = batch->turn;
    turn.metadata = std::move(filled);
    modifyItem(turn.id, [](QueuedFileItem& file) { file.writeProgress = castPhotoShare; });
    setBatchProgress((batch->doneWeight + turn.weight * castPhotoShare) / batch->totalWeight);
    turn.baseShare = castPhotoShare;
    savingSkipStep(batch);
}

void TessaryModel::savingSkipStep(const std::shared_ptr<SavingBatch>& batch) {
    const UUID id = batch->turn.id;
    const QueuedFileItem* found = queue_->find(id);
    if (!batch->options.writeSkipMarkers || found == nullptr) {
        startSavingWrite(batch);
        return;
    }
    // A length that cannot be used counts as unknown, as for the lookup itself.
    const auto length = FileDuration::seconds(*found);
    const auto query = SkipQuery::make(found->metadata, length);
    // Details edited since the turn began may ask another question than the
    // one the write answers: they wait, with their timings, for the next save.
    // (Compared by question, not whole details: those hold every picture.)
    const auto taken = SkipQuery::make(batch->turn.queuedMetadata, length);
    if (query.has_value() != taken.has_value() || (query && query->key() != taken->key())) {
        startSavingWrite(batch);
        return;
    }
    if (!query) {
        modifyItem(id, [&](QueuedFileItem& file) {
            file.skipLookup = SkipLookupState::unavailable(query.error().reason());
            file.skipLookupKey = std::nullopt;
            file.skipSegments = std::nullopt;
        });
        batch->turn.skipSegments = std::nullopt;
        startSavingWrite(batch);
        return;
    }
    if (found->skipLookup.isDone() && found->skipLookupKey == query->key()) {
        startSavingWrite(batch);
        return;
    }
    const std::string stage = "Looking up intro and credits timings…";
    modifyItem(id, [&](QueuedFileItem& file) { file.writeStage = WriteStageText{.stage = stage}; });
    setBatchDetailText(stage);
    awaitSavingSkipLookup(id, [this, batch] {
        if (savingStopAsked(*batch)) {
            putBackUnwritten(*batch);
            endSavingBatch(batch);
            return;
        }
        // The lookup's timings are the save's own, not an edit made meanwhile.
        if (const QueuedFileItem* looked = queue_->find(batch->turn.id)) batch->turn.skipSegments = looked->skipSegments;
        startSavingWrite(batch);
    });
}

void TessaryModel::startSavingWrite(const std::shared_ptr<SavingBatch>& batch) {
    SavingBatch::Turn& turn = batch->turn;
    const QueuedFileItem* found = queue_->find(turn.id);
    if (found == nullptr) {
        ++batch->position;
        nextSavingFile(batch);
        return;
    }
    turn.metadata.skipSegments = turn.skipSegments;
    turn.metadata.chapterImport = turn.chapterImport;
    turn.metadata.chapterNameEdits =
        turn.chapterNameEdits.empty() ? std::nullopt : std::optional(turn.chapterNameEdits);

    const SavingScale scale{.baseShare = turn.baseShare,
                            .doneWeight = batch->doneWeight,
                            .weight = turn.weight,
                            .totalWeight = batch->totalWeight};
    const SavingProgressLink link =
        openSavingProgress([this, id = turn.id, scale](const TagWriteProgress& report) {
            showSavingProgress(id, scale, report);
        });
    work_->run(
        *computing_,
        // The turn's metadata goes to the write whole: nothing reads it after, and
        // a copy would copy every picture it holds.
        [services = batch->services, metadata = std::move(turn.metadata), url = turn.url, options = batch->options,
         known = found->parsedMKV, progress = link.send, helpers = coreHelpers()](std::stop_token) {
            // Every failure becomes the file's texts, whatever was thrown.
            SavingOutcome outcome;
            std::optional<std::filesystem::path> copyMade;
            try {
                outcome.result = services->execute(metadata, TagExecutionRequest{
                                                                 .videoURL = url,
                                                                 .options = options,
                                                                 .copyDestinationURL = std::nullopt,
                                                                 .knownStructure = known ? &*known : nullptr,
                                                                 .check = WriteCheck::automatic,
                                                                 .progress = progress,
                                                                 .testStepHook = {},
                                                                 .onCopyMade =
                                                                     [&copyMade](const std::filesystem::path& copy) {
                                                                         copyMade = copy;
                                                                     },
                                                                 .onCopyRemoved =
                                                                     [&copyMade, &outcome] {
                                                                         copyMade.reset();
                                                                         outcome.copyRemoved = true;
                                                                     },
                                                                 .helpers = helpers,
                                                             });
                if (auto& readBack = outcome.result->mkvResult.parsedAfterWrite) {
                    outcome.structure = withChapterList(std::move(*readBack), known);
                    readBack.reset();
                }
            } catch (...) {
                outcome.error = std::current_exception();
                outcome.copyLeft = copyMade;
                outcome.attributes = attributesBehind(outcome.error, url, options.saveMode);
            }
            return outcome;
        },
        [this, batch, finish = link.finish](SavingOutcome outcome) {
            finish();
            if (!outcome.result) {
                recordSavingFailure(batch, outcome);
                return;
            }
            if (outcome.structure) {
                recordSavingSuccess(batch, *outcome.result, std::move(outcome.structure));
                return;
            }
            // The writer read nothing back: read the written file again, off this thread.
            work_->run(
                *computing_,
                [url = outcome.result->mkvResult.outputURL, helpers = coreHelpers()](std::stop_token) -> SharedMatroskaFile {
                    try {
                        return withChapterList(MatroskaParser::parse(url, ClusterScan::automatic, {},
                                                                     DecodedMemory::defaultBound, helpers));
                    } catch (...) {
                        return std::nullopt;
                    }
                },
                [this, batch, result = *outcome.result](SharedMatroskaFile structure) {
                    recordSavingSuccess(batch, result, std::move(structure));
                });
        });
}

void TessaryModel::showSavingProgress(const UUID& id, const SavingScale& scale, const TagWriteProgress& report) {
    const double share = scale.baseShare + (1 - scale.baseShare) * report.fraction();
    const WriteStageText text = savingStageText(report);
    if (const QueuedFileItem* found = queue_->find(id); found != nullptr && found->status == QueuedFileStatus::writing) {
        modifyItem(id, [&](QueuedFileItem& file) {
            file.writeProgress = share;
            file.writeStage = text;
        });
    }
    setBatchDetailText(text.line());
    setBatchProgress(std::min((scale.doneWeight + scale.weight * share) / scale.totalWeight, 1.0));
}

std::string TessaryModel::finishedSummary(const TagExecutionResult& result) {
    std::string tail = "In file";
    if (const auto sidecars = result.sidecarReport.outcomeSummary()) {
        tail += " · " + *sidecars;
    }
    if (const auto left = result.sidecarReport.notRemovedURLs.size(); left > 0) {
        tail += " · " + std::to_string(left) + " old file" + (left == 1 ? "" : "s") + " couldn't be removed";
    }
    return "Done in " + oneDecimal(result.mkvResult.durationSeconds) + " s · " + tail;
}

void TessaryModel::recordSavingSuccess(const std::shared_ptr<SavingBatch>& batch, const TagExecutionResult& result,
                                       SharedMatroskaFile structure) {
    const SavingBatch::Turn& turn = batch->turn;
    const QueuedFileItem* found = queue_->find(turn.id);
    if (found == nullptr) {
        // Removed from the queue while it was written: saved all the same.
        ++batchTally_.saved;
        afterSavingOutcome(batch, false);
        return;
    }
    // Edits that reached the file while it was written are not in the file on
    // disk: it stays ready, and its pending chapter changes stay with it.
    const bool savedAsQueued = found->metadata == turn.queuedMetadata && found->chapterImport == turn.chapterImport &&
                               found->chapterNameEdits == turn.chapterNameEdits &&
                               found->skipSegments == turn.skipSegments;
    const bool inPlace = batch->options.saveMode == SaveMode::inPlace;
    // The read-back is of the file written only when it read the node written:
    // another file moved over the name meanwhile is not the one this row read,
    // and a drop of its path reads it again.
    const auto& written = result.mkvResult.writtenNode;
    const bool readBackOfAnother = inPlace && structure && written &&
                                   (!structure->readNode || structure->readNode->device != written->device ||
                                    structure->readNode->inode != written->inode);
    modifyItem(turn.id, [&](QueuedFileItem& file) {
        file.status = savedAsQueued ? QueuedFileStatus::finished : QueuedFileStatus::ready;
        file.editsMissedSave = !savedAsQueued;
        file.writeProgress = savedAsQueued ? 1.0 : 0.0;
        file.writeStage = std::nullopt;
        file.outputURL = result.mkvResult.outputURL;
        file.writeDuration = result.mkvResult.durationSeconds;
        file.writtenSidecarCount = static_cast<std::int64_t>(result.sidecarReport.writtenURLs.size());
        file.skippedSidecarCount = static_cast<std::int64_t>(result.sidecarReport.skippedExistingURLs.size());
        if (readBackOfAnother) {
            file.notAsRead = true;
        } else if (structure && inPlace) {
            file.parsedMKV = std::move(structure);
        }
        if (savedAsQueued) {
            file.chapterImport = std::nullopt;
            file.chapterNameEdits.clear();
        }
        file.recountChapters();
    });
    ++savedSidecarsRevision_;
    ++batchTally_.saved;
    noteBatchChanged();
    if (!isStoppingForQuit_) {
        handSavedFileToPlex(turn.id);
    }
    // Added in place: a copy of every earlier record per save would grow with the batch.
    finished_.insert(finished_.begin(), FinishedTagRecord{
                                            .id = UUID::random(),
                                            .fileName = result.mkvResult.outputURL.filename().string(),
                                            .outputURL = result.mkvResult.outputURL,
                                            .summary = finishedSummary(result),
                                            .durationSeconds = result.mkvResult.durationSeconds,
                                        });
    emit finishedChanged();
    afterSavingOutcome(batch, true);
}

TessaryModel::WriteFailureTexts TessaryModel::writeFailureTexts(const std::exception_ptr& error,
                                                                const std::string& name,
                                                                const WriteFailureContext& context) {
    WriteFailureTexts texts;
    std::string details;
    // A copy that has its new tags (its sidecars stopped) is no unfinished one.
    bool copyUnfinished = true;
    try {
        std::rethrow_exception(error);
    } catch (const MatroskaError& failure) {
        switch (failure.kind()) {
        case MatroskaError::Kind::rollbackFailed:
            texts.title = "Writing stopped — the file isn't restored yet";
            texts.message = "Tessary lost touch with " + name +
                            " partway through and couldn't put it back yet. Its backup is kept on this computer, "
                            "and Tessary will restore the file when it can reach it again. Its video and audio "
                            "weren't touched.";
            details = failure.technicalDetails();
            texts.fileWasRestored = false;
            break;
        case MatroskaError::Kind::rolledBack:
            texts.title = "Writing stopped — original file was restored";
            texts.message = failure.reason() +
                            " Tessary restored the original file from its recovery backup and verified it unchanged.";
            details = failure.detail();
            texts.fileWasRestored = true;
            break;
        // Refusals before the first byte of the file changed: nothing was
        // written, so nothing was restored.
        case MatroskaError::Kind::noSpaceForJournal:
        case MatroskaError::Kind::journalNotWritten:
            texts.title = "Writing stopped — original file wasn't changed";
            texts.message = backupNotWrittenMessage(failure, name, context);
            details = failure.technicalDetails();
            texts.fileWasRestored = false;
            break;
        case MatroskaError::Kind::stillBeingWritten:
        case MatroskaError::Kind::replacedSinceRead:
        case MatroskaError::Kind::changedSinceRead:
            texts.title = "Writing stopped — original file wasn't changed";
            texts.message = notAsReadMessage(failure, name, context);
            details = failure.technicalDetails();
            texts.fileWasRestored = false;
            texts.notAsRead = true;
            break;
        case MatroskaError::Kind::notMatroska:
        case MatroskaError::Kind::corruptedStructure:
        case MatroskaError::Kind::metadataTooLarge:
        case MatroskaError::Kind::encodingError:
        case MatroskaError::Kind::ioError:
        case MatroskaError::Kind::safetyViolation:
        case MatroskaError::Kind::verificationFailed:
            texts.title = "Writing stopped — original file wasn't changed";
            texts.message = failure.errorDescription();
            details = failure.technicalDetails();
            texts.fileWasRestored = false;
            break;
        }
    } catch (const FileError& failure) {
        // The file, its folder or its volume refused the save before any
        // byte of it changed: nothing was written, so nothing was restored.
        texts.title = "Writing stopped — original file wasn't changed";
        texts.message = refusedSaveMessage(failure, name, context);
        details = failure.technicalDetails();
        texts.fileWasRestored = false;
    } catch (const TagExecutionError& failure) {
        texts.title = "Tags saved — sidecar files stopped";
        texts.message = name + " has its new tags. Writing its NFO and pictures beside it stopped partway; those "
                               "already there are unchanged or updated.";
        details = failure.reason();
        texts.fileWasRestored = false;
        copyUnfinished = false;
    } catch (const std::exception& failure) {
        texts.title = "Writing stopped — original file was restored";
        texts.message = "Something went wrong while updating " + name + ". The original file was restored unchanged.";
        details = describe(failure).sentence;
        texts.fileWasRestored = true;
    } catch (...) {
        texts.title = "Writing stopped — original file was restored";
        texts.message = "Something went wrong while updating " + name + ". The original file was restored unchanged.";
        details = "An unknown error was thrown.";
        texts.fileWasRestored = true;
    }
    if (context.copyLeft && copyUnfinished) {
        texts.message += " " + copyLeftSentence(*context.copyLeft, name, context.file);
    } else if (context.copyRemoved) {
        texts.message += " Tessary removed the unfinished new copy.";
    }
    texts.technicalDetails = TMDBRedaction::sanitiseText(details, std::nullopt);
    return texts;
}

void TessaryModel::recordSavingFailure(const std::shared_ptr<SavingBatch>& batch, const SavingOutcome& outcome) {
    const WriteFailureTexts texts = writeFailureTexts(outcome.error, batch->turn.name,
                                                      {.saveMode = batch->options.saveMode,
                                                       .file = batch->turn.url,
                                                       .copyLeft = outcome.copyLeft,
                                                       .copyRemoved = outcome.copyRemoved,
                                                       .attributes = outcome.attributes});
    const bool recorded = modifyItem(batch->turn.id, [&](QueuedFileItem& file) {
        file.status = QueuedFileStatus::failed;
        file.writeProgress = 0;
        file.writeStage = std::nullopt;
        file.errorTitle = texts.title;
        file.errorMessage = texts.message;
        file.errorTechnicalDetails = texts.technicalDetails;
        file.fileWasRestored = texts.fileWasRestored;
        file.notAsRead = file.notAsRead || texts.notAsRead;
    });
    ++batchTally_.failed;
    noteBatchChanged();
    afterSavingOutcome(batch, recorded);
}

void TessaryModel::afterSavingOutcome(const std::shared_ptr<SavingBatch>& batch, bool recorded) {
    if (recorded) {
        batch->doneWeight += batch->turn.weight;
        setBatchProgress(std::min(batch->doneWeight / batch->totalWeight, 1.0));
    }
    ++batch->position;
    nextSavingFile(batch);
}

void TessaryModel::endSavingBatch(const std::shared_ptr<SavingBatch>& batch) {
    if (savingBatch_ != batch) {
        return;
    }
    setWritingBatch(false);
    setStoppingBatch(false);
    isStoppingForQuit_ = false;
    batchCurrentFileName_ = std::nullopt;
    batchWaitingCount_ = 0;
    batchTally_.running = false;
    setBatchStatusText({});
    setBatchDetailText({});
    savingBatch_ = nullptr;
    tellBatchChanged();
    // Those waiting for the batch run after its end, each once.
    for (auto& waiter : std::exchange(batch->endWaiters, {})) {
        QMetaObject::invokeMethod(this, std::move(waiter), Qt::QueuedConnection);
    }
}

} // namespace tessary
