/*
 * Builds the widgets pictured for artwork cropping: the crop sheet as it opens, with a small crop
 * and after a failed one, and the artwork picker after applying a missing picture. The sheet
 * scenes share one poster description and an empty crop action, so they have nowhere to send a
 * result. A scene drives its widget into the wanted state first and returns it last.
 */
#include "Screenshots.hpp"

#include "app/widgets/support/PickerTestWorld.hpp"

#include "presenters/crop/PickerRouting.hpp"
#include "widgets/crop/CropArea.hpp"
#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/picker/ArtworkPickerDialog.hpp"

#include "support/TestPictures.hpp"

namespace tessary {
namespace {

const tessary::screenshots::SceneOptions cropScene{.size = {760, 580}};

// The width and height are fixed here and not read from the data, so a caller's picture has to be
// 1920 by 1080 to agree with them.
PendingCropArtwork widePosterPicture(Bytes data) {
    return {.data = std::move(data),
            .imageWidth = 1920,
            .imageHeight = 1080,
            .mimeType = "image/jpeg",
            .sourceLabel = "TMDB",
            .slot = ArtworkSlotKind::poster,
            .slotTitle = "Poster",
            .shape = ArtworkShape::poster2x3};
}

} // namespace

TESSARY_SCREENSHOT_SCENE_WITH(cropSheetPlain, "crop-sheet", cropScene) {
    return std::make_unique<CropSheetDialog>(nullptr, widePosterPicture(TestPictures::make(1920, 1080, ".jpg")),
                                             CropSheetDialog::CropAction{});
}

TESSARY_SCREENSHOT_SCENE_WITH(cropSheetWarning, "crop-sheet-warning", cropScene) {
    auto sheet = std::make_unique<CropSheetDialog>(
        nullptr, widePosterPicture(TestPictures::make(1920, 1080, ".jpg")), CropSheetDialog::CropAction{});
    // 400 by 600 is the poster's 2:3 shape, and it fits the picture: 900 + 400 = 1300 of 1920
    // across, 200 + 600 = 800 of 1080 down.
    sheet->area().setCropRect({900, 200, 400, 600});
    return sheet;
}

TESSARY_SCREENSHOT_SCENE_WITH(cropSheetError, "crop-sheet-error", cropScene) {
    // Bytes that are no picture: the area shows the frame alone, and "Crop" fails.
    auto sheet = std::make_unique<CropSheetDialog>(nullptr, widePosterPicture(Bytes{'n', 'o'}),
                                                   CropSheetDialog::CropAction{});
    sheet->applyCrop();
    return sheet;
}

TESSARY_SCREENSHOT_SCENE_WITH(pickerFailedDownload, "picker-failed-download",
                              (tessary::screenshots::SceneOptions{.size = {840, 610}})) {
    // The dialog works on the world's model by reference, so the context keeps the world alive
    // after this function returns.
    auto& world = context.hold(std::make_shared<testing::PickerTestWorld>());
    const auto film = testing::filmItem();
    world.queue(film);
    const auto candidate = testing::storedCandidate("/gone.jpg", ArtworkSlotKind::poster, 2000, 3000);
    ArtworkPickerController::PreloadedState state{.activeTabID = "poster",
                                                  .candidatesByTab = {{"poster", {candidate}}},
                                                  .selectedCandidateID = candidate.id};
    auto picker = std::make_unique<ArtworkPickerDialog>(nullptr, *world.model, film, std::nullopt, state);
    picker->controller().applySelectedCandidate();
    // Applying goes on after the call returns. Without this wait the picture could show the picker
    // still at work and not the failure.
    context.waitUntil([&] { return !picker->controller().isApplying(); });
    return picker;
}

} // namespace tessary
