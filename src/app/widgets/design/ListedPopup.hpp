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

// A popup (a menu's list, the calendar) takes Qt's focus window from the window
// it opens over and gives it back as it closes, and Qt tells assistive
// technology each time that the window underneath became active, though it
// stays the active window throughout: Orca then moves to that window and reads
// it ("Tessary frame") between the popup's own controls. Those two focus
// changes of the window underneath are kept from it (it has nothing to do on
// them beyond telling that). Installed once for the application, by
// listAmongWindows and by every menu named by its label.
void keepWindowsQuietUnderPopups();

} // namespace tessary::design
