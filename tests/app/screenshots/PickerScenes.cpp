/*
 * Registers four scenes of the artwork picker: two open on a preloaded state, two on a dialog
 * given only an item and a tab, with a scripted answer behind it. Each factory has the context
 * hold its PickerTestWorld first, because the dialog is built on the world's model and the context
 * lets go of what it holds only after the widget. Items are queued and answers scripted before the
 * dialog is made. In the preloaded scenes a candidate's id ties its place in the list to its
 * thumbnail and to the selection, so an id must be final before it is used as a key.
 */
#include "Screenshots.hpp"

#include "app/widgets/support/PickerTestWorld.hpp"

#include "widgets/picker/ArtworkPickerDialog.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <fmt/format.h>

namespace tessary {
namespace {

using testing::PickerTestWorld;
using testing::storedCandidate;

// Registration copies these options at start-up, and a file's constants are set up in the order
// they stand, so this belongs above the scenes that use it.
const tessary::screenshots::SceneOptions pickerScene{.size = {840, 610}};

// A stand-in thumbnail: a two-colour gradient of the picture's shape.
QImage picture(int width, int height, int hue) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    // HSV hues run from 0 to 359, so both ends wrap: hue 287 gives 287 and 347, while 310 would
    // give 310 and 10.
    gradient.setColorAt(0, QColor::fromHsv(hue % 360, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    return image;
}

ArtworkCandidate withLanguage(ArtworkCandidate candidate, std::optional<std::string> language) {
    candidate.language = std::move(language);
    return candidate;
}

} // namespace

TESSARY_SCREENSHOT_SCENE_WITH(pickerFilmPoster, "picker-film-poster", pickerScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    const auto film = testing::filmItem();
    world.queue(film);
    ArtworkPickerController::PreloadedState state{.activeTabID = "poster"};
    // Read in step with the languages below, by index; the loop's count of 8 must match the length
    // of both arrays.
    const std::pair<int, int> sizes[] = {{2000, 3000}, {1400, 2100}, {1000, 1500}, {2000, 3000}, {680, 1000},
                                         {1500, 2250}, {1000, 1500}, {2000, 3000}};
    const std::optional<std::string> languages[] = {"en", "en", std::nullopt, "fr", "de", "en", "ja", std::nullopt};
    for (int index = 0; index < 8; ++index) {
        auto candidate = withLanguage(storedCandidate(fmt::format("/poster{}.jpg", index), ArtworkSlotKind::poster,
                                                      sizes[index].first, sizes[index].second),
                                      languages[index]);
        // Keyed by the id before the candidate is moved into the list on the next line. The hue
        // steps by 41, from 0 to 287, so neighbouring posters differ in colour.
        state.thumbnails[candidate.id] = picture(228, 342, index * 41);
        state.candidatesByTab["poster"].push_back(std::move(candidate));
    }
    state.candidatesByTab["fanart"] = {storedCandidate("/b.jpg", ArtworkSlotKind::fanart, 1920, 1080)};
    // Picks the second poster, 1400 by 2100 and "en"; it can only be read once the loop has filled
    // the list.
    state.selectedCandidateID = state.candidatesByTab["poster"][1].id;
    return std::make_unique<ArtworkPickerDialog>(nullptr, *world.model, film, std::nullopt, state);
}

TESSARY_SCREENSHOT_SCENE_WITH(pickerSeasonBackdrop, "picker-episode-season-backdrop", pickerScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    const auto episode = testing::episodeItem(3, 5);
    world.queue(episode);
    world.queue(testing::episodeItem(3, 6));
    world.queue(testing::episodeItem(3, 7));
    ArtworkPickerController::PreloadedState state{.activeTabID = "season-fanart"};
    auto& list = state.candidatesByTab["season-fanart"];
    for (int index = 0; index < 5; ++index) {
        auto still = storedCandidate(fmt::format("/still{}.jpg", index), ArtworkSlotKind::landscape, 1920, 1080);
        // Replaces the id that storedCandidate gave, before the thumbnail is stored under it.
        still.id = "tmdb:still:" + still.imageURL;
        state.thumbnails[still.id] = picture(342, 192, 180 + index * 23);
        list.push_back(std::move(still));
    }
    auto square = withLanguage(storedCandidate("/square.jpg", ArtworkSlotKind::fanart, 1000, 1000), "en");
    // A square picture among thumbnails of 342 by 192, so the grid has to place two shapes in one
    // tab.
    state.thumbnails[square.id] = picture(342, 342, 20);
    list.push_back(std::move(square));
    state.selectedCandidateID = list.front().id;
    return std::make_unique<ArtworkPickerDialog>(nullptr, *world.model, episode, std::nullopt, state);
}

TESSARY_SCREENSHOT_SCENE_WITH(pickerLoading, "picker-loading", pickerScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    world.answer("movie/77", R"({"id":77,"title":"Night Harbour"})", std::chrono::seconds(2));
    const auto film = testing::filmItem();
    world.queue(film);
    return std::make_unique<ArtworkPickerDialog>(nullptr, *world.model, film, "fanart");
}

TESSARY_SCREENSHOT_SCENE_WITH(pickerEmptyWithError, "picker-empty-error", pickerScene) {
    auto& world = context.hold(std::make_shared<PickerTestWorld>());
    world.answer("tv/100/season/3/episode/5/images", R"({"status_message":"Unavailable"})", {}, 503);
    const auto episode = testing::episodeItem(3, 5);
    world.queue(episode);
    auto dialog = std::make_unique<ArtworkPickerDialog>(nullptr, *world.model, episode, "still");
    auto* picker = &dialog->controller();
    dialog->show();
    // Shown and waited for here, so the picker is handed over after its loading has ended. A
    // time-out is not checked: waitUntil notes it in the context, and the scene is then reported
    // as unsettled.
    context.waitUntil([picker] { return !picker->isLoading(); });
    return dialog;
}

} // namespace tessary
