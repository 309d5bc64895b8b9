#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include <QImage>
#include <QWidget>

#include <optional>

namespace tessary {

// The picture with its crop frame: a veil over everything outside the frame,
// the frame with thirds guides, and four corner handles. A press on a handle's
// 32-point square resizes from that corner (the handle wins over the frame);
// a press inside the frame moves it. Every move of a drag starts again from the
// frame as it was when the drag began, so rounding never accumulates.
class CropArea final : public QWidget {
    Q_OBJECT

public:
    // The preview is decoded here, once; a picture that does not decode shows
    // only the background, the veil and the frame.
    CropArea(const PendingCropArtwork& pending, QWidget* parent = nullptr);

    [[nodiscard]] const PixelCropRect& cropRect() const noexcept { return cropRect_; }
    void setCropRect(const PixelCropRect& rect);
    [[nodiscard]] bool hasPreview() const noexcept { return !preview_.isNull(); }
    [[nodiscard]] QSize previewSize() const noexcept { return preview_.size(); }
    // Where the picture and the frame are drawn now, in this widget's points.
    [[nodiscard]] ViewRect imageFrame() const;
    [[nodiscard]] ViewRect displayRect() const;

    static constexpr double handleSquare = 32;

signals:
    void cropRectChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Grip { none, move, topLeft, topRight, bottomLeft, bottomRight };
    [[nodiscard]] Grip gripAt(const QPointF& point) const;
    // One band of the view (the painter clipped to it).
    void paintArea(QPainter& painter);

    const PendingCropArtwork& pending_;
    QImage preview_;
    // The preview scaled to the frame's size, made again only when that size changes.
    QImage scaled_;
    PixelCropRect cropRect_;
    std::optional<PixelCropRect> dragStartRect_;
    Grip grip_ = Grip::none;
    QPointF pressPoint_;
};

} // namespace tessary
