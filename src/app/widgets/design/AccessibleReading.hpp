#pragma once

#include <QAccessible>
#include <QWidget>

namespace tessary {

// Makes a widget read by a reading of our own (`Reading`, with a static
// `factory`) instead of Qt's: the factory is installed once, and a reading Qt
// made and kept while the widget was being constructed (a screen reader
// attached asks at once) is dropped, so the next query makes ours. Called at the
// end of the widget's constructor.
template <typename Reading>
void useOwnAccessibleReading(QWidget* widget) {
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

} // namespace tessary
