#pragma once

#include "Tagging/PlannedSidecarFile.hpp"
#include "Tagging/SidecarFileAction.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One row of the details a save writes, or of a chapter name it changes.
struct FieldChangePreview {
    std::string label; // also the row's identity
    std::optional<std::string> before; // absent when the old value is not shown
    std::string after;

    // No old value shown, or one that differs from the new.
    [[nodiscard]] bool isChanged() const { return !before || *before != after; }

    bool operator==(const FieldChangePreview&) const = default;
};

// A cast photo a save first downloads from TMDB and then writes.
struct FetchedSidecarPreview {
    static constexpr std::string_view castPhotoRoleDescription = "Cast photo (Kodi), from TMDB on Save";

    std::filesystem::path url; // its path is the item's identity
    std::string roleDescription;
    SidecarFileAction action; // create, replace or skipExisting

    [[nodiscard]] std::string fileName() const;
    // The holding folder's name, "/", the file name: ".actors/Al_Pacino.jpg".
    [[nodiscard]] std::string relativeLabel() const;

    bool operator==(const FetchedSidecarPreview&) const = default;
};

// What a save writes into the MKV file itself.
struct EmbeddedWritePreview {
    static constexpr std::string_view noEpisodeStillPreviewNote =
        "No episode still: players make a thumbnail from the video.";

    bool enabled = false; // tags or pictures are written into the file
    std::optional<std::string> fileTitleBefore;
    std::string fileTitleAfter; // what the save leaves; empty for no title
    std::string structureSummary; // the tag levels written, as one line
    std::vector<std::string> attachmentNamesBefore;
    // The save's attachments but the managed ones the file keeps when pictures are not written.
    std::vector<std::string> attachmentNamesAfter;
    std::optional<std::string> noEpisodeStillNote;
    std::string preservedItemsNote; // "Untouched: video and audio, 12 chapters."
    std::vector<FieldChangePreview> fieldChanges;
    std::vector<FieldChangePreview> renamedChapters;

    bool operator==(const EmbeddedWritePreview&) const = default;
};

// What a save of one file would do, computed from its metadata, its parsed
// structure, the options and the disk at one moment, without writing anything.
struct TagWritePreview {
    EmbeddedWritePreview embedded;
    std::vector<PlannedSidecarFile> nfoFiles;     // in plan order
    std::vector<PlannedSidecarFile> artworkFiles; // in plan order
    std::vector<FetchedSidecarPreview> fetchedCastPhotos;
    std::optional<std::string> noNFOReason;
    // Why the sidecar plan could not be made (a picture that cannot be rendered):
    // the error's sentence. The lists above are then empty, and a save would fail.
    std::optional<std::string> planningProblem;

    [[nodiscard]] std::int64_t totalArtworkCount() const noexcept;
    // "In file · 2 chapters renamed · 1 NFO · 3 sidecar images", or "Nothing selected to write".
    [[nodiscard]] std::string summaryChipText() const;

    bool operator==(const TagWritePreview&) const = default;
};

} // namespace tessary
