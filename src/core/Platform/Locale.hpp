#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Locale data over ICU: the region list, names of regions and languages in a
// locale, and the "localised standard" order of names. Every operation takes the
// locale as a language tag ("en-GB", "fr_FR"); the process locale is never used.
namespace tessary::Locale {

// The region codes the locale data knows, in its own order: the two-letter
// ISO 3166-1 codes followed by the numeric UN M.49 area codes ("001", "150").
[[nodiscard]] std::vector<std::string> isoRegions();

// Names of regions and languages in one locale. A locale the data does not
// cover names nothing (the process locale never stands in for it).
class DisplayNames {
public:
    explicit DisplayNames(std::string_view localeTag);
    ~DisplayNames();
    DisplayNames(DisplayNames&&) noexcept;
    DisplayNames& operator=(DisplayNames&&) noexcept;

    // The region's name, or absent when the locale data has none.
    [[nodiscard]] std::optional<std::string> regionName(std::string_view regionCode) const;
    // The name of the code's language ("fr-CA" is named by its language "fr"),
    // or absent when the locale data has none.
    [[nodiscard]] std::optional<std::string> languageName(std::string_view languageCode) const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

[[nodiscard]] std::optional<std::string> regionName(std::string_view regionCode, std::string_view localeTag);
[[nodiscard]] std::optional<std::string> languageName(std::string_view languageCode, std::string_view localeTag);

// Upper-cases the first letter of every word by the locale's rules and leaves
// the other letters as they are ("norvégien bokmål" becomes "Norvégien Bokmål").
[[nodiscard]] std::string capitalizingWords(std::string_view text, std::string_view localeTag);

// The order a file manager shows names in: by the locale's collation, letter
// case only breaking ties, digit runs compared by their numeric value ("Item 9"
// before "Item 10").
class StandardCollator {
public:
    explicit StandardCollator(std::string_view localeTag);
    ~StandardCollator();
    StandardCollator(StandardCollator&&) noexcept;
    StandardCollator& operator=(StandardCollator&&) noexcept;

    // Negative, zero or positive as a sorts before, with or after b.
    [[nodiscard]] int compare(std::string_view a, std::string_view b) const;
    [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

    // The text's key in this order: the byte order of two keys (as std::string
    // compares them) is compare()'s order of the texts, equal keys for texts that
    // compare equal. Made once, a key sorts many times without collating again.
    [[nodiscard]] std::string sortKey(std::string_view text) const;

    // The positions of the texts in this order, texts that compare equal in the
    // order given: exactly a stable sort by compare(), with far fewer collations
    // for many names.
    [[nodiscard]] std::vector<std::size_t> stableOrder(const std::vector<std::string_view>& texts) const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

} // namespace tessary::Locale
