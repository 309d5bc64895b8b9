#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Standard Base64 (RFC 4648, with padding).
namespace Base64 {
[[nodiscard]] std::string encoded(ByteView bytes);
// Absent when the text is not canonical padded Base64.
[[nodiscard]] std::optional<Bytes> decoded(std::string_view text);
} // namespace Base64

} // namespace tessary
