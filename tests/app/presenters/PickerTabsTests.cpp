/*
 * Checks which tabs the artwork picker offers for each media kind, in what order, and how a tab is
 * found by its id. Each tab is flattened into one line of text, so a single comparison covers id,
 * title, slot, scope, aspect and order, and a failure prints readable rows.
 */
#include "presenters/picker/ArtworkPickerTabs.hpp"

#include "Model/MediaKind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using ArtworkPickerSheet::SlotTab;

// Fields are joined in the order id, title, slot, scope, aspect. The last branch of each choice
// takes whatever value is left, so a new scope would be printed as "season" and a new aspect as
// "logo" until a branch is added.
std::string row(const SlotTab& tab) {
    const auto scope = tab.scope == SlotTab::TabScope::item     ? "item"
                       : tab.scope == SlotTab::TabScope::series ? "series"
                                                                : "season";
    const auto aspect = tab.aspect == SlotTab::CardAspect::portrait    ? "portrait"
                        : tab.aspect == SlotTab::CardAspect::landscape ? "landscape"
                                                                       : "logo";
    return tab.id + "|" + tab.title + "|" + std::string(rawValue(tab.slot)) + "|" + scope + "|" + aspect;
}

std::vector<std::string> rows(const MediaKind& kind) {
    std::vector<std::string> result;
    for (const auto& tab : ArtworkPickerSheet::tabsFor(kind)) {
        result.push_back(row(tab));
    }
    return result;
}

TEST(PickerTabs, FilmEpisodeAndStillOnlyListsByKind) {
    // Order counts, because the first tab is also the one an unknown id falls back to.
    const std::vector<std::string> film{
        "poster|Poster|poster|item|portrait",
        "fanart|Backdrop|fanart|item|landscape",
        "landscape|Landscape|landscape|item|landscape",
        "clearlogo|Clear Logo|clearlogo|item|logo",
        "square|Square Background|square|item|landscape",
    };
    const std::vector<std::string> episode{
        "still|Still|landscape|item|landscape",
        "episode-backdrop|Backdrop|episodeBackdrop|item|landscape",
        "series-poster|Series Poster|poster|series|portrait",
        "season-poster|Season Poster|poster|season|portrait",
        "series-fanart|Series Backdrop|fanart|series|landscape",
        "season-fanart|Season Backdrop|fanart|season|landscape",
        "series-logo|Logo|clearlogo|series|logo",
        "series-square|Square|square|series|landscape",
    };
    const std::vector<std::string> stillOnly{"still|Landscape Still|landscape|item|landscape"};

    EXPECT_EQ(rows(MediaKind::film()), film);
    // A named cut of a film keeps the full film list, whereas an alternate cut of an episode drops
    // to the single still tab.
    EXPECT_EQ(rows(MediaKind::film("Director's Cut")), film);
    EXPECT_EQ(rows(MediaKind::episode()), episode);
    EXPECT_EQ(rows(MediaKind::tvAlternateCut("Extended")), stillOnly);
    // Every extra gets the one still tab, a film's extra included.
    for (const auto scope : allCases<ExtraScope>()) {
        EXPECT_EQ(rows(MediaKind::extra(scope, ExtraCategory::featurette)), stillOnly) << rawValue(scope);
    }
}

TEST(PickerTabs, UnknownIdFallsBackToFirstTab) {
    const auto& tabs = ArtworkPickerSheet::tabsFor(MediaKind::episode());
    EXPECT_EQ(ArtworkPickerSheet::tabOrFirst(tabs, "season-fanart").title, "Season Backdrop");
    // "poster" is a real id, but of the film list; looked up among the episode tabs it is unknown
    // and gives the still, as an empty id does.
    EXPECT_EQ(ArtworkPickerSheet::tabOrFirst(tabs, "poster").id, "still");
    EXPECT_EQ(ArtworkPickerSheet::tabOrFirst(tabs, "").id, "still");
}

} // namespace
} // namespace tessary
