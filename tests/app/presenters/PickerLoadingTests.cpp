/*
 * Checks how the artwork picker decides where a tab's pictures come from and which picture is
 * selected once they arrive. A route depends on the tab and the media kind together, since the
 * same still tab is served differently for a film's extra than for an episode. The route test
 * reads the real tab lists, so it also depends on their ids.
 */
#include "presenters/picker/ArtworkPickerLoading.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tessary {
namespace {

namespace Sheet = ArtworkPickerSheet;
using Sheet::Route;

TEST(PickerLoading, RouteOfEveryTab) {
    const std::map<std::string, Route> film{
        {"poster", Route::film}, {"fanart", Route::film},    {"landscape", Route::film},
        {"clearlogo", Route::film}, {"square", Route::film},
    };
    const std::map<std::string, Route> episode{
        {"still", Route::still},
        {"episode-backdrop", Route::episodeBackdropGathering},
        {"series-poster", Route::series},
        {"season-poster", Route::season},
        {"series-fanart", Route::series},
        {"season-fanart", Route::seasonBackdropGathering},
        {"series-logo", Route::series},
        {"series-square", Route::series},
    };
    for (const auto& [kind, expected] :
         std::vector<std::pair<MediaKind, std::map<std::string, Route>>>{{MediaKind::film(), film},
                                                                         {MediaKind::episode(), episode}}) {
        // The loop runs over the real tabs, and at() throws for an id missing from the map, so a
        // new tab needs a route here. An expected id that no tab has would go unnoticed.
        for (const auto& tab : Sheet::tabsFor(kind)) {
            EXPECT_EQ(Sheet::route(tab, kind), expected.at(tab.id)) << tab.id;
        }
    }
    // The one still tab: a film's extra is served as the film, everything else as an episode still.
    const auto& still = Sheet::tabsFor(MediaKind::tvAlternateCut("Cut")).front();
    EXPECT_EQ(Sheet::route(still, MediaKind::tvAlternateCut("Cut")), Route::still);
    for (const auto scope : allCases<ExtraScope>()) {
        EXPECT_EQ(Sheet::route(still, MediaKind::extra(scope, ExtraCategory::trailer)),
                  scope == ExtraScope::film ? Route::film : Route::still);
    }
    // The square slot asks for fanart, while the episode backdrop keeps its own slot.
    EXPECT_EQ(Sheet::requestSlot(ArtworkSlotKind::square), ArtworkSlotKind::fanart);
    EXPECT_EQ(Sheet::requestSlot(ArtworkSlotKind::episodeBackdrop), ArtworkSlotKind::episodeBackdrop);
}

TEST(PickerLoading, SelectionAfterLoadKeepsAListedChoiceElseTakesTheFirst) {
    const auto make = [](std::string id) {
        return ArtworkCandidate{.id = std::move(id), .sourceID = "tmdb", .slot = ArtworkSlotKind::poster,
                                .imageURL = "", .width = 1, .height = 1};
    };
    const std::vector list{make("a"), make("b"), make("c")};
    // A choice survives while its id is listed: "c" stays, though "a" comes first. An unknown or
    // absent choice takes the first entry, and an empty list clears even an existing choice.
    EXPECT_EQ(Sheet::selectionAfterLoad("c", list), "c");
    EXPECT_EQ(Sheet::selectionAfterLoad("z", list), "a");
    EXPECT_EQ(Sheet::selectionAfterLoad(std::nullopt, list), "a");
    EXPECT_EQ(Sheet::selectionAfterLoad("a", {}), std::nullopt);
}

} // namespace
} // namespace tessary
