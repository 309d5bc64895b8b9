/*
 * Works out what a save changes in a Matroska file: the title and the encoded Tags, Attachments
 * and Chapters payloads, each kept, removed or replaced. decide settles the choices without
 * encoding anything, and plan calls it first and then turns those choices into payloads, so both
 * start from the same answers. Chapters take two stages: decide applies the pending import and
 * renames, then planChapters lays the skip markers over that result. The three payloads start as
 * keep and change only when their step runs; isEmpty reads them and the title.
 */
#include "Edit/MatroskaEdit.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "Platform/Text.hpp"
#include "Skip/SkipChapterPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {
namespace {

// A list in which no segment is marked include counts as no request. planChapters relies on this
// test before it dereferences metadata.skipSegments.
bool includesSkipSegments(const MediaMetadata& metadata, const TagWriteOptions& options) {
    return options.writeSkipMarkers && metadata.skipSegments &&
           std::any_of(metadata.skipSegments->begin(), metadata.skipSegments->end(),
                       [](const SkipSegment& segment) { return segment.include; });
}

bool hasNameEdits(const MediaMetadata& metadata) {
    return metadata.chapterNameEdits && !metadata.chapterNameEdits->empty();
}

// The Info duration in nanoseconds; absent without one, or when it does not fit.
std::optional<std::uint64_t> durationNanoseconds(const MatroskaFile& mkv) {
    if (!mkv.info || !mkv.info->durationSeconds) return std::nullopt;
    // NaN and negative lengths count as 0. NaN needs its own test because std::max would hand it
    // back, and the range check below would then report no duration instead of 0.
    const double seconds = std::isnan(*mkv.info->durationSeconds) ? 0.0 : std::max(*mkv.info->durationSeconds, 0.0);
    const double nanoseconds = seconds * 1e9;
    // 2^64: anything at or above it, infinity included, has no 64-bit form.
    if (!(nanoseconds < 18446744073709551616.0)) return std::nullopt;
    // Converting a double outside the 64-bit range is undefined, so this must stay behind the
    // check above. A fraction of a nanosecond is dropped; 1.5 s gives 1500000000.
    return static_cast<std::uint64_t>(nanoseconds);
}

// The comparison is exact, so "intro" or "Intro " does not count.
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
                    // A chapter with a UID is looked up by UID alone, so one the plan has moved or
                    // renamed still counts as kept. Without a UID, the start time and the hidden
                    // flag must both agree. All planned editions are searched, not just the
                    // matching one.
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
            // A UID that is already set stays, and a chapter that is not new is left alone even
            // when it has none.
            if (atom.isNew() && !atom.uid) atom.uid = MatroskaChapterCodec::newUID();
        }
    }
}

// Only an Info holds a title, and none is added where the file has none: such a
// file keeps having no title, and everything else is written. The title is
// trimmed, and an empty one means none.
ElementChange<std::string> titleChange(const MediaMetadata& metadata, const TagWriteOptions& options,
                                       const MatroskaFile& mkv) {
    if (!options.writeEmbeddedTags || !mkv.info) return ElementChange<std::string>::keep();
    std::string wanted = Text::trimmingWhitespaceAndNewlines(metadata.segmentTitle());
    const std::optional<std::string>& present = mkv.info->title;
    // An empty wanted title asks for a removal only when there is a title to remove; otherwise the
    // edit would count as a change.
    if (wanted.empty()) return present ? ElementChange<std::string>::remove() : ElementChange<std::string>::keep();
    if (present && Text::canonicallyEqual(wanted, *present)) return ElementChange<std::string>::keep();
    return ElementChange<std::string>::replace(std::move(wanted));
}

// A list rewritten into its element: an empty one takes the element out.
template <typename Record, typename Encode>
ElementChange<Bytes> rewritten(const std::vector<Record>& records, Encode encode) {
    // Never yields keep, so a part that goes through here makes isEmpty false even if the new
    // payload equals the old one. The encoder is not called for an empty list.
    return records.empty() ? ElementChange<Bytes>::remove() : ElementChange<Bytes>::replace(encode(records));
}

// The chapters: the import and hand renames as decided, then the skip markers.
void planChapters(MatroskaEdit& edit, const MediaMetadata& metadata, const TagWriteOptions& options,
                  const MatroskaFile& mkv, ChapterImporter::PendingChanges pending) {
    std::vector<ChapterEdition> current = std::move(pending.editions);
    const bool changed = pending.changed;
    edit.chaptersImported = pending.imported;
    edit.replacesChapters = pending.replaces;
    if (includesSkipSegments(metadata, options)) {
        // The planner gets the chapters as they stand after import and renames, not those of the
        // file, so the markers are fitted to what will be written.
        SkipChapterPlan plan = SkipChapterPlanner::plan(current, *metadata.skipSegments, durationNanoseconds(mkv));
        if (auto* planned = std::get_if<SkipChapterPlan::Planned>(&plan.value)) {
            // Has to run before the next line moves planned->editions away.
            edit.removedSkipChapters = removedSkipChapters(current, planned->editions);
            edit.chaptersWritten = std::move(planned->editions);
            edit.skipMarkerNotes = std::move(planned->notes);
        }
    }
    // Reached without planned skip chapters, when the import or renames alone decide: they are
    // written only if they changed something.
    if (!edit.chaptersWritten && changed) edit.chaptersWritten = std::move(current);
    if (!edit.chaptersWritten) {
        // With nothing to write, the chapters stay at keep, and an import that changed nothing is
        // not reported as one.
        edit.chaptersImported = false;
        return;
    }
    // Must come before the encoding, so that chaptersWritten and the payload carry the same UIDs.
    assignNewUIDs(*edit.chaptersWritten);
    edit.chapters = ElementChange<Bytes>::replace(MatroskaChapterCodec::encodeChaptersPayload(*edit.chaptersWritten));
}

} // namespace

// Looks at the request alone, not at the file. The answer can be true and the plan still empty,
// for example when a chapter import changes nothing.
bool MatroskaEdit::isRequested(const MediaMetadata& metadata, const TagWriteOptions& options) {
    return options.writeEmbeddedTags || options.writeEmbeddedArtwork || metadata.chapterImport.has_value() ||
           includesSkipSegments(metadata, options) || hasNameEdits(metadata);
}

std::optional<std::string> MatroskaEdit::Decisions::titleAfter(const MatroskaFile& mkv) const {
    if (!mkv.info || title.isRemove()) return std::nullopt;
    // What remains after the removal case is a replacement or a keep; a keep falls through to the
    // file's own title.
    if (const std::string* replacement = title.replacement()) return *replacement;
    return mkv.info->title;
}

MatroskaEdit::Decisions MatroskaEdit::decide(const MediaMetadata& metadata, const TagWriteOptions& options,
                                             const MatroskaFile& mkv) {
    Decisions decisions{.title = titleChange(metadata, options, mkv), .rewritesTags = options.writeEmbeddedTags};
    // The metadata document alone rewrites the attachments only for the kinds it describes.
    const bool rewritingAttachments =
        options.writeEmbeddedArtwork || (options.writeEmbeddedTags && options.writeKodiMetadataAttachment &&
                                         (metadata.kind.isFilm() || metadata.kind.isEpisode()));
    // Left absent otherwise, which plan takes as keeping the file's attachments.
    if (rewritingAttachments) decisions.attachments = MatroskaAttachmentCodec::planAttachments(metadata, mkv.attachments, options);
    decisions.chapters =
        ChapterImporter::applyPending(metadata.chapterImport, metadata.chapterNameEdits, mkv.chapters.editions);
    // Compares the file's chapters with the pending result, so it has to follow applyPending.
    decisions.chapterRenames = ChapterImporter::renames(mkv.chapters.editions, decisions.chapters);
    return decisions;
}

MatroskaEdit MatroskaEdit::plan(const MediaMetadata& metadata, const TagWriteOptions& options,
                                const MatroskaFile& mkv, const std::filesystem::path& path) {
    return plan(metadata, options, mkv, path, {});
}

MatroskaEdit MatroskaEdit::plan(const MediaMetadata& metadata, const TagWriteOptions& options,
                                const MatroskaFile& mkv, const std::filesystem::path& path,
                                MatroskaAttachmentCodec::RenderedPictures pictures) {
    Decisions decisions = decide(metadata, options, mkv);
    // The tags and attachments after the save start as the file's own, which is already the right
    // answer for a part that is not rewritten.
    MatroskaEdit edit{.title = std::move(decisions.title),
                      .tags = ElementChange<Bytes>::keep(),
                      .attachments = ElementChange<Bytes>::keep(),
                      .chapters = ElementChange<Bytes>::keep(),
                      .tagsAfter = mkv.tags,
                      .attachmentsAfter = mkv.attachments};
    if (decisions.rewritesTags) {
        edit.tagsAfter = MatroskaTagCodec::buildTags(metadata, mkv.tags);
        edit.tags = rewritten(edit.tagsAfter, MatroskaTagCodec::encodeTagsPayload);
    }
    if (decisions.attachments) {
        edit.attachmentsAfter =
            MatroskaAttachmentCodec::buildPlannedAttachments(*decisions.attachments, metadata, mkv.attachments, path,
                                                             std::move(pictures));
        // The encoder receives edit.attachmentFills along with the list, so payload and fills come
        // from the same call and belong together. With an empty list it does not run, and the
        // fills stay empty.
        edit.attachments = rewritten(edit.attachmentsAfter, [&edit](const std::vector<MatroskaAttachment>& list) {
            return MatroskaAttachmentCodec::encodeAttachmentsPayload(list, edit.attachmentFills);
        });
    }
    planChapters(edit, metadata, options, mkv, std::move(decisions.chapters));
    return edit;
}

// Only the four changes count; the lists describing the result are filled even when nothing
// changes.
bool MatroskaEdit::isEmpty() const noexcept {
    return title.isKeep() && tags.isKeep() && attachments.isKeep() && chapters.isKeep();
}

} // namespace tessary
