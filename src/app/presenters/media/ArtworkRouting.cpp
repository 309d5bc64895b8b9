/*
 * Decides what becomes of a chosen or dropped picture: refused, applied as it is, trimmed
 * slightly, or sent to the crop sheet. route checks the size first, then measures with
 * shapeDeviation how far the picture is off the slot's shape, and calls the image processor just
 * for small differences. hasImageExtension stands apart and looks at the file's name, not its
 * bytes.
 */
#include "presenters/media/ArtworkRouting.hpp"

#include "Artwork/ArtworkProcessor.hpp"

#include <cmath>

namespace tessary::ArtworkRouting {

namespace {
constexpr double tolerance = 0.01;
}

// The result is relative, so one tolerance suits wide and tall shapes alike: 1000 by 1490 against
// a ratio of 2/3 gives 0.0045 / 0.667, about 0.007, which is within 0.01. The height must not be
// zero; route has refused such sizes before it calls this.
double shapeDeviation(std::int64_t width, std::int64_t height, const ArtworkShape& shape) noexcept {
    const double ratio = shape.aspectRatio();
    return std::abs(static_cast<double>(width) / static_cast<double>(height) - ratio) / ratio;
}

Route route(ArtworkAsset picture, ArtworkSlotKind slot, ArtworkPickerTargetScope scope,
            const std::string& slotTitle) {
    // A file read from disk has a size exactly when it decodes; bytes that do
    // not decode would be embedded and saved as a broken picture.
    if (!picture.width || !picture.height || *picture.width <= 0 || *picture.height <= 0) {
        return {Route::NoPicture{}};
    }
    const auto shape = ArtworkShape::forSlot(slot);
    if (!shape) {
        return {Route::Apply{std::move(picture), false}};
    }
    const std::int64_t width = *picture.width;
    const std::int64_t height = *picture.height;
    if (shapeDeviation(width, height, *shape) > tolerance) {
        return {Route::Crop{CropRequest{
            .data = std::move(picture.data),
            .imageWidth = width,
            .imageHeight = height,
            .mimeType = std::move(picture.mimeType),
            .sourceLabel = std::move(picture.sourceLabel),
            .slot = slot,
            .slotTitle = slotTitle,
            .shape = *shape,
            .scope = scope,
        }}};
    }
    // The data is passed without a move, so picture is still whole if trimming throws or finds
    // nothing to trim, and the last return can hand it on.
    try {
        auto trimmed = ArtworkProcessor::trimToExactShapeIfNeeded(picture.data, *shape, tolerance, std::nullopt);
        if (trimmed.wasTrimmed) {
            return {Route::Apply{ArtworkAsset{.data = std::move(trimmed.data),
                                              .mimeType = std::move(trimmed.mimeType),
                                              .width = trimmed.width,
                                              .height = trimmed.height,
                                              .sourceLabel = std::move(picture.sourceLabel)},
                                 true}};
        }
    } catch (const std::exception&) {
        // A picture that cannot be trimmed is applied as it was loaded.
    }
    return {Route::Apply{std::move(picture), false}};
}

bool hasImageExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.empty()) {
        return false;
    }
    // extension() keeps the dot, so "poster.JPG" gives ".JPG" and is looked up as "jpg". Only
    // ASCII letters are lowered, which keeps the locale out of it.
    extension.erase(0, 1);
    for (auto& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ArtworkAsset::imageFileExtensions().contains(extension);
}

} // namespace tessary::ArtworkRouting
