#pragma once

#include "widgets/design/Tokens.hpp"

#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QWidget;

// Symbols (SVG, compiled in; the list is symbols/symbols.txt, filled by scripts/symbols)
// drawn in one colour. Main thread.
namespace tessary::design {

// Whether the symbol is compiled in.
[[nodiscard]] bool hasSymbol(const QString& name);

// The symbol as a square pixmap of `size` logical pixels at the device pixel ratio,
// tinted with the colour. Cached by name, colour, size and ratio; an unknown name gives
// a null pixmap.
[[nodiscard]] QPixmap symbol(const QString& name, const QColor& colour, double size, double devicePixelRatio = 1.0);
// Tinted with a token under the current appearance, for the widget's screen.
[[nodiscard]] QPixmap symbol(const QString& name, Ink ink, double size, const QWidget* widget);

// Draws the symbol centred in `box` (logical pixels).
void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, Ink ink, double size);
void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour, double size);

// The symbol as an icon tinted when it is painted, so it follows the appearance: in the
// primary text colour, or the disabled text colour in the disabled mode.
[[nodiscard]] QIcon symbolIcon(const QString& name);

} // namespace tessary::design
