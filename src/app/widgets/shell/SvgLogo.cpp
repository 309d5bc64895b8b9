/*
 * A fixed-size widget that loads one SVG in its constructor and draws it at every paint, fitted to
 * the widget with its proportions kept.
 */
#include "widgets/shell/SvgLogo.hpp"

#include "widgets/shell/ShellTexts.hpp"

#include <QPainter>

namespace tessary {

SvgLogo::SvgLogo(const QString& resource, QSize size, QWidget* parent) : QWidget(parent) {
    ShellTexts::registerResources();
    renderer_.load(resource);
    setFixedSize(size);
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

void SvgLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderer_.render(&painter, QRectF(rect()));
}

} // namespace tessary
