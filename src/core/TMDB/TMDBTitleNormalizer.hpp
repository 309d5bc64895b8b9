#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one comparison form of titles (file names, TMDB answers, typed text), and the
// part numbers at the end of episode titles. Pure functions, safe on any thread.
namespace tessary::TMDBTitleNormalizer {

// Lower-cased; "'" and "’" removed; "&" read as "and"; every user-perceived
// character that does not start with a letter or a number becomes a space; runs
// of spaces collapsed and the ends trimmed. NFC; may be empty.
[[nodiscard]] std::string normalize(std::string_view title);

// Equal normal forms that are not empty: two titles of punctuation alone differ.
[[nodiscard]] bool titlesEqual(std::string_view a, std::string_view b);

struct PartSplit {
    std::string base; // trimmed; never normalises to the empty text
    std::int64_t part; // above 0
    bool operator==(const PartSplit&) const = default;
};

// A part number at the end of a title: "Pilot (Part 2)", "Pilot (ii)", "Pilot: Part Two",
// "Pilot – Episode 3", "Pilot Part II". Parts are 1 and above: digits, "one" to
// "twenty", "i" to "xii", in any letter case.
[[nodiscard]] std::optional<PartSplit> splitPartNumber(std::string_view title);

// Equal titles, or titles whose bases are equal and whose parts do not contradict
// each other ("Pilot (Part 1)" equals "Pilot", not "Pilot (Part 2)").
[[nodiscard]] bool episodeTitlesEqual(std::string_view a, std::string_view b);

// A part in parentheses at the end rewritten as ", Episode Two" (in words up to
// twenty, digits above); any other title comes back as it was, untrimmed.
[[nodiscard]] std::string tidiedEpisodeTitle(std::string_view title);

} // namespace tessary::TMDBTitleNormalizer
