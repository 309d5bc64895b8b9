#pragma once

#include <functional>

class QWidget;

// Where the keyboard goes when the control that has it is hidden or disabled: a
// pressed "Look Up" disabled while its look-up runs, a banner's button hidden as
// the banner changes. Qt hands it on to the next control in Tab's order, which
// can be one that writes or sends, so that Space pressed again (to retry what
// seemed to do nothing) saves every queued file. An area names where the user's
// work goes on instead; its window asks for it in focusNextPrevChild, which is
// what Qt calls to move the keyboard on.
namespace tessary::design {

// The successor of every control in `area` (the area included) that loses the
// keyboard that way, unless an area nearer the control names its own: the
// control `successor` gives, if it is shown, enabled and takes focus (else the
// next area out is asked, and last Qt's own order).
void setFocusSuccessor(QWidget* area, std::function<QWidget*()> successor);

// For the start of a window's focusNextPrevChild: when the window's control with
// the keyboard is hidden or disabled, gives the keyboard to its successor and
// tells whether it did. Tab and Shift+Tab, which start from a usable control,
// are left to Qt.
[[nodiscard]] bool handFocusToSuccessor(QWidget* window);

} // namespace tessary::design
