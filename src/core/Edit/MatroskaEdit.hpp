#pragma once

#include "EBML/BytePatch.hpp"
#include "Chapters/ChapterImporter.hpp"
#include "Edit/ElementChange.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Matroska/MatroskaAttachment.hpp"
#include "Matroska/MatroskaChapters.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Matroska/MatroskaTag.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/Base64.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// What one save puts into a Matroska file, worked out from the metadata, the
// options and the file as parsed, before any byte changes. The write carries it
// out and proves it; the write preview shows it.
struct MatroskaEdit {
    // The Segment title: kept, taken out, or the new one (trimmed). A file
    // without an Info always keeps its (absent) title.
    ElementChange<std::string> title;
    ElementChange<Bytes> tags;        // the Tags payload
    ElementChange<Bytes> attachments; // the Attachments payload
    // The data of large attachments kept from the file, which stands between the
    // payload's bytes without being loaded (copied from the file as it is written).
    std::vector<PatchFill> attachmentFills;
    ElementChange<Bytes> chapters;    // the Chapters payload; never taken out
    // The tags and attachments the file holds after the save, in file order.
    std::vector<MatroskaTag> tagsAfter;
    std::vector<MatroskaAttachment> attachmentsAfter;
    // What a replaced Chapters payload holds; new chapters already carry their UIDs.
    std::optional<std::vector<ChapterEdition>> chaptersWritten;
    // An import that replaces the file's chapters: none of them has to stay.
    bool replacesChapters = false;
    // The file's "Intro" and "Credits" chapters the skip markers take out.
    std::vector<ChapterAtom> removedSkipChapters;
    // The skip planner's notes when its chapters are written.
    std::vector<std::string> skipMarkerNotes;
    // The chapter import changed the chapters written.
    bool chaptersImported = false;

    // What a save decides before it builds any payload: the title, the names and
    // order of the attachments, and the chapters after the pending import and
    // hand renames with the names that change. Renders no picture and reads
    // nothing of the file, so the write preview shows exactly what a save does.
    struct Decisions {
        ElementChange<std::string> title;
        bool rewritesTags = false;
        // The attachments to write, in order; absent when the file keeps its own.
        std::optional<std::vector<MatroskaAttachmentCodec::PlannedAttachment>> attachments;
        // Before the skip markers, which need the file's keyframes and length.
        ChapterImporter::PendingChanges chapters;
        std::vector<ChapterImporter::PlannedRename> chapterRenames;

        // The Segment title of the file parsed as mkv after the save; absent for none.
        [[nodiscard]] std::optional<std::string> titleAfter(const MatroskaFile& mkv) const;

        bool operator==(const Decisions&) const = default;
    };

    [[nodiscard]] static Decisions decide(const MediaMetadata& metadata, const TagWriteOptions& options,
                                          const MatroskaFile& mkv);

    // Whether the options and the metadata ask for any change of the file at all;
    // without one a save only reads the file.
    [[nodiscard]] static bool isRequested(const MediaMetadata& metadata, const TagWriteOptions& options);

    // The edit a save of the metadata makes to the file parsed as mkv, which lies
    // at path (the attachments it keeps are read from there when they carry only a
    // range): the payloads built on decide's decisions. Throws what building the
    // attachments throws.
    [[nodiscard]] static MatroskaEdit plan(const MediaMetadata& metadata, const TagWriteOptions& options,
                                           const MatroskaFile& mkv, const std::filesystem::path& path);
    // The same with the pictures already rendered (MatroskaAttachmentCodec::renderPictures
    // of the same metadata and options), used only where the attachments are rewritten.
    [[nodiscard]] static MatroskaEdit plan(const MediaMetadata& metadata, const TagWriteOptions& options,
                                           const MatroskaFile& mkv, const std::filesystem::path& path,
                                           MatroskaAttachmentCodec::RenderedPictures pictures);

    // Nothing of the file changes.
    [[nodiscard]] bool isEmpty() const noexcept;

    bool operator==(const MatroskaEdit&) const = default;
};

} // namespace tessary
