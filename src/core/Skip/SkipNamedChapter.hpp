#pragma once

#include "Skip/SkipSegment.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace tessary::SkipNamedChapter
