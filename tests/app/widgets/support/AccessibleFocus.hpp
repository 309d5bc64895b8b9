#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <vector>

// Which objects of a window tell assistive technology that they have the
// keyboard: a screen reader announces each of them as focused.
namespace tessary::testing {

// Every object of the window's accessibility tree that reports the focused state.
inline std::vector<QAccessibleInterface*> focusedReadings(QWidget* window) {
    std::vector<QAccessibleInterface*> found;
    const auto visit = [&](const auto& self, QAccessibleInterface* node, int depth) -> void {
        if (node->state().focused) found.push_back(node);
        for (int index = 0; index < node->childCount() && depth < 60; ++index) {
            if (QAccessibleInterface* child = node->child(index)) self(self, child, depth + 1);
        }
    };
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window)) visit(visit, root, 0);
    return found;
}

// The object that has the keyboard as assistive technology should see it: the
// focus widget's reading, or the part of it that it says has focus (a row of a list).
inline QAccessibleInterface* keyboardReading() {
    QWidget* focused = QApplication::focusWidget();
    QAccessibleInterface* reading = focused != nullptr ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    for (int depth = 0; reading != nullptr && depth < 8; ++depth) {
        QAccessibleInterface* inner = reading->focusChild();
        if (inner == nullptr || inner == reading) break;
        reading = inner;
    }
    return reading;
}

// "<role> '<name>' <class> <objectName>" for each reading, for messages.
inline QString describeReadings(const std::vector<QAccessibleInterface*>& readings) {
    QStringList described;
    for (QAccessibleInterface* reading : readings) {
        const QObject* object = reading->object();
        described << QStringLiteral("%1 '%2' %3 %4")
                         .arg(QString::number(static_cast<int>(reading->role()), 16),
                              reading->text(QAccessible::Name),
                              object != nullptr ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                              object != nullptr ? object->objectName() : QString());
    }
    return described.join(QStringLiteral(" | "));
}

} // namespace tessary::testing
