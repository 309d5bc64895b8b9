/*
 * Builds the small labels, buttons, badges and symbols of the inspector, coloured by design token.
 * A tinted widget carries its token's name as a dynamic property, and one shared event filter
 * looks the colour up again whenever the palette changes. Symbol widgets instead ask for their
 * pixmap at each paint, so a new name needs only a repaint.
 */
#include "widgets/inspector/InspectorWidgetKit.hpp"

#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorLook.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace tessary::InspectorKit {
namespace {

constexpr const char* tintProperty = "inspectorTint";

// Reads the token back from the widget's property, so setColour must have stored it first.
void applyTint(QWidget* widget) {
    const QByteArray name = widget->property(tintProperty).toByteArray();
    QPalette palette = widget->palette();
    const QColor colour = InspectorLook::token(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    // Ends a recursion: setPalette below sends a PaletteChange, which the filter answers by
    // calling this again; the second call finds both colours in place and returns.
    if (palette.color(QPalette::WindowText) == colour && palette.color(QPalette::Text) == colour) return;
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// Keeps tinted widgets in their token's colour when the appearance changes.
class TintFollower final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
            if (auto* widget = qobject_cast<QWidget*>(watched)) applyTint(widget);
        }
        // Never consumes the event, so the widget still handles its own palette change.
        return false;
    }
};

// One filter serves every tinted widget, since the token lives on the widget and the filter holds
// no state.
TintFollower& follower() {
    static TintFollower instance;
    return instance;
}

} // namespace

QLabel* label(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
              std::string_view colourToken, bool wraps) {
    auto* made = new design::MeasuredLabel(parent);
    made->setObjectName(objectName);
    made->setFont(InspectorLook::font(pixels, weight));
    setColour(made, colourToken);
    made->setWordWrap(wraps);
    // Plain text, so a string that happens to contain markup is shown as written.
    made->setTextFormat(Qt::PlainText);
    return made;
}

void setColour(QWidget* widget, std::string_view colourToken) {
    const QByteArray name(colourToken.data(), static_cast<qsizetype>(colourToken.size()));
    // Has to be tested before the property is set: a widget that already carries it has the
    // filter, and a later call only swaps the token.
    if (!widget->property(tintProperty).isValid()) widget->installEventFilter(&follower());
    widget->setProperty(tintProperty, name);
    applyTint(widget);
}

design::DSButton* button(QWidget* parent, const char* objectName, const QString& title, int height, bool primary) {
    auto* made =
        new design::DSButton(primary ? design::ButtonKind::primary : design::ButtonKind::plain, height, false, title,
                             parent);
    made->setObjectName(objectName);
    return made;
}

Chip::Chip(QWidget* parent) : design::Chip({}, design::Token::text2, design::Token::track, parent) {}

void Chip::setLook(const std::string& text, design::Token foreground, design::Token background) {
    setLabel(QString::fromStdString(text));
    setColours(foreground, background);
}

Badge::Badge(QWidget* parent) : design::CompactBadge({}, design::Token::text2, design::Token::track, parent) {}

void Badge::setLook(const std::string& text, design::Token foreground, design::Token background) {
    setLabel(QString::fromStdString(text));
    setColours(foreground, background);
}

SymbolView::SymbolView(std::string_view name, std::string_view colourToken, double size, QWidget* parent)
    : QWidget(parent), name_(name), token_(colourToken), size_(size) {
    // The size is fixed once here; setSymbol changes only the name, so the layout around it does
    // not move.
    setFixedSize(sizeHint());
}

void SymbolView::setSymbol(std::string_view name) {
    if (name == name_) return;
    name_ = name;
    update();
}

QSize SymbolView::sizeHint() const {
    // Rounded up with one pixel spare on each side: a size of 12.5 gives 13 + 2 = 15.
    const int side = static_cast<int>(std::ceil(size_)) + 2;
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const QPixmap pixmap = InspectorLook::symbol(name_, token_, size_, this);
    if (pixmap.isNull()) return;
    QPainter painter(this);
    // Centred by logical size, not by raw pixels: a 32-pixel pixmap at device ratio 2 counts as
    // 16, which leaves 4 on each side of a 24-wide widget.
    const QSizeF logical = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), pixmap);
}

SymbolButton::SymbolButton(std::string_view name, std::string_view colourToken, double size, QSize box,
                           QWidget* parent)
    : QAbstractButton(parent), name_(name), token_(colourToken), size_(size), box_(box) {
    setFixedSize(box);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::setSymbol(std::string_view name) {
    if (name == name_) return;
    name_ = name;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the symbol is drawn, so a disabled button's picture is dimmed without needing
    // another pixmap.
    if (!isEnabled()) painter.setOpacity(0.45);
    const QPixmap pixmap = InspectorLook::symbol(name_, token_, size_, this);
    if (!pixmap.isNull()) {
        const QSizeF logical = pixmap.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), pixmap);
    }
    if (hasFocus()) design::paintFocusRing(painter, QRectF(rect()), 5);
}

void SymbolButton::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press it too, like every button of the application.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through click(), so the keys emit the same signals as the mouse and do nothing on a
        // disabled button.
        click();
        return;
    }
    // Other keys keep the base class's handling, Space included.
    QAbstractButton::keyPressEvent(event);
}

// Opens its own painter on the widget, so call it from that widget's paintEvent while no other
// painter is active on it.
void paintFrame(QWidget& widget, const FrameLook& look) {
    QPainter painter(&widget);
    design::paintCard(painter, QRectF(widget.rect()), look.radius, look.line, design::Ink(look.fill, look.fillOpacity));
}

} // namespace tessary::InspectorKit
