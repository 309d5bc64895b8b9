#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// A random identifier of 128 bits in the usual 8-4-4-4-12 hexadecimal form.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A version 4 (random) identifier from the secure random source.
    [[nodiscard]] static UUID random();
    // Reads the 36-character form in either case; absent for anything else.
    [[nodiscard]] static std::optional<UUID> parse(std::string_view text);

    // The 36-character form in upper case.
    [[nodiscard]] std::string text() const;

    auto operator<=>(const UUID&) const = default;
    bool operator==(const UUID&) const = default;
};

} // namespace tessary
