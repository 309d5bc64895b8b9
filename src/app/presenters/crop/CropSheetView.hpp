#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "Model/ArtworkAsset.hpp"

#include <optional>
#include <string>

namespace tessary::CropSheetView {

inline constexpr const char* instruction = "Drag inside the frame to move it, or drag any corner to resize.";
inline constexpr const char* cropFailedMessage = "Tessary couldn't crop this image.";
// The label of a cut picture whose source had none.
inline constexpr const char* croppedImageLabel = "Cropped image";
// Corners never make the frame's short side smaller than this, room permitting.
inline constexpr std::int64_t minimumShortSide = 64;

// "Crop Poster"
[[nodiscard]] std::string heading(const PendingCropArtwork& pending);
// "720 × 1080"
[[nodiscard]] std::string sizeText(const PixelCropRect& rect);
// "(2:3 from 1920 × 1080)"
[[nodiscard]] std::string sourceText(const PendingCropArtwork& pending);

// Whether the frame is below the slot's recommended size on either side
// (strictly); never for a slot without one.
[[nodiscard]] bool isSmallerThanRecommended(ArtworkSlotKind slot, const PixelCropRect& rect);
// The warning badge's text, naming the recommended size; absent while the frame is large enough.
[[nodiscard]] std::optional<std::string> warningText(ArtworkSlotKind slot, const PixelCropRect& rect);

// The frame the sheet starts from and "Reset" returns to.
[[nodiscard]] PixelCropRect initialRect(const PendingCropArtwork& pending);
// "Reset" shows exactly while the frame differs from the initial one.
[[nodiscard]] bool showsReset(const PendingCropArtwork& pending, const PixelCropRect& rect);

// PNG stays PNG ("image/png" exactly); everything else becomes JPEG at 0.92.
[[nodiscard]] ArtworkProcessor::OutputFormat outputFormat(const std::string& mimeType);

// The picture cut to the frame, labelled with its source (or "Cropped image");
// absent when the cut fails in any way.
[[nodiscard]] std::optional<ArtworkAsset> cropped(const PendingCropArtwork& pending, const PixelCropRect& rect);

} // namespace tessary::CropSheetView
