/*
 * Builds the pieces of a settings page: token-coloured labels, a divider, an animated switch and
 * its titled row, a radio-style choice row, and the card that stacks them. A click leaves a row as
 * a signal, and the caller's value comes back through setValue or setSelected, which change
 * nothing when the value is already shown. The switch flips itself on a click, whereas a choice
 * row looks the same until setSelected is called.
 */
#include "widgets/settings/SettingsControls.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tessary::settings {

namespace {

constexpr double switchWidth = 32;
constexpr double switchHeight = 18;
// The knob and its inset fill the capsule's height exactly: 2 + 14 + 2 = 18.
constexpr double knobInset = 2;
constexpr double knobSize = 14;
constexpr double choiceSymbolSize = 14;
constexpr int choiceSymbolGap = 10;

// The switch speaks as a check box whose value reads "On" or "Off".
class SwitchAccessible final : public QAccessibleWidget {
public:
    explicit SwitchAccessible(SettingsSwitch* widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return button()->isChecked() ? QStringLiteral("On") : QStringLiteral("Off");
        }
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Both actions go through click(), so assistive technology causes the same flip and the same
    // clicked signal as the mouse. Other action names are left to the base class.
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] SettingsSwitch* button() const { return static_cast<SettingsSwitch*>(widget()); }
};

// Qt calls this with a class name and the object; returning null lets it go on looking elsewhere.
// The exact name match is what makes the cast here, and the one in SwitchAccessible::button(),
// valid.
QAccessibleInterface* switchAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(SettingsSwitch::staticMetaObject.className()) && object->isWidgetType()) {
        return new SwitchAccessible(static_cast<SettingsSwitch*>(object));
    }
    return nullptr;
}

} // namespace

// --- TokenLabel

TokenLabel::TokenLabel(const QString& text, design::Token token, double pixelSize, design::FontWeight weight,
                       bool wraps, QWidget* parent)
    : QLabel(text, parent), token_(token) {
    setFont(design::font(pixelSize, weight));
    setWordWrap(wraps);
    // Plain text stops Qt from detecting rich text, so a string with angle brackets is shown
    // literally.
    setTextFormat(Qt::PlainText);
    applyColour();
}

void TokenLabel::setToken(design::Token token) {
    if (token == token_) {
        return;
    }
    token_ = token;
    applyColour();
}

void TokenLabel::setLabel(const QString& text) {
    if (text != this->text()) {
        setText(text);
    }
}

void TokenLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The palette holds a resolved colour and not the token, so the token has to be looked up
    // again.
    if (event->type() == QEvent::PaletteChange) {
        applyColour();
    }
}

// The comparison ends a loop: setPalette sends PaletteChange, changeEvent calls back here, and the
// second pass finds the palettes equal and stops.
void TokenLabel::applyColour() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, design::colour(token_));
    if (colours != palette()) {
        setPalette(colours);
    }
}

// --- SettingsDivider

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    design::announceAsSeparator(this);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), T::rowLine());
}

// --- SettingsSwitch

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
    // The static initialiser runs once per process, so many switches still install a single
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(switchAccessibleFactory);
        return true;
    }();
    (void)installed;
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(animationMilliseconds);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        slideTo(on);
        QAccessibleValueChangeEvent event(this, on ? QStringLiteral("On") : QStringLiteral("Off"));
        QAccessible::updateAccessibility(&event);
    });
}

void SettingsSwitch::setValue(bool on) {
    if (on == isChecked()) {
        return;
    }
    // The blocker silences toggled, so the handler connected in the constructor does not run and
    // the slide has to be started here.
    const QSignalBlocker quiet(this);
    setChecked(on);
    slideTo(on);
}

// Moves the knob from wherever it stands, so a flip during a slide turns round without a jump:
// stopped at 0.6 on its way to 1, it runs from 0.6 back to 0. A hidden switch takes the end
// position at once, with no animation left to play when it appears.
void SettingsSwitch::slideTo(bool on) {
    const double target = on ? 1.0 : 0.0;
    animation_->stop();
    if (!isVisible()) {
        knob_ = target;
        update();
        return;
    }
    animation_->setStartValue(knob_);
    animation_->setEndValue(target);
    animation_->start();
}

QSize SettingsSwitch::sizeHint() const { return {static_cast<int>(switchWidth), static_cast<int>(switchHeight)}; }

QSize SettingsSwitch::minimumSizeHint() const { return sizeHint(); }

bool SettingsSwitch::hitButton(const QPoint& position) const { return rect().contains(position); }

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(0, 0, switchWidth, switchHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? T::accent() : T::control());
    painter.drawRoundedRect(capsule, switchHeight / 2, switchHeight / 2);

    // The travel is 32 - 4 - 14 = 14 px, so the knob's left edge runs from 2 at knob_ 0 to 16 at
    // knob_ 1, which leaves the same 2 px on the right.
    const double travel = switchWidth - 2 * knobInset - knobSize;
    const QRectF knob(knobInset + travel * knob_, knobInset, knobSize, knobSize);
    // A faint shadow, half a pixel larger on each side and half a pixel lower; drawn before the
    // knob, so only its rim shows.
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.15 * 255)));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus()) {
        design::paintFocusRing(painter, capsule, switchHeight / 2);
    }
}

void SettingsSwitch::keyPressEvent(QKeyEvent* event) {
    if (design::isActivationKey(event)) {
        if (isEnabled()) {
            click();
        }
        // Accepted even when the switch is disabled, so the key does not travel on to the parent.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- SettingToggleRow

SettingToggleRow::SettingToggleRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new TokenLabel(title, design::Token::text, 12.5, design::FontWeight::semibold, true, this);
    subtitle_ = new TokenLabel(subtitle, design::Token::text3, 11, design::FontWeight::regular, true, this);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    row->addSpacing(8 + 12);
    switch_ = new SettingsSwitch(this);
    switch_->setAccessibleName(title);
    switch_->setAccessibleDescription(subtitle);
    row->addWidget(switch_, 0, Qt::AlignTop);
    // Forwarding clicked and not toggled keeps a value applied from code from echoing back to the
    // caller. The argument is the value after the flip.
    connect(switch_, &QAbstractButton::clicked, this, &SettingToggleRow::toggled);
}

void SettingToggleRow::setValue(bool on) { switch_->setValue(on); }

bool SettingToggleRow::value() const { return switch_->isChecked(); }

// --- ChoiceRow

ChoiceRow::ChoiceRow(const QString& title, const QString& subtitle, QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Checkable only so that the selection can be reported: nextCheckState is overridden to do
    // nothing, so a click emits clicked but leaves the checked state to setSelected.
    setCheckable(true);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setText(title);
    auto* texts = new QVBoxLayout(this);
    // The left margin of 14 + 10 = 24 px keeps the texts clear of the symbol that paintEvent draws
    // on the row itself.
    texts->setContentsMargins(static_cast<int>(choiceSymbolSize) + choiceSymbolGap, 0, 0, 0);
    texts->setSpacing(2);
    title_ = new TokenLabel(title, design::Token::text, 12.5, design::FontWeight::regular, true, this);
    subtitle_ = new TokenLabel(subtitle, design::Token::text3, 11, design::FontWeight::regular, true, this);
    for (QLabel* label : {static_cast<QLabel*>(title_), static_cast<QLabel*>(subtitle_)}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ChoiceRow::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    title_->setFont(design::font(12.5, selected ? design::FontWeight::semibold : design::FontWeight::regular));
    // The checked state is what assistive technology reads (its group announces the change).
    setChecked(selected);
    update();
}

void ChoiceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One point down, level with the title's first line.
    const QRectF box(0, 1, choiceSymbolSize, choiceSymbolSize);
    design::drawSymbol(painter, box, selected_ ? QStringLiteral("radio_button_checked") : QStringLiteral("circle"),
                       selected_ ? design::Token::accent : design::Token::control, choiceSymbolSize);
    if (hasFocus()) {
        design::paintFocusRing(painter, QRectF(rect()).adjusted(-3, -3, 3, 3).intersected(QRectF(rect())), 5);
    }
}

void ChoiceRow::keyPressEvent(QKeyEvent* event) {
    if (design::isActivationKey(event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- SettingsCard

SettingsCard::SettingsCard(const QString& title, QWidget* parent)
    : design::CardFrame(9, design::Token::cardLine, design::Token::window, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(13, 13, 13, 13);
    rows_->setSpacing(9);
    caption_ = new design::Caps(title, this);
    // Added first, so later rows land beneath it; aligned left, it keeps its own width and is not
    // stretched.
    rows_->addWidget(caption_, 0, Qt::AlignLeft);
    design::announceAsSection(this, title);
}

// The card becomes the row's parent and deletes it with itself, so the row must be allocated with
// new.
void SettingsCard::appendRow(QWidget* row) {
    row->setParent(this);
    rows_->addWidget(row);
}

SettingsDivider* SettingsCard::addDivider() { return addRow(new SettingsDivider); }

} // namespace tessary::settings
