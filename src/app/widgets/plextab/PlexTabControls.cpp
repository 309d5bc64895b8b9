/*
 * Makes the building blocks the Plex cards are put together from: symbol and font lookups, a
 * self-painted text field, an icon button that can turn into a spinner, and a label that cuts its
 * text in the middle. The constructors settle the look and the fixed sizes. Cards then push state
 * in again on each refresh, so the update methods compare with what is shown first and leave an
 * unchanged control alone. That keeps the cursor, focus and tooltip steady while the user works.
 */
#include "widgets/plextab/PlexTabControls.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessary::plextab {

// A name outside the table passes through unchanged, so a caller may also give a design symbol
// directly: "plus" becomes "add", while "verified_user" comes back as it is.
QString designSymbol(std::string_view name) {
    static const std::map<std::string_view, const char*> names{
        {"plus", "add"},
        {"dot.radiowaves.left.and.right", "sensors"},
        {"play.tv", "live_tv"},
        {"checkmark.shield", "verified_user"},
        {"trash", "delete"},
        {"folder", "folder"},
        {"xmark", "close"},
        {"film", "movie"},
        {"tv", "tv"},
        {"arrow.turn.down.right", "subdirectory_arrow_right"},
        {"checkmark.circle.fill", "check_circle-fill"},
        {"clock", "schedule"},
        {"xmark.circle.fill", "cancel-fill"},
    };
    const auto found = names.find(name);
    return found != names.end() ? QString::fromLatin1(found->second)
                                : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Takes the size from the design font and swaps in the system's fixed-pitch family; the style hint
// steers Qt's substitute if that family cannot be matched.
QFont monospaced(double pixels) {
    QFont font = design::font(pixels);
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setStyleHint(QFont::Monospace);
    return font;
}

Field::Field(const char* objectName, const QString& placeholder, bool secure, QWidget* parent) : QLineEdit(parent) {
    setObjectName(objectName);
    setAccessibleName(placeholder);
    setAccessibleDescription(placeholder);
    setPlaceholderText(placeholder);
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // The native frame is off because paintEvent draws the field's own.
    setFrame(false);
    setTextMargins(9, 0, 9, 0);
    setFixedHeight(28);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(monospaced(11.5));
    applyColours();
}

void Field::showText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    // setText moves the cursor to the end and clears the selection and undo history, so it must
    // not run when the model merely echoes what was just typed.
    if (this->text() == shown) {
        return;
    }
    const int cursor = cursorPosition();
    setText(shown);
    // A cursor at 8 stays at 8 in a longer text, but lands at 3 when the new text is "abc".
    setCursorPosition(std::min(cursor, static_cast<int>(shown.size())));
}

void Field::setPlaceholder(const QString& placeholder) {
    if (placeholderText() != placeholder) {
        setPlaceholderText(placeholder);
        setAccessibleDescription(placeholder);
    }
}

void Field::applyColours() {
    design::applyPaintedFieldColours(*this);
}

void Field::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        applyColours();
    }
    QLineEdit::changeEvent(event);
}

// The frame goes first so that the text and cursor land on top of it. The inner scope ends this
// painter before QLineEdit opens its own, since a widget can have one active painter at a time.
void Field::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        design::paintFieldFrame(painter, QRectF(rect()), 6, hasFocus());
    }
    QLineEdit::paintEvent(event);
}

// The spinner is half the button's height, rounded down: 14 for a height of 28, 12 for 25. The
// symbol must be set before the width is measured, or the fixed width would leave no room for it.
ActionButton::ActionButton(const char* objectName, std::string_view symbol, double height, const QString& help,
                           const QString& accessibleName, QWidget* parent)
    : design::DSButton(design::ButtonKind::plain, height, false, {}, parent), symbol_(designSymbol(symbol)),
      spinner_(new InspectorSpinner(static_cast<int>(height / 2), this)) {
    setObjectName(objectName);
    setSymbol(symbol_);
    setToolTip(help);
    setFixedAccessibleName(accessibleName);
    // The width of its symbol, also while the spinner stands in for it.
    setFixedWidth(sizeHint().width());
    spinner_->hide();
}

void ActionButton::apply(const ActionButtonView& view) {
    if (isEnabled() != view.enabled) {
        setEnabled(view.enabled);
    }
    // Enabled is handled above this return, so it still changes when the busy state does not.
    if (busy_ == view.busy) {
        return;
    }
    busy_ = view.busy;
    setSymbol(busy_ ? QString() : symbol_);
    spinner_->setVisible(busy_);
}

void ActionButton::setHelp(const QString& help) {
    if (toolTip() != help) {
        setToolTip(help);
    }
}

// The spinner is in no layout, so it is centred by hand after each resize; a 14 px high one in a
// 28 px button sits 7 px down.
void ActionButton::resizeEvent(QResizeEvent* event) {
    design::DSButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

MiddleElidedLabel::MiddleElidedLabel(design::Token token, double pixelSize, QWidget* parent)
    : settings::TokenLabel({}, token, pixelSize, design::FontWeight::regular, false, parent) {
    setFont(monospaced(pixelSize));
    // The ignored width and the zero minimum width below let a long path shrink with its row
    // instead of widening the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {0, settings::TokenLabel::minimumSizeHint().height()};
}

// Worked out from the current width on each call, so the cut follows a resize with nothing cached.
QString MiddleElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), shownText());
}

} // namespace tessary::plextab
