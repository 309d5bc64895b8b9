/*
 * Builds the entries of the country and rating menus from a file's stored rating, and turns a pick
 * in either menu into a metadata edit plus an optional preferred country. ratingMenu first settles
 * which country is in use, and that country decides the codes, the help text and whether a menu is
 * offered at all. chooseCode needs the same country, so that a code is stored with the country it
 * was offered for. Localized names are slow to get, so two caches, each under its own mutex, keep
 * them for the run.
 */
#include "presenters/editors/RatingRows.hpp"

#include "Model/RatingSystems.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace tessary::RatingRows {

const std::vector<MenuEntry>& countryEntries(std::string_view localeTag) {
    // The region list is sorted through the locale's collator: too slow to redo
    // on every redraw of the card.
    static std::mutex lock;
    // Entries are added but never changed or erased, and a map's nodes stay put when others are
    // inserted. That keeps the returned references valid after the lock is released; an evicting
    // cache or a vector would break callers.
    static std::map<std::string, std::vector<MenuEntry>, std::less<>> byLocale;
    // Held while the list is built too, so two callers asking for the same new locale do not both
    // sort it.
    const std::scoped_lock guard(lock);
    if (const auto found = byLocale.find(localeTag); found != byLocale.end()) {
        return found->second;
    }
    std::vector<MenuEntry> entries{MenuEntry{.title = "Country", .value = ""}};
    for (const std::string_view code : RatingSystems::common) {
        entries.push_back(MenuEntry{.title = RatingSystems::name(code, localeTag), .value = std::string(code)});
    }
    entries.push_back(MenuEntry{.title = "", .value = "", .divider = true});
    for (RatingSystems::Country& country : RatingSystems::otherCountries(localeTag)) {
        entries.push_back(MenuEntry{.title = std::move(country.name), .value = std::move(country.code)});
    }
    return byLocale.emplace(std::string(localeTag), std::move(entries)).first->second;
}

namespace {

// A region's name in a locale: naming it opens the locale's display names, about
// a millisecond, and the Details card asks on every change of the file shown.
const std::string& regionTitle(std::string_view code, std::string_view localeTag) {
    static std::mutex lock;
    // Keyed by region and locale together, since the same code has a different name in each
    // language.
    static std::map<std::pair<std::string, std::string>, std::string> byRegion;
    const std::scoped_lock guard(lock);
    std::pair key{std::string(code), std::string(localeTag)};
    if (const auto found = byRegion.find(key); found != byRegion.end()) return found->second;
    std::string title = RatingSystems::name(code, localeTag);
    return byRegion.emplace(std::move(key), std::move(title)).first->second;
}

} // namespace

std::string selectedCountry(const std::optional<ContentRating>& rating) {
    return rating && rating->country ? *rating->country : std::string();
}

CountryMenu countryMenu(const std::optional<ContentRating>& rating, std::string_view localeTag) {
    return CountryMenu{
        .entries = countryEntries(localeTag),
        .selected = selectedCountry(rating),
    };
}

RatingMenu ratingMenu(const std::optional<ContentRating>& rating, std::string_view preferredCountry,
                      std::string_view localeTag) {
    RatingMenu menu;
    // An empty stored country counts as none here and falls back to the preferred one.
    menu.countryInUse = rating && rating->country && !rating->country->empty() ? *rating->country
                                                                               : std::string(preferredCountry);
    menu.currentCode = rating ? rating->code : std::string();
    const auto& systems = RatingSystems::byCountry();
    const auto system = systems.find(menu.countryInUse);
    menu.offersCodes = system != systems.end() && !system->second.empty();
    // With no codes to offer, the entries and help stay empty, but the country and current code
    // are already set for the text field.
    if (!menu.offersCodes) {
        return menu;
    }
    menu.help = "The age rating in " + regionTitle(menu.countryInUse, localeTag);
    menu.entries.push_back(MenuEntry{.title = "Rating", .value = ""});
    for (const std::string& code : system->second) {
        menu.entries.push_back(MenuEntry{.title = code, .value = code});
    }
    // A stored code outside the country's list still needs an entry to be shown as selected. With
    // codes A and B and a stored C, the menu reads Rating, A, B, C.
    if (!menu.currentCode.empty() && std::ranges::find(system->second, menu.currentCode) == system->second.end()) {
        menu.entries.push_back(MenuEntry{.title = menu.currentCode, .value = menu.currentCode});
    }
    return menu;
}

// The "Country" entry has an empty value: picking it stores no preference, yet the edit is still
// made with the empty text.
Choice chooseCountry(const std::string& country) {
    return Choice{
        .preferredCountry = country.empty() ? std::nullopt : std::optional(country),
        .edit = MetadataEdits::ratingCountry(country),
    };
}

Choice chooseCode(const std::string& code, const std::optional<ContentRating>& rating, const std::string& countryInUse) {
    const bool carriesCountry = rating && rating->country;
    // The preference is given only when the rating had no country of its own, so picking a code
    // for an already placed rating leaves the preference alone.
    return Choice{
        .preferredCountry = carriesCountry || countryInUse.empty() ? std::nullopt : std::optional(countryInUse),
        .edit = MetadataEdits::rating(code, countryInUse),
    };
}

} // namespace tessary::RatingRows
