#include "EBML/ChapterImporter.hpp"
#include "EBML/MatroskaAttachmentCodec.hpp"
#include "EBML/MatroskaChapterCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "EBML/MatroskaParser.hpp"
#include "EBML/MatroskaTagCodec.hpp"
#include "EBML/MatroskaWriter.hpp"
#include "EBML/WriteProgressEmitter.hpp"
#include "Skip/SkipChapterPlanner.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Stage = TagWriteProgress::Stage;

std::uint64_t sizeOnDisk(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || status.st_size < 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

// The Info duration in nanoseconds; absent without one, or when it does not fit.
std::optional<std::uint64_t> durationNanoseconds(const MatroskaFile& mkv) {
    if (!mkv.info || !mkv.info->durationSeconds) return std::nullopt;
    const double seconds = std::isnan(*mkv.info->durationSeconds) ? 0.0 : std::max(*mkv.info->durationSeconds, 0.0);
    const double nanoseconds = seconds * 1e9;
    // 2^64: anything at or above it, infinity included, has no 64-bit form.
    if (!(nanoseconds < 18446744073709551616.0)) return std::nullopt;
    return static_cast<std::uint64_t>(nanoseconds);
}

bool isSkipChapterName(const ChapterAtom& atom) { return atom.name == "Intro" || atom.name == "Credits"; }

// The "Intro" and "Credits" chapters of the file's chapters that the plan drops.
std::vector<ChapterAtom> removedSkipChapters(const std::vector<ChapterEdition>& current,
                                             const std::vector<ChapterEdition>& planned) {
    std::vector<ChapterAtom> removed;
    for (const ChapterEdition& edition : current) {
        for (const ChapterAtom& atom : edition.atoms) {
            if (!isSkipChapterName(atom)) continue;
            bool kept = false;
            for (const ChapterEdition& plannedEdition : planned) {
                for (const ChapterAtom& candidate : plannedEdition.atoms) {
                    kept = kept || (atom.uid ? candidate.uid == atom.uid
                                             : candidate.startNs == atom.startNs && candidate.isHidden == atom.isHidden);
                }
            }
            if (!kept) removed.push_back(atom);
        }
    }
    return removed;
}

// New chapters get their UIDs now: the encoder would draw them itself, and then
// what is verified would not be what was written.
void assignNewUIDs(std::vector<ChapterEdition>& editions) {
    for (ChapterEdition& edition : editions) {
        for (ChapterAtom& atom : edition.atoms) {
            if (atom.isNew() && !atom.uid) atom.uid = MatroskaChapterCodec::newUID();
        }
    }
}

std::string describe(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->errorDescription();
    return error.what();
}

} // namespace

MatroskaWriteResult MatroskaWriter::write(const MediaMetadata& metadata, const fs::path& url,
                                          const TagWriteOptions& options,
                                          const std::optional<fs::path>& copyDestinationURL, WriteCheck check,
                                          ClusterScan clusterScan, const std::optional<MatroskaFile>& knownStructure,
                                          const TagWriteProgressCallback& progress,
                                          const WriteFailureHook& testFailureHook) const {
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const bool newCopy = options.saveMode == SaveMode::newCopy;

    // Where the write goes, and what must be settled before anything is touched.
    fs::path destination = url;
    if (newCopy) {
        destination = copyDestinationURL ? *copyDestinationURL : defaultCopyURL(url);
        refuseCopyOnto(url, destination);
    }
    recoverEarlierWrites(url);
    if (newCopy) {
        // The copy replaces whatever is at the destination; an unfinished write
        // there is settled first, so that its journal never meets the new copy.
        recoverEarlierWrites(destination);
        makeCopy(url, destination, knownStructure ? knownStructure->fileSize : sizeOnDisk(url), progress);
    }

    const WriteCheck resolvedCheck = resolved(check, destination, *volumes_);
    const bool reuse = !newCopy && knownStructure && MatroskaParser::isUnchanged(*knownStructure, destination);

    const bool includedSkipSegments =
        options.writeSkipMarkers && metadata.skipSegments &&
        std::any_of(metadata.skipSegments->begin(), metadata.skipSegments->end(),
                    [](const SkipSegment& segment) { return segment.include; });
    const bool hasNameEdits = metadata.chapterNameEdits && !metadata.chapterNameEdits->empty();
    const bool anythingToWrite = options.writeEmbeddedTags || options.writeEmbeddedArtwork ||
                                 metadata.chapterImport.has_value() || includedSkipSegments || hasNameEdits;

    // A file that may not be written is refused before it is read, hashed or
    // journaled: a journal of a write that cannot happen could never be applied.
    if (anythingToWrite) requireWritable(destination);

    std::optional<WriteProgressEmitter> emitterStorage;
    if (progress) emitterStorage.emplace(resolvedCheck, newCopy, !reuse, !anythingToWrite, progress);
    WriteProgressEmitter* emitter = emitterStorage ? &*emitterStorage : nullptr;

    // The structure.
    MatroskaFile mkv;
    if (reuse) {
        mkv = *knownStructure;
    } else {
        MatroskaParser::ParseProgress parseProgress;
        if (emitter != nullptr) {
            emitter->enter(Stage::readingStructure());
            parseProgress = [emitter](std::uint64_t done, std::uint64_t total) {
                emitter->updateFraction(Stage::readingStructure(),
                                        total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total));
            };
        }
        mkv = MatroskaParser::parse(destination, clusterScan, parseProgress);
    }

    // All audio and video data, hashed before the write.
    std::optional<std::string> clusterHash;
    if (resolvedCheck == WriteCheck::wholeFile) {
        HashProgress hashProgress;
        if (emitter != nullptr) {
            emitter->enter(Stage::hashingBeforeWrite(), 0, totalLength(mkv.clusterRanges));
            hashProgress = [emitter](std::uint64_t done, std::uint64_t total) {
                emitter->updateBytes(Stage::hashingBeforeWrite(), done, total);
            };
        }
        clusterHash = computeRangesSHA256(destination, mkv.clusterRanges, hashProgress);
    }

    if (!anythingToWrite) {
        if (emitter != nullptr) {
            emitter->finish(resolvedCheck == WriteCheck::wholeFile ? Stage::hashingBeforeWrite()
                                                                   : Stage::readingStructure());
        }
        MatroskaWriteResult result{.outputURL = destination,
                                   .durationSeconds = elapsed(),
                                   .clusterSHA256Hex = clusterHash,
                                   .tagsWrittenCount = static_cast<std::int64_t>(mkv.tags.size()),
                                   .usedNewCopy = newCopy,
                                   .check = resolvedCheck};
        for (const MatroskaAttachment& attachment : mkv.attachments) {
            result.attachmentsWrittenNames.push_back(attachment.fileName);
        }
        result.parsedAfterWrite = std::move(mkv);
        return result;
    }

    // The Info title and the Tags.
    std::optional<std::string> desiredTitle;
    std::vector<MatroskaTag> tags;
    std::optional<Bytes> tagsPayload;
    if (options.writeEmbeddedTags) {
        desiredTitle = metadata.segmentTitle();
        tags = MatroskaTagCodec::buildTags(metadata, mkv.tags);
        if (!tags.empty()) tagsPayload = MatroskaTagCodec::encodeTagsPayload(tags);
    } else {
        if (mkv.info) desiredTitle = mkv.info->title;
        tags = mkv.tags;
    }
    const std::optional<Bytes> infoPayload = buildUpdatedInfoPayload(mkv, desiredTitle);
    // Only an Info holds a title, and none is added where the file has none:
    // such a file keeps having no title, and everything else is written.
    const std::optional<std::string> expectedTitle = mkv.info ? desiredTitle : std::nullopt;

    // The Attachments. The metadata document alone rewrites them only for the
    // kinds it describes.
    const bool rewritingAttachments =
        options.writeEmbeddedArtwork ||
        (options.writeEmbeddedTags && options.writeKodiMetadataAttachment && metadata.writesNFO());
    std::vector<MatroskaAttachment> attachments;
    std::optional<Bytes> attachmentsPayload;
    if (rewritingAttachments) {
        attachments = MatroskaAttachmentCodec::buildAttachments(metadata, mkv.attachments, destination, options);
        if (!attachments.empty()) attachmentsPayload = MatroskaAttachmentCodec::encodeAttachmentsPayload(attachments);
    } else {
        attachments = mkv.attachments;
    }

    // The Chapters: an import, then hand renames, then the skip markers.
    std::vector<ChapterEdition> current = mkv.chapters.editions;
    bool chaptersChanged = false;
    bool replacingChapters = false;
    if (metadata.chapterImport) {
        if (auto imported = ChapterImporter::apply(*metadata.chapterImport, current)) {
            current = std::move(*imported);
            chaptersChanged = true;
            replacingChapters = metadata.chapterImport->mode == ChapterImportMode::replace;
        }
    }
    if (hasNameEdits) {
        if (auto renamed = ChapterImporter::applyNameEdits(*metadata.chapterNameEdits, current)) {
            current = std::move(*renamed);
            chaptersChanged = true;
        }
    }
    std::optional<std::vector<ChapterEdition>> chaptersToWrite;
    std::vector<std::string> skipMarkerNotes;
    std::vector<ChapterAtom> removedSkips;
    if (includedSkipSegments) {
        SkipChapterPlan plan = SkipChapterPlanner::plan(current, *metadata.skipSegments, durationNanoseconds(mkv));
        if (auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value)) {
            removedSkips = removedSkipChapters(current, planned->editions);
            chaptersToWrite = std::move(planned->editions);
            skipMarkerNotes = std::move(planned->notes);
        }
    }
    if (!chaptersToWrite && chaptersChanged) chaptersToWrite = std::move(current);
    std::optional<Bytes> chaptersPayload;
    if (chaptersToWrite) {
        assignNewUIDs(*chaptersToWrite);
        chaptersPayload = MatroskaChapterCodec::encodeChaptersPayload(*chaptersToWrite);
    }

    const auto isChapters = [](const EBMLElementHeader& element) { return element.id == MatroskaID::chapters; };
    if (chaptersPayload && std::count_if(mkv.level1Elements.begin(), mkv.level1Elements.end(), isChapters) >= 2) {
        throw MatroskaError::encodingError("The file has more than one Chapters element");
    }
    std::vector<ByteRange> protectedRanges = mkv.protectedRanges();
    if (chaptersPayload) {
        const auto chapters = std::find_if(mkv.level1Elements.begin(), mkv.level1Elements.end(), isChapters);
        if (chapters != mkv.level1Elements.end()) {
            const ByteRange extent = chapters->range();
            const auto found = std::find(protectedRanges.begin(), protectedRanges.end(), extent);
            if (found != protectedRanges.end()) protectedRanges.erase(found);
        }
    }

    const WritePlan plan = planInPlacePatches(mkv, protectedRanges, chaptersPayload, infoPayload,
                                              options.writeEmbeddedTags, tagsPayload, rewritingAttachments,
                                              attachmentsPayload);
    assertPlanSafety(plan, protectedRanges);

    // The bytes next to each patch, hashed before the write: the written-parts
    // check proves the write by them, and with either check they show, with the
    // length, whether someone else still writes the file.
    std::vector<ByteRange> patched;
    patched.reserve(plan.patches.size());
    for (const BytePatch& patch : plan.patches) patched.push_back(patch.range());
    WriteBaseline baseline{.fileSize = mkv.fileSize,
                           .guardRanges = guardRanges(patched, guardMargin, std::min(plan.finalFileSize, mkv.fileSize))};
    std::optional<WrittenParts> writtenParts;
    if (resolvedCheck == WriteCheck::writtenParts) {
        HashProgress guardProgress;
        if (emitter != nullptr) {
            emitter->enter(Stage::fingerprintingGuards(), 0, totalLength(baseline.guardRanges));
            guardProgress = [emitter](std::uint64_t done, std::uint64_t total) {
                emitter->updateBytes(Stage::fingerprintingGuards(), done, total);
            };
        }
        baseline.guardHash = computeRangesSHA256(destination, baseline.guardRanges, guardProgress);
        writtenParts = WrittenParts{.patches = plan.patches, .guardRanges = baseline.guardRanges, .guardHash = baseline.guardHash};
    } else {
        baseline.guardHash = computeRangesSHA256(destination, baseline.guardRanges);
    }

    // From here on the journal is on the disk: any failure rolls the file back.
    if (emitter != nullptr) emitter->enter(Stage::writingJournal());
    const RollbackJournal::CreatedJournal journal =
        journal_.createJournal(destination, mkv.fileSize, clusterHash, plan.patches, plan.finalFileSize,
                               fingerprintRanges(mkv.clusterRanges));

    MatroskaFile parsedAfterWrite;
    const auto rollBack = [&](const std::string& reason, const std::string& detail) {
        if (emitter != nullptr) emitter->enter(Stage::rollingBack());
        try {
            journal_.rollback(journal.record, journal.journalURL);
        } catch (const std::exception& rollbackError) {
            RollbackJournal::finish(journal.record);
            throw MatroskaError::rollbackFailed(detail, describe(rollbackError));
        }
        RollbackJournal::finish(journal.record);
        throw MatroskaError::rolledBack(reason, detail);
    };
    // The last look before the first byte changes: a file that grew or changed
    // since it was read (still being recorded or downloaded) is left as it is.
    try {
        if (emitter != nullptr) emitter->enter(Stage::applyingPatches());
        requireUnchanged(baseline, destination, mkv.fileSize);
    } catch (...) {
        try {
            journal_.retireJournal(journal.journalURL);
        } catch (const std::exception&) {
            // Nothing was patched, so a journal left here is one that recovery
            // finds nothing to undo in; the refusal is what the caller must hear.
        }
        RollbackJournal::finish(journal.record);
        throw;
    }
    try {
        applyPatches(plan, destination, emitter, testFailureHook, &baseline);
        if (testFailureHook) testFailureHook(WriteFailureStage::beforeVerification());
        parsedAfterWrite = verifyWrittenFile(destination, clusterScan, mkv, clusterHash, writtenParts, plan.patches,
                                             expectedTitle, options.writeEmbeddedTags, tags, rewritingAttachments,
                                             attachments, chaptersToWrite, replacingChapters, removedSkips, emitter);
        // A journal left behind would undo this verified write at the next
        // recovery; when it cannot be removed or defused, the write is undone now.
        journal_.retireJournal(journal.journalURL);
    } catch (const MatroskaError& error) {
        rollBack(error.errorDescription(), error.technicalDetails());
    } catch (const std::exception& error) {
        rollBack("Writing did not complete cleanly.", describe(error));
    } catch (...) {
        rollBack("Writing did not complete cleanly.", "An unknown error occurred.");
    }
    RollbackJournal::finish(journal.record);

    if (emitter != nullptr) {
        emitter->finish(resolvedCheck == WriteCheck::wholeFile ? Stage::verifyingHash()
                                                               : Stage::verifyingWrittenParts());
    }
    MatroskaWriteResult result{.outputURL = destination,
                               .durationSeconds = elapsed(),
                               .clusterSHA256Hex = clusterHash,
                               .tagsWrittenCount = static_cast<std::int64_t>(tags.size()),
                               .usedNewCopy = newCopy,
                               .check = resolvedCheck,
                               .parsedAfterWrite = std::move(parsedAfterWrite),
                               .skipMarkerNotes = std::move(skipMarkerNotes)};
    for (const MatroskaAttachment& attachment : attachments) result.attachmentsWrittenNames.push_back(attachment.fileName);
    result.chaptersImported = chaptersToWrite.has_value() && metadata.chapterImport.has_value() &&
                              ChapterImporter::apply(*metadata.chapterImport, mkv.chapters.editions).has_value();
    return result;
}

} // namespace tessary
