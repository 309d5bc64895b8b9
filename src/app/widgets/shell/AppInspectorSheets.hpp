#pragma once

#include "widgets/inspector/InspectorSheets.hpp"

namespace tessary {

class Dialogs;

// The sheets the running program's inspectors open: the manual match sheet,
// the artwork picker and the crop sheet.
class AppInspectorSheets final : public InspectorSheets {
public:
    // dialogs serves the picker's "Choose File…"; it outlives every sheet.
    explicit AppInspectorSheets(Dialogs& dialogs) : dialogs_(dialogs) {}

    void openMatchSheet(QWidget* parent, TessaryModel& model, const UUID& fileID, MatchSheetMode mode,
                        std::function<void()> dismissed) override;
    void openArtworkPicker(QWidget* parent, TessaryModel& model, const UUID& fileID, const std::string& tabID,
                           std::function<void()> dismissed) override;
    void openCropSheet(QWidget* parent, const PendingCropArtwork& pending,
                       std::function<void(const ArtworkAsset&)> apply, std::function<void()> dismissed) override;

private:
    Dialogs& dialogs_;
};

} // namespace tessary
