#pragma once

#include <QWidget>

#include <vector>

namespace tessary::ReadingOrder {

// The focus stops of a window in reading order: a main window's toolbars first,
// then its content; inside a widget, its layout's items in order (top to bottom,
// left to right) with any other children after them. A control that takes focus
// ends the walk down (its own parts are its business); a plain scroll area is no
// stop of its own, only what it holds.
[[nodiscard]] std::vector<QWidget*> focusStops(QWidget* window);

// Puts the window's Tab order in reading order; does nothing when it already is.
void apply(QWidget* window);

} // namespace tessary::ReadingOrder
