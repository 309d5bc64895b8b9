#include "widgets/design/ListedPopup.hpp"

#include "widgets/design/AccessibleReading.hpp"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QFocusEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace tessary::design {

namespace {

// Set on a popup the application lists.
constexpr char listedProperty[] = "tessaryListedPopup";

std::vector<QWidget*> shownPopups() {
    std::vector<QWidget*> popups;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->property(listedProperty).toBool()) popups.push_back(window);
    }
    return popups;
}

// Qt's reading of the application, its windows followed by the listed popups shown.
class ApplicationReading final : public QAccessibleApplication {
public:
    [[nodiscard]] int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(shownPopups().size());
    }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows) return QAccessibleApplication::child(index);
        const std::vector<QWidget*> popups = shownPopups();
        const auto at = static_cast<std::size_t>(index - windows);
        return at < popups.size() ? QAccessible::queryAccessibleInterface(popups[at]) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || child == nullptr) return window;
        const std::vector<QWidget*> popups = shownPopups();
        const auto found = std::find(popups.begin(), popups.end(), child->object());
        return found == popups.end() ? -1
                                     : QAccessibleApplication::childCount() + static_cast<int>(found - popups.begin());
    }

    static QAccessibleInterface* factory(const QString&, QObject* object) {
        return object != nullptr && object == QCoreApplication::instance() ? new ApplicationReading : nullptr;
    }
};

// Keeps from a window the focus changes a popup makes while the window stays
// the active one: the focus window leaving it for a popup (Qt gives that the
// reason PopupFocusReason), and coming back to it as the popup closes, when it is
// still the active window. A window that really becomes active is not the active
// one yet when its focus comes, and the popup's own window keeps its own.
class PopupFocusFilter final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) || !watched->isWindowType()) {
            return false;
        }
        const auto* window = static_cast<QWindow*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (window->type() == Qt::Popup) return false;
        if (event->type() == QEvent::FocusOut) return reason == Qt::PopupFocusReason;
        const QWidget* active = QApplication::activeWindow();
        return (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) && active != nullptr &&
               active->windowHandle() == window;
    }
};

} // namespace

void listAmongWindows(QWidget* popup) {
    popup->setProperty(listedProperty, true);
    useOwnAccessibleReading<ApplicationReading>(QCoreApplication::instance());
    keepWindowsQuietUnderPopups();
}

void keepWindowsQuietUnderPopups() {
    static const bool installed = [] {
        auto* filter = new PopupFocusFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
        return true;
    }();
    (void)installed;
}

} // namespace tessary::design
