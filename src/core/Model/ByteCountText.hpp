#pragma once

#include <cstdint>
#include <string>

namespace tessary::ByteCountText {

// A byte count as a file manager shows a file's size, in 1000-based units and
// the same whatever the process locale: "999 bytes", "532 KB", "1.2 MB",
// "3.45 GB". One byte is "1 byte".
[[nodiscard]] std::string fileStyle(std::uint64_t bytes);

} // namespace tessary::ByteCountText
