#pragma once

#include "presenters/design/ControlRules.hpp"

#include <QAbstractButton>
#include <QFont>

#include <optional>

class QKeyEvent;
class QPainter;

namespace tessary::design {

// What a button shows: for a view that paints buttons of many rows without a
// widget each, looking exactly like a DSButton of the same kind and height.
struct ButtonFace {
    ButtonKind kind;
    double height;
    QString symbol; // a name of symbols/symbols.txt, or empty
    QString title;
    bool enabled = true;
    bool down = false;
};

// The application's own button look: kind, height and width flag given at every use.
// Takes Tab focus, clicks on Space and Return, paints a focus ring; assistive
// technology reads the title as its name unless one is set by hand. Dimmed to 0.45 when disabled, 0.8 while
// held down.
class DSButton : public QAbstractButton {
    Q_OBJECT

public:
    // `full`: as wide as the layout offers; otherwise the title's width plus 24.
    DSButton(ButtonKind kind, double height, bool full, const QString& title = {}, QWidget* parent = nullptr);

    [[nodiscard]] ButtonKind kind() const noexcept { return kind_; }
    [[nodiscard]] double buttonHeight() const noexcept { return height_; }
    [[nodiscard]] bool isFull() const noexcept { return full_; }

    // Sets the title only when it differs.
    void setTitle(const QString& title);
    // A symbol before the title (a name of symbols/symbols.txt), tinted like the title.
    void setSymbol(const QString& name);
    // A fixed accessible name instead of the title.
    void setFixedAccessibleName(const QString& name);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The font the label is drawn in, which is not the widget's own.
    [[nodiscard]] QFont labelFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] ButtonFace face() const;
    [[nodiscard]] double labelWidth() const;

    // The title's width as last measured, with what it was measured for: the
    // font, with its widest digit once a title held one, and the title with its
    // digits made that one.
    struct MeasuredLabel {
        QFont font;
        std::optional<QChar> widestDigit;
        QString title;
        QString symbol;
        std::optional<double> width;
    };

    ButtonKind kind_;
    double height_;
    bool full_;
    QString symbol_;
    mutable std::optional<MeasuredLabel> measured_;
};

// Paints the button (fill, outline, symbol and title, dimmed when disabled or held
// down) into `rect`, as DSButton paints itself; no focus ring.
void paintButtonFace(QPainter& painter, const QRectF& rect, const ButtonFace& face, double devicePixelRatio);

// Return or Enter with no modifier but the keypad's: what activates a focused
// button besides Space.
[[nodiscard]] bool isActivationKey(const QKeyEvent* event);

} // namespace tessary::design
