#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

namespace tessary::ReadingOrder {

// The focus stops of a window in reading order: a main window's toolbars first,
// then its content; inside a widget, its layout's items in order (top to bottom,
// left to right) with any other children after them. A control that takes focus
// ends the walk down (its own parts are its business); a plain scroll area is no
// stop of its own, only what it holds. A widget that hands its focus to another
// (a focus proxy) is no stop either, and Qt 6 would stop Tab on it where it was
// made: the windows' widgets have none.
[[nodiscard]] std::vector<QWidget*> focusStops(QWidget* window);

// Puts the window's Tab order in reading order; does nothing when it already
// is. The window is walked only when a widget came into it or left it (or
// moved was called) since the last apply: a window applied again and again
// with the same widgets costs nothing.
void apply(QWidget* window);

// A widget of the window moved to another place in its layout, which the next
// apply cannot tell by itself.
void moved(QWidget* window);

// How often apply walked the window: the tests' view of it.
[[nodiscard]] std::uint64_t walkCount(QWidget* window);

} // namespace tessary::ReadingOrder
