#pragma once

#include "widgets/platform/DesktopServices.hpp"

namespace tessary {

// The desktop of a Linux session: a file is revealed through the file
// manager's org.freedesktop.FileManager1 interface on the session bus, and its
// folder opened instead when no file manager answers; addresses open in the
// user's browser. Nothing here waits for the bus.
class FreedesktopDesktop final : public DesktopServices {
public:
    void reveal(const std::filesystem::path& file) override;
    void openAddress(const QString& address) override;
};

} // namespace tessary
