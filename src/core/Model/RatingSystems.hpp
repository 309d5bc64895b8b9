#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::RatingSystems {

// The age-rating codes of each country with a table, in the order offered.
// Codes compare exactly ("PG-13", "MA15+"); the keys are the codes of common().
[[nodiscard]] const std::map<std::string, std::vector<std::string>>& byCountry();

// The countries offered first, in this order.
inline constexpr std::array<std::string_view, 12> common{
    "GB", "US", "IE", "CA", "AU", "NZ", "DE", "FR", "ES", "IT", "NL", "JP",
};

struct Country {
    std::string code;
    std::string name;
    bool operator==(const Country&) const = default;
};

// Every other two-letter region the locale can name, sorted by name in that
// locale's standard order; equal names keep the region list's order.
[[nodiscard]] std::vector<Country> otherCountries(std::string_view localeTag);

// The region's name in the locale, or the code itself when it has none.
[[nodiscard]] std::string name(std::string_view code, std::string_view localeTag);

} // namespace tessary::RatingSystems
