/*
 * Draws the picture with its crop frame and turns mouse drags into a new frame. The frame is held
 * as cropRect_ in picture pixels, and imageFrame and displayRect work out its place on screen anew
 * from the widget's size, so painting and hit testing agree after a resize. A press chooses a
 * grip, each move computes a rectangle from the frame the drag began with, and setCropRect stores
 * it, asks for a repaint and tells the listeners. The pending artwork is held by reference and
 * must outlive the widget.
 */
#include "widgets/crop/CropArea.hpp"

#include "presenters/crop/CropSheetView.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessary {

namespace {

// Large enough to stay sharp at the sheet's size on a dense screen; the decoder
// shrinks while it loads, so a huge picture is never held at full size.
constexpr int previewPixels = 2400;
// Free space on each side of the picture. A handle's square reaches 16 points past its corner, so
// 20 leaves it inside the widget even when the frame covers the whole picture.
constexpr double margin = 20;

QRectF toQt(const ViewRect& r) { return {r.x, r.y, r.width, r.height}; }

} // namespace

CropArea::CropArea(const PendingCropArtwork& pending, QWidget* parent)
    : QWidget(parent), pending_(pending), cropRect_(CropSheetView::initialRect(pending)) {
    setObjectName("cropArea");
    setAccessibleName("Crop area");
    // Qt then skips clearing the background, which holds only as long as paintArea fills the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (auto image = Thumbnails::decode(pending.data, previewPixels)) {
        preview_ = std::move(*image);
    }
}

void CropArea::setCropRect(const PixelCropRect& rect) {
    // An equal rectangle ends here, so a drag step that changes nothing costs no repaint and no
    // signal.
    if (cropRect_ != rect) {
        cropRect_ = rect;
        update();
        emit cropRectChanged();
    }
}

ViewRect CropArea::imageFrame() const {
    // At least one point each way, so the fit never gets a zero or negative size: a width of 760
    // gives 720, a width of 30 gives 1 instead of -10.
    const ViewSize container{std::max(width() - 2 * margin, 1.0), std::max(height() - 2 * margin, 1.0)};
    auto frame = ArtworkCropMath::fittedImageFrame(pending_.imageWidth, pending_.imageHeight, container);
    frame.x += margin;
    frame.y += margin;
    return frame;
}

ViewRect CropArea::displayRect() const {
    return ArtworkCropMath::displayRect(cropRect_, pending_.imageWidth, pending_.imageHeight, imageFrame());
}

void CropArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // paintArea draws the complete view for a band and leaves the cutting to the clip, so it must
    // draw the same thing whenever it is called.
    design::paintInBands(painter, event->rect(), [this](QPainter& band) { paintArea(band); });
}

void CropArea::paintArea(QPainter& painter) {
    // The same dark grey in either appearance: the picture is judged against it.
    painter.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    const QRectF frame = toQt(imageFrame());
    if (!preview_.isNull() && !frame.isEmpty()) {
        // In device pixels: a frame of 720 by 405 points at a ratio of 2 needs an image of 1440 by
        // 810.
        const QSize size(static_cast<int>(std::lround(frame.width() * devicePixelRatioF())),
                         static_cast<int>(std::lround(frame.height() * devicePixelRatioF())));
        if (scaled_.size() != size) {
            // The exact size matters more than the proportions here: a result one pixel short
            // would fail the check above and be scaled again at every paint.
            scaled_ = preview_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(devicePixelRatioF());
        }
        painter.drawImage(frame.topLeft(), scaled_);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF hole = toQt(displayRect());
    QPainterPath veil;
    // A point in the hole lies in both rectangles, an even count, and stays unveiled; a point
    // outside it lies in one and is darkened.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(QRectF(rect()));
    veil.addRect(hole);
    painter.fillPath(veil, QColor::fromRgbF(0, 0, 0, 0.6f));

    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.26f), 0.75));
    for (const double third : {1.0 / 3, 2.0 / 3}) {
        const double x = hole.left() + hole.width() * third;
        const double y = hole.top() + hole.height() * third;
        painter.drawLine(QPointF(x, hole.top()), QPointF(x, hole.bottom()));
        painter.drawLine(QPointF(hole.left(), y), QPointF(hole.right(), y));
    }
    QRectF border(0, 0, std::max(hole.width(), 1.0), std::max(hole.height(), 1.0));
    border.moveCenter(hole.center());
    // Half the white pen's width inward, so its outer edge meets the frame's edge: with the left
    // edge at 100 the line covers 100 to 101.5, and the halo 99 to 102.5.
    const QRectF inside = border.adjusted(0.75, 0.75, -0.75, -0.75);
    // A soft dark halo keeps the white frame visible over a light picture.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 3.5));
    painter.drawRect(inside);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(inside);

    for (const QPointF corner : {hole.topLeft(), hole.topRight(), hole.bottomLeft(), hole.bottomRight()}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
        // The shadow's centre is one point below the corner, while the white disc is centred on
        // it.
        painter.drawEllipse(QRectF(corner.x() - 7, corner.y() - 6, 14, 14));
        painter.setBrush(Qt::white);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.45f), 1));
        painter.drawEllipse(QRectF(corner.x() - 5.5, corner.y() - 5.5, 11, 11));
    }
}

CropArea::Grip CropArea::gripAt(const QPointF& point) const {
    const QRectF hole = toQt(displayRect());
    const std::pair<Grip, QPointF> corners[] = {{Grip::topLeft, hole.topLeft()},
                                                {Grip::topRight, hole.topRight()},
                                                {Grip::bottomLeft, hole.bottomLeft()},
                                                {Grip::bottomRight, hole.bottomRight()}};
    // The handles lie over the frame: a press on a handle's square resizes. On a
    // frame so small that squares overlap, the nearest corner is taken.
    std::optional<std::pair<Grip, double>> nearest;
    for (const auto& [grip, corner] : corners) {
        QRectF square(0, 0, handleSquare, handleSquare);
        square.moveCenter(corner);
        const QPointF offset = point - corner;
        const double distance = QPointF::dotProduct(offset, offset);
        // On a frame 20 points wide, a press 8 points right of the top left corner is in both
        // upper squares; 64 against 144 picks the left one. On a tie the earlier entry stays.
        if (square.contains(point) && (!nearest || distance < nearest->second)) {
            nearest = {grip, distance};
        }
    }
    if (nearest) {
        return nearest->first;
    }
    QRectF target(0, 0, std::max(hole.width(), 1.0), std::max(hole.height(), 1.0));
    target.moveCenter(hole.center());
    return target.contains(point) ? Grip::move : Grip::none;
}

void CropArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    grip_ = gripAt(event->position());
    pressPoint_ = event->position();
    // The starting frame is taken at the first move, so a press without a move changes nothing.
    dragStartRect_.reset();
    event->accept();
}

void CropArea::mouseMoveEvent(QMouseEvent* event) {
    if (grip_ == Grip::none) {
        return;
    }
    if (!dragStartRect_) {
        dragStartRect_ = cropRect_;
    }
    // Measured from the press, not from the last event: moves to 30 and then 20 points give 30 and
    // then 20, each applied to the starting frame.
    const QPointF moved = event->position() - pressPoint_;
    const ViewSize delta{moved.x(), moved.y()};
    const auto frame = imageFrame();
    const auto w = pending_.imageWidth;
    const auto h = pending_.imageHeight;
    if (grip_ == Grip::move) {
        setCropRect(ArtworkCropMath::moved(*dragStartRect_, delta, w, h, frame));
        return;
    }
    // The last case can only be the bottom right: none and move have returned above.
    const CropCorner corner = grip_ == Grip::topLeft      ? CropCorner::topLeft
                              : grip_ == Grip::topRight   ? CropCorner::topRight
                              : grip_ == Grip::bottomLeft ? CropCorner::bottomLeft
                                                          : CropCorner::bottomRight;
    setCropRect(ArtworkCropMath::resized(*dragStartRect_, corner, delta, w, h, frame, pending_.shape,
                                         CropSheetView::minimumShortSide));
}

// The frame already has its final value from the last move, so nothing is emitted here.
void CropArea::mouseReleaseEvent(QMouseEvent* event) {
    grip_ = Grip::none;
    dragStartRect_.reset();
    event->accept();
}

} // namespace tessary
