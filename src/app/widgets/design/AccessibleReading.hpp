#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QList>
#include <QWidget>

#include <utility>

namespace tessary {

// Makes a widget read by a reading of our own (`Reading`, with a static
// `factory`) instead of Qt's: the factory is installed once, and a reading Qt
// made and kept while the widget was being constructed (a screen reader
// attached asks at once) is dropped, so the next query makes ours. Called at the
// end of the widget's constructor (or, for the application, when our reading is
// first needed).
template <typename Reading>
void useOwnAccessibleReading(QObject* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(&Reading::factory);
        return true;
    }();
    (void)installed;
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
        existing != nullptr && dynamic_cast<Reading*>(existing) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
}

// Deletes the readings of rows that were made again, on the next turn: the
// change may have come from a call of one of those readings (an action, a rename).
inline void deleteAccessibleReadingsLater(QList<QAccessible::Id> stale) {
    if (stale.isEmpty()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [stale = std::move(stale)] {
            for (const QAccessible::Id id : stale) QAccessible::deleteAccessibleInterface(id);
        },
        Qt::QueuedConnection);
}

} // namespace tessary
