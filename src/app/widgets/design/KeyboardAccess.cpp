#include "widgets/design/KeyboardAccess.hpp"

#include "widgets/design/ListedPopup.hpp"
#include "widgets/design/TextQueries.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace tessary::design {

namespace {

// The role a widget is announced with, as an int property; read by the factory.
constexpr char announcedRoleProperty[] = "tessaryAnnouncedRole";
constexpr char choiceGroupProperty[] = "tessaryChoiceGroup";
// Set on a decoration, which its parent leaves out of its children.
constexpr char decorationProperty[] = "tessaryDecoration";

bool isDecoration(const QObject* object) {
    return object != nullptr && object->property(decorationProperty).toBool();
}

// A widget announced with a role of our choosing; its decorations are not among
// its children.
class AnnouncedWidget : public QAccessibleWidget {
public:
    AnnouncedWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    [[nodiscard]] int childCount() const override { return static_cast<int>(shownChildren().size()); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> children = shownChildren();
        const auto at = static_cast<std::size_t>(index);
        return index >= 0 && at < children.size() ? children[at] : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> children = shownChildren();
        const auto found = std::find(children.begin(), children.end(), child);
        return found == children.end() ? -1 : static_cast<int>(found - children.begin());
    }

private:
    // Qt's children of the widget, less the decorations.
    [[nodiscard]] std::vector<QAccessibleInterface*> shownChildren() const {
        std::vector<QAccessibleInterface*> children;
        const int count = QAccessibleWidget::childCount();
        children.reserve(static_cast<std::size_t>(count));
        for (int index = 0; index < count; ++index) {
            QAccessibleInterface* child = QAccessibleWidget::child(index);
            if (child != nullptr && !isDecoration(child->object())) children.push_back(child);
        }
        return children;
    }
};

// A menu named by its accessible name; its choice is its value and the selected
// entry of its list, which is its one child, as in Qt's own reading. Qt's bridge
// (6.4) gives a menu no selection of its own, where Orca looks for the choice
// first: the choice is the menu's text too, which Orca reads as a menu's value
// when it finds no selection. The text is all selected, as in an editable menu
// whose choice the arrows made, so that a new choice told as inserted text is
// spoken (Orca speaks an insertion that is the selected text; a description's
// change reaches it from this bridge without its text).
class NamedMenuAccessible final : public AnnouncedWidget, public AnsweringTextInterface {
public:
    explicit NamedMenuAccessible(QComboBox* menu) : AnnouncedWidget(menu, QAccessible::ComboBox) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return menu()->currentText();
        return QAccessibleWidget::text(kind);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return AnnouncedWidget::interface_cast(type);
    }

    // The choice as read-only text, all of it selected, with no caret to move.
    [[nodiscard]] QString text(int startOffset, int endOffset) const override {
        const QString choice = menu()->currentText();
        if (endOffset < 0 || endOffset > choice.size()) endOffset = static_cast<int>(choice.size());
        if (startOffset < 0 || startOffset >= endOffset) return {};
        return choice.mid(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] int characterCount() const override { return static_cast<int>(menu()->currentText().size()); }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = selectionIndex == 0 ? characterCount() : 0;
    }
    [[nodiscard]] int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    [[nodiscard]] QRect characterRect(int) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    [[nodiscard]] QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    [[nodiscard]] int childCount() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(menu()->view()) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == menu()->view() ? 0 : -1;
    }
    // Qt's own actions stay: the bridge gives a control the keyboard through "SetFocus".
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (menu()->view()->isVisible()) {
            menu()->hidePopup();
        } else {
            menu()->showPopup();
        }
    }

private:
    [[nodiscard]] QComboBox* menu() const { return static_cast<QComboBox*>(widget()); }
};

// A notice: a notification read by its label's text.
class NoticeAccessible final : public AnnouncedWidget {
public:
    explicit NoticeAccessible(QLabel* notice) : AnnouncedWidget(notice, QAccessible::Notification) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

// One option of a choice group: a radio button with its checked state, or a
// page tab with its selected state; pressing it chooses it.
class ChoiceOptionAccessible final : public QAccessibleWidget {
public:
    ChoiceOptionAccessible(QAbstractButton* option, QAccessible::Role role) : QAccessibleWidget(option, role) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = button()->isChecked();
        } else {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (button()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* announcedRoleFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    const QVariant role = object->property(announcedRoleProperty);
    if (!role.isValid()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    const auto announced = static_cast<QAccessible::Role>(role.toInt());
    if (auto* option = qobject_cast<QAbstractButton*>(widget);
        option != nullptr && (announced == QAccessible::RadioButton || announced == QAccessible::PageTab)) {
        return new ChoiceOptionAccessible(option, announced);
    }
    if (auto* menu = qobject_cast<QComboBox*>(widget); menu != nullptr && announced == QAccessible::ComboBox) {
        return new NamedMenuAccessible(menu);
    }
    if (auto* notice = qobject_cast<QLabel*>(widget); notice != nullptr && announced == QAccessible::Notification) {
        return new NoticeAccessible(notice);
    }
    return new AnnouncedWidget(widget, announced);
}

// Sets the role; an interface made before with another role is dropped, so
// the next query makes it afresh.
void announceAs(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(announcedRoleFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(announcedRoleProperty, static_cast<int>(role));
    // A widget's own name events (setAccessibleName in its constructor) already
    // made and kept an interface of its class's kind.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    const bool option = role == QAccessible::RadioButton || role == QAccessible::PageTab;
    if (existing != nullptr &&
        (existing->role() != role || (option && dynamic_cast<ChoiceOptionAccessible*>(existing) == nullptr) ||
         (!option && dynamic_cast<AnnouncedWidget*>(existing) == nullptr))) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
}

bool isUsable(const QAbstractButton* option) {
    return option != nullptr && option->isEnabled() && !option->isHidden();
}

bool hasOnlyKeypadModifier(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Keyboard modality for focus rings, watched at the application.
class FocusVisibility final : public QObject {
public:
    static FocusVisibility& instance() {
        static FocusVisibility* const watcher = [] {
            auto* made = new FocusVisibility;
            made->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return *watcher;
    }

    [[nodiscard]] bool visible() const noexcept { return visible_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                                      key == Qt::Key_Meta || key == Qt::Key_AltGr;
            if (!modifierOnly) {
                change(true);
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            change(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void change(bool visible) {
        if (visible == visible_) {
            return;
        }
        visible_ = visible;
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->update();
        }
    }

    bool visible_ = false;
};

// Escape and Ctrl+W at a window: a plain window closes; a dialog gets Ctrl+W as
// an Escape of its own.
class WindowKeys final : public QObject {
public:
    explicit WindowKeys(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool closeKey = key->key() == Qt::Key_W && key->modifiers() == Qt::ControlModifier;
        const bool escape = key->key() == Qt::Key_Escape && hasOnlyKeypadModifier(key);
        if (qobject_cast<QDialog*>(window_) != nullptr) {
            if (!closeKey) {
                return false;
            }
            QKeyEvent asEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QWidget* focused = QApplication::focusWidget();
            QCoreApplication::sendEvent(focused != nullptr && window_->isAncestorOf(focused) ? focused : window_,
                                        &asEscape);
            return true;
        }
        if (!closeKey && !escape) {
            return false;
        }
        window_->close();
        return true;
    }

private:
    QWidget* window_;
};

} // namespace

// --- ChoiceGroup

ChoiceGroup::ChoiceGroup(QWidget* container, ChoiceKind kind, const QString& name) : QObject(container), kind_(kind) {
    container->setProperty(choiceGroupProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    announceAs(container, kind == ChoiceKind::tab ? QAccessible::PageTabList : QAccessible::Grouping);
    container->setAccessibleName(name);
}

void ChoiceGroup::addOption(QAbstractButton* option) {
    option->setCheckable(true);
    option->setProperty(choiceGroupProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    announceAs(option, kind_ == ChoiceKind::tab ? QAccessible::PageTab : QAccessible::RadioButton);
    option->installEventFilter(this);
    options_.emplace_back(option);
    connect(option, &QAbstractButton::toggled, this, [this, option](bool) {
        // A radio button's check is told by Qt's own button (setChecked), a
        // second telling would double every choice; a tab reads it as selected.
        if (kind_ == ChoiceKind::tab) {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent announced(option, changed);
            QAccessible::updateAccessibility(&announced);
        }
        refresh();
    });
    refresh();
}

QAbstractButton* ChoiceGroup::chosen() const {
    for (const auto& option : options_) {
        if (option && option->isChecked()) {
            return option;
        }
    }
    return nullptr;
}

ChoiceGroup* ChoiceGroup::of(const QObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    return qobject_cast<ChoiceGroup*>(object->property(choiceGroupProperty).value<QObject*>());
}

void ChoiceGroup::refresh() {
    QAbstractButton* stop = chosen();
    if (!isUsable(stop)) {
        const auto first = std::find_if(options_.begin(), options_.end(),
                                        [](const QPointer<QAbstractButton>& option) { return isUsable(option); });
        stop = first == options_.end() ? nullptr : first->data();
    }
    bool optionHasFocus = false;
    for (const auto& option : options_) {
        if (!option) {
            continue;
        }
        // A click still focuses any option; Tab reaches only the one stop.
        const Qt::FocusPolicy policy = option == stop ? Qt::StrongFocus : Qt::ClickFocus;
        if (option->focusPolicy() != policy) {
            option->setFocusPolicy(policy);
        }
        optionHasFocus = optionHasFocus || option->hasFocus();
    }
    if (optionHasFocus && stop != nullptr && !stop->hasFocus() && stop->isVisible()) {
        stop->setFocus(Qt::OtherFocusReason);
    }
}

QAbstractButton* ChoiceGroup::neighbour(QAbstractButton* from, int key) const {
    std::vector<QAbstractButton*> usable;
    for (const auto& option : options_) {
        if (isUsable(option)) {
            usable.push_back(option);
        }
    }
    if (usable.empty()) {
        return nullptr;
    }
    if (key == Qt::Key_Home) {
        return usable.front();
    }
    if (key == Qt::Key_End) {
        return usable.back();
    }
    const auto at = std::find(usable.begin(), usable.end(), from);
    if (at == usable.end()) {
        return nullptr;
    }
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    if (back) {
        return at == usable.begin() ? nullptr : *(at - 1);
    }
    return at + 1 == usable.end() ? nullptr : *(at + 1);
}

bool ChoiceGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        return false;
    }
    if (!hasOnlyKeypadModifier(key)) {
        return false;
    }
    auto* from = static_cast<QAbstractButton*>(watched);
    if (QAbstractButton* target = neighbour(from, key->key()); target != nullptr && target != from) {
        target->setFocus(Qt::TabFocusReason);
        target->click();
    }
    // At either end the key stops here rather than moving focus out of the group.
    return true;
}

// --- Windows

void announceAsOption(QAbstractButton* option) {
    option->setCheckable(true);
    announceAs(option, QAccessible::RadioButton);
}

void announceAsWindow(QWidget* window) { announceAs(window, QAccessible::Window); }

void announceAsText(QWidget* text) { announceAs(text, QAccessible::StaticText); }

void announceAsImage(QWidget* image) { announceAs(image, QAccessible::Graphic); }

void announceAsSeparator(QWidget* line) { announceAs(line, QAccessible::Separator); }

void announceAsSection(QWidget* section, const QString& name) {
    announceAs(section, QAccessible::Grouping);
    section->setAccessibleName(name);
}

void hideFromAssistiveTechnology(QWidget* decoration) {
    decoration->setProperty(decorationProperty, true);
    QWidget* parent = decoration->parentWidget();
    if (parent == nullptr || parent->property(announcedRoleProperty).isValid()) {
        return; // no parent to list it, or one announced by us, which leaves decorations out
    }
    // The role Qt gives a plain widget, a dialog or a tool bar, kept; the reading becomes ours.
    QAccessible::Role role = QAccessible::Client;
    if (parent->isWindow()) {
        role = qobject_cast<QDialog*>(parent) != nullptr ? QAccessible::Dialog : QAccessible::Window;
    } else if (auto* bar = qobject_cast<QToolBar*>(parent)) {
        role = QAccessible::ToolBar;
        // Qt's own reading names a tool bar by its title; ours by its accessible name.
        if (bar->accessibleName().isEmpty()) bar->setAccessibleName(bar->windowTitle());
    }
    announceAs(parent, role);
}

void announceByName(QComboBox* menu) {
    announceAs(menu, QAccessible::ComboBox);
    keepWindowsQuietUnderPopups();
    // The list's selection is the choice even while the list is closed, as
    // opening it makes it: a screen reader finds the choice there. Selected
    // only: the list's current entry reports the focused state, which belongs
    // to the control that has the keyboard.
    const auto select = [menu](int index) {
        const QModelIndex entry = menu->model()->index(index, menu->modelColumn(), menu->rootModelIndex());
        menu->view()->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
    };
    QObject::connect(menu, &QComboBox::currentIndexChanged, menu, select);
    select(menu->currentIndex());
    // A new choice is told as its text inserted, which Orca speaks of the menu
    // that has the keyboard (it passes over a menu's name and selection changes
    // here). Not as a replacement: the old text told as removed would be spoken
    // as "selection deleted".
    QObject::connect(menu, &QComboBox::currentTextChanged, menu, [menu](const QString& choice) {
        if (choice.isEmpty()) return;
        QAccessibleTextInsertEvent inserted(menu, 0, choice);
        QAccessible::updateAccessibility(&inserted);
    });
}

void announceAsNotice(QLabel* notice) { announceAs(notice, QAccessible::Notification); }

void setNoticeText(QLabel* notice, const QString& text) {
    if (notice->text() == text) {
        return;
    }
    notice->setText(text);
    // Shown already, it would not be spoken again: tell the bus it is shown anew.
    if (notice->isVisible()) {
        QAccessibleEvent shown(notice, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

void closeWithWindowKeys(QWidget* window) { window->installEventFilter(new WindowKeys(window)); }

bool keyboardFocusVisible() { return FocusVisibility::instance().visible(); }

} // namespace tessary::design
