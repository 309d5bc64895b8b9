#include "widgets/shell/AppInspectorSheets.hpp"

#include "widgets/crop/CropSheetDialog.hpp"
#include "widgets/picker/ArtworkPickerDialog.hpp"

namespace tessary {

void AppInspectorSheets::openMatchSheet(QWidget*, TessaryModel&, const UUID&, MatchSheetMode,
                                        std::function<void()> dismissed) {
    if (dismissed) {
        dismissed();
    }
}

void AppInspectorSheets::openArtworkPicker(QWidget* parent, TessaryModel& model, const UUID& fileID,
                                           const std::string& tabID, std::function<void()> dismissed) {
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
