/*
 * Supplies age-rating codes per country from a fixed table, and country names from the platform's
 * locale data. The table's keys and the list of common countries are separate constants that no
 * code here checks against each other, so a change to one needs the same change to the other.
 * otherCountries consults only the common list, not the table.
 */
#include "Model/RatingSystems.hpp"

#include "Platform/Locale.hpp"

#include <algorithm>

namespace tessary::RatingSystems {

const std::map<std::string, std::vector<std::string>>& byCountry() {
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const std::map<std::string, std::vector<std::string>> table{
        {"GB", {"U", "PG", "12A", "12", "15", "18", "R18"}},
        {"US", {"G", "PG", "PG-13", "R", "NC-17", "NR", "TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA"}},
        {"IE", {"G", "PG", "12A", "15A", "16", "18"}},
        {"CA", {"G", "PG", "14A", "18A", "R"}},
        {"AU", {"G", "PG", "M", "MA15+", "R18+", "X18+"}},
        {"NZ", {"G", "PG", "M", "R13", "R15", "R16", "R18"}},
        {"DE", {"0", "6", "12", "16", "18"}},
        {"FR", {"U", "10", "12", "16", "18"}},
        {"ES", {"A", "7", "12", "16", "18"}},
        {"IT", {"T", "6+", "14+", "18+"}},
        {"NL", {"AL", "6", "9", "12", "14", "16", "18"}},
        {"JP", {"G", "PG12", "R15+", "R18+"}},
    };
    return table;
}

namespace {

// Tests ASCII letters only, whatever the locale, which drops numeric region codes such as "419".
bool isTwoLetters(std::string_view code) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return code.size() == 2 && letter(code[0]) && letter(code[1]);
}

} // namespace

std::vector<Country> otherCountries(std::string_view localeTag) {
    const Locale::DisplayNames names(localeTag);
    std::vector<Country> out;
    for (auto& code : Locale::isoRegions()) {
        if (!isTwoLetters(code) || std::find(common.begin(), common.end(), code) != common.end()) continue;
        if (auto regionName = names.regionName(code)) {
            // The moves come last because the tests and the name lookup above still read code.
            out.push_back(Country{.code = std::move(code), .name = std::move(*regionName)});
        }
    }
    const Locale::StandardCollator collator(localeTag);
    std::stable_sort(out.begin(), out.end(),
                     [&](const Country& a, const Country& b) { return collator.compare(a.name, b.name) < 0; });
    return out;
}

std::string name(std::string_view code, std::string_view localeTag) {
    if (auto regionName = Locale::regionName(code, localeTag)) return *regionName;
    return std::string(code);
}

} // namespace tessary::RatingSystems
