#include "widgets/design/DSButton.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessary::design {

namespace {

constexpr double symbolGap = 5;

double symbolSizeFor(double fontSize) {
    return fontSize + 2;
}

} // namespace

DSButton::DSButton(ButtonKind kind, double height, bool full, const QString& title, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), height_(height), full_(full) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(full ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setTitle(title);
}

void DSButton::setTitle(const QString& title) {
    if (title == text() && (fixedAccessibleName_ || accessibleName() == title)) {
        return;
    }
    setText(title);
    if (!fixedAccessibleName_) {
        setAccessibleName(title);
    }
    updateGeometry();
    update();
}

void DSButton::setSymbol(const QString& name) {
    if (name == symbol_) {
        return;
    }
    symbol_ = name;
    updateGeometry();
    update();
}

void DSButton::setFixedAccessibleName(const QString& name) {
    fixedAccessibleName_ = true;
    setAccessibleName(name);
}

QFont DSButton::labelFont() const {
    return design::font(buttonFontSize(height_), buttonLook(kind_).weight);
}

double DSButton::labelWidth() const {
    const QFont labelFont = this->labelFont();
    double width = QFontMetricsF(labelFont).horizontalAdvance(text());
    if (!symbol_.isEmpty()) {
        width += symbolSizeFor(pixelSizeOf(labelFont)) + (text().isEmpty() ? 0 : symbolGap);
    }
    return width;
}

QSize DSButton::sizeHint() const {
    const int width = static_cast<int>(std::ceil(labelWidth() + 2 * buttonHorizontalPadding));
    return {width, static_cast<int>(std::ceil(height_))};
}

QSize DSButton::minimumSizeHint() const {
    return sizeHint();
}

void DSButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double opacity = buttonOpacity(isEnabled(), isDown());
    if (opacity >= 1.0) {
        paintButton(painter);
    } else {
        // The opacity is the whole button's: label, fill and outline are drawn together
        // first, so where they overlap the window does not show through twice.
        const double ratio = devicePixelRatioF();
        QPixmap layer(size() * ratio);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            paintButton(layerPainter);
        }
        painter.setOpacity(opacity);
        painter.drawPixmap(0, 0, layer);
        painter.setOpacity(1.0);
    }
    if (hasFocus()) {
        paintFocusRing(painter, QRectF(rect()), buttonCornerRadius,
                       kind_ == ButtonKind::primary ? RingGround::accent : RingGround::plain);
    }
}

void DSButton::paintButton(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ButtonLook look = buttonLook(kind_);
    const QRectF shape = QRectF(rect());

    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(look.fill));
    painter.drawPath(roundedShape(shape, buttonCornerRadius));
    if (look.outline) {
        strokeInside(painter, shape, buttonCornerRadius, colour(*look.outline), 1.0,
                     look.dashedOutline ? dashPattern(buttonDashOn, buttonDashOff, 1.0) : QList<qreal>{});
    }

    const QColor labelColour = look.label ? colour(*look.label) : QColor(Qt::white);
    const QFont labelFont = this->labelFont();
    const double width = std::min(labelWidth(), shape.width() - 2 * buttonHorizontalPadding);
    double x = shape.center().x() - width / 2;
    if (!symbol_.isEmpty()) {
        const double size = symbolSizeFor(pixelSizeOf(labelFont));
        const QPixmap pixmap = symbol(symbol_, labelColour, size, devicePixelRatioF());
        painter.drawPixmap(QRectF(x, shape.center().y() - size / 2, size, size), pixmap, QRectF(pixmap.rect()));
        x += size + (text().isEmpty() ? 0 : symbolGap);
    }
    // Narrower than its title (a layout squeezed it): the title ends in an ellipsis.
    const double textWidth = shape.right() - buttonHorizontalPadding - x;
    const QString shown = QFontMetricsF(labelFont).elidedText(text(), Qt::ElideRight, std::max(0.0, textWidth));
    painter.setFont(labelFont);
    painter.setPen(labelColour);
    painter.drawText(QRectF(x, 0, std::max(0.0, textWidth) + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
}

bool isActivationKey(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void DSButton::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        if (isEnabled()) {
            click();
        }
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace tessary::design
