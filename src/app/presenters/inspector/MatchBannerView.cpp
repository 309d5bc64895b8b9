/*
 * Maps a file's match status to the banner shown for it: its chip, colours, sentence and buttons.
 * One branch runs per call and fills a view that starts from the struct's defaults, so a field
 * left unset keeps its default. The busy state and the two lookup flags then decide which buttons
 * can be pressed. The mode of the match sheet is chosen separately, from the media kind alone.
 */
#include "presenters/inspector/MatchBannerView.hpp"

namespace tessary {

// An extra follows its scope, so a film's trailer opens the film search; all that remains,
// episodes included, opens the TV search.
MatchSheetMode matchSheetMode(const MediaKind& kind) noexcept {
    if (kind.isFilm()) return MatchSheetMode::film;
    if (const auto* extra = kind.asExtra(); extra && extra->scope == ExtraScope::film) return MatchSheetMode::film;
    return MatchSheetMode::tv;
}

MatchBannerView matchBannerView(const QueuedFileItem& item, bool canLookUp, bool isLookingUp) {
    using Action = MatchBannerButton::Action;
    // Buttons that start or change a match wait while the file is read or written.
    const bool busy = item.status == QueuedFileStatus::reading || item.status == QueuedFileStatus::writing;
    // The colour fields are views that own no text, so what is assigned to them must outlive the
    // banner; string literals do.
    MatchBannerView view;
    const MatchStatus& status = item.matchStatus;

    if (const auto* info = status.asMatched()) {
        view.bannerCase = MatchBannerCase::matched;
        view.chipText = "Matched";
        view.chipForeground = "ok";
        view.chipBackground = "okBg";
        view.fill = "subtle";
        view.line = "okLine";
        view.text = info->bannerDescription();
        view.showsLogo = true;
        // Change Match needs only an idle file, while refreshing also needs lookups to be
        // available.
        view.buttons = {
            {.action = Action::changeMatch, .title = "Change Match…", .enabled = !busy},
            {.action = Action::refresh, .title = "", .enabled = !busy && canLookUp},
        };
    } else if (const auto* check = status.asCheckMatch()) {
        view.bannerCase = MatchBannerCase::checkMatch;
        view.chipText = "Check match";
        view.chipForeground = "warnText";
        view.chipBackground = "warnBg";
        view.fill = "warnRow";
        view.line = "warnLine";
        view.text = check->reason;
        view.suggestedLine =
            "Suggested: " + check->suggestionHeadline() + " \u00B7 TMDB " + std::to_string(check->suggestedTMDBID);
        // An empty overview is treated as absent, so the view never holds a blank one.
        if (check->suggestedOverview && !check->suggestedOverview->empty()) view.overview = check->suggestedOverview;
        view.showsLogo = true;
        // Both buttons lock together during a lookup, so the match cannot be changed while the
        // suggestion is being fetched; only Use This Match shows the spinner.
        const bool enabled = !busy && !isLookingUp;
        view.buttons = {
            {.action = Action::changeMatch, .title = "Change Match…", .height = 26, .enabled = enabled},
            {.action = Action::useThisMatch,
             .title = "Use This Match",
             .primary = true,
             .height = 26,
             .enabled = enabled,
             .showsSpinner = isLookingUp},
        };
    } else if (const auto* needs = status.asNeedsMatch()) {
        view.bannerCase = MatchBannerCase::needsMatch;
        view.chipText = "Needs match";
        view.chipForeground = "bad";
        view.chipBackground = "delBg";
        view.fill = "delBg";
        view.fillOpacity = 0.35;
        view.line = "badLine";
        view.text = needs->reason;
        view.showsLogo = true;
        view.logoOpacity = 0.85;
        view.buttons = {
            {.action = Action::chooseMatch, .title = "Choose Match…", .primary = true, .enabled = !busy && canLookUp},
        };
    } else if (const auto* extra = status.asExtra()) {
        view.bannerCase = MatchBannerCase::extra;
        view.chipText = "Extra";
        view.chipForeground = "tag";
        view.chipBackground = "tagBg";
        view.fill = "subtle";
        view.line = "cardLine";
        view.verticalInset = 9;
        // The TMDB number is added only after a parent title; without a title the general sentence
        // appears, even if a number is known.
        if (extra->parentTitle && !extra->parentTitle->empty()) {
            view.text = std::string(rawValue(extra->category)) + " for " + *extra->parentTitle;
            if (extra->parentTMDBID) view.text += " \u00B7 TMDB " + std::to_string(*extra->parentTMDBID);
        } else {
            view.text = "Extras keep their own title and aren't looked up on their own.";
        }
    } else if (status.isLookingUp()) {
        // No chip text and no buttons are set, so the spinner and sentence stand alone.
        view.bannerCase = MatchBannerCase::lookingUp;
        view.fill = "accentBg";
        view.line = "accentLine";
        view.text = "Looking up on TMDB…";
        view.showsSpinner = true;
        view.showsLogo = true;
        view.logoOpacity = 0.85;
    } else {
        // The fallback for every status not matched above.
        view.bannerCase = MatchBannerCase::notLookedUp;
        view.chipText = "Not looked up";
        view.chipForeground = "text3";
        view.chipBackground = "track";
        view.fill = "subtle";
        view.line = "cardLine";
        view.verticalInset = 9;
        // The one button offered depends on whether lookups are possible: either it starts one, or
        // it leads to the settings where a key is entered. The settings button stays enabled even
        // while the file is busy, as it does not touch the match.
        if (canLookUp) {
            view.text = "Using details from the file name and existing tags.";
            view.buttons = {{.action = Action::lookUp, .title = "Look Up", .enabled = !busy}};
        } else {
            view.text = "Add your own free TMDB key in Settings to look files up.";
            view.buttons = {{.action = Action::sourcesSettings, .title = "Sources Settings…", .enabled = true}};
        }
    }
    return view;
}

} // namespace tessary
