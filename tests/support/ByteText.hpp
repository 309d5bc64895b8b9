#pragma once

#include "Platform/Base64.hpp"

#include <string>
#include <string_view>

namespace tessary::testing {

// Text as the bytes a file or an answer holds, and back, byte for byte.
[[nodiscard]] inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
[[nodiscard]] inline std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace tessary::testing
