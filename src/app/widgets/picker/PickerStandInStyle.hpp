#pragma once

// A stand-in for the design system inside the picker's area, until its colour
// tokens, fonts and button style are merged: the picker reads every colour,
// font and button through here, so the swap is this file alone.

#include <QColor>
#include <QFont>
#include <QPushButton>

namespace tessary::PickerStyle {

enum class Token {
    window, chrome, subtle, rowLine, segBg, controlBg, cardLine, track, dashed,
    text, text2, text3, text4,
    accent, accentText, accentBg, accentLine,
    warn, warnText, warnBg, warnLine,
    blueChipFg, blueChipBg, insFg, insBg,
};

// Read at paint time.
[[nodiscard]] QColor colour(Token token);
// The system font at a fractional size in logical pixels.
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);

// The application's button look: plain or primary, at a fixed height, with a
// painted focus ring; never a default button (Return does nothing in the picker).
class Button final : public QPushButton {
public:
    enum class Kind { plain, primary };
    Button(const QString& text, Kind kind, int height, QWidget* parent = nullptr);
    // A small spinner in place of the text (the primary button while applying).
    void setBusy(bool busy);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    int height_;
    bool busy_ = false;
};

} // namespace tessary::PickerStyle
