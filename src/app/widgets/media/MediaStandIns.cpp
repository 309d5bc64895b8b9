#include "widgets/media/MediaStandIns.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cstring>

namespace tessary::MediaStandIn {

namespace {

struct Pair {
    const char* name;
    QRgb light;
    QRgb dark;
};

constexpr Pair tokens[] = {
    {"text", 0x1D1D1F, 0xF2F2F4},     {"text2", 0x48484E, 0xC4C4CA},   {"text3", 0x636368, 0x9A9AA2},
    {"text4", 0x6E6E76, 0x8A8A94},    {"line", 0xDADAE0, 0x3A3A3E},    {"controlBg", 0xFFFFFF, 0x2F2F33},
    {"accent", 0x0B5FB0, 0x2F7FD0},   {"accentBg", 0xE6EFF9, 0x1C2B3D}, {"accentLine2", 0x8DB3DC, 0x3D6A99},
    {"rowLine", 0xECECF0, 0x2C2C30},  {"cardLine", 0xE0E0E6, 0x38383C}, {"subtle", 0xF6F6F8, 0x26262A},
    {"track", 0xE9E9EE, 0x333337},    {"insFg", 0x1B6B35, 0x7FD69A},   {"insBg", 0xE3F4E8, 0x1E3526},
    {"window", 0xFFFFFF, 0x1E1E21},   {"header", 0xFAFAFB, 0x232326},
    // Darker than the usual system orange so that small text stays readable on white.
    {"warning", 0xB35900, 0xFF9F0A},
};

} // namespace

QColor token(const char* name, const QWidget* widget) {
    const bool dark = widget && widget->palette().color(QPalette::Window).lightness() < 128;
    for (const auto& pair : tokens) {
        if (std::strcmp(pair.name, name) == 0) {
            return QColor::fromRgb(dark ? pair.dark : pair.light);
        }
    }
    return QColor(Qt::magenta);
}

QFont fontOf(double pixelSize, QFont::Weight weight, bool monospacedDigits) {
    QFont result;
    // Point sizes take fractions; pixel sizes do not.
    result.setPointSizeF(pixelSize * 72.0 / 96.0);
    result.setWeight(weight);
    // Tabular figures need font features this Qt lacks; most UI fonts have them by default.
    (void)monospacedDigits;
    return result;
}

void setText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

void setText(QAbstractButton* button, const QString& text) {
    if (button->text() != text) {
        button->setText(text);
    }
}

void setShown(QWidget* widget, bool shown) {
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

CardFrame::CardFrame(const QString& title, const QString& symbol, QWidget* parent) : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("cardHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(6);
    auto* icon = new QLabel(symbol, header);
    icon->setFont(fontOf(11));
    auto* caption = new QLabel(title.toUpper(), header);
    caption->setFont(fontOf(10.5, QFont::DemiBold));
    trailing_ = new QLabel(header);
    trailing_->setObjectName(QStringLiteral("trailingNote"));
    trailing_->setFont(fontOf(10.5));
    row->addWidget(icon);
    row->addWidget(caption);
    row->addStretch(1);
    row->addWidget(trailing_);
    column->addWidget(header);
    content_ = new QVBoxLayout();
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    column->addLayout(content_);
    QPalette colours = header->palette();
    colours.setColor(QPalette::WindowText, token("text3", this));
    icon->setPalette(colours);
    caption->setPalette(colours);
    trailing_->setPalette(colours);
}

void CardFrame::setTrailingNote(const QString& note) { setText(trailing_, note); }

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, token("window", this));
    painter.setPen(QPen(token("cardLine", this), 1));
    painter.drawPath(shape);
}

} // namespace tessary::MediaStandIn
