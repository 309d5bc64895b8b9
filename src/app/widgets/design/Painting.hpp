#pragma once

#include "widgets/design/Tokens.hpp"

#include <QPainterPath>
#include <QRectF>

#include <cstdint>

class QPainter;

// The shapes every control and card is drawn with. Sizes in logical pixels.
namespace tessary::design {

// Pen widths turn dash lengths into Qt's dash pattern, which counts in widths: a 2 px
// pen with 6 drawn and 4 left out is {3, 2}.
[[nodiscard]] QList<qreal> dashPattern(double drawn, double gap, double penWidth);

[[nodiscard]] QPainterPath roundedShape(const QRectF& rect, double radius);

// A stroke of `width` drawn inside the rounded rectangle (inset by half the width, so it
// never leaves the shape), butt caps, mitre joins; dashed when the pattern is not empty.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& colour, double width = 1.0,
                  const QList<qreal>& dashes = {});

// The card look: the rounded rectangle filled, then a 1 px outline inside its edge.
void paintCard(QPainter& painter, const QRectF& rect, double radius, Ink line, Ink fill);

// What lies under a focus ring: a control's own fill, or the accent of a primary
// button or a chosen segment.
enum class RingGround : std::uint8_t { plain, accent };

// The keyboard focus ring of a control whose shape is the rounded rectangle, shown
// only while the keyboard is in use (keyboardFocusVisible): one 2 px accent ring
// inside the edge, wider and stronger than any selection outline; on an accent
// fill a line of the window colour within it makes it show.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, RingGround ground = RingGround::plain);

// A text field's frame: the control fill, the line inside its edge and, while it
// has focus, the focus ring (also after a click: the field is where typing goes).
void paintFieldFrame(QPainter& painter, const QRectF& rect, double radius, bool focused);

} // namespace tessary::design
