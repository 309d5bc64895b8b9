/*
 * Decides what becomes of a picture chosen in the artwork picker by putting the shared
 * ArtworkRouting rule behind the picker's own types. A Target is taken from a tab first; route
 * then combines it with the asset and returns either Apply or a PendingCropArtwork. The other
 * functions check file names and word the messages about files.
 */
#include "presenters/crop/PickerRouting.hpp"

#include "presenters/media/ArtworkRouting.hpp"
#include "presenters/picker/ArtworkPickerTexts.hpp"

namespace tessary::PickerRouting {

Target targetOf(const ArtworkPickerSheet::SlotTab& tab) {
    return {.slot = tab.slot, .title = tab.title, .scope = ArtworkPickerSheet::targetScope(tab)};
}

// Takes the request by value so that its picture data and strings can be moved out. Fields not
// named here keep the defaults of PendingCropArtwork.
PendingCropArtwork pendingCrop(ArtworkRouting::CropRequest request) {
    return PendingCropArtwork{.data = std::move(request.data),
                              .imageWidth = request.imageWidth,
                              .imageHeight = request.imageHeight,
                              .mimeType = std::move(request.mimeType),
                              .sourceLabel = std::move(request.sourceLabel),
                              .slot = request.slot,
                              .slotTitle = std::move(request.slotTitle),
                              .shape = request.shape,
                              .scope = request.scope};
}

Route route(ArtworkAsset asset, const Target& target) {
    // A picture of unknown size is applied as it came: the picker measures every
    // picture it reads or downloads, and refuses those it cannot decode first.
    if (!asset.width || !asset.height || *asset.width < 1 || *asset.height < 1) {
        return Apply{std::move(asset), target.scope};
    }
    // The asset is moved away here, so from this point on the picture must be read from the routed
    // result.
    auto routed = ArtworkRouting::route(std::move(asset), target.slot, target.scope, target.title);
    if (auto* crop = std::get_if<ArtworkRouting::Route::Crop>(&routed.value)) {
        return pendingCrop(std::move(crop->request));
    }
    // Anything that is not a crop must hold Apply, or std::get throws; a further alternative would
    // need its own branch above.
    return Apply{std::move(std::get<ArtworkRouting::Route::Apply>(routed.value).asset), target.scope};
}

bool hasImageExtension(const std::filesystem::path& file) {
    return ArtworkRouting::hasImageExtension(file);
}

std::string unsupportedFileMessage(const std::filesystem::path& file) {
    return "\u201c" + file.filename().string() + "\u201d isn't a supported image file.";
}

std::string readFailedMessage(const std::filesystem::path& file) {
    return "Tessary couldn't read \u201c" + file.filename().string() + "\u201d.";
}

} // namespace tessary::PickerRouting
