/*
 * Passes an inspector's requests for a sheet on to the dialog class that shows it, so that the
 * inspector can work with the InspectorSheets interface alone.
 */
#include "widgets/shell/AppInspectorSheets.hpp"

#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/match/MatchSheetDialog.hpp"
#include "widgets/picker/ArtworkPickerDialog.hpp"

namespace tessary {

void AppInspectorSheets::openMatchSheet(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                        MatchSheetMode mode, std::function<void()> dismissed) {
    // Translates between two enums: tv stays tv, and any other mode opens the sheet for a film.
    MatchSheetDialog::open(parent, model, fileID, mode == MatchSheetMode::tv ? match::MatchMode::tv : match::MatchMode::film,
                           std::move(dismissed));
}

void AppInspectorSheets::openArtworkPicker(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                           const std::string& tabID, std::function<void()> dismissed) {
    // open() can give null, and then there is nothing to set up. The picker gets a pointer to the
    // shared dialogs, not ownership of them.
    if (auto* picker = ArtworkPickerDialog::open(parent, model, fileID, tabID, std::move(dismissed))) {
        picker->setDialogs(&dialogs_);
    }
}

void AppInspectorSheets::openCropSheet(QWidget* parent, const PendingCropArtwork& pending,
                                       std::function<void(const ArtworkAsset&)> apply,
                                       std::function<void()> dismissed) {
    CropSheetDialog::open(parent, pending, std::move(apply), std::move(dismissed));
}

} // namespace tessary
