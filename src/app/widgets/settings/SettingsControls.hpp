#pragma once

#include "presenters/design/ControlRules.hpp"
#include "widgets/design/CardFrame.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/Tokens.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

// The pieces the settings window's tabs are built from: the card, the switch
// row, the choice row, the divider and the switch itself. Every one is made
// once and changed in place; none of them reads or writes the model: callers
// connect their signals to the model and apply the model's values back.
namespace tessary::settings {

// A label in one colour token at a fractional pixel size; the colour follows
// appearance changes and can be changed in place.
class TokenLabel : public QLabel {
    Q_OBJECT

public:
    TokenLabel(const QString& text, design::Token token, double pixelSize,
               design::FontWeight weight = design::FontWeight::regular, bool wraps = false,
               QWidget* parent = nullptr);

    // Each does nothing when the value is the one shown.
    void setToken(design::Token token);
    void setLabel(const QString& text);
    [[nodiscard]] design::Token token() const noexcept { return token_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColour();
    design::Token token_;
};

// A 1 px line in rowLine across the card.
class SettingsDivider final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The on/off switch: a 32 × 18 capsule, accent when on and control when off,
// with a white knob that slides to the other end in 0.14 s when the value
// changes. Checkable: a click (mouse, Space or Return) flips it and emits
// clicked(bool) with the new value. Its accessible name is the row's title and
// its accessible value "On" or "Off".
class SettingsSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    // Sets the value without a click signal; the knob slides when the switch is shown.
    void setValue(bool on);
    // Where the knob stands: 0 at the leading end, 1 at the trailing end.
    [[nodiscard]] double knobPosition() const noexcept { return knob_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int animationMilliseconds = 140;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    void slideTo(bool on);

    double knob_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

// The switch row: title (12.5 px semibold, text) and a wrapping subtitle (11 px,
// text3) beside the switch, which stays level with the title's top. Only the
// switch takes clicks; toggled(bool) tells a click's new value.
class SettingToggleRow final : public QWidget {
    Q_OBJECT

public:
    SettingToggleRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    // In place: no signal, nothing done for the value shown.
    void setValue(bool on);
    [[nodiscard]] bool value() const;
    [[nodiscard]] SettingsSwitch* toggle() const noexcept { return switch_; }
    [[nodiscard]] TokenLabel* titleLabel() const noexcept { return title_; }
    [[nodiscard]] TokenLabel* subtitleLabel() const noexcept { return subtitle_; }

signals:
    void toggled(bool on);

private:
    TokenLabel* title_;
    TokenLabel* subtitle_;
    SettingsSwitch* switch_;
};

// The choice row: a radio symbol (accent when selected, control otherwise), the
// title (12.5 px, semibold when selected) and a wrapping subtitle. The whole row
// takes clicks, also when it is selected already; its look and its checked state
// follow setSelected alone. Its accessible description is the subtitle.
class ChoiceRow final : public QAbstractButton {
    Q_OBJECT

public:
    ChoiceRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const noexcept { return selected_; }

    [[nodiscard]] TokenLabel* titleLabel() const noexcept { return title_; }
    [[nodiscard]] TokenLabel* subtitleLabel() const noexcept { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override {}

private:
    TokenLabel* title_;
    TokenLabel* subtitle_;
    bool selected_ = false;
};

// The card: a caption in capitals over rows 9 px apart, inset 13 px, on window
// with a cardLine outline, radius 9. Rows are added once, in order, and shown or
// hidden in place.
class SettingsCard final : public design::CardFrame {
    Q_OBJECT

public:
    explicit SettingsCard(const QString& title, QWidget* parent = nullptr);

    // Appends the widget as the card's next row (the card takes it) and returns it.
    template <class W> W* addRow(W* row) {
        appendRow(row);
        return row;
    }
    SettingsDivider* addDivider();
    [[nodiscard]] design::Caps* caption() const noexcept { return caption_; }

private:
    void appendRow(QWidget* row);
    design::Caps* caption_;
    QVBoxLayout* rows_;
};

} // namespace tessary::settings
