// The media cards' scenes: the artwork card of each kind, the chapters card in
// each of its states and the intro and credits card in each lookup state.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"

#include "widgets/inspector/InspectorSession.hpp"
#include "widgets/media/ArtworkCardWidget.hpp"
#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/media/SkipMarkersCardWidget.hpp"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace tessary {
namespace {

using screenshots::SceneContext;
using screenshots::SceneOptions;

// The width is the same 680 that cardFor gives each card. The height stays at zero here, as
// cardFor takes it from the card's own size hint.
const SceneOptions mediaCardScene{.size = {680, 0}};

// A picture of the given size in a colour, as JPEG bytes.
ArtworkAsset picture(int width, int height, QColor colour, const char* label) {
    // The picture is drawn at its full size, so the width and height reported with it are the true
    // ones. The darker block covers the middle half: for 1000 by 1500 it starts at 250, 375 and
    // measures 500 by 750, which makes cropping or stretching easy to see.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), colour.darker(160));
    // The painter has to let go of the image before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return {.data = Bytes(bytes.begin(), bytes.end()), .mimeType = "image/jpeg", .width = width, .height = height,
            .sourceLabel = label};
}

// Builds what parsing a file would give, without a file. There is always one edition, even for an
// empty list of names, and the count always equals the number of names.
MatroskaFile parsedWithChapters(std::vector<std::string> names, bool nested = false) {
    MatroskaFile parsed;
    parsed.info = SegmentInfoSummary{};
    // The info has to be given a value on the line before, or there would be nothing to set the
    // duration on. The 5400 seconds make a film of 90 minutes, which the credits row in the last
    // scene runs past.
    parsed.info->durationSeconds = 5400;
    ChapterEdition edition{.uid = 1, .isDefault = true};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Chapters start ten minutes apart, counted in nanoseconds: i = 0 starts at zero and i = 3
        // at 1,800 seconds. The unique IDs start at 10, so they can't be mistaken for positions in
        // the list.
        edition.atoms.push_back(ChapterAtom{.uid = 10 + i, .startNs = i * 600'000'000'000ULL, .name = names[i],
                                            .originalPayload = Bytes(8, 0)});
    }
    // The flag goes on the second chapter, which is "Main" in the nested scene.
    if (nested && !edition.atoms.empty()) edition.atoms[1].hasNestedAtoms = true;
    parsed.chapters.count = static_cast<std::int64_t>(names.size());
    parsed.chapters.editions = {edition};
    return parsed;
}

// A card of type Card over a model holding the one file, as the inspector shows it.
template <class Card>
std::unique_ptr<QWidget> cardFor(SceneContext& context, QueuedFileItem item,
                                 const std::function<void(TessaryModel&, InspectorSession&)>& prepare = {}) {
    // The card works through the session, and the session through the model, so all of them are
    // held by the context and outlive this function.
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    auto& model = context.hold(std::make_shared<TessaryModel>(ModelTestSupport::setupIn(folder)));
    model.settings().setLookUpSkipMarkers(false);
    // The ID is copied first because the next line moves the item away.
    const UUID id = item.id;
    model.setItems({std::move(item)});
    // The session finds its file by ID, so the model must already hold the item.
    auto& session = context.hold(std::make_shared<InspectorSession>(model, id));
    // Settings and view state are changed before the card is built, so the card sees them from the
    // start.
    if (prepare) prepare(model, session);
    auto card = std::make_unique<Card>(session);
    // The card is filled before it is measured. Its size hint depends on its contents, so resizing
    // first would give the height of an unfilled card.
    card->apply(*session.item());
    card->setMinimumWidth(680);
    card->resize(680, card->sizeHint().height());
    return card;
}

QueuedFileItem filmFile() {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    metadata.item.title = "Heat";
    auto item = QueuedFileItem::added("/films/Heat (1995)/Heat (1995).mkv", metadata);
    // The status is set directly to ready, as no reading step runs for an item made by hand.
    item.status = QueuedFileStatus::ready;
    return item;
}

QueuedFileItem episodeFile() {
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Harbour Lights"};
    // Season number 0 is the one for specials, which agrees with the S00E01 in the file name.
    metadata.season = SeasonMetadata{.number = 0, .title = "Specials"};
    auto item = QueuedFileItem::added("/tv/Harbour Lights/Specials/Harbour Lights S00E01.mkv", metadata);
    item.status = QueuedFileStatus::ready;
    return item;
}

// The film has a poster and a fanart picture, but the tab opened is the clear logo, for which it
// has none. The optional art is switched on in the settings before the card is built.
TESSARY_SCREENSHOT_SCENE_WITH(mediaArtworkFilm, "media-artwork-film", mediaCardScene) {
    auto item = filmFile();
    item.matchStatus = MatchStatus::matched(MatchInfo{.method = MatchMethod::byID, .isFilm = true, .tmdbID = 949, .title = "Heat"});
    item.metadata.artwork.poster = picture(1000, 1500, QColor(0x8a, 0x3b, 0x2f), "poster.jpg");
    item.metadata.artwork.fanart = picture(3840, 2160, QColor(0x2f, 0x5d, 0x8a), "fanart.jpg");
    return cardFor<ArtworkCardWidget>(context, std::move(item), [](TessaryModel& model, InspectorSession& session) {
        model.settings().setWriteOptionalFolderAndSquareArt(true);
        session.updateViewState([](InspectorViewState& state) { state.targetedTabID = "clearlogo"; });
    });
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaArtworkEpisode, "media-artwork-episode", mediaCardScene) {
    auto item = episodeFile();
    item.metadata.artwork.landscape = picture(1920, 1080, QColor(0x3f, 0x7a, 0x4a), "still.jpg");
    // The still belongs to the episode itself, while this fanart sits in the separate bundle for
    // the series. The card therefore has pictures from two levels to show.
    item.metadata.artwork.seriesArt = FolderArtworkBundle{.fanart = picture(1920, 1080, QColor(0x4a, 0x3f, 0x7a), "fanart.jpg")};
    return cardFor<ArtworkCardWidget>(context, std::move(item));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaArtworkExtra, "media-artwork-extra", mediaCardScene) {
    auto item = filmFile();
    // Starts as an ordinary film and changes only its kind, so the card has to follow the kind and
    // not the path or the title. No artwork is set.
    item.metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette);
    return cardFor<ArtworkCardWidget>(context, std::move(item));
}

QueuedFileItem withChapters(std::vector<std::string> names, bool nested = false) {
    auto item = filmFile();
    item.parsedMKV = parsedWithChapters(std::move(names), nested);
    return item;
}

// The names mix real titles with a numbered one and one that is only a time. The third chapter
// starts at 2 * 600 = 1,200 seconds, so "00:20:00.000" is its own start time.
const std::vector<std::string> sixChapters{"Chapter 01", "The Bank", "00:20:00.000", "Airport", "Night Drive", "Finale"};

TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersNone, "media-chapters-none", mediaCardScene) {
    // The file still counts as parsed and simply has no chapters, which is not the same as a file
    // that has not been parsed.
    return cardFor<ChaptersCardWidget>(context, withChapters({}));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersList, "media-chapters-list", mediaCardScene) {
    return cardFor<ChaptersCardWidget>(context, withChapters(sixChapters));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersEdited, "media-chapters-edited", mediaCardScene) {
    auto item = withChapters(sixChapters);
    // The keys are positions counted from zero: 1 is "The Bank" and 4 is "Night Drive". The second
    // edit differs from the stored name only by the space at its end.
    item.chapterNameEdits = {{1, "The Bank Job"}, {4, "Night Drive "}};
    return cardFor<ChaptersCardWidget>(context, std::move(item));
}

// A list longer than the card shows: it scrolls inside the card. Two chapters
// are flagged for a skip, one has no name and two are renamed by hand.
TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersLong, "media-chapters-long", mediaCardScene) {
    std::vector<std::string> names;
    for (int number = 1; number <= 40; ++number) names.push_back("Scene " + std::to_string(number));
    // Position 3 is the fourth chapter, which would have been "Scene 4".
    names[3] = "";
    auto item = filmFile();
    MatroskaFile parsed = parsedWithChapters(names);
    auto& atoms = parsed.chapters.editions.front().atoms;
    // The flags are set on the parsed chapters, before the result is moved into the item.
    atoms[0].skipType = 1;
    atoms[2].skipType = 2;
    item.parsedMKV = std::move(parsed);
    // The edit at position 2 only adds a space to "Scene 3", so it is not one of the two real
    // renames. The last name is too long for its row.
    item.chapterNameEdits = {{1, "The Vault"}, {2, "Scene 3 "}, {5, "Rooftops at Night, a Very Long Chapter Name That Does Not Fit"}};
    return cardFor<ChaptersCardWidget>(context, std::move(item));
}

// Start times are in nanoseconds, as in the parsed chapters, so the two can be compared directly.
// The mode brings in names only.
ChapterImport importOf(std::vector<std::pair<std::uint64_t, std::string>> chapters) {
    ChapterImport import{.chapters = {}, .sourceFileName = "Heat.chapters.txt", .mode = ChapterImportMode::namesOnly};
    for (auto& [start, name] : chapters) import.chapters.push_back({start, name});
    return import;
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersFitMatches, "media-chapters-fit-matches", mediaCardScene) {
    auto item = withChapters(sixChapters);
    // Three entries fall exactly on chapters at 600, 1,200 and 1,800 seconds. The first is 1.234
    // seconds away from the chapter at zero, so the match is close but not exact. The last two
    // chapters have no entry.
    item.chapterImport = importOf({{1'234'000'000ULL, "Opening"}, {600'000'000'000ULL, "The Bank"},
                                   {1'200'000'000'000ULL, "Downtown"}, {1'800'000'000'000ULL, "Airport"}});
    return cardFor<ChaptersCardWidget>(context, std::move(item));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersFitUnmatched, "media-chapters-fit-unmatched", mediaCardScene) {
    auto item = withChapters(sixChapters);
    // Only the first entry meets a chapter. The others, at 300 and 900 seconds, lie halfway
    // between two chapters, five minutes from the nearest.
    item.chapterImport = importOf({{0, "Opening"}, {300'000'000'000ULL, "Lobby"}, {900'000'000'000ULL, "Vault"}});
    return cardFor<ChaptersCardWidget>(context, std::move(item));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaChaptersNested, "media-chapters-nested", mediaCardScene) {
    return cardFor<ChaptersCardWidget>(context, withChapters({"Opening", "Main", "Credits"}, true));
}

// No list at all and an empty list are different things here. Leaving the segments out means there
// is no result, while an empty list means a lookup that found nothing.
QueuedFileItem skipState(SkipLookupState state, std::optional<std::vector<SkipSegment>> segments = std::nullopt) {
    auto item = withChapters(sixChapters);
    item.skipLookup = std::move(state);
    item.skipSegments = std::move(segments);
    return item;
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaSkipLooking, "media-skip-looking", mediaCardScene) {
    return cardFor<SkipMarkersCardWidget>(context, skipState(SkipLookupState::looking()));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaSkipUnavailable, "media-skip-unavailable", mediaCardScene) {
    return cardFor<SkipMarkersCardWidget>(
        context, skipState(SkipLookupState::unavailable("SkipDB needs the film's IMDb ID to look up its timings.")));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaSkipFailed, "media-skip-failed", mediaCardScene) {
    return cardFor<SkipMarkersCardWidget>(context, skipState(SkipLookupState::failed("SkipDB is busy; try again in a minute.")));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaSkipNone, "media-skip-none", mediaCardScene) {
    // The lookup is done and its list is present but empty, unlike the looking, unavailable and
    // failed scenes, which pass no list.
    return cardFor<SkipMarkersCardWidget>(context, skipState(SkipLookupState::done(), std::vector<SkipSegment>{}));
}

TESSARY_SCREENSHOT_SCENE_WITH(mediaSkipRows, "media-skip-rows", mediaCardScene) {
    // The times are in milliseconds. The intro runs from 83 to 155 seconds and is the only row
    // included. The recap starts at zero, has a low confidence and is left out. The credits end at
    // 5,500 seconds, 100 after the end of the 5,400 second film, so the row carries a fit problem.
    // That text is written by hand and has to agree with the duration.
    std::vector<SkipSegment> segments{
        {.kind = SkipKind::intro, .startMs = 83'000, .endMs = 155'000, .match = "exact", .confidence = 0.875,
         .source = "SkipDB", .include = true},
        {.kind = SkipKind::recap, .startMs = 0, .endMs = 45'000, .match = "shifted", .confidence = 0.45,
         .source = "SkipDB", .include = false},
        {.kind = SkipKind::credits, .startMs = 5'300'000, .endMs = 5'500'000, .match = "exact", .confidence = 0.9,
         .source = "SkipDB", .include = false, .fitProblem = "ends after the file ends"},
    };
    return cardFor<SkipMarkersCardWidget>(context, skipState(SkipLookupState::done(), std::move(segments)));
}

} // namespace
} // namespace tessary
