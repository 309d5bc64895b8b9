/*
 * Renders an SVG into an image at the widget's size and pixel ratio, and repaints from that image
 * until either of them changes.
 */
#include "widgets/design/SvgLogo.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/design/ShellTexts.hpp"

#include <QPainter>

#include <cmath>

namespace tessary {

SvgLogo::SvgLogo(const QString& resource, QSize size, QWidget* parent) : QWidget(parent) {
    ShellTexts::registerResources();
    renderer_.load(resource);
    setFixedSize(size);
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

// The square from the first constructor stays as the fallback when the view box has no height.
// Otherwise a box of 120 × 40 at height 20 gives a widget of 60 × 20.
SvgLogo::SvgLogo(const QString& resource, int height, QWidget* parent) : SvgLogo(resource, QSize(height, height), parent) {
    const QRectF box = renderer_.viewBoxF();
    if (box.height() > 0) {
        setFixedSize(static_cast<int>(std::lround(height * box.width() / box.height())), height);
    }
}

void SvgLogo::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (drawn_.isNull() || drawn_.deviceIndependentSize() != QSizeF(size()) || drawn_.devicePixelRatio() != ratio) {
        drawn_ = design::paintedInTiles(size(), ratio,
                                        [this](QPainter& painter) { renderer_.render(&painter, QRectF(rect())); });
    }
    QPainter(this).drawImage(QPoint(0, 0), drawn_);
}

} // namespace tessary
