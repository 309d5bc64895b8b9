#include "Model/ByteCountText.hpp"

#include <array>
#include <fmt/format.h>

namespace tessary::ByteCountText {

std::string fileStyle(std::uint64_t bytes) {
    if (bytes == 1) {
        return "1 byte";
    }
    if (bytes < 1000) {
        return fmt::format("{} bytes", bytes);
    }
    // Larger units carry more decimals, as a file manager's sizes do.
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 5> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}}};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t index = 0;
    // Move up a unit when the rounded value would read 1000 of this one.
    while (index + 1 < units.size()) {
        const std::string rounded = fmt::format("{:.{}f}", value, units[index].decimals);
        if (std::stod(rounded) < 1000.0) {
            break;
        }
        value /= 1000.0;
        ++index;
    }
    return fmt::format("{:.{}f} {}", value, units[index].decimals, units[index].name);
}

} // namespace tessary::ByteCountText
