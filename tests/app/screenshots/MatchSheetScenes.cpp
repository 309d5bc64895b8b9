/*
 * Draws the match dialog in three situations: a list of film results, a TV series opened down to
 * its episodes, and a search that finds nothing. The first two hand the dialog a ready-made state
 * with its thumbnails, so no search is run for them. The third runs a real search against a canned
 * answer and waits for it to end. In each scene the context holds the world with its model, and
 * the item is queued there before the dialog is built over the same item.
 */
#include "Screenshots.hpp"

#include "app/widgets/support/PickerTestWorld.hpp"

#include "widgets/match/MatchSheetDialog.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <fmt/format.h>

namespace tessary {
namespace {

using match::MatchMode;
using testing::PickerTestWorld;

// The three scenes share this size, so the results, the browser and the error line are seen in the
// same space.
const tessary::screenshots::SceneOptions matchScene{.size = {780, 540}};

// A stand-in poster: a two-colour gradient.
QImage poster(int hue) {
    // The size has a poster's two to three proportion: 228 by 342.
    QImage image(228, 342, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 228, 342);
    // A hue must lie between 0 and 359, so both ends are wrapped. Film 77 passes 77 * 37 = 2849,
    // which gives 329 at the top left and 29 at the bottom right. The argument must not be
    // negative, as the remainder would be negative too.
    gradient.setColorAt(0, QColor::fromHsv(hue % 360, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// The poster path is made from the ID, so film 77 gets "/poster77.jpg". It is set on each row
// built here, which lets the results scene use it as a thumbnail key without checking for a value.
TMDBSearchMatchChoice film(std::int64_t id, std::string title, std::int64_t year, std::string overview,
                           std::optional<std::string> original = std::nullopt) {
    return {.tmdbID = id,
            .isFilm = true,
            .title = std::move(title),
            .originalTitle = std::move(original),
            .year = year,
            .overview = std::move(overview),
            .posterPath = fmt::format("/poster{}.jpg", id)};
}

} // namespace

TESSARY_SCREENSHOT_SCENE_WITH(matchFilmResults, "match-film-results", matchScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    const auto item = testing::filmItem();
    world.queue(item);
    // The rows differ in what they have to show: 77 has a long overview and is selected, 78
    // repeats its title with another year and an original title, 79 is short, and 80 has an empty
    // overview.
    MatchSheetController::PreloadedState preloaded{
        .state = {.mode = MatchMode::film,
                  .query = "Night Harbour",
                  .yearText = "1987",
                  .filmResults = {film(77, "Night Harbour", 1987,
                                       "A harbour pilot finds a ship that should not be there, and a town that "
                                       "would rather not ask why. Fog rolls in for three days."),
                                  film(78, "Night Harbour", 2019, "A remake set on the other side of the bay.",
                                       "Nachthafen"),
                                  film(79, "Harbour Lights", 1987, "Two brothers and one lighthouse."),
                                  film(80, "The Night Harbour Tapes", 2004, "")},
                  .selectedFilmID = 77}};
    for (const auto& row : preloaded.state.filmResults) {
        // Film 80 keeps its poster path but gets no picture, so one row shows a poster that has
        // not been loaded. Multiplying by 37 puts neighbouring IDs 37 degrees apart on the colour
        // wheel, so their posters are easy to tell apart.
        if (row.tmdbID != 80) preloaded.thumbnails[*row.posterPath] = poster(static_cast<int>(row.tmdbID) * 37);
    }
    return std::make_unique<MatchSheetDialog>(nullptr, *world.model, item, MatchMode::film, preloaded);
}

TESSARY_SCREENSHOT_SCENE_WITH(matchTVBrowser, "match-tv-browser", matchScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    auto item = testing::episodeItem(1, 2);
    // The title is changed before the item is queued, so the model and the dialog hold the same
    // one. It fits both parts of "The Lantern" in the season below.
    item.metadata.item.title = "The Lantern";
    world.queue(item);
    world.queue(testing::episodeItem(1, 3));
    TMDBSeriesDetail series{.id = 100, .name = "Night Harbour"};
    // Season 1 announces four episodes and the season detail below lists four. Change both
    // together.
    series.seasons = std::vector<TMDBSeasonSummary>{{.seasonNumber = 0, .name = "Specials", .episodeCount = 3},
                                                    {.seasonNumber = 1, .name = "Season 1", .episodeCount = 4}};
    TMDBSeasonDetail season{.seasonNumber = 1};
    // The number serves as both the ID and the episode number. The overview and the date are
    // optional, so the list can show a row with both, a row without an overview and a row with
    // neither.
    const auto episode = [](std::int64_t number, std::string name, std::optional<std::string> overview,
                            std::optional<std::string> airDate) {
        return TMDBEpisodeDetail{.id = number, .name = std::move(name), .overview = std::move(overview),
                                 .airDate = std::move(airDate), .episodeNumber = number, .seasonNumber = 1};
    };
    season.episodes = std::vector<TMDBEpisodeDetail>{
        episode(1, "Fog", "The pilot comes home.", "2021-03-05"),
        episode(2, "The Lantern (Part 1)", "A light on the water.", "2021-03-12"),
        episode(3, "The Lantern (Part 2)", std::nullopt, "2021-03-19"),
        episode(4, "Low Tide", std::nullopt, std::nullopt)};
    // The selections have to point at data given here: series 100 is the first result and the
    // loaded detail, season 1 is in that detail, and episode 3 is in the loaded season. The second
    // result has no poster path.
    MatchSheetController::PreloadedState preloaded{
        .state = {.mode = MatchMode::tv,
                  .query = "Night Harbour",
                  .tvResults = {{.tmdbID = 100, .isFilm = false, .title = "Night Harbour", .year = 2021,
                                 .overview = "A coastal town keeps its secrets.", .posterPath = "/tv100.jpg"},
                                {.tmdbID = 101, .isFilm = false, .title = "Night Harbor", .year = 1994,
                                 .overview = "A different harbour altogether."}},
                  .selectedSeriesID = 100,
                  .selectedSeriesDetail = series,
                  .selectedSeasonNumber = 1,
                  .seasonDetail = season,
                  .selectedEpisodeNumber = 3}};
    preloaded.thumbnails["/tv100.jpg"] = poster(200);
    return std::make_unique<MatchSheetDialog>(nullptr, *world.model, item, MatchMode::tv, preloaded);
}

TESSARY_SCREENSHOT_SCENE_WITH(matchErrorLine, "match-error-line", matchScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    // The answer is registered before the search starts. Both result lists in it are empty, so the
    // lookup itself succeeds but finds no title.
    world.answer("find/tt0000001", R"({"movie_results":[],"tv_results":[]})");
    auto item = testing::filmItem();
    // The item's title has the form of an IMDb ID, and the scene sets no other query. The search
    // therefore goes to the find address answered above instead of searching by name.
    item.metadata.item.title = "tt0000001";
    world.queue(item);
    auto dialog = std::make_unique<MatchSheetDialog>(nullptr, *world.model, item, MatchMode::film);
    auto* sheet = &dialog->controller();
    sheet->performSearch();
    // The search ends later, not within the call, so the scene waits until the state is no longer
    // searching. Returning earlier would show the dialog still at work. The pointer stays good
    // because the dialog owns its controller.
    context.waitUntil([sheet] { return !sheet->state().isSearching; });
    return dialog;
}

} // namespace tessary
