#pragma once

#include <cstdint>
#include <span>

// The system's secure random source (the kernel's getrandom).
namespace tessary::SecureRandom {

// Fills the bytes; throws std::system_error when the kernel refuses.
void fill(std::span<std::uint8_t> bytes);

[[nodiscard]] std::uint64_t uint64();

} // namespace tessary::SecureRandom
