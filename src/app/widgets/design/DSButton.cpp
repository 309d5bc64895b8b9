#include "widgets/design/DSButton.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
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
    if (title == text()) {
        return;
    }
    // Read as the button's name unless one is fixed; Qt tells assistive
    // technology of the change once.
    setText(title);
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
    design::setAccessibleName(this, name);
}

namespace {

QFont labelFontFor(const ButtonFace& face) { return design::font(buttonFontSize(face.height), buttonLook(face.kind).weight); }

double labelWidthOf(const ButtonFace& face, const QFont& labelFont) {
    double width = QFontMetricsF(labelFont).horizontalAdvance(face.title);
    if (!face.symbol.isEmpty()) {
        width += symbolSizeFor(pixelSizeOf(labelFont)) + (face.title.isEmpty() ? 0 : symbolGap);
    }
    return width;
}

// A title's count changes as files come and go, and the digits of a proportional
// face differ in width: measured with every digit as wide as the widest, the
// button keeps its width while the count keeps its number of digits, and its
// neighbours on a tool bar are not laid out and painted again for each file.
QChar widestDigitOf(const QFont& labelFont) {
    const QFontMetricsF metrics(labelFont);
    QChar widest = u'0';
    double widestAdvance = metrics.horizontalAdvance(widest);
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        const double advance = metrics.horizontalAdvance(QChar(digit));
        if (advance > widestAdvance) {
            widest = QChar(digit);
            widestAdvance = advance;
        }
    }
    return widest;
}

bool isCountDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString steadied(QString title, QChar widestDigit) {
    for (QChar& c : title) {
        if (isCountDigit(c)) c = widestDigit;
    }
    return title;
}

void paintOpaqueFace(QPainter& painter, const QRectF& shape, const ButtonFace& face, double devicePixelRatio) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ButtonLook look = buttonLook(face.kind);

    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(look.fill));
    painter.drawPath(roundedShape(shape, buttonCornerRadius));
    if (look.outline) {
        strokeInside(painter, shape, buttonCornerRadius, colour(*look.outline), 1.0,
                     look.dashedOutline ? dashPattern(buttonDashOn, buttonDashOff, 1.0) : QList<qreal>{});
    }

    const QColor labelColour = look.label ? colour(*look.label) : QColor(Qt::white);
    const QFont labelFont = labelFontFor(face);
    const double width = std::min(labelWidthOf(face, labelFont), shape.width() - 2 * buttonHorizontalPadding);
    double x = shape.center().x() - width / 2;
    if (!face.symbol.isEmpty()) {
        const double size = symbolSizeFor(pixelSizeOf(labelFont));
        const QPixmap pixmap = symbol(face.symbol, labelColour, size, devicePixelRatio);
        painter.drawPixmap(QRectF(x, shape.center().y() - size / 2, size, size), pixmap, QRectF(pixmap.rect()));
        x += size + (face.title.isEmpty() ? 0 : symbolGap);
    }
    // Narrower than its title (a layout squeezed it): the title ends in an ellipsis.
    const double textWidth = shape.right() - buttonHorizontalPadding - x;
    const QString shown = QFontMetricsF(labelFont).elidedText(face.title, Qt::ElideRight, std::max(0.0, textWidth));
    painter.setFont(labelFont);
    painter.setPen(labelColour);
    painter.drawText(QRectF(x, shape.top(), std::max(0.0, textWidth) + 1, shape.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

void paintButtonFace(QPainter& painter, const QRectF& rect, const ButtonFace& face, double devicePixelRatio) {
    const double opacity = buttonOpacity(face.enabled, face.down);
    painter.save();
    if (opacity >= 1.0) {
        paintOpaqueFace(painter, rect, face, devicePixelRatio);
    } else {
        // The opacity is the whole button's: label, fill and outline are drawn together
        // first, so where they overlap the window does not show through twice.
        QPixmap layer((rect.size() * devicePixelRatio).toSize());
        layer.setDevicePixelRatio(devicePixelRatio);
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            paintOpaqueFace(layerPainter, QRectF(QPointF(0, 0), rect.size()), face, devicePixelRatio);
        }
        painter.setOpacity(opacity);
        painter.drawPixmap(rect.topLeft(), layer);
    }
    painter.restore();
}

ButtonFace DSButton::face() const {
    return ButtonFace{.kind = kind_, .height = height_, .symbol = symbol_, .title = text(), .enabled = isEnabled(),
                      .down = isDown()};
}

double DSButton::labelWidth() const {
    // A layout asks for the size hints many times a pass, and measuring shapes the
    // title each time; a count in a title changes with each file read, and
    // measuring it again each time showed in profiles of the reads' turns.
    const ButtonFace shown = face();
    QFont font = labelFontFor(shown);
    if (!measured_ || measured_->font != font) measured_ = MeasuredLabel{.font = std::move(font)};
    // Looked for only once a title holds a digit: most buttons never do.
    const bool counted = std::any_of(shown.title.begin(), shown.title.end(), isCountDigit);
    if (counted && !measured_->widestDigit) measured_->widestDigit = widestDigitOf(measured_->font);
    QString title = counted ? steadied(shown.title, *measured_->widestDigit) : shown.title;
    if (!measured_->width || measured_->title != title || measured_->symbol != shown.symbol) {
        ButtonFace steady = shown;
        steady.title = title;
        measured_->width = labelWidthOf(steady, measured_->font);
        measured_->title = std::move(title);
        measured_->symbol = shown.symbol;
    }
    return *measured_->width;
}

QFont DSButton::labelFont() const { return labelFontFor(face()); }

QSize DSButton::sizeHint() const {
    const int width = static_cast<int>(std::ceil(labelWidth() + 2 * buttonHorizontalPadding));
    return {width, static_cast<int>(std::ceil(height_))};
}

QSize DSButton::minimumSizeHint() const {
    return sizeHint();
}

void DSButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintButtonFace(painter, QRectF(rect()), face(), devicePixelRatioF());
    if (hasFocus()) {
        paintFocusRing(painter, QRectF(rect()), buttonCornerRadius,
                       kind_ == ButtonKind::primary ? RingGround::accent : RingGround::plain);
    }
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
