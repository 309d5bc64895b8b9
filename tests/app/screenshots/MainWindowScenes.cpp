// The main window's scenes: empty with and without a drag over it, the statuses
// of the file list, the banners, a batch being saved, and the recently saved files;
// the selected file in the inspector the program puts beside the list.
#include "Screenshots.hpp"

#include "app/model/ModelTestSupport.hpp"
#include "app/widgets/support/ScriptedDialogs.hpp"

#include "widgets/main/MainWindow.hpp"
#include "widgets/shell/AppMainWindow.hpp"

#include "model/TessaryModel.hpp"

#include "support/ScratchFolder.hpp"

#include <QDragEnterEvent>
#include <QMimeData>

namespace tessary {
namespace {

using screenshots::SceneContext;
using screenshots::SceneOptions;

// Every scene in this file passes this one size, so a change here alters all six pictures.
const SceneOptions windowSize{.size = {1320, 860}};

// A model over a scratch folder and the program's main window over it, both kept for the scene.
std::unique_ptr<MainWindow> mainWindow(SceneContext& context, TessaryModel** model) {
    // The context holds the folder, the model, the dialogs and the desktop, because the window
    // works with them after this function has returned. Held in a local variable they would be
    // gone by the time the picture is taken.
    auto& folder = context.hold(std::make_shared<testing::ScratchFolder>());
    auto& made = context.hold(std::make_shared<TessaryModel>(ModelTestSupport::setupIn(folder)));
    auto& dialogs = context.hold(std::make_shared<testing::ScriptedDialogs>());
    auto& desktop = context.hold(std::make_shared<testing::RecordingDesktop>());
    // The lookup of skip markers goes off here, before a scene can put files into the model.
    made.settings().setLookUpSkipMarkers(false);
    // The model may have work of its own running after it is made. Waiting for the count to reach
    // zero keeps that work from changing the window while a scene fills in its state.
    context.waitUntil([&] { return made.runningWorkCount() == 0; });
    *model = &made;
    // The caller owns the window alone, while the model stays with the context. That is why the
    // model is handed out through a plain pointer, which the caller must not delete.
    return std::unique_ptr<MainWindow>(makeAppMainWindow(made, dialogs, desktop));
}

// The status says how far the file itself has got and the match says what is known about its
// title. The two are set separately, so a row given only a status counts as not looked up yet.
QueuedFileItem file(const std::string& path, QueuedFileStatus status, MatchStatus match = MatchStatus::notLookedUp()) {
    QueuedFileItem item = ModelTestSupport::queuedFile(path, status);
    item.matchStatus = std::move(match);
    return item;
}

// Builds the records by counting, with no save behind them. The episode number is one digit put
// after a fixed zero: i = 0 gives S01E01 and i = 6 gives S01E07, so the names keep their two-digit
// form for counts up to nine.
std::vector<FinishedTagRecord> savedRecords(int count) {
    std::vector<FinishedTagRecord> records;
    for (int i = 0; i < count; ++i) {
        const std::string name = "The Long Way Home S01E0" + std::to_string(i + 1) + ".mkv";
        records.push_back({.fileName = name,
                           .outputURL = "/media/tv/The Long Way Home/Season 01/" + name,
                           .summary = "Done in 2.4 s \u00B7 In file \u00B7 NFO and 3 pictures",
                           .durationSeconds = 2.4});
    }
    return records;
}

// The helper writes through the pointer without checking it, so a real address has to be passed
// even though this scene leaves the model as it is.
TESSARY_SCREENSHOT_SCENE_WITH(mainEmpty, "main-window-empty", windowSize) {
    TessaryModel* model = nullptr;
    return mainWindow(context, &model);
}

// Shows the window in the middle of a drag. The scene sends the enter event and no leave or drop
// after it, so the window is still in its dragged-over state when it is returned.
TESSARY_SCREENSHOT_SCENE_WITH(mainEmptyDrop, "main-window-empty-drop-highlight", windowSize) {
    TessaryModel* model = nullptr;
    auto window = mainWindow(context, &model);
    // A drag event keeps only a pointer to its data and does not own it, so the context holds the
    // data for as long as the scene lasts.
    auto& data = context.hold(std::make_shared<QMimeData>());
    // This is the standard list format for dragged files: one address on a line, spaces written as
    // %20 and each line ended by a carriage return and a line feed.
    data.setData(QStringLiteral("text/uri-list"), "file:///media/films/Heat%20(1995).mkv\r\n");
    QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the event can live on the stack. A posted
    // event would have to be on the heap and would arrive later.
    QCoreApplication::sendEvent(window.get(), &enter);
    return window;
}

// Only the finished records are set and the file list stays empty, so the saved files appear
// without any queued ones.
TESSARY_SCREENSHOT_SCENE_WITH(mainRecentlySaved, "main-window-recently-saved", windowSize) {
    TessaryModel* model = nullptr;
    auto window = mainWindow(context, &model);
    model->setFinished(savedRecords(7));
    return window;
}

// One row for each situation, so a change to how a row is drawn shows up in a single picture. The
// films carry the outcomes of matching, and the episodes carry the stages of reading, looking up,
// saving and failing.
TESSARY_SCREENSHOT_SCENE_WITH(mainStatuses, "main-window-statuses", windowSize) {
    TessaryModel* model = nullptr;
    auto window = mainWindow(context, &model);
    std::vector<QueuedFileItem> items;
    items.push_back(file("/media/films/Alien (1979)/Alien (1979).mkv", QueuedFileStatus::ready,
                         MatchStatus::matched(MatchInfo{.isFilm = true, .tmdbID = 348, .title = "Alien", .year = 1979})));
    items.push_back(file("/media/films/Heat (1995)/Heat (1995).mkv", QueuedFileStatus::ready,
                         MatchStatus::checkMatch(CheckMatchSuggestion{.reason = "The year differs",
                                                                .isFilm = true,
                                                                .suggestedTMDBID = 949,
                                                                .suggestedTitle = "Heat",
                                                                .suggestedYear = 1995})));
    items.push_back(file("/media/films/Unknown Film (2031).mkv", QueuedFileStatus::ready,
                         MatchStatus::needsMatch({.reason = "No film of that name"})));
    items.push_back(file("/media/films/Heat (1995)/Heat (1995) - Trailer-trailer.mkv", QueuedFileStatus::ready,
                         MatchStatus::extra({})));
    items.push_back(file("/media/tv/The Long Way Home/Season 01/The Long Way Home S01E01.mkv",
                         QueuedFileStatus::reading));
    items.push_back(file("/media/tv/The Long Way Home/Season 01/The Long Way Home S01E02.mkv",
                         QueuedFileStatus::ready, MatchStatus::lookingUp()));
    items.push_back(file("/media/tv/The Long Way Home/Season 01/The Long Way Home S01E03.mkv",
                         QueuedFileStatus::ready));
    // The name is long on purpose: it has to wrap onto a second line and still be cut in the
    // middle.
    items.push_back(file("/media/tv/The Long Way Home/Season 01/The Long Way Home S01E04 - A Rather Long Episode "
                         "Title That Needs Two Lines And Then Some More Words To Be Cut In The Middle.mkv",
                         QueuedFileStatus::finished));
    // The error title is not one of the helper's parameters, so this row is built by itself and
    // moved in once it is complete.
    QueuedFileItem failed = file("/media/tv/The Long Way Home/Season 01/The Long Way Home S01E05.mkv",
                                 QueuedFileStatus::failed);
    failed.errorTitle = "The file changed while it was being saved";
    items.push_back(std::move(failed));
    // The ID is read before the vector is moved into the model, since the vector can't be relied
    // on afterwards. Row 1 is the film with the suggested match, so the inspector opens on a match
    // that still needs an answer.
    const UUID selected = items[1].id;
    model->setItems(std::move(items));
    model->setSelectedID(selected);
    return window;
}

// Puts three kinds of message up together over an empty list: a lookup problem, two recovery
// notices and a drop notice.
TESSARY_SCREENSHOT_SCENE_WITH(mainBanners, "main-window-banners", windowSize) {
    TessaryModel* model = nullptr;
    auto window = mainWindow(context, &model);
    model->setLookupProblem(LookupBannerProblem{
        .message = "TMDB didn't accept the API key. Check the key in Settings.", .showOpenSourcesButton = true});
    // Each notice gets its own random ID, which keeps the two apart. The first turns its warning
    // flag off and the second leaves the flag at its default.
    model->setRecoveredNotices(
        {RecoveryNotice{.id = UUID::random(), .path = "/media/films/Alien (1979).mkv",
                        .text = "Alien (1979).mkv was put back as it was before an interrupted save.",
                        .isWarning = false},
         RecoveryNotice{.id = UUID::random(), .path = "/media/usb/Heat (1995).mkv",
                        .text = "Heat (1995).mkv is on a drive that is not connected. It will be put back when the "
                                "drive is connected again."}});
    model->setDropNotice("The folder \u201CDownloads\u201D holds no MKV files.");
    return window;
}

// Nothing is being written here: the scene sets every value that a running batch would report. The
// texts, the fractions and the row statuses are separate, so they have to be kept in agreement by
// hand.
TESSARY_SCREENSHOT_SCENE_WITH(mainBatch, "main-window-batch", windowSize) {
    TessaryModel* model = nullptr;
    auto window = mainWindow(context, &model);
    std::vector<QueuedFileItem> items;
    QueuedFileItem writing = file("/media/films/Alien (1979)/Alien (1979).mkv", QueuedFileStatus::writing,
                                  MatchStatus::matched(MatchInfo{.isFilm = true, .tmdbID = 348, .title = "Alien", .year = 1979}));
    // This is the progress of the one file, apart from the progress of the whole batch set further
    // down.
    writing.writeProgress = 0.42;
    writing.writeStage = WriteStageText{.stage = "Applying the changes"};
    items.push_back(std::move(writing));
    items.push_back(file("/media/films/Heat (1995)/Heat (1995).mkv", QueuedFileStatus::ready,
                         MatchStatus::matched(MatchInfo{.title = "Heat"})));
    items.push_back(file("/media/films/Ran (1985)/Ran (1985).mkv", QueuedFileStatus::finished,
                         MatchStatus::matched(MatchInfo{.title = "Ran"})));
    // The local item was moved into the vector, so its ID is read from there, and before the
    // vector itself is moved.
    const UUID selected = items[0].id;
    model->setItems(std::move(items));
    model->setSelectedID(selected);
    model->setFinished(savedRecords(1));
    model->setWritingBatch(true);
    model->setBatchStatusText("Saving 2 of 3 \u00B7 Alien (1979).mkv");
    model->setBatchDetailText("Applying the changes \u00B7 0.7 of 1.5 GB");
    // Agrees with the detail text above: 0.7 of 1.5 GB is about 0.47.
    model->setBatchProgress(0.47);
    return window;
}

} // namespace
} // namespace tessary
