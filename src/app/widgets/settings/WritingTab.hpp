#pragma once

#include <QWidget>

class QCheckBox;

namespace tessary {

class TessaryModel;

namespace settings {

class ChoiceRow;
class SettingToggleRow;
class SettingsCard;
class SettingsDivider;

// The Writing tab: what goes inside the MKV file, which sidecars are written
// beside it, and whether it is saved in place or as a new copy. Every control
// writes one preference of the model's settings; the tab re-applies them in
// place on every change (hidden rows keep their values).
class WritingTab final : public QWidget {
    Q_OBJECT

public:
    explicit WritingTab(TessaryModel& model, QWidget* parent = nullptr);

    [[nodiscard]] SettingToggleRow* toggleRow(const char* objectName) const;
    [[nodiscard]] QCheckBox* folderAndSquareCheck() const noexcept { return folderAndSquare_; }
    [[nodiscard]] ChoiceRow* inPlaceRow() const noexcept { return inPlace_; }
    [[nodiscard]] ChoiceRow* newCopyRow() const noexcept { return newCopy_; }
    [[nodiscard]] SettingsCard* sidecarCard() const noexcept { return sidecarCard_; }

private:
    void apply();

    TessaryModel& model_;
    SettingToggleRow* embeddedTags_ = nullptr;
    SettingToggleRow* embeddedArtwork_ = nullptr;
    SettingToggleRow* sidecarNFO_ = nullptr;
    SettingToggleRow* sidecarArtwork_ = nullptr;
    QCheckBox* folderAndSquare_ = nullptr;
    SettingsDivider* filmNamingDivider_ = nullptr;
    SettingToggleRow* filmNaming_ = nullptr;
    SettingToggleRow* replaceSidecars_ = nullptr;
    ChoiceRow* inPlace_ = nullptr;
    ChoiceRow* newCopy_ = nullptr;
    SettingsCard* sidecarCard_ = nullptr;
};

} // namespace settings
} // namespace tessary
