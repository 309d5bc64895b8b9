/*
 * Decides whether a chosen picture can go to its slot at once or needs a crop first. targetOf
 * takes the slot, title and scope from a tab, and route carries them into its result: a pending
 * crop when the proportions are far off, otherwise an asset to apply. The file helpers look only
 * at the name, never at the contents.
 */
#include "presenters/crop/ArtworkRouting.hpp"

#include "presenters/picker/ArtworkPickerTexts.hpp"

#include "Artwork/ArtworkProcessor.hpp"

#include <cmath>

namespace tessary::ArtworkRouting {

Target targetOf(const ArtworkPickerSheet::SlotTab& tab) {
    return {.slot = tab.slot, .title = tab.title, .scope = ArtworkPickerSheet::targetScope(tab)};
}

Route route(ArtworkAsset asset, const Target& target) {
    const auto shape = ArtworkShape::forSlot(target.slot);
    // Without a shape for the slot or a positive width and height there is no ratio to compare, so
    // the picture applies unchanged; this also rules out dividing by zero.
    if (!shape || !asset.width || !asset.height || *asset.width < 1 || *asset.height < 1) {
        return Apply{std::move(asset), target.scope};
    }
    const double wanted = shape->aspectRatio();
    const double actual = static_cast<double>(*asset.width) / static_cast<double>(*asset.height);
    // The deviation is relative to the wanted ratio: 1100 by 1000 against 1.0 gives 0.1.
    if (std::abs(actual - wanted) / wanted > shapeTolerance) {
        return PendingCropArtwork{.data = std::move(asset.data),
                                  .imageWidth = *asset.width,
                                  .imageHeight = *asset.height,
                                  .mimeType = std::move(asset.mimeType),
                                  .sourceLabel = std::move(asset.sourceLabel),
                                  .slot = target.slot,
                                  .slotTitle = target.title,
                                  .shape = *shape,
                                  .scope = target.scope};
    }
    try {
        auto trimmed = ArtworkProcessor::trimToExactShapeIfNeeded(asset.data, *shape, shapeTolerance, std::nullopt);
        // The source label is moved only after a successful trim, so an untrimmed picture falls
        // through with its label intact.
        if (trimmed.wasTrimmed) {
            return Apply{ArtworkAsset{.data = std::move(trimmed.data),
                                      .mimeType = std::move(trimmed.mimeType),
                                      .width = trimmed.width,
                                      .height = trimmed.height,
                                      .sourceLabel = std::move(asset.sourceLabel)},
                         target.scope};
        }
    } catch (const std::exception&) {
        // A picture that cannot be trimmed is still worth applying as it came.
    }
    return Apply{std::move(asset), target.scope};
}

bool hasImageExtension(const std::filesystem::path& file) {
    auto extension = file.extension().string();
    if (extension.empty()) {
        return false;
    }
    // Drops the dot, then lowers ASCII letters only, whatever the locale: "Poster.JPG" is looked
    // up as "jpg".
    extension.erase(0, 1);
    for (auto& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ArtworkAsset::imageFileExtensions().contains(extension);
}

std::string unsupportedFileMessage(const std::filesystem::path& file) {
    return "\u201c" + file.filename().string() + "\u201d isn't a supported image file.";
}

std::string readFailedMessage(const std::filesystem::path& file) {
    return "Tessary couldn't read \u201c" + file.filename().string() + "\u201d.";
}

} // namespace tessary::ArtworkRouting
