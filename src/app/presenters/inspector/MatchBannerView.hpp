#pragma once

#include "presenters/inspector/InspectorViewState.hpp"

#include "model/QueuedFileItem.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

enum class MatchBannerCase { matched, checkMatch, needsMatch, extra, notLookedUp, lookingUp };

// One button of the match banner; what it does is told by `action`.
struct MatchBannerButton {
    enum class Action { changeMatch, refresh, useThisMatch, chooseMatch, lookUp, sourcesSettings };
    Action action;
    std::string title; // empty for the icon-only refresh button
    bool primary = false;
    int height = 25;
    bool enabled = true;
    bool showsSpinner = false; // "Use This Match" while a lookup runs

    bool operator==(const MatchBannerButton&) const = default;
};

// The match banner of one file. Colours are design-system token names.
struct MatchBannerView {
    MatchBannerCase bannerCase = MatchBannerCase::notLookedUp;
    std::string chipText;
    std::string_view chipForeground;
    std::string_view chipBackground;
    std::string_view fill;
    double fillOpacity = 1;
    std::string_view line;
    int verticalInset = 10;
    // The banner's sentence: the match, the reason, the extra's line or the hint.
    std::string text;
    // Check match only: the "Suggested: …" line and the suggestion's overview.
    std::string suggestedLine;
    std::optional<std::string> overview;
    bool showsLogo = false;
    double logoOpacity = 0.9;
    bool showsSpinner = false; // looking up
    std::vector<MatchBannerButton> buttons;

    bool operator==(const MatchBannerView&) const = default;
};

[[nodiscard]] MatchBannerView matchBannerView(const QueuedFileItem& item, bool canLookUp, bool isLookingUp);

// The mode the match sheet opens in for a file of this kind.
[[nodiscard]] MatchSheetMode matchSheetMode(const MediaKind& kind) noexcept;

} // namespace tessary
