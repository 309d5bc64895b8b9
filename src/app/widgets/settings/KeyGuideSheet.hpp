#pragma once

#include "widgets/design/CardFrame.hpp"

#include <QDialog>

namespace tessary {

class DesktopServices;
class InspectorSpinner;
class TessaryModel;

namespace design {
class DSButton;
} // namespace design

namespace settings {

class KeyField;
class SymbolMark;
class TokenLabel;

// The guide to a free personal TMDB key: three steps, a key field with its
// test, the test's result, Cancel and Save Key. Window-modal over the settings
// window, 620 px wide; made afresh for each showing, its field prefilled from
// the model's draft. Save Key stores the key on a worker and closes once the
// keyring has answered; a refusal stays open with its sentence in the result
// row. Return does nothing; Escape cancels.
class KeyGuideSheet final : public QDialog {
    Q_OBJECT

public:
    KeyGuideSheet(TessaryModel& model, DesktopServices& desktop, QWidget* parent = nullptr);

    [[nodiscard]] KeyField* keyField() const noexcept { return field_; }
    [[nodiscard]] design::DSButton* testButton() const noexcept { return test_; }
    [[nodiscard]] design::DSButton* saveButton() const noexcept { return save_; }
    [[nodiscard]] design::DSButton* cancelButton() const noexcept { return cancel_; }
    [[nodiscard]] design::DSButton* openSettingsButton() const noexcept { return openSettings_; }
    [[nodiscard]] QWidget* resultRow() const noexcept { return result_; }
    [[nodiscard]] TokenLabel* resultText() const noexcept { return resultText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply();
    void save();

    TessaryModel& model_;
    KeyField* field_ = nullptr;
    design::DSButton* openSettings_ = nullptr;
    design::DSButton* test_ = nullptr;
    InspectorSpinner* testSpinner_ = nullptr;
    design::DSButton* cancel_ = nullptr;
    design::DSButton* save_ = nullptr;
    design::CardFrame* result_ = nullptr;
    SymbolMark* resultSymbol_ = nullptr;
    InspectorSpinner* resultSpinner_ = nullptr;
    TokenLabel* resultText_ = nullptr;
    bool saving_ = false;
};

} // namespace settings
} // namespace tessary
