#include "widgets/inspector/InspectorWidgetKit.hpp"

#include "widgets/inspector/InspectorLook.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tessary::InspectorKit {

QLabel* label(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
              std::string_view colourToken, bool wraps) {
    auto* made = new QLabel(parent);
    made->setObjectName(objectName);
    made->setFont(InspectorLook::font(pixels, weight));
    setColour(made, colourToken);
    made->setWordWrap(wraps);
    made->setTextFormat(Qt::PlainText);
    return made;
}

void setColour(QWidget* widget, std::string_view colourToken, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    const QColor colour = InspectorLook::token(colourToken);
    if (palette.color(role) == colour) return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void setText(QLabel* label, const std::string& text) {
    const QString next = QString::fromStdString(text);
    if (label->text() != next) label->setText(next);
}

void setText(QPushButton* button, const std::string& text) {
    const QString next = QString::fromStdString(text);
    if (button->text() != next) button->setText(next);
}

QPushButton* button(QWidget* parent, const char* objectName, const QString& title, int height, bool primary) {
    auto* made = new QPushButton(title, parent);
    made->setObjectName(objectName);
    made->setAccessibleName(title);
    made->setFixedHeight(height);
    made->setFocusPolicy(Qt::StrongFocus);
    made->setAutoDefault(false);
    made->setProperty("primary", primary);
    return made;
}

Chip::Chip(QWidget* parent, double pixels) : QLabel(parent) {
    setFont(InspectorLook::font(pixels, QFont::DemiBold));
    setContentsMargins(7, 2, 7, 2);
    setTextFormat(Qt::PlainText);
}

void Chip::setLook(const std::string& text, std::string_view foreground, std::string_view background) {
    InspectorKit::setText(this, text);
    if (foreground_ != foreground || background_ != background) {
        foreground_ = foreground;
        background_ = background;
        setColour(this, foreground_);
        update();
    }
}

void Chip::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF bounds = rect();
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, InspectorLook::token(background_));
    }
    QLabel::paintEvent(event);
}

void paintFrame(QWidget& widget, const FrameLook& look) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, look.radius, look.radius);
    QColor fill = InspectorLook::token(look.fill);
    fill.setAlphaF(fill.alphaF() * look.fillOpacity);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(InspectorLook::token(look.line), 1));
    painter.drawPath(shape);
}

} // namespace tessary::InspectorKit
