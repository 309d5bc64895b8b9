#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tessary {

// Counts the resizes of a widget while it lives.
class ResizeCount final : public QObject {
public:
    explicit ResizeCount(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) ++count;
        return false;
    }
};

} // namespace tessary
