#pragma once

#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"

#include <filesystem>
#include <optional>

namespace tessary::bench {

// What the windows ask of the desktop, answered at once with nothing: a
// benchmark measures the program's own work, never a person at a panel.
class SilentDialogs final : public Dialogs {
public:
    void openPanel(QWidget*, const OpenPanelRequest&, PathsAnswer answer) override { answer({}); }
    void alert(QWidget*, const AlertRequest&, AlertAnswer answer) override { answer(std::nullopt); }
};

class SilentDesktop final : public DesktopServices {
public:
    void reveal(const std::filesystem::path&) override {}
    void openAddress(const QString&) override {}
};

} // namespace tessary::bench
