#pragma once

#include <chrono>

namespace tessary {

class DesktopServices;
class Dialogs;
class MainWindow;
class TessaryModel;

// A main window as the running program has it: the selected file shown in an
// inspector pane of its own, whose sheets, open panels and "Show in file manager"
// go through `dialogs` and `desktop`. The model, dialogs and desktop outlive the window.
// aheadGap: InspectorPaneSetup::aheadGap (none in tests, which wait for the
// inspector to settle).
[[nodiscard]] MainWindow* makeAppMainWindow(TessaryModel& model, Dialogs& dialogs, DesktopServices& desktop,
                                            std::chrono::milliseconds aheadGap = std::chrono::milliseconds::zero());

} // namespace tessary
