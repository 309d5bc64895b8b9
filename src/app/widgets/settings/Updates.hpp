#pragma once

namespace tessary::settings {

// The in-app software updater as the settings window sees it: its own
// automatic-check flag, which it keeps itself. The Linux build has none (the
// system's package manager updates the program), so the window hides the
// "Updates" card unless one is given.
class Updates {
public:
    virtual ~Updates() = default;
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;

protected:
    Updates() = default;
    Updates(const Updates&) = default;
    Updates& operator=(const Updates&) = default;
};

} // namespace tessary::settings
