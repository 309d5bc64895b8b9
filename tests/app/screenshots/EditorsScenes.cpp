// The Details card per kind of file, its rating controls and the release-date calendar.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "widgets/editors/DetailsCard.hpp"
#include "widgets/editors/ReleaseDatePopover.hpp"
#include "widgets/inspector/InspectorSession.hpp"

#include <QVBoxLayout>

namespace tessary {
namespace {

using screenshots::SceneContext;
using screenshots::SceneOptions;

const SceneOptions editorCardScene{.size = {760, 0}};

// The card of one queued file (not read from disk), in a plain window.
std::unique_ptr<QWidget> cardOf(SceneContext& context, MediaMetadata metadata, QueuedFileStatus status = QueuedFileStatus::ready) {
    // The session refers to the model and the card to the session, while the returned window owns
    // just the card. The context therefore holds folder, model and session for as long as the
    // scene needs them.
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
    // Fixes the language and region, so the picture doesn't change with the settings of the
    // machine that takes it.
    setup.systemLocale = SystemLocale{.preferredLanguages = {"en-GB"}, .region = "GB"};
    auto& model = context.hold(std::make_shared<TessaryModel>(setup));
    // Lets work begun by the new model end first, so that it can't overlap with the item put in
    // below.
    context.waitUntil([&] { return model.runningWorkCount() == 0; });
    QueuedFileItem item = QueuedFileItem::added("/media/Films/file.mkv", std::move(metadata));
    // Has to come before setItems: the braces copy the item into the list, so a later change here
    // would not reach the model. The id stays readable for the same reason.
    item.status = status;
    model.setItems({item});
    auto& session = context.hold(std::make_shared<InspectorSession>(model, item.id));
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(12, 12, 12, 12);
    auto* card = new DetailsCard(session, window.get());
    card->setRegionLocale("en-GB");
    column->addWidget(card);
    // Takes the height the card doesn't need, which keeps the card at the top and unstretched.
    column->addStretch(1);
    return window;
}

// Has a full date, a collection and two identifiers, so the film's fields appear filled in.
MediaMetadata film() {
    MediaMetadata m;
    m.kind = MediaKind::film(std::nullopt, "4K HDR");
    m.item.title = "Heat";
    m.item.sortTitle = "Heat";
    m.item.tagline = "A Los Angeles crime saga";
    m.item.releaseDate = PartialDate{.year = 1995, .month = 12, .day = 15};
    m.item.studio = "Warner Bros.";
    m.item.genres = {"Crime", "Drama", "Thriller"};
    m.item.contentRating = ContentRating{.code = "15", .country = "GB"};
    m.collection = CollectionMetadata{.isFilmCollection = true, .title = "Michael Mann Collection"};
    m.externalIDs.tmdb = "949";
    m.externalIDs.imdb = "tt0113277";
    return m;
}

// The date is a year alone, and the series has its own TMDB number, 121, apart from the episode's
// 164689, so mixing up the two would show.
MediaMetadata episode() {
    MediaMetadata m;
    m.kind = MediaKind::episode();
    m.item.title = "The Lighthouse";
    m.item.episodeNumber = 3;
    m.item.releaseDate = PartialDate{.year = 2020};
    m.item.genres = {"Drama"};
    m.item.contentRating = ContentRating{.code = "TV-14", .country = "US"};
    m.collection = CollectionMetadata{.isFilmCollection = false, .title = "Harbour Lights"};
    // Reaching through the optional is valid only because the line above has just set the
    // collection.
    m.collection->externalIDs.tmdb = "121";
    m.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    m.externalIDs.tmdb = "164689";
    return m;
}

TESSARY_SCREENSHOT_SCENE_WITH(detailsFilm, "editors-details-film", editorCardScene) {
    return cardOf(context, film());
}

TESSARY_SCREENSHOT_SCENE_WITH(detailsEpisode, "editors-details-episode", editorCardScene) {
    return cardOf(context, episode());
}

// As wide as the card is in the main window's narrowest inspector: the series row and
// the identifiers carry on onto a second line rather than narrowing their fields.
TESSARY_SCREENSHOT_SCENE_WITH(detailsEpisodeNarrow, "editors-details-episode-narrowest",
                              (SceneOptions{.size = {666, 400}})) {
    return cardOf(context, episode());
}

// Starts from the plain episode and changes its kind and rating, so the series, season and
// identifiers stay as they are there.
TESSARY_SCREENSHOT_SCENE_WITH(detailsAlternateCut, "editors-details-alternate-cut", editorCardScene) {
    MediaMetadata m = episode();
    m.kind = MediaKind::tvAlternateCut("Original Broadcast");
    // A rating country without a table: the rating is a text field.
    m.item.contentRating = ContentRating{.code = "15", .country = "SE"};
    return cardOf(context, m);
}

// Sets no collection, season or date. The film it belongs to is named inside the kind, by title
// and year.
TESSARY_SCREENSHOT_SCENE_WITH(detailsExtra, "editors-details-extra", editorCardScene) {
    MediaMetadata m;
    m.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::behindTheScenes, ParentRef{.title = "Heat", .year = 1995});
    m.item.title = "Making Heat";
    return cardOf(context, m);
}

// The same film as in the ready scene, so a difference between the two pictures comes from the
// writing status.
TESSARY_SCREENSHOT_SCENE_WITH(detailsBusy, "editors-details-film-writing", editorCardScene) {
    return cardOf(context, film(), QueuedFileStatus::writing);
}

std::unique_ptr<QWidget> calendarIn(const QLocale& locale) {
    auto popover = std::make_unique<ReleaseDatePopover>();
    // Plain widget flags replace those of a popup, so the calendar can be pictured like an
    // ordinary widget.
    popover->setWindowFlags(Qt::Widget);
    popover->setCalendarLocale(locale);
    using namespace std::chrono;
    // A fixed today, 3 July 2024, keeps the picture the same on any date. It lies in the month of
    // the chosen 17 July, so one page holds both days.
    popover->setToday(year(2024) / 7 / 3);
    popover->prepare(PartialDate{.year = 2024, .month = 7, .day = 17}, std::nullopt);
    return popover;
}

// 1 July 2024 was a Monday, so it stands in the first column here and in the second when the week
// starts on Sunday.
TESSARY_SCREENSHOT_SCENE(calendarMonday, "editors-calendar-monday-first") {
    return calendarIn(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

TESSARY_SCREENSHOT_SCENE(calendarSunday, "editors-calendar-sunday-first") {
    return calendarIn(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace
} // namespace tessary
