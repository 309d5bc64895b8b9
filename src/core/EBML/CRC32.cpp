/*
 * Computes the checksum a byte at a time from a table of 256 entries built at compile time.
 */
#include "EBML/CRC32.hpp"

#include <array>

namespace tessary::CRC32 {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // One step per bit: a set low bit is shifted out and folds in the polynomial, so an entry
        // stands for eight such steps.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto table = makeTable();

} // namespace

std::uint32_t update(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept {
    // Undoes the complement that ended the previous call, restoring its register; a crc of 0 gives
    // the start value 0xFFFFFFFF.
    std::uint32_t c = ~crc;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFFu] ^ (c >> 8);
    return ~c;
}

std::uint32_t checksum(std::span<const std::uint8_t> bytes) noexcept { return update(0, bytes); }

std::array<std::uint8_t, 4> checksumLittleEndianBytes(std::span<const std::uint8_t> bytes) noexcept {
    const std::uint32_t crc = checksum(bytes);
    return {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc >> 16),
            static_cast<std::uint8_t>(crc >> 24)};
}

} // namespace tessary::CRC32
