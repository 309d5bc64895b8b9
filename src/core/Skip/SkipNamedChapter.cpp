/*
 * Recognises chapter names that mark opening titles or end credits, and works out where chapters
 * end. matches trims a name, drops a leading chapter number and looks up the lower-cased rest in a
 * set for the kind. ChapterEnds collects starts through add, must be sorted by finish, and then
 * answers firstAfter by binary search.
 */
#include "Skip/SkipNamedChapter.hpp"

#include "Platform/Text.hpp"

#include <algorithm>
#include <set>

namespace tessary::SkipNamedChapter {
namespace {

template <std::size_t N>
std::set<std::string> lowercasedSet(const std::array<std::string_view, N>& names) {
    std::set<std::string> result;
    for (const auto name : names) result.insert(Text::lowercased(name));
    return result;
}

// The set is built on the first call and shared by later ones; its entries are lower-cased, so
// lookups must be too.
const std::set<std::string>& introLookup() {
    static const std::set<std::string> set = lowercasedSet(introNames);
    return set;
}

const std::set<std::string>& creditsLookup() {
    static const std::set<std::string> set = lowercasedSet(creditsNames);
    return set;
}

bool isNumberSeparator(char32_t c) { return c == U'.' || c == U':' || c == U')' || c == U'-'; }

} // namespace

bool matches(const std::optional<std::string>& name, SkipKind kind) {
    if (!name) return false;
    // Only intro and credits have name lists; the other kinds return before the pointer is used.
    const std::set<std::string>* lookup = nullptr;
    switch (kind) {
    case SkipKind::intro: lookup = &introLookup(); break;
    case SkipKind::credits: lookup = &creditsLookup(); break;
    case SkipKind::recap:
    case SkipKind::preview: return false;
    }
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(*name);
    if (trimmed.empty()) return false;
    return lookup->contains(Text::lowercased(strippingLeadingNumber(trimmed)));
}

std::string strippingLeadingNumber(std::string_view name) {
    if (name.empty() || name.front() < '0' || name.front() > '9') return std::string(name); // the usual case, cheaply
    const std::u32string points = Text::codePoints(name);
    std::size_t i = 0;
    while (i < points.size() && points[i] >= U'0' && points[i] <= U'9') ++i;
    if (i == 0) return std::string(name);

    const auto skipWhitespace = [&] {
        const std::size_t from = i;
        while (i < points.size() && Text::isWhitespace(points[i])) ++i;
        return i > from;
    };
    // A number is dropped only when whitespace sets it off: "1. Intro", "1 - Intro" and "1 Intro"
    // all give "Intro", while "1.Intro" and "2nd Part" stay whole.
    const bool spaceAfterDigits = skipWhitespace();
    if (i < points.size() && isNumberSeparator(points[i])) {
        ++i;
        // A name that ends at the separator, such as "1.", is kept rather than reduced to nothing.
        if (i == points.size()) return std::string(name);
        if (!skipWhitespace()) return std::string(name);
    } else if (!spaceAfterDigits) {
        return std::string(name);
    }
    return Text::fromCodePoints(std::u32string_view(points).substr(i));
}

void ChapterEnds::add(std::uint64_t startNs, const std::optional<std::string>& name) {
    // The comparison is exact, including case; unnamed chapters count as ends.
    if (!name || *name != ownName_) starts_.push_back(startNs);
}

void ChapterEnds::finish() { std::sort(starts_.begin(), starts_.end()); }

std::optional<std::uint64_t> ChapterEnds::firstAfter(std::uint64_t timeNs) const {
    // Strictly later starts only, so a chapter never ends at its own start or at another chapter
    // sharing it.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), timeNs);
    if (after == starts_.end()) return std::nullopt;
    return *after;
}

} // namespace tessary::SkipNamedChapter
