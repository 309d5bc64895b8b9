/*
 * Supplies the crop sheet's texts, its starting frame and the final cut as free functions that
 * keep no state. The caller holds the current frame and passes it in each time, so the size text,
 * the warning and the visibility of the reset control follow from that frame alone. A chosen frame
 * ends in cropped, which gives a new asset or nothing.
 */
#include "presenters/crop/CropSheetView.hpp"

#include <fmt/format.h>

namespace tessary::CropSheetView {

namespace {

constexpr const char* times = " \u00d7 ";

} // namespace

std::string heading(const PendingCropArtwork& pending) { return "Crop " + pending.slotTitle; }

std::string sizeText(const PixelCropRect& rect) { return fmt::format("{}{}{}", rect.width, times, rect.height); }

std::string sourceText(const PendingCropArtwork& pending) {
    return fmt::format("({} from {}{}{})", pending.shape.label(), pending.imageWidth, times, pending.imageHeight);
}

bool isSmallerThanRecommended(ArtworkSlotKind slot, const PixelCropRect& rect) {
    const auto recommended = ArtworkShape::recommendedMinimumSize(slot);
    // One short side is enough: against a recommended 1000 × 1500, a frame of 1200 × 1400 counts
    // as smaller, while exactly 1000 × 1500 does not.
    return recommended && (rect.width < recommended->first || rect.height < recommended->second);
}

std::optional<std::string> warningText(ArtworkSlotKind slot, const PixelCropRect& rect) {
    if (!isSmallerThanRecommended(slot, rect)) {
        return std::nullopt;
    }
    // Dereferencing relies on the check above, which is true only when the slot has a recommended
    // size.
    const auto recommended = *ArtworkShape::recommendedMinimumSize(slot);
    return fmt::format("This is smaller than {}{}{}, so it may look soft", recommended.first, times,
                       recommended.second);
}

PixelCropRect initialRect(const PendingCropArtwork& pending) {
    return ArtworkCropMath::initialCropRect(pending.imageWidth, pending.imageHeight, pending.shape);
}

bool showsReset(const PendingCropArtwork& pending, const PixelCropRect& rect) { return rect != initialRect(pending); }

ArtworkProcessor::OutputFormat outputFormat(const std::string& mimeType) {
    return mimeType == "image/png" ? ArtworkProcessor::OutputFormat::png()
                                   : ArtworkProcessor::OutputFormat::jpeg(0.92);
}

std::optional<ArtworkAsset> cropped(const PendingCropArtwork& pending, const PixelCropRect& rect) {
    try {
        auto out = ArtworkProcessor::crop(pending.data, rect, outputFormat(pending.mimeType));
        // Type and size come from the processor's result, not from the pending picture, because
        // the cut changes both the size and possibly the format.
        return ArtworkAsset{.data = std::move(out.data),
                            .mimeType = std::move(out.mimeType),
                            .width = out.width,
                            .height = out.height,
                            .sourceLabel = pending.sourceLabel.value_or(croppedImageLabel)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tessary::CropSheetView
