#include "widgets/shell/SvgLogo.hpp"

#include <QPainter>

// The logos live in this static library's resources, which must be registered by hand.
static void registerShellResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    (void)registered;
}

namespace tessary {

SvgLogo::SvgLogo(const QString& resource, QSize size, QWidget* parent) : QWidget(parent) {
    registerShellResources();
    renderer_.load(resource);
    setFixedSize(size);
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

void SvgLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderer_.render(&painter, QRectF(rect()));
}

} // namespace tessary
