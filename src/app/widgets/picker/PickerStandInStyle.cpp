/*
 * Supplies the picker's colours, fonts and a self-painted push button. The button takes its fills,
 * outlines and text colours from colour() and its typeface from font(), and it repaints when its
 * busy flag changes. Its height is fixed at construction, while its preferred width follows its
 * text.
 */
#include "widgets/picker/PickerStandInStyle.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tessary::PickerStyle {

// A fourth value is the alpha, which lets the tint blend with whatever lies beneath: text3 has
// 0x99, or 153 of 255, and so is 60% opaque.
QColor colour(Token token) {
    switch (token) {
    case Token::window: return QColor(0xFF, 0xFF, 0xFF);
    case Token::chrome: return QColor(0xF6, 0xF6, 0xF7);
    case Token::subtle: return QColor(0xF7, 0xF7, 0xF8);
    case Token::rowLine: return QColor(0, 0, 0, 0x14);
    case Token::segBg: return QColor(0xEE, 0xEE, 0xF0);
    case Token::controlBg: return QColor(0xFF, 0xFF, 0xFF);
    case Token::cardLine: return QColor(0, 0, 0, 0x1F);
    case Token::track: return QColor(0xE6, 0xE6, 0xE9);
    case Token::dashed: return QColor(0, 0, 0, 0x40);
    case Token::text: return QColor(0x1D, 0x1D, 0x1F);
    case Token::text2: return QColor(0x3C, 0x3C, 0x43, 0xD9);
    case Token::text3: return QColor(0x3C, 0x3C, 0x43, 0x99);
    case Token::text4: return QColor(0x3C, 0x3C, 0x43, 0x4D);
    case Token::accent: return QColor(0x0A, 0x84, 0xFF);
    case Token::accentText: return QColor(0x00, 0x66, 0xD6);
    case Token::accentBg: return QColor(0x0A, 0x84, 0xFF, 0x1A);
    case Token::accentLine: return QColor(0x0A, 0x84, 0xFF, 0x40);
    case Token::warn: return QColor(0xFF, 0x9F, 0x0A);
    case Token::warnText: return QColor(0x9A, 0x5B, 0x00);
    case Token::warnBg: return QColor(0xFF, 0x9F, 0x0A, 0x1F);
    case Token::warnLine: return QColor(0xFF, 0x9F, 0x0A, 0x55);
    case Token::blueChipFg: return QColor(0x00, 0x5C, 0xC5);
    case Token::blueChipBg: return QColor(0x0A, 0x84, 0xFF, 0x26);
    case Token::insFg: return QColor(0x1F, 0x7A, 0x3A);
    case Token::insBg: return QColor(0x34, 0xC7, 0x59, 0x26);
    }
    // Reached for a value outside the enumerators, each of which has its own case above. Leaving
    // out a default lets compilers warn when a new token has no colour.
    return Qt::black;
}

QFont font(double pixels, QFont::Weight weight) {
    QFont result;
    // Points at the logical 96 dpi: setPixelSize takes no fractions.
    result.setPointSizeF(pixels * 72.0 / 96.0);
    result.setWeight(weight);
    return result;
}

Button::Button(const QString& text, Kind kind, int height, QWidget* parent)
    : QPushButton(text, parent), kind_(kind), height_(height) {
    // Qt makes push buttons in a dialog auto-default, and Return would then press one of them.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setFont(PickerStyle::font(12.5, kind == Kind::primary ? QFont::DemiBold : QFont::Medium));
    // Set explicitly, so the name does not depend on what is painted while the button is busy.
    setAccessibleName(text);
    setFixedHeight(height);
}

void Button::setBusy(bool busy) {
    if (busy_ != busy) {
        busy_ = busy;
        update();
    }
}

QSize Button::sizeHint() const {
    // Adds 14 pixels at each side of the text. The busy state plays no part, so showing the
    // spinner does not change the width.
    return {fontMetrics().horizontalAdvance(text()) + 28, height_};
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to fill, outline and text alike, so a disabled button fades as a whole without
    // colours of its own.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The inset leaves a margin for the focus ring, whose two-pixel line runs along the widget's
    // outer edge.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const bool primary = kind_ == Kind::primary;
    painter.setPen(primary ? Qt::NoPen : QPen(colour(Token::cardLine), 1));
    QColor fill = primary ? colour(Token::accent) : colour(Token::controlBg);
    if (isDown()) {
        fill = fill.darker(110);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    const QColor ink = primary ? QColor(Qt::white) : colour(Token::text);
    if (busy_) {
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF spinner(box.center().x() - 6, box.center().y() - 6, 12, 12);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at the top and sweeps 270 degrees, leaving the upper right quarter open.
        painter.drawArc(spinner, 90 * 16, 270 * 16);
    } else {
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        // Lifts any fading set above, so the ring is painted at full strength.
        painter.setOpacity(1);
        painter.setPen(QPen(colour(Token::accent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

} // namespace tessary::PickerStyle
