#pragma once

#include <cstdint>
#include <string>

namespace tessary {

// A count as the main window shows it: decimal digits grouped the way the
// current locale groups thousands ("1,234", "1.234"), read at each call.
// Stands in for the design system's shared count formatter until it is merged.
[[nodiscard]] std::string countText(std::int64_t count);

} // namespace tessary
