#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// STAND-IN for the design system (colour tokens and fonts): the few colours and
// the fractional font size the editor fields draw with, read at paint time from
// the widget's palette side. Swap for the design system's tokens and font helper
// once they are published; the names below are the tokens' names.
namespace tessary::EditorLook {

enum class Colour { text, text2, text3, text4, line, controlBg, accent, rowLine, cardLine, window, header };

[[nodiscard]] QColor colour(const QWidget& widget, Colour which);
// The system font at a fractional logical pixel size (QFont::setPixelSize takes
// whole pixels only).
[[nodiscard]] QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace tessary::EditorLook
