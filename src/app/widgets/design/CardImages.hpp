#pragma once

#include <QColor>
#include <QList>
#include <QRect>

#include <cstdint>

class QPainter;

namespace tessary::design {

// A rounded card (its shape filled, then a line inside its edge, dashed when
// dashes are given) copied from a picture made once per size, radius, colours,
// line and pixel ratio. Filling the shape itself on every paint would hand the
// fill to Qt's pool threads in pieces and wait for them, and they wait behind
// every other busy thread on the same cores; copying a picture is the painting
// thread's work alone. Main thread only; a bounded number of pictures is kept.
void drawCardImage(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& line,
                   qreal lineWidth = 1, const QList<qreal>& dashes = {});

// How many card pictures were made so far: the tests' view of the cache.
[[nodiscard]] std::uint64_t cardImagesMade() noexcept;

} // namespace tessary::design
