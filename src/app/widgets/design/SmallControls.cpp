/*
 * Sizes and paints the small labels and the bar by hand, replacing QLabel's drawing while QLabel
 * still stores the text. Each label's hint and its paintEvent use the same font and padding, so
 * the two must change together. Inks are turned into colours only while painting, which is why a
 * colour setter needs no more than a repaint. The bar's fill, its decision to redraw and its
 * spoken percentage all come from barFillFraction, which keeps the picture and the accessible
 * value in step.
 */
#include "widgets/design/SmallControls.hpp"

#include "presenters/design/ControlRules.hpp"
#include "widgets/design/AccessibleReading.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"

#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace tessary::design {

namespace {

// Rounds up, because text metrics are fractional and truncating them would cut into the last glyph
// or the descenders.
QSize ceilSize(double width, double height) {
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// The whole percentage a bar shows.
int percentOf(double value) { return static_cast<int>(std::lround(barFillFraction(value) * 100)); }

// A bar reads as a progress bar whose value is its whole percentage.
class BarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BarAccessible(Bar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    // Null for an object that is not a Bar tells Qt, in its factory protocol, that this factory
    // has no answer.
    static QAccessibleInterface* factory(const QString&, QObject* object) {
        auto* bar = qobject_cast<Bar*>(object);
        return bar == nullptr ? nullptr : new BarAccessible(bar);
    }

    // The value interface is a second base with its own address inside the object, so the pointer
    // has to be cast to that base before it becomes a void pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The constructor takes nothing but a Bar, so the static cast holds. The value is read from
    // the bar at each query, not stored here.
    [[nodiscard]] QVariant currentValue() const override { return percentOf(static_cast<Bar*>(widget())->value()); }
    // Required by the interface; a value sent by assistive technology is dropped, as the bar only
    // reports progress.
    void setCurrentValue(const QVariant&) override {}
    [[nodiscard]] QVariant maximumValue() const override { return 100; }
    [[nodiscard]] QVariant minimumValue() const override { return 0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1; }
};

} // namespace

Caps::Caps(const QString& text, QWidget* parent) : QLabel(parent) {
    setFont(design::font(11, FontWeight::semibold));
    setCaption(text);
}

void Caps::setCaption(const QString& text) {
    // QString::toUpper is Unicode's default mapping, the same in every locale.
    const QString upper = text.toUpper();
    // Compared in capitals, since that is the stored form: "Size" after "SIZE" causes no relayout
    // or repaint.
    if (upper != this->text()) {
        setText(upper);
    }
}

QSize Caps::sizeHint() const {
    const QFontMetricsF metrics(font());
    return ceilSize(metrics.horizontalAdvance(text()), metrics.height());
}

QSize Caps::minimumSizeHint() const {
    return sizeHint();
}

void Caps::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(colour(Token::text3));
    // QLabel's painting is replaced, so its alignment has to be applied here. TextSingleLine keeps
    // a line feed from starting a second line, for which the hint leaves no height.
    painter.drawText(QRectF(rect()), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

FilledLabel::FilledLabel(Look look, const QString& text, Ink foreground, Ink background, QWidget* parent)
    : QLabel(text, parent), look_(look), foreground_(foreground), background_(background) {
    setFont(design::font(look.fontSize, look.weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilledLabel::setLabel(const QString& text) {
    if (text != this->text()) {
        setText(text);
        // The hint's width follows the text, so the layout has to ask for it again.
        updateGeometry();
    }
}

void FilledLabel::setColours(Ink foreground, Ink background) {
    if (foreground == foreground_ && background == background_) {
        return;
    }
    foreground_ = foreground;
    background_ = background;
    update();
}

QSize FilledLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A chip with text 30.4 wide and 13 high, padded 7 × 2, comes to 44.4 × 17 and asks for 45 ×
    // 17.
    return ceilSize(metrics.horizontalAdvance(text()) + 2 * look_.horizontalPadding,
                    metrics.height() + 2 * look_.verticalPadding);
}

QSize FilledLabel::minimumSizeHint() const {
    return sizeHint();
}

void FilledLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF shape(rect());
    // Half the height turns the short ends into semicircles: a shape 17 high gets a radius of 8.5.
    const double radius = look_.radius.value_or(shape.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(background_));
    painter.drawPath(roundedShape(shape, radius));
    painter.setFont(font());
    painter.setPen(colour(foreground_));
    // Only the horizontal padding is taken off; the vertical padding is already part of the
    // height, and centring splits it evenly.
    painter.drawText(shape.adjusted(look_.horizontalPadding, 0, -look_.horizontalPadding, 0),
                     Qt::AlignCenter | Qt::TextSingleLine, text());
}

Chip::Chip(const QString& text, Ink foreground, Ink background, QWidget* parent)
    : FilledLabel({.fontSize = 11, .weight = FontWeight::medium, .horizontalPadding = 7, .verticalPadding = 2},
                  text, foreground, background, parent) {}

CompactBadge::CompactBadge(const QString& text, Ink foreground, Ink background, QWidget* parent)
    : FilledLabel({.fontSize = 9.5,
                   .weight = FontWeight::semibold,
                   .horizontalPadding = 5,
                   .verticalPadding = 1.5,
                   .radius = 4},
                  text, foreground, background, parent) {}

Bar::Bar(double value, Ink fill, double height, Ink track, QWidget* parent)
    : QWidget(parent), value_(value), fill_(fill), height_(height), track_(track) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    useOwnAccessibleReading<BarAccessible>(this);
}

void Bar::setValue(double value) {
    // Compared as fractions, so two values that fill the bar alike cause no repaint. This and the
    // old percentage must both be worked out before value_ is overwritten.
    const bool redraw = barFillFraction(value) != barFillFraction(value_);
    const int before = percentOf(value_);
    value_ = value;
    if (redraw) {
        update();
    }
    // Told only when the whole percentage moves: a save reports its progress
    // many times a second, and a screen reader need not hear more than a hundred steps.
    if (const int percent = percentOf(value); percent != before) {
        // value_ already holds the new value, so a client that queries currentValue on this event
        // gets the same percentage. Fractions 0.412 to 0.414 both round to 41 and send nothing,
        // though the bar repaints; 0.416 rounds to 42 and sends one event.
        QAccessibleValueChangeEvent changed(this, percent);
        QAccessible::updateAccessibility(&changed);
    }
}

void Bar::setColours(Ink fill, Ink track) {
    if (fill == fill_ && track == track_) {
        return;
    }
    fill_ = fill;
    track_ = track;
    update();
}

// The width of 100 is only a preference, as the horizontal policy expands. The height is fixed and
// rounded up: 4.5 asks for 5.
QSize Bar::sizeHint() const {
    return ceilSize(100, height_);
}

void Bar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Takes height_ and not the widget's height, so a track of 4.5 keeps its exact thickness and
    // the rounded-up remainder stays empty below it.
    const QRectF whole(0, 0, width(), height_);
    const double radius = height_ / 2;
    painter.setBrush(colour(track_));
    painter.drawPath(roundedShape(whole, radius));
    const double fraction = barFillFraction(value_);
    if (fraction > 0) {
        QRectF filled = whole;
        filled.setWidth(whole.width() * fraction);
        // At width 200 and fraction 0.25 the fill is 50 wide: it spans 0 to 50, or 150 to 200 when
        // the layout runs from right to left.
        if (layoutDirection() == Qt::RightToLeft) {
            filled.moveRight(whole.right());
        }
        painter.setBrush(colour(fill_));
        painter.drawPath(roundedShape(filled, radius));
    }
}

} // namespace tessary::design
