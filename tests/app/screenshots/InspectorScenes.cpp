// The inspector's scenes: the pane in each status, the header's long names, the match banner's cases,
// the write summary waiting, full and collapsed, and the footer's variants.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include "widgets/design/Tokens.hpp"
#include "widgets/inspector/InspectorBannerCards.hpp"
#include "widgets/inspector/InspectorFooter.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/inspector/WriteSummaryCard.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tessary::screenshots {
namespace {

const SceneOptions paneScene{.size = {760, 900}};

// A model over a scratch folder kept by the scene.
TessaryModel& sceneModel(SceneContext& context) {
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    auto setup = ModelTestSupport::setupIn(folder);
    // The key has to be in the setup before the model is built from it on the next line.
    setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
    auto& model = context.hold(std::make_shared<TessaryModel>(setup));
    // Waits for work begun by the new model, so the scenes add their files to one that is at rest.
    context.waitUntil([&] { return model.runningWorkCount() == 0; });
    model.settings().setLookUpSkipMarkers(false);
    return model;
}

// Describes the same matched film whatever the status, with file facts filled in by hand, since
// nothing is read from the path. The scenes then change just the fields their state needs.
QueuedFileItem heat(QueuedFileStatus status) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    metadata.item.title = "Heat";
    QueuedFileItem item = QueuedFileItem::added("/srv/films/Heat (1995)/Heat (1995).mkv", metadata);
    item.status = status;
    MatroskaFile parsed;
    parsed.fileSize = 4'321'000'000;
    // Four tracks with default values: the number of them is given, but no details.
    parsed.tracks.resize(4);
    parsed.chapters.count = 12;
    SegmentInfoSummary info;
    // 10,260 seconds are 2 hours 51 minutes: 7,200 + 51 × 60.
    info.durationSeconds = 10'260;
    info.title = "Heat";
    parsed.info = info;
    item.parsedMKV = parsed;
    item.matchStatus = MatchStatus::matched(
        {.method = MatchMethod::byID, .isFilm = true, .tmdbID = 949, .title = "Heat", .year = 1995});
    return item;
}

// Takes the item by value, so a caller's own copy stays usable, and reads the id before the move.
// The id is what sessions and panes use to find the file again.
UUID queue(TessaryModel& model, QueuedFileItem item) {
    const UUID id = item.id;
    model.appendItems({std::move(item)});
    return id;
}

// Written out by hand and not worked out from an item, so it can bring together actions that a
// single save would hardly combine. It plans ten files: one NFO and nine pictures.
TagWritePreview fullPreview() {
    TagWritePreview preview;
    preview.embedded.enabled = true;
    preview.embedded.structureSummary = "Collection \u00B7 Film";
    preview.embedded.fileTitleBefore = "HEAT_1995";
    preview.embedded.fileTitleAfter = "Heat";
    // "cover.jpg" is in both lists and "fanart.jpg" in the second alone, so one attachment stays
    // and one is added.
    preview.embedded.attachmentNamesBefore = {"cover.jpg"};
    preview.embedded.attachmentNamesAfter = {"cover.jpg", "fanart.jpg"};
    preview.embedded.preservedItemsNote = "Untouched: video and audio, 12 chapters.";
    // The first chapter has an old name to compare with; the second has none, which gives a row
    // without a before value.
    preview.embedded.renamedChapters = {{.label = "Chapter 1", .before = "Chapter 01", .after = "Opening"},
                                        {.label = "Chapter 2", .before = std::nullopt, .after = "The Heist"}};
    // Leaves the data empty, since the preview describes files by name, role and action and has no
    // bytes to write here.
    const auto planned = [](std::string path, SidecarKind kind, std::string role, SidecarFileAction action) {
        return PlannedSidecarFile{.url = std::move(path), .kind = kind, .roleDescription = std::move(role),
                                  .action = action, .data = {}};
    };
    preview.nfoFiles = {planned("/srv/films/Heat (1995)/Heat (1995).nfo", SidecarKind::nfo, "Film NFO",
                                SidecarFileAction::create)};
    // Six different actions occur among the nine pictures. Creating comes up four times, two of
    // them in the ".actors" subfolder.
    const std::vector<std::pair<std::string, SidecarFileAction>> pictures{
        {"poster.jpg", SidecarFileAction::create},       {"fanart.jpg", SidecarFileAction::replace},
        {"landscape.jpg", SidecarFileAction::unchanged}, {"clearlogo.png", SidecarFileAction::skipExisting},
        {"banner.jpg", SidecarFileAction::remove},       {"disc.png", SidecarFileAction::deleteFile},
        {"square.jpg", SidecarFileAction::create},       {".actors/Al Pacino.jpg", SidecarFileAction::create},
        {".actors/Robert De Niro.jpg", SidecarFileAction::create}};
    for (const auto& [name, action] : pictures) {
        preview.artworkFiles.push_back(planned("/srv/films/Heat (1995)/" + name, SidecarKind::artwork, "Picture", action));
    }
    return preview;
}

// A pane of the file in a fixed size.
std::unique_ptr<QWidget> paneOf(TessaryModel& model, const UUID& id, int height = 900) {
    // Uses the cards from appInspectorCards, so the pane is put together from the app's own set
    // and not from one made for the scenes.
    auto pane = std::make_unique<InspectorPane>(model, id, InspectorPaneSetup{.cards = appInspectorCards()});
    pane->resize(760, height);
    return pane;
}

// A column of widgets on the window colour.
class Column final : public QWidget {
public:
    Column() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(16);
        // With margins of 24 on both sides, 760 - 48 = 712 pixels remain for a card, the wider of
        // the two widths in the header scene.
        setFixedWidth(760);
    }
    // The cast holds because the constructor installs a QVBoxLayout. Adding a widget also makes it
    // a child of the column, which is why the scenes can create their cards without a parent.
    void add(QWidget* widget) { static_cast<QVBoxLayout*>(layout())->addWidget(widget); }

protected:
    // A plain widget subclass may not paint a background of its own, so the colour is filled in
    // here. The temporary painter ends with the statement, before the children paint.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), T::window()); }
};

} // namespace

TESSARY_SCREENSHOT_SCENE_WITH(inspectorReading, "inspector-reading", (SceneOptions{.size = {760, 400}})) {
    TessaryModel& model = sceneModel(context);
    QueuedFileItem item = heat(QueuedFileStatus::reading);
    // heat() fills in the parsed file, but one still being read has none yet, so it is taken out
    // again.
    item.parsedMKV.reset();
    // The pane's height is passed as 400 to match the scene's size; the default of 900 belongs to
    // the taller scenes.
    return paneOf(model, queue(model, item), 400);
}

TESSARY_SCREENSHOT_SCENE_WITH(inspectorWriting, "inspector-writing", paneScene) {
    TessaryModel& model = sceneModel(context);
    QueuedFileItem item = heat(QueuedFileStatus::writing);
    // Agrees with the text below and the file size in heat(): 0.625 × 4.321 GB is about 2.7 GB.
    item.writeProgress = 0.625;
    item.writeStage = WriteStageText{.stage = "Verifying the written parts", .byteCounts = "2.7 of 4.3 GB"};
    return paneOf(model, queue(model, item));
}

TESSARY_SCREENSHOT_SCENE_WITH(inspectorFinished, "inspector-finished", paneScene) {
    TessaryModel& model = sceneModel(context);
    QueuedFileItem item = heat(QueuedFileStatus::finished);
    item.writeDuration = 3.4;
    // Two sidecar files written and one skipped, so the finished state has both counts to report
    // beside its duration.
    item.writtenSidecarCount = 2;
    item.skippedSidecarCount = 1;
    return paneOf(model, queue(model, item));
}

TESSARY_SCREENSHOT_SCENE_WITH(inspectorError, "inspector-error", paneScene) {
    TessaryModel& model = sceneModel(context);
    QueuedFileItem item = heat(QueuedFileStatus::failed);
    // Only the technical details are set here. The rest of the item is the same film as in the
    // other states.
    item.errorTechnicalDetails = "ioError: No space left on device";
    return paneOf(model, queue(model, item));
}

TESSARY_SCREENSHOT_SCENE_WITH(inspectorExtra, "inspector-extra", paneScene) {
    TessaryModel& model = sceneModel(context);
    QueuedFileItem item = heat(QueuedFileStatus::ready);
    // The kind and the match status are separate fields, and heat() sets both for a film. Both are
    // changed so that the pane doesn't describe an extra in one place and a film in another.
    item.metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Heat"});
    item.matchStatus = MatchStatus::extra(
        {.parentTitle = "Heat", .parentTMDBID = 949, .category = ExtraCategory::trailer});
    return paneOf(model, queue(model, item));
}

// The header's name: on one line, wrapped onto two at the card's width, and cut
// with an ellipsis after two; beside a badge, in the pane's width and a narrower one.
TESSARY_SCREENSHOT_SCENE_WITH(inspectorHeaderNames, "inspector-header-names", (SceneOptions{.size = {760, 720}})) {
    TessaryModel& model = sceneModel(context);
    const std::vector<std::string> names{
        "Heat (1995) {edition-Director's Cut}.mkv",
        "Heat (1995) {edition-Director's Cut} - Restored from the Original Camera Negative, 4K Remaster.mkv",
        "Heat (1995) {edition-Director's Cut} - Restored from the Original Camera Negative, 4K Remaster with the "
        "Theatrical Audio, Commentary by the Director, Isolated Score and Every Deleted Scene Put Back.mkv"};
    auto column = std::make_unique<Column>();
    // Two widths by three names give six cards: first the three at 712, the column's full inner
    // width, then the same three at 420.
    for (const int width : {712, 420}) {
        for (const auto& name : names) {
            MediaMetadata metadata;
            metadata.kind = MediaKind::film("Director's Cut");
            metadata.item.title = "Heat";
            QueuedFileItem item = QueuedFileItem::added("/srv/films/Heat (1995)/" + name, metadata);
            // Borrows the parsed file from heat(), so the header has size, track and duration
            // facts to show beside the name.
            item.parsedMKV = heat(QueuedFileStatus::ready).parsedMKV;
            const UUID id = queue(model, item);
            // Each card has its own session because a session stands for one file. The context
            // holds them, since the column owns the cards alone.
            auto& session = context.hold(std::make_shared<InspectorSession>(model, id));
            auto* card = new InspectorHeaderCard(session);
            // A maximum and not a fixed width, so the card can't spread to the column's 712 pixels
            // in the narrower case.
            card->setMaximumWidth(width);
            card->apply(*session.item());
            column->add(card);
        }
    }
    return column;
}

TESSARY_SCREENSHOT_SCENE(inspectorMatchCases, "inspector-match-cases") {
    TessaryModel& model = sceneModel(context);
    // One entry for each card, top to bottom: matched, to be checked, without a match, an extra,
    // not looked up and being looked up.
    const std::vector<MatchStatus> cases{
        MatchStatus::matched({.method = MatchMethod::byID, .isFilm = true, .tmdbID = 949, .title = "Heat",
                              .year = 1995, .collectionName = "Crime Collection"}),
        MatchStatus::checkMatch({.reason = "The year in the file name differs from TMDB's.",
                                 .isFilm = true,
                                 .suggestedTMDBID = 949,
                                 .suggestedTitle = "Heat",
                                 .suggestedYear = 1995,
                                 .suggestedOverview = "A group of high-end professional thieves start to feel the "
                                                      "heat from the LAPD when they unknowingly leave a clue."}),
        MatchStatus::needsMatch({.reason = "TMDB has no film called \u201CHEAT_1995\u201D."}),
        MatchStatus::extra({.parentTitle = "Heat", .parentTMDBID = 949, .category = ExtraCategory::trailer}),
        MatchStatus::notLookedUp(),
        MatchStatus::lookingUp(),
    };
    auto column = std::make_unique<Column>();
    for (const auto& status : cases) {
        QueuedFileItem item = heat(QueuedFileStatus::ready);
        // Replaces the match that heat() fills in; the film and its file facts stay alike, so the
        // cards differ by match status.
        item.matchStatus = status;
        const UUID id = queue(model, item);
        auto& session = context.hold(std::make_shared<InspectorSession>(model, id));
        auto* card = new InspectorMatchCard(session);
        card->apply(*session.item());
        column->add(card);
    }
    return column;
}

TESSARY_SCREENSHOT_SCENE(inspectorSummary, "inspector-summary") {
    TessaryModel& model = sceneModel(context);
    auto column = std::make_unique<Column>();
    std::map<UUID, TagWritePreview> previews;
    for (const int variant : {0, 1, 2}) { // waiting, full, collapsed
        const UUID id = queue(model, heat(QueuedFileStatus::ready));
        // The first variant gets no entry in the map, and it is this absence that makes its card
        // wait for a preview.
        if (variant > 0) previews[id] = fullPreview();
        auto& session = context.hold(std::make_shared<InspectorSession>(model, id));
        // Collapsing is part of the session's view state and not of the preview, so the third card
        // has the same full preview as the second.
        if (variant == 2) session.updateViewState([](InspectorViewState& s) { s.showWhatWillBeWritten = false; });
        auto* card = new WriteSummaryCard(session);
        column->add(card);
    }
    // The previews are keyed by item, so they are handed over together once the three files are
    // queued, and the cards are applied afterwards to pick them up.
    model.setPreviews(previews);
    for (auto* card : column->findChildren<WriteSummaryCard*>()) {
        const auto& items = model.items();
        // Cards and items were added in the same loop to an empty column and an empty model, so a
        // card's place in the layout is its item's place in the list. Another widget in the column
        // or a file queued earlier would shift the two apart.
        const auto index = static_cast<std::size_t>(column->layout()->indexOf(card));
        card->apply(items.at(index));
    }
    return column;
}

TESSARY_SCREENSHOT_SCENE(inspectorFooter, "inspector-footer") {
    TessaryModel& model = sceneModel(context);
    auto column = std::make_unique<Column>();
    for (const int variant : {0, 1, 2, 3}) { // in place, new copy, Plex line, Plex sending
        // The first footer belongs to a file ready to save, and the other three to files already
        // saved.
        QueuedFileItem item = heat(variant == 0 ? QueuedFileStatus::ready : QueuedFileStatus::finished);
        // Variants 2 and 3 set a Plex status; 0 and 1 keep the item's default. It has to be set
        // before queue() copies the item into the model.
        if (variant == 2) item.plexStatus = PlexPictureStatus::done({PlexSendOutcome::sent("Home")});
        if (variant == 3) item.plexStatus = PlexPictureStatus::sending();
        const UUID id = queue(model, item);
        auto& session = context.hold(std::make_shared<InspectorSession>(model, id));
        auto* footer = new InspectorFooter(session);
        // The save mode sits in the model's settings, which the four footers share, so it is set
        // for each variant just before that footer's apply reads the state.
        model.settings().setSaveMode(variant == 1 ? SaveMode::newCopy : SaveMode::inPlace);
        footer->apply(*session.item());
        column->add(footer);
    }
    model.settings().setSaveMode(SaveMode::inPlace);
    return column;
}

} // namespace tessary::screenshots
