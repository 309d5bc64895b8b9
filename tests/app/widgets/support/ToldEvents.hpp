#pragma once

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

// Qt sends accessibility events only while its platform's accessibility is
// active, which the offscreen platform never makes it. Qt's own tests make it
// active through the platform's accessibility object, whose API (qpa) has no
// public header: these declare the two exported functions that reach it. The
// offscreen platform keeps the integration's own accessibility object.
QT_BEGIN_NAMESPACE
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    [[nodiscard]] QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};
QT_END_NAMESPACE

// What the windows tell assistive technology, as Qt hands it to the bus.
namespace tessary::testing {

struct ToldEvent {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;        // the object's name as it was told
    QString describedAs; // role, name, class and objectName, for messages
    QPointer<QObject> object;
    bool hadFocus = false; // the object had the keyboard as it was told
    bool queued = false;   // a screen reader queues it rather than passing over it
};

// Whether a screen reader (Orca 43) queues an event or passes it over as it
// arrives: it passes over the showing of most roles and name changes of texts
// and list parts, and is never told of moves; the rest waits its turn, and past
// about a hundred waiting it drops what comes.
inline bool screenReaderQueues(const QAccessibleEvent& event, const QAccessibleInterface& reading) {
    const QAccessible::Role role = reading.role();
    switch (event.type()) {
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
        switch (role) {
        case QAccessible::AlertMessage:
        case QAccessible::Animation:
        case QAccessible::Notification:
        case QAccessible::Dialog:
        case QAccessible::PopupMenu:
        case QAccessible::StatusBar:
        case QAccessible::ToolTip:
            return true;
        case QAccessible::Grouping:
        case QAccessible::Pane:
            return event.type() == QAccessible::ObjectShow && !reading.text(QAccessible::Name).isEmpty();
        default:
            return false;
        }
    case QAccessible::NameChanged:
        return role != QAccessible::StaticText && role != QAccessible::List && role != QAccessible::ListItem &&
               role != QAccessible::Canvas && role != QAccessible::Row && role != QAccessible::Cell &&
               role != QAccessible::PopupMenu && role != QAccessible::MenuItem;
    case QAccessible::LocationChanged:
    case QAccessible::ParentChanged:
    case QAccessible::ObjectReorder:
        return false;
    default:
        return true;
    }
}

// Records every event the windows send while it lives, with accessibility
// made active for that time.
class ToldEvents {
public:
    ToldEvents() {
        recording() = this;
        previous_ = QAccessible::installUpdateHandler(&ToldEvents::told);
        QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
    }
    ~ToldEvents() {
        QGuiApplicationPrivate::platform_integration->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        recording() = nullptr;
    }
    ToldEvents(const ToldEvents&) = delete;
    ToldEvents& operator=(const ToldEvents&) = delete;

    [[nodiscard]] static bool active() { return QAccessible::isActive(); }
    [[nodiscard]] const std::vector<ToldEvent>& events() const { return events_; }
    void clear() { events_.clear(); }

    [[nodiscard]] std::vector<ToldEvent> queued() const {
        std::vector<ToldEvent> found;
        for (const ToldEvent& event : events_) {
            if (event.queued) found.push_back(event);
        }
        return found;
    }

    // One line per event, for messages.
    [[nodiscard]] static QString describe(const std::vector<ToldEvent>& events) {
        QStringList lines;
        for (const ToldEvent& event : events) {
            lines << QStringLiteral("%1 %2%3")
                         .arg(QString::number(static_cast<int>(event.type), 16), event.describedAs,
                              event.hadFocus ? QStringLiteral(" (focused)") : QString());
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    static ToldEvents*& recording() {
        static ToldEvents* current = nullptr;
        return current;
    }

    static void told(QAccessibleEvent* event) {
        ToldEvents* self = recording();
        if (self == nullptr) return;
        // An object going away is not read: its reading may be half gone.
        if (event->type() == QAccessible::ObjectDestroyed) {
            self->events_.push_back({.type = event->type(), .describedAs = QStringLiteral("(gone)"), .queued = true});
            return;
        }
        QAccessibleInterface* reading = event->accessibleInterface();
        if (reading == nullptr) return;
        QObject* object = reading->object();
        const QString name = reading->text(QAccessible::Name);
        QWidget* focused = QApplication::focusWidget();
        self->events_.push_back({
            .type = event->type(),
            .role = reading->role(),
            .name = name,
            .describedAs = QStringLiteral("%1 '%2' %3 %4")
                               .arg(QString::number(static_cast<int>(reading->role()), 16), name,
                                    object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                                                      : QString(),
                                    object != nullptr ? object->objectName() : QString()),
            .object = object,
            .hadFocus = object != nullptr && focused != nullptr && object == focused,
            .queued = screenReaderQueues(*event, *reading),
        });
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<ToldEvent> events_;
};

} // namespace tessary::testing
