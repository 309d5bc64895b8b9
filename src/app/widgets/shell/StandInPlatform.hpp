#pragma once

#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"

namespace tessary {

// Stand-ins for the program until the windows' own dialogs and desktop services
// are merged: window-modal message boxes and file dialogs, and Qt's desktop calls.
class StandInDialogs final : public Dialogs {
public:
    void openPanel(QWidget* parent, const OpenPanelRequest& request, PathsAnswer answer) override;
    void alert(QWidget* parent, const AlertRequest& request, AlertAnswer answer) override;
};

// The message box an alert is shown in (its buttons named "alertButton<index>").
[[nodiscard]] QWidget* makeAlertBox(QWidget* parent, const AlertRequest& request);

class StandInDesktop final : public DesktopServices {
public:
    void reveal(const std::filesystem::path& file) override;
    void openAddress(const QString& address) override;
};

} // namespace tessary
