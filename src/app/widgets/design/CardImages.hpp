#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>
#include <functional>

class QPainter;

namespace tessary::design {

// A rounded card: its shape filled, then a line along a second rounded rectangle,
// dashed when dashes are given (in pen widths, as Qt counts them). Insets are from
// the card's edge; radii are clamped to half the inset rectangle's sides.
struct CardLook {
    qreal fillInset = 0;
    qreal fillRadius = 0;
    QColor fill = Qt::transparent;
    qreal lineInset = 0.5;
    qreal lineRadius = 0;
    QColor line = Qt::transparent;
    qreal lineWidth = 1;
    QList<qreal> dashes;
    bool operator==(const CardLook&) const = default;
};

// A card copied from a picture of its corners made once per look and pixel ratio
// (a dashed one: from a picture of the whole card per size too). Qt 6.4's
// raster engine hands a fill of many spans (a tall or antialiased shape) to its
// global pool in pieces and waits for all of them, and those threads wait behind
// every other busy thread on the same cores; copying a picture is the painting
// thread's work alone, and the picture itself is made in pieces too small to be
// handed out. Main thread only; pictures are kept up to a bounded size in all.
void drawCard(QPainter& painter, const QRect& rect, const CardLook& look);

// The list's card: the shape inset by half the line, filled, and the line along it.
void drawCardImage(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& line,
                   qreal lineWidth = 1, const QList<qreal>& dashes = {});

// A picture in a rounded frame: the backdrop filling the frame's shape, the
// picture scaled into the frame inset by `inset` (filling it, or fitting within
// it) and clipped to the shape, and a 1 px line inside its edge.
struct PictureFrame {
    qreal radius = 5;
    QColor backdrop = Qt::transparent;
    QColor line = Qt::transparent;
    qreal inset = 0;
    bool filled = true;
    bool operator==(const PictureFrame&) const = default;
};

// The framed picture copied from one made once per picture, size, frame and
// pixel ratio, as drawCard's cards are. Main thread only.
void drawFramedPicture(QPainter& painter, const QRect& rect, const QImage& picture, const PictureFrame& frame);

// Whether rect lands on whole device pixels through the painter's transform, so
// that a card picture copied there looks the same as the shape drawn there.
[[nodiscard]] bool landsOnWholePixels(const QPainter& painter, const QRectF& rect);

// A picture of size (logical pixels) at ratio, painted by paint once per tile of
// it: each call finds the painter antialiased, scaled by ratio and clipped to the
// tile (narrow that clip with Qt::IntersectClip, never replace it), so no fill
// of the picture is ever large enough to be handed to Qt's pool. For pictures
// made once and copied on every paint.
[[nodiscard]] QImage paintedInTiles(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& paint);

// Paints through painter over area (logical pixels) a band of a few rows at a
// time: paint is called once per band with the painter clipped to it (narrow
// that clip with Qt::IntersectClip, never replace it), so that no fill, however
// tall the whole, is large enough to be handed to Qt's pool. For a view redrawn
// as it is dragged, where a picture made once would not last.
void paintInBands(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& paint);

// How many card pictures were made so far: the tests' view of the cache.
[[nodiscard]] std::uint64_t cardImagesMade() noexcept;

} // namespace tessary::design
