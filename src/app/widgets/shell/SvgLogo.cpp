#include "widgets/shell/SvgLogo.hpp"

#include <QPainter>

namespace tessary {

SvgLogo::SvgLogo(const QString& resource, QSize size, QWidget* parent) : QWidget(parent), renderer_(resource) {
    setFixedSize(size);
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

void SvgLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderer_.render(&painter, QRectF(rect()));
}

} // namespace tessary
