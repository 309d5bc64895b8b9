#pragma once

#include <QString>

#include <filesystem>

namespace tessary {

// What the windows ask of the desktop, behind one interface so that tests record it
// instead of starting a file manager or a browser.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Shows the file selected in the file manager, or opens its folder when no file
    // manager answers on the session bus.
    virtual void reveal(const std::filesystem::path& file) = 0;
    // Opens a web address in the user's browser.
    virtual void openAddress(const QString& address) = 0;
};

} // namespace tessary
