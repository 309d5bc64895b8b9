#pragma once

class QWidget;

namespace tessary::design {

// A popup window (Qt::Popup) that assistive technology reaches as it reaches a
// window: listed among the application's windows while it is shown. Qt's
// reading of the application leaves popups out, though a popup's own reading
// names the application as its parent, so a screen reader hears its focus
// changes but its object navigation and flat review, and any tool that walks
// down from the application, never find it (the release-date calendar). Its
// window keeps all of a popup's ways: the outside click and Escape that close
// it, and the focus it gives back.
void listAmongWindows(QWidget* popup);

} // namespace tessary::design
