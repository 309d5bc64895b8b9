#pragma once

#include "Model/ContentRating.hpp"
#include "model/MetadataEdit.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two age-rating controls of the Details card: which country and codes they
// offer, and what a choice stores.
namespace tessary::RatingRows {

struct MenuEntry {
    std::string title;
    std::string value;
    bool divider = false;
    bool operator==(const MenuEntry&) const = default;
};

struct CountryMenu {
    std::vector<MenuEntry> entries; // "Country", the common twelve, a divider, the others
    std::string selected;           // the rating's country, else the empty text
    bool operator==(const CountryMenu&) const = default;
};

struct RatingMenu {
    std::string countryInUse;  // the rating's non-empty country, else the preferred one
    std::string currentCode;
    bool offersCodes = false;  // false: a text field over the current code
    std::vector<MenuEntry> entries; // "Rating", the country's codes, a code not among them last
    std::string help;
    bool operator==(const RatingMenu&) const = default;
};

// Region names in a locale; every other region, named and sorted, computed once
// per locale and kept for the run.
[[nodiscard]] const std::vector<MenuEntry>& countryEntries(std::string_view localeTag);

// The country menu's selection alone, without copying its entries.
[[nodiscard]] std::string selectedCountry(const std::optional<ContentRating>& rating);
[[nodiscard]] CountryMenu countryMenu(const std::optional<ContentRating>& rating, std::string_view localeTag);
[[nodiscard]] RatingMenu ratingMenu(const std::optional<ContentRating>& rating, std::string_view preferredCountry,
                                    std::string_view localeTag);

// A choice: the edit, and the preferred rating country to store first (when any).
struct Choice {
    std::optional<std::string> preferredCountry;
    MetadataEdit edit;
};

[[nodiscard]] Choice chooseCountry(const std::string& country);
[[nodiscard]] Choice chooseCode(const std::string& code, const std::optional<ContentRating>& rating,
                                const std::string& countryInUse);

} // namespace tessary::RatingRows
