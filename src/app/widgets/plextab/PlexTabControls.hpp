#pragma once

#include "presenters/plextab/PlexTabView.hpp"
#include "widgets/design/CardFrame.hpp"
#include "widgets/design/DSButton.hpp"

#include <QLabel>
#include <QLineEdit>

#include <string_view>

class QVBoxLayout;

namespace tessary {
class InspectorSpinner;
}

// The pieces the Plex tab's cards are made of. The card stands in for the
// settings window's shared card until the tab moves onto it.
namespace tessary::plextab {

// The symbol the design system draws for a symbol name the presenters use.
[[nodiscard]] QString designSymbol(std::string_view name);
// The monospaced face at a fractional pixel size.
[[nodiscard]] QFont monospaced(double pixels);

// A titled card: the caption, then rows 9 px apart, 13 px inside a rounded
// window-coloured frame.
class Card : public design::CardFrame {
    Q_OBJECT

public:
    explicit Card(const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // As given; the caption shows it in capitals.
    [[nodiscard]] const QString& title() const noexcept { return title_; }
    [[nodiscard]] QVBoxLayout* rows() const noexcept { return rows_; }

private:
    QString title_;
    QLabel* caption_;
    QVBoxLayout* rows_;
};

// The tab's one-line field: monospaced 11.5 px, 28 px high, a rounded field
// fill and outline, a focus ring. Secure fields mask what is typed.
class Field final : public QLineEdit {
    Q_OBJECT

public:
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

// A symbol in a token's colour, read when painted.
class SymbolMark final : public QWidget {
    Q_OBJECT

public:
    SymbolMark(std::string_view name, design::Token colour, double size, QWidget* parent = nullptr);
    void setLook(std::string_view name, design::Token colour);
    [[nodiscard]] const QString& symbolName() const noexcept { return name_; }
    [[nodiscard]] design::Token colour() const noexcept { return colour_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    design::Token colour_;
    double size_;
};

// One line of text shortened in the middle when it does not fit; text() keeps
// the whole of it.
class MiddleElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label in a token's colour that follows appearance changes.
[[nodiscard]] QLabel* tintedLabel(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
                                  design::Token colour, bool wraps = false);
void setTint(QWidget* widget, design::Token colour);

} // namespace tessary::plextab
