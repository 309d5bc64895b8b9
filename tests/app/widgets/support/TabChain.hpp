#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <vector>

// The keyboard's view of a window: the controls Tab reaches, in the order it
// reaches them, and what a screen reader calls each; and the parts of the
// window a screen reader could only call "filler".
namespace tessary::testing {

// What assistive technology announces as the widget's name.
inline QString spokenName(QWidget* widget) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
    return spoken == nullptr ? QString() : spoken->text(QAccessible::Name);
}

// The controls Tab reaches once round the shown, active window, by real Tab
// presses from `start` (the window's first stop when none is given).
inline std::vector<QWidget*> tabChain(QWidget* window, QWidget* start = nullptr) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (start != nullptr) {
        start->setFocus(Qt::TabFocusReason);
    } else {
        // Backtab from the window's first widget lands on the last stop; one Tab wraps to the first.
        QWidget* any = QApplication::focusWidget();
        if (any == nullptr || !window->isAncestorOf(any)) {
            window->setFocus(Qt::OtherFocusReason);
        }
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window, Qt::Key_Tab);
    }
    std::vector<QWidget*> chain;
    QWidget* first = QApplication::focusWidget();
    if (first == nullptr) {
        return chain;
    }
    chain.push_back(first);
    for (int step = 0; step < 300; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (next == nullptr || next == first || next == chain.back()) {
            break;
        }
        chain.push_back(next);
    }
    return chain;
}

// The spoken names of a chain, an unnamed stop as "<unnamed objectName>".
inline QStringList spokenNames(const std::vector<QWidget*>& chain) {
    QStringList names;
    for (QWidget* widget : chain) {
        const QString name = spokenName(widget);
        names << (name.isEmpty() ? QStringLiteral("<unnamed %1 %2>")
                                       .arg(QString::fromLatin1(widget->metaObject()->className()),
                                            widget->objectName())
                                 : name);
    }
    return names;
}

namespace detail {

// The shown parts of a window that reach assistive technology with `role` (filler,
// the role of a plain widget, or a picture) and that `counts(childCount, name)`
// picks, each as "<class> <objectName> '<name>'", and where it sits: "in
// <objectName>" of the nearest ancestor that has one.
template <class Counts>
QStringList parts(QWidget* window, QAccessible::Role role, Counts counts) {
    QStringList found;
    const auto describe = [](const QObject* object, const QString& name) {
        if (object == nullptr) return QStringLiteral("'%1'").arg(name);
        QString where;
        for (const QObject* above = object->parent(); above != nullptr && where.isEmpty(); above = above->parent()) {
            where = above->objectName();
        }
        return QStringLiteral("%1 %2 '%3' in %4")
            .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(), name, where);
    };
    const auto visit = [&](const auto& self, QAccessibleInterface* node, int depth) -> void {
        for (int index = 0; index < node->childCount() && depth < 60; ++index) {
            QAccessibleInterface* child = node->child(index);
            if (child == nullptr || child->state().invisible) continue;
            const QString name = child->text(QAccessible::Name);
            if (child->role() == role && counts(child->childCount(), name)) {
                found << describe(child->object(), name);
            }
            self(self, child, depth + 1);
        }
    };
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window)) visit(visit, root, 0);
    return found;
}

} // namespace detail

// The shown parts of a window that reach assistive technology as bare filler:
// those that paint something of their own (no children) or carry a name. A
// filler with children and no name only lays its children out, and is left alone.
inline QStringList bareFillers(QWidget* window) {
    return detail::parts(window, QAccessible::Client,
                         [](int children, const QString& name) { return children == 0 || !name.isEmpty(); });
}

// The shown parts of a window that reach assistive technology as filler with
// neither a name nor parts of their own (a symbol, a picture, a line, a spacer):
// a screen reader can only call them "filler".
inline QStringList namelessFillers(QWidget* window) {
    return detail::parts(window, QAccessible::Client,
                         [](int children, const QString& name) { return children == 0 && name.isEmpty(); });
}

// The shown pictures of a window without a name: a screen reader can only call
// them "image" (a symbol beside a text that says it all is left out instead).
inline QStringList namelessPictures(QWidget* window) {
    return detail::parts(window, QAccessible::Graphic, [](int, const QString& name) { return name.isEmpty(); });
}

} // namespace tessary::testing
