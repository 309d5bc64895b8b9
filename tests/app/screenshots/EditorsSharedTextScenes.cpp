// The synopsis, series and season, and cast and crew cards, with and without their
// candidates, a long series cast collapsed and expanded, and every kind of cast photo.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "support/FakeServer.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include "widgets/editors/CastAndCrewCard.hpp"
#include "widgets/editors/CastPhotoFetcher.hpp"
#include "widgets/editors/SeriesSeasonCard.hpp"
#include "widgets/editors/SynopsisCard.hpp"
#include "widgets/inspector/InspectorSession.hpp"

#include <QVBoxLayout>

namespace tessary {
namespace {

using screenshots::SceneContext;
using screenshots::SceneOptions;

// A model holding one ready episode with the given metadata, and its inspector session.
InspectorSession& sessionWith(SceneContext& context, const std::function<void(MediaMetadata&)>& fill,
                              bool showAllSeriesCast = false) {
    // The context keeps the folder, model and session, since the function returns a bare reference
    // to the session and the session refers to the model.
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    auto& model = context.hold(std::make_shared<TessaryModel>(ModelTestSupport::setupIn(folder)));
    context.waitUntil([&] { return model.runningWorkCount() == 0; });
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.item.title = "Pilot";
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "The Harbour"};
    metadata.season = SeasonMetadata{.number = 1, .title = ""};
    // Runs after the defaults, so a scene can replace them and can also use m.collection-> and
    // m.season-> without a check, both being set by now.
    fill(metadata);
    auto file = QueuedFileItem::added(folder / "The Harbour - S01E01.mkv", metadata);
    file.status = QueuedFileStatus::ready;
    // Read before the file is moved into the model, because the session needs the id afterwards.
    const UUID id = file.id;
    model.appendItems({std::move(file)});
    auto& session = context.hold(std::make_shared<InspectorSession>(model, id));
    // Set before a card is built on the session, so the card's first apply already finds the cast
    // collapsed or expanded.
    session.updateViewState([&](InspectorViewState& state) { state.showAllSeriesCast = showAllSeriesCast; });
    return session;
}

// Works for a card that is built from a session and a parent and has an apply taking the session's
// item. It dereferences that item, so the session's file must still be in the model.
template <class Card>
std::unique_ptr<QWidget> shown(InspectorSession& session, int width = 620) {
    auto frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(12, 12, 12, 12);
    auto* card = new Card(session, frame.get());
    layout->addWidget(card);
    layout->addStretch(1);
    card->apply(*session.item());
    // The height is asked for after apply, since the hint depends on the texts and rows the card
    // then holds. Measured earlier, it would fit an empty card.
    frame->resize(width, frame->sizeHint().height());
    return frame;
}

const std::string plot =
    "A harbour pilot returns to the town she left twenty years ago and finds the lighthouse keeper missing.";

// The summary is the very text of the TMDB candidate, so marking that source as in use agrees with
// what the field shows. With false, the same text counts as a manual edit.
void candidates(MediaMetadata& metadata, bool tmdbInUse) {
    metadata.item.summary = plot;
    metadata.synopsisState.candidates = {
        {.sourceID = "nfo", .sourceName = "NFO file", .text = "Kept from the file's own NFO: a pilot comes home."},
        {.sourceID = "tmdb", .sourceName = "TMDB", .text = plot, .detailLabel = "English"}};
    metadata.synopsisState.activeSelection = tmdbInUse ? SynopsisChoice::source("tmdb") : SynopsisChoice::manualEdit();
}

// Makes made-up cast members in a fixed order. Each third one has no character, so four members
// give "Role 1", "Role 2", none and "Role 4". The names start over after 14, and a count of 0
// gives an empty cast.
std::vector<CastMember> members(int count) {
    static const char* names[] = {"Ada Brook", "Ben Carver", "Cleo Dane", "Dev Ellis", "Eve Ford", "Finn Gale",
                                  "Gus Hale", "Hana Ives", "Ivo Jett", "Jo Kerr", "Kai Lund", "Lia Moss",
                                  "Max Nash", "Nia Orr"};
    std::vector<CastMember> cast;
    for (int i = 0; i < count; ++i)
        cast.push_back({.actor = names[i % 14], .character = i % 3 == 2 ? std::nullopt : std::optional<std::string>("Role " + std::to_string(i + 1))});
    return cast;
}

} // namespace

TESSARY_SCREENSHOT_SCENE(synopsisCardWithCandidates, "editors-synopsis-card") {
    return shown<SynopsisCard>(sessionWith(context, [](MediaMetadata& m) { candidates(m, true); }));
}

// Sets the summary without any candidates, so the card has a text but no sources to choose from.
TESSARY_SCREENSHOT_SCENE(synopsisCardAlone, "editors-synopsis-card-no-candidates") {
    return shown<SynopsisCard>(sessionWith(context, [](MediaMetadata& m) { m.item.summary = plot; }));
}

// Leaves showAllSeriesCast at its default of false, so the 13 members are shown collapsed.
TESSARY_SCREENSHOT_SCENE(seriesCardCollapsed, "editors-series-season-card-13-collapsed") {
    return shown<SeriesSeasonCard>(sessionWith(context, [](MediaMetadata& m) {
        m.collection->summary = plot;
        m.collection->cast = members(13);
        m.season->summary = "The first winter.";
    }));
}

// The final true turns on showAllSeriesCast for the same 13 members. The summaries are left out,
// which leaves the room to the cast.
TESSARY_SCREENSHOT_SCENE(seriesCardExpanded, "editors-series-season-card-13-expanded") {
    return shown<SeriesSeasonCard>(sessionWith(
        context, [](MediaMetadata& m) { m.collection->cast = members(13); }, true));
}

// Adds nothing to the defaults, so the card knows just the series title and season number 1.
TESSARY_SCREENSHOT_SCENE(seriesCardEmpty, "editors-series-season-card-empty") {
    return shown<SeriesSeasonCard>(sessionWith(context, [](MediaMetadata&) {}));
}

// Gives three members three cases: the first carries its picture in the metadata, the second has
// an address to fetch from, and the third has neither.
TESSARY_SCREENSHOT_SCENE(castCardPhotos, "editors-cast-card-photos") {
    auto& server = context.hold(std::make_shared<testing::FakeServer>());
    // Four coloured quarters in a square make the fetched picture easy to tell from the 120 by 160
    // one stored with the first member.
    const Bytes network = TestPictures::make(80, 80, ".jpg", {.quarters = std::array<TestPictures::RGB8, 4>{
                                                                  {{40, 90, 160}, {200, 120, 40}, {40, 160, 90}, {230, 230, 230}}}});
    // The answer is set up before the address goes into the metadata, so a request can't arrive
    // ahead of it.
    server.script("/p/face.jpg", {.headers = {{"Content-Type", "image/jpeg"}},
                                  .body = std::string(network.begin(), network.end())});
    const std::string address = server.url("/p/face.jpg");
    auto& session = sessionWith(context, [&](MediaMetadata& m) {
        m.item.directors = {"Rae Stone"};
        m.item.writers = {"Sam Teal", "Uma Vale"};
        m.item.cast = members(3);
        m.item.cast[0].photo = ArtworkAsset{.data = TestPictures::make(120, 160, ".jpg"), .mimeType = "image/jpeg",
                                            .sourceLabel = "Dropped file"};
        m.item.cast[1].thumbURL = address;
    });
    auto widget = shown<CastAndCrewCard>(session);
    auto& fetcher = CastPhotoFetcher::of(session.model());
    // The fetched photo arrives some time after the card is built. Returning sooner could picture
    // the second member without it.
    context.waitUntil([&] { return fetcher.image(QString::fromStdString(address)).has_value(); });
    return widget;
}

// No directors, writers or cast are set, so the card shows what it offers when there is nobody to
// list.
TESSARY_SCREENSHOT_SCENE(castCardEmpty, "editors-cast-card-empty") {
    return shown<CastAndCrewCard>(sessionWith(context, [](MediaMetadata&) {}));
}

} // namespace tessary
