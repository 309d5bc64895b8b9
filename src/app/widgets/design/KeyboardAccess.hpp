#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QWidget;

// What keyboard and screen-reader users need from every window: choices that
// speak as radio buttons or tabs and move with the arrow keys, windows that
// speak as windows and close with Escape or Ctrl+W, and focus rings only while
// the keyboard is in use.
namespace tessary::design {

// How a group of options is announced: radio buttons in a group, or the page
// tabs of a tab list.
enum class ChoiceKind : std::uint8_t { radio, tab };

// Options of which exactly one is chosen (a segmented choice, radio rows, a tab
// bar) made into one Tab stop: only the chosen option takes Tab focus (the
// first usable one while none is chosen), the arrow keys, Home and End choose
// the neighbour, first or last option and move focus with the choice, and focus
// follows the choice when it changes while an option has it. The options must
// be checkable; their checked state is the choice, and they are announced with
// it (checked for radio buttons, selected for tabs). The container is
// announced as a group or a tab list named `name`.
class ChoiceGroup final : public QObject {
    Q_OBJECT

public:
    ChoiceGroup(QWidget* container, ChoiceKind kind, const QString& name);

    // Adds the next option in reading order.
    void addOption(QAbstractButton* option);

    [[nodiscard]] ChoiceKind kind() const noexcept { return kind_; }
    // The checked option, or none.
    [[nodiscard]] QAbstractButton* chosen() const;
    // The group an option or container was given to, or none.
    [[nodiscard]] static ChoiceGroup* of(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    [[nodiscard]] QAbstractButton* neighbour(QAbstractButton* from, int key) const;

    ChoiceKind kind_;
    std::vector<QPointer<QAbstractButton>> options_;
};

// One row of a list from which one is chosen, where the list keeps the choice
// and each row stays its own Tab stop: made checkable and announced as a radio
// button with its checked state. Its checked state is left to the list.
void announceAsOption(QAbstractButton* option);

// The widget is announced as a window (a top-level frame), whatever its class.
void announceAsWindow(QWidget* window);

// A widget that paints a line of text is announced as text (by its accessible
// name), as a label is, not as a bare widget that screen readers pass over.
void announceAsText(QWidget* text);

// A picture that means something (a logo) is announced as a picture by its
// accessible name.
void announceAsImage(QWidget* image);

// A line between rows is announced as a separator, not as a bare widget.
void announceAsSeparator(QWidget* line);

// A part of a window that holds a group of rows under a title (a card, a
// header) is announced as a group with that name.
void announceAsSection(QWidget* section, const QString& name);

// A part that only decorates (a symbol beside a text that says it all, a
// card's outline, a spacer) is left out of what assistive technology reads: its
// parent, which must be a plain widget, a dialog or a tool bar, no longer lists it.
void hideFromAssistiveTechnology(QWidget* decoration);

// A menu (combo box) is announced by its accessible name, with its choice as
// its value, as its text (all selected) and as the selected entry of its list,
// and a new choice told as that text inserted. Qt on Linux names a menu by its
// choice, so a screen reader would announce "English (UK)" and not what it
// chooses; named by its label, its choice must be found elsewhere.
void announceByName(QComboBox* menu);

// A line whose appearance a screen reader speaks at once (a save's outcome, a
// failed look-up or send, a notice, the stage a piece of work has reached):
// announced as a notification, read by its text and its accessible description.
// Qt tells the bus when a widget becomes shown, and a screen reader speaks a
// notification that does; Qt on Linux carries no alert event.
void announceAsNotice(QLabel* notice);

// Changes a notice's text, and has a shown notice spoken again when the text
// changed. (Words that move through steps: design::Announcer.)
void setNoticeText(QLabel* notice, const QString& text);

// Escape and Ctrl+W close the window when no control inside it took the key. A
// dialog takes Ctrl+W as its Escape, so its own rules for Escape still decide.
void closeWithWindowKeys(QWidget* window);

// Whether focus rings show: after a key press, until the next mouse press, so a
// pointer click or a window's first focus does not ring a control.
[[nodiscard]] bool keyboardFocusVisible();

} // namespace tessary::design
