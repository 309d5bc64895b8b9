#pragma once

#include "presenters/inspector/InspectorViewState.hpp"
#include "presenters/picker/ArtworkPickerTabs.hpp"

#include "Model/ArtworkAsset.hpp"

#include <filesystem>
#include <string>
#include <variant>

namespace tessary::ArtworkRouting {
struct CropRequest;
} // namespace tessary::ArtworkRouting

// Where a picture chosen in the artwork picker goes: applied as it is, trimmed
// to its slot's exact shape when it is within 1 % of it, or held for the crop sheet.
namespace tessary::PickerRouting {

// The tab a picture is meant for, taken when the action that fetches it starts,
// so that a picture arriving after a tab switch still lands where it was asked for.
struct Target {
    ArtworkSlotKind slot;
    std::string title;
    ArtworkPickerTargetScope scope;

    bool operator==(const Target&) const = default;
};
[[nodiscard]] Target targetOf(const ArtworkPickerSheet::SlotTab& tab);

// Apply this picture (perhaps trimmed) with this scope.
struct Apply {
    ArtworkAsset asset;
    ArtworkPickerTargetScope scope;
};
using Route = std::variant<Apply, PendingCropArtwork>;

// A slot without a shape, or a picture of unknown size, applies unchanged; more
// than 1 % off the shape goes to the crop sheet; otherwise the picture is trimmed
// when it is not exact (a failed trim applies it untrimmed), by the inspector's rule.
[[nodiscard]] Route route(ArtworkAsset asset, const Target& target);

// The crop sheet's picture for a crop the routing asked for, under an id of its own.
[[nodiscard]] PendingCropArtwork pendingCrop(ArtworkRouting::CropRequest request);

// Whether a file's name has one of the picture extensions (any letter case).
[[nodiscard]] bool hasImageExtension(const std::filesystem::path& file);
// “notes.txt” isn't a supported image file.
[[nodiscard]] std::string unsupportedFileMessage(const std::filesystem::path& file);
// Tessary couldn't read “cover.png”.
[[nodiscard]] std::string readFailedMessage(const std::filesystem::path& file);
inline constexpr const char* downloadFailedMessage =
    "Tessary couldn't download that image. Try another one or choose a local image.";

} // namespace tessary::PickerRouting
