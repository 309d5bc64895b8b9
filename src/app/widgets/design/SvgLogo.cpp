#include "widgets/design/SvgLogo.hpp"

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

SvgLogo::SvgLogo(const QString& resource, int height, QWidget* parent) : SvgLogo(resource, QSize(height, height), parent) {
    const QRectF box = renderer_.viewBoxF();
    if (box.height() > 0) {
        setFixedSize(static_cast<int>(std::lround(height * box.width() / box.height())), height);
    }
}

void SvgLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderer_.render(&painter, QRectF(rect()));
}

} // namespace tessary
