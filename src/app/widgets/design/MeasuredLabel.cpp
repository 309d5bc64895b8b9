/*
 * Answers a wrapped label's height for a width from a memory of four widths, asks QLabel only for
 * a width not held, and empties the memory when what the heights rest on changes.
 */
#include "widgets/design/MeasuredLabel.hpp"

#include <QEvent>

#include <algorithm>

namespace tessary::design {

MeasuredLabel::MeasuredLabel(QWidget* parent) : QLabel(parent) {}

int MeasuredLabel::heightForWidth(int width) const {
    Measured now{.text = text(), .wordWrap = wordWrap(), .margin = margin(), .indent = indent()};
    if (now != measured_) {
        measured_ = std::move(now);
        // Every slot goes back to width -1, so no height of the old text is found.
        heights_.fill({});
    }
    const auto found = std::ranges::find(heights_, width, &Height::width);
    if (found != heights_.end()) return found->height;
    // Slots are reused in turn: after 100, 200, 300 and 400 are measured, a fifth width replaces
    // 100.
    Height& slot = heights_[nextHeight_];
    nextHeight_ = (nextHeight_ + 1) % heights_.size();
    slot = {.width = width, .height = QLabel::heightForWidth(width)};
    return slot.height;
}

void MeasuredLabel::changeEvent(QEvent* event) {
    // What else the text's lines depend on.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange) {
        heights_.fill({});
    }
    QLabel::changeEvent(event);
}

} // namespace tessary::design
