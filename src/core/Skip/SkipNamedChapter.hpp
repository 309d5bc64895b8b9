#pragma once

#include "Model/SkipSegment.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Recognises chapters whose names stand for opening titles or end credits, such
// as "Opening Credits" or "01 - Abspann".
namespace tessary::SkipNamedChapter {

inline constexpr std::array<std::string_view, 6> introNames{
    "Opening Credits", "Opening Titles", "Main Titles", "Main Title", "Title Sequence", "Intro",
};

inline constexpr std::array<std::string_view, 16> creditsNames{
    "Credits",          "End Credits", "Closing Credits", "End Titles",      "Closing Titles", "Générique",
    "Générique de fin", "Abspann",     "Nachspann",       "Créditos",        "Créditos finales", "Créditos finais",
    "Titoli di coda",   "Aftiteling",  "Eftertexter",     "Rulletekster",
};

// How far a named chapter's start may lie from the segment's start.
inline constexpr std::uint64_t windowNs = 120'000'000'000;
// The overlap with a segment that is always enough.
inline constexpr std::uint64_t minimumOverlapNs = 30'000'000'000;

// Whether the name stands for the kind: after trimming white space and line
// breaks and stripping a leading chapter number, it is one of the kind's names,
// compared lower-cased (accents must match). Only intro and credits have names.
[[nodiscard]] bool matches(const std::optional<std::string>& name, SkipKind kind);

// The name without a leading chapter number followed by white space, optionally
// with ".", ":", ")" or "-" between: "01 Intro", "1. Intro", "03 - Intro" give
// "Intro"; "1.Intro", "12Monkeys" and "1.5 Intro" stay as they are.
[[nodiscard]] std::string strippingLeadingNumber(std::string_view name);

// Where a chapter named for a kind ends: at the next start among the chapters
// that are not named exactly like the kind's own chapter ("Intro", "Credits"), so
// that a chapter an earlier plan added inside the titles does not shorten them.
// The starts are kept sorted, so that each look-up is a binary search even for
// files with very many chapters.
class ChapterEnds {
public:
    // ownName: chapterName of the kind, a constant text.
    explicit ChapterEnds(std::string_view ownName) : ownName_(ownName) {}
    void add(std::uint64_t startNs, const std::optional<std::string>& name);
    // Call once after the last add, before the first look-up.
    void finish();
    // The first start after the time; absent when none lies after it.
    [[nodiscard]] std::optional<std::uint64_t> firstAfter(std::uint64_t timeNs) const;

private:
    std::string_view ownName_;
    std::vector<std::uint64_t> starts_;
};

} // namespace tessary::SkipNamedChapter
