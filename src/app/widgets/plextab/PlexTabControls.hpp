#pragma once

#include "presenters/plextab/PlexTabView.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/settings/SettingsControls.hpp"

#include <QLabel>
#include <QLineEdit>

#include <string_view>

class QVBoxLayout;

namespace tessary {
class InspectorSpinner;
}

// The pieces the Plex tab's cards are made of, beside the settings window's
// shared card and labels.
namespace tessary::plextab {

// The symbol the design system draws for a symbol name the presenters use.
[[nodiscard]] QString designSymbol(std::string_view name);
// The monospaced face at a fractional pixel size.
[[nodiscard]] QFont monospaced(double pixels);

// The tab's one-line field: monospaced 11.5 px, 28 px high, a rounded field
// fill and outline, a focus ring. Secure fields mask what is typed.
class Field final : public QLineEdit {
    Q_OBJECT

public:
    // Named by its first placeholder until a name is set; every placeholder is
    // its accessible description.
    Field(const char* objectName, const QString& placeholder, bool secure, QWidget* parent = nullptr);
    // Shows the text when it differs from what the field shows, keeping the
    // cursor where it was as far as the new text allows.
    void showText(const std::string& text);
    void setPlaceholder(const QString& placeholder);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
};

// An icon-only plain button with help and an accessible name; a spinner
// takes the symbol's place while busy.
class ActionButton final : public design::DSButton {
    Q_OBJECT

public:
    ActionButton(const char* objectName, std::string_view symbol, double height, const QString& help,
                 const QString& accessibleName, QWidget* parent = nullptr);
    void apply(const ActionButtonView& view);
    void setHelp(const QString& help);
    [[nodiscard]] bool isBusy() const noexcept { return busy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString symbol_;
    bool busy_ = false;
    InspectorSpinner* spinner_;
};

// One line of text shortened in the middle when it does not fit; text() keeps
// the whole of it.
class MiddleElidedLabel final : public settings::TokenLabel {
    Q_OBJECT

public:
    MiddleElidedLabel(design::Token token, double pixelSize, QWidget* parent = nullptr);
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessary::plextab
