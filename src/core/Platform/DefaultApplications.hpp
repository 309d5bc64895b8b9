#pragma once

#include <string>
#include <string_view>

// The desktop's default applications for addresses (GIO: the XDG mime-apps lists
// and desktop files).
namespace tessary::DefaultApplications {

// Whether an application is set up for the address's scheme ("mailto", …).
[[nodiscard]] bool hasHandler(std::string_view scheme) noexcept;

// Starts the default application for the scheme with the address. False when
// there is none or it could not be started. Returns once the application is
// started, not when it ends.
[[nodiscard]] bool open(std::string_view scheme, const std::string& address) noexcept;

} // namespace tessary::DefaultApplications
