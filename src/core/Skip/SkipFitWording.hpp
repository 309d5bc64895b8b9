#pragma once

#include "Model/SkipSegment.hpp"
#include "Skip/SkipFitCheck.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every user text of the skip fit check.
namespace tessary::SkipFitWording {

inline constexpr std::string_view leftOutBadge = "left out";

// The kind's lower-case word: "intro", "recap", "credits", "preview".
[[nodiscard]] std::string_view partName(SkipKind kind) noexcept;

// The reason as a clause: lower case first, no full stop.
[[nodiscard]] std::string reason(SkipFitReason reason, SkipKind kind);

// A reason for a list row: first letter upper-cased and a full stop added unless
// there is one; the empty text stays empty.
[[nodiscard]] std::string rowSentence(std::string_view text);

// "<n> of <total> left out: <reasons>."; absent when no segment has a fit problem.
[[nodiscard]] std::optional<std::string> leftOutSummary(const std::vector<SkipSegment>& segments);

} // namespace tessary::SkipFitWording
