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
// The same into a buffer that is reused from call to call (its content is replaced).
void encode(ByteView bytes, std::string& into);
// Absent when the text is not canonical padded Base64.
[[nodiscard]] std::optional<Bytes> decoded(std::string_view text);
// The same into a buffer that is reused from call to call (its content is
// replaced; on false it is unspecified).
[[nodiscard]] bool decode(std::string_view text, Bytes& into);
} // namespace Base64

} // namespace tessary
