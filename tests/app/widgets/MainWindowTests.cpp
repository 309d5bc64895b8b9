/*
 * Drives a MainWindow with synthetic drags, clicks and key presses, and checks what comes of them
 * in the model, in the window's widgets and in the calls the fixture's dialogs and desktop
 * recorded. Each test builds its own fixture and opens a fresh window from it, so no state passes
 * between tests. Queued sample files are read in the background, so those tests wait with allRead
 * or waitUntil before they look. Tests that only need rows put ready-made items in the model with
 * setItems. Widgets and actions are mostly found by object name, so renaming one in the window
 * breaks the tests that look for it.
 */
#include "support/MainWindowFixture.hpp"
#include "support/ResizeCount.hpp"
#include "support/Settling.hpp"
#include "support/TabChain.hpp"

#include "app/model/SavingTestSupport.hpp"

#include "support/DesignTestSupport.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/main/FileListView.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QMimeData>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;
using testing::MainWindowFixture;

// Delivers a drag over the window and, when accepted, its drop; whether the
// drag was accepted.
bool dropOn(MainWindow& window, const QByteArray& format, const QByteArray& bytes) {
    // The drag and drop events keep only a pointer to this data, so it has to outlive both of
    // them. The drop is sent only after an accepted drag, as Qt itself would do, and the highlight
    // is checked between the two because it must last just as long as the drag is over the window.
    QMimeData data;
    data.setData(QString::fromLatin1(format), bytes);
    const QPoint centre = window.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    EXPECT_TRUE(window.isDropHighlighted());
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_FALSE(window.isDropHighlighted());
    return drop.isAccepted();
}

// The percent-encoded "file://" URL of a path, byte for byte.
QByteArray urlOf(const std::filesystem::path& path) {
    return "file://" + QByteArray::fromStdString(path.string()).toPercentEncoding("/");
}

QAction* toolbarAction(MainWindow& window, const char* name) {
    // The search covers children at any depth and gives null when no action has that name.
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

// The count is compared as well as the states, because all_of holds for an empty queue and for one
// that is only partly filled: with a count of 4, two files that are both ready do not pass yet.
bool allRead(const TessaryModel& model, std::size_t count) {
    return waitUntil([&] {
        return model.items().size() == count && std::ranges::all_of(model.items(), [](const QueuedFileItem& item) {
                   return item.status == QueuedFileStatus::ready;
               });
    });
}

// The queued files' names, in queue order.
std::vector<std::string> namesOf(const QueuedFiles& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.url.filename().string());
    return names;
}

// Gives the first match in queue order, or null. The result points into the model's own items, so
// the tests look a file up again after the queue may have changed and do not hold on to the
// pointer.
const QueuedFileItem* itemNamed(const TessaryModel& model, const std::string& name) {
    for (const auto& item : model.items()) {
        if (item.url.filename() == name) return &item;
    }
    return nullptr;
}

TEST(MainWindowDrops, FileManagerURIListsQueueAndReadEveryFile) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    const auto film = f.copySample("Films/Alien (1979).mkv");
    // Not UTF-8: the name must reach the queue with its own bytes.
    const auto latin1 = f.copySample(std::filesystem::path("Films/Caf\xE9 (2001).mkv"), "ffmpeg-cues.mkv");
    const auto folder = f.folder / "Show";
    f.copySample("Show/Season 01/Show S01E01.mkv");
    f.copySample("Show/Season 01/Show S01E02.mkv", "ffmpeg-cues.mkv");

    // A line starting with "#" is a comment in a URI list and must queue nothing, and "localhost"
    // as the host means this machine. The film and the Latin-1 name give one file each and the
    // folder gives its two episodes, hence the four files awaited below.
    const QByteArray list = "# dropped from a file manager\r\n" + urlOf(film) + "\r\n" + urlOf(latin1) + "\r\n" +
                            "file://localhost" + QByteArray::fromStdString(folder.string()).toPercentEncoding("/") +
                            "\r\n";
    // Guards the test's own input: if the encoding had lost the raw byte or left the space as it
    // was, the drop would no longer exercise what it is meant to.
    EXPECT_NE(list.indexOf("%E9"), -1);
    EXPECT_NE(list.indexOf("%20"), -1);
    ASSERT_TRUE(dropOn(window, "text/uri-list", list));
    ASSERT_TRUE(allRead(*f.model, 4));
    EXPECT_NE(itemNamed(*f.model, "Caf\xE9 (2001).mkv"), nullptr);
    EXPECT_EQ(window.findChild<QStackedWidget*>()->currentWidget()->objectName(), "workingLayout");
}

// The second list is of the accepted format but holds nothing local: one web URL and one file on
// another host. So the format alone must not be enough to take a drag.
TEST(MainWindowDrops, TextAndRemoteURLsAreRefused) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    EXPECT_FALSE(dropOn(window, "text/plain", "/tmp/some.mkv"));
    EXPECT_FALSE(dropOn(window, "text/uri-list", "https://example.invalid/a.mkv\r\nfile://otherhost/a.mkv\r\n"));
    EXPECT_FALSE(window.isDropHighlighted());
    // Work put off to a later turn could still queue a file or set a notice, so it is run out
    // first. Otherwise the empty queue would prove only that nothing had happened yet.
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    ASSERT_TRUE(ModelTestSupport::settled(*f.model));
    EXPECT_TRUE(f.model->items().empty());
    EXPECT_EQ(f.model->dropNotice(), std::nullopt);
}

TEST(MainWindowDrops, ChapterFileReachesTheVideoDroppedWithIt) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    // An unrelated file is queued and selected before the drop.
    const auto other = f.copySample("Other (1999).mkv");
    f.model->addURLs({other});
    ASSERT_TRUE(allRead(*f.model, 1));
    const UUID otherID = f.model->items().front().id;
    f.model->setSelectedID(otherID);

    // The video is new to the queue, so it still has to be read when its chapter file arrives with
    // it. That is why the result is waited for below and not checked straight after the drop.
    const auto video = f.copySample("Films/Heat (1995).mkv", "chapters-flat.mkv");
    const auto chapters = f.folder / "Films/Heat (1995).chapters.txt";
    std::filesystem::copy_file(TestData::path("chapters/four-utf8.txt"), chapters);
    // The chapter file is listed before its video, so the pairing cannot depend on the video
    // coming first. The selected, unrelated file is the wrong target that the import must pass
    // over.
    ASSERT_TRUE(dropOn(window, "text/uri-list", urlOf(chapters) + "\r\n" + urlOf(video) + "\r\n"));
    ASSERT_TRUE(waitUntil([&] {
        const auto* heat = itemNamed(*f.model, "Heat (1995).mkv");
        return heat != nullptr && heat->chapterImport.has_value();
    }));
    EXPECT_FALSE(itemNamed(*f.model, "Other (1999).mkv")->chapterImport.has_value());
    EXPECT_EQ(f.model->selectedID(), itemNamed(*f.model, "Heat (1995).mkv")->id);
    EXPECT_EQ(f.model->chapterImportProblem(), std::nullopt);
}

TEST(MainWindowDrops, ChapterFilesAloneImportAtOnceAndLeaveTheDropNotice) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    // Set by hand before the drop, so finding the same text afterwards shows that a drop of
    // chapter files alone neither clears nor replaces the notice.
    f.model->setDropNotice("No MKV files were found.");
    const auto first = f.folder.write("notes.txt", "x");
    const auto second = f.folder.write("more.txt", "y");
    // The lines end in a bare "\n" here, where the other drops use "\r\n"; both must be split
    // correctly.
    ASSERT_TRUE(dropOn(window, "text/uri-list", urlOf(first) + "\n" + urlOf(second) + "\n"));
    // Nothing to wait for: the import is done before the drop returns.
    EXPECT_EQ(f.model->chapterImportProblem(),
              "Couldn't tell which video notes.txt, more.txt are for. Drop it on that video's Chapters card.");
    EXPECT_EQ(f.model->dropNotice(), "No MKV files were found.");
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    ASSERT_TRUE(ModelTestSupport::settled(*f.model));
    EXPECT_TRUE(f.model->items().empty());
}

TEST(MainWindowBanners, RefusedKeyOffersSourcesSettingsAndDismissals) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    // The window asks for its settings through this callback, so the test can count the requests
    // without a settings window. Which tab to show travels separately, through the model, and is
    // checked beside the count.
    int settingsOpened = 0;
    window.setOpenSettingsAction([&] { ++settingsOpened; });
    f.model->setLookupProblem(
        LookupBannerProblem{.message = "TMDB didn't accept the API key.", .showOpenSourcesButton = true});
    f.model->setDropNotice("Nothing new was added.");

    // Looked up right after the model was changed, with no settling in between, so the banners
    // have to follow the model within the setter's own call.
    auto* button = window.findChild<QAbstractButton*>("openSourcesSettingsButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "Open Sources Settings…");
    button->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(f.model->settingsSelectedTab(), SettingsTab::sources);

    // The same pointer is used again after the dismissal, so the banner has to be hidden when its
    // notice goes, not deleted.
    auto* drop = window.findChild<QWidget*>("dropNoticeBanner");
    ASSERT_TRUE(drop->isVisible());
    window.findChild<QAbstractButton*>("dropNoticeDismissButton")->click();
    EXPECT_EQ(f.model->dropNotice(), std::nullopt);
    EXPECT_FALSE(drop->isVisible());
    window.findChild<QAbstractButton*>("lookupProblemDismissButton")->click();
    EXPECT_EQ(f.model->lookupProblem(), std::nullopt);
    EXPECT_FALSE(window.findChild<QWidget*>("lookupProblemBanner")->isVisible());
}

// Clicks a point of the list's viewport, in the row of that file.
void clickRow(FileListView* list, const UUID& id, bool onRemove) {
    // A file that is not listed gives a negative row. The assertion then leaves only this helper
    // and not the calling test, which is also why the helper returns void.
    const int row = list->listModel()->rowOf(id);
    ASSERT_GE(row, 0);
    const QRect rect = list->visualRect(list->listModel()->index(row));
    // The point is in viewport coordinates, as visualRect is, so the click goes to the viewport
    // and not to the list. For a row with its left at 0, its top at 100 and a width of 300,
    // right() is 299: the remove click lands on (281, 117) and the plain one on (40, 112).
    const QPoint point = onRemove ? QPoint(rect.right() - 9 - 9, rect.top() + 8 + 9) : rect.topLeft() + QPoint(40, 12);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

TEST(MainWindowFileList, ClickSelectsAndRemoveDoesNotAndInspectorFollows) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    int inspectorsMade = 0;
    // Stands in for the real inspector with a bare widget named by the file's id. That lets the
    // test tell which file is shown, and the counter tells whether the inspector was built again.
    window.setInspectorFactory([&](const UUID& file, QWidget* parent) {
        ++inspectorsMade;
        auto* inspector = new QWidget(parent);
        inspector->setObjectName(QString::fromStdString(file.text()));
        return inspector;
    });
    f.model->setItems({ModelTestSupport::queuedFile("/films/A (2001).mkv"),
                       ModelTestSupport::queuedFile("/films/B (2002).mkv"),
                       ModelTestSupport::queuedFile("/films/C (2003).mkv")});
    const UUID a = f.model->items()[0].id;
    const UUID b = f.model->items()[1].id;
    const UUID c = f.model->items()[2].id;
    auto* list = window.findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
    // The rows must be laid out before their rectangles are used to aim a click.
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));

    clickRow(list, b, false);
    EXPECT_EQ(f.model->selectedID(), b);
    ASSERT_NE(window.inspector(), nullptr);
    EXPECT_EQ(window.inspector()->objectName().toStdString(), b.text());
    // Taken after the click, because inspectors may already have been made while the queue was set
    // up. Only the difference from here on matters.
    const int made = inspectorsMade;

    clickRow(list, c, true);
    EXPECT_EQ(f.model->items().size(), 2U);
    EXPECT_EQ(f.model->selectedID(), b);
    EXPECT_EQ(inspectorsMade, made); // the shown file did not change

    // Removing the shown file shows the first queued one, in a fresh inspector.
    clickRow(list, b, true);
    // C was removed earlier, so A is the only file left to show.
    EXPECT_EQ(window.inspector()->objectName().toStdString(), a.text());

    // Arrows move the selection.
    f.model->setItems({ModelTestSupport::queuedFile("/films/A (2001).mkv"),
                       ModelTestSupport::queuedFile("/films/B (2002).mkv")});
    // The earlier clicks left a single file, so the queue is filled again and the selection set to
    // the first row, which gives the Down key a row to move to.
    list->setFocus();
    f.model->setSelectedID(f.model->items()[0].id);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(f.model->selectedID(), f.model->items()[1].id);
}

// A click acts on the file (or saved record) under both its press and its
// release. Rows that move under a still pointer in between (a drop's file sorted
// in above, the pressed file gone, a newer save listed above) leave it undone,
// though the point now lies on the same part of another row; rows that change
// elsewhere do not.
TEST(MainWindowFileList, AClickActsOnlyOnTheFileUnderBothItsPressAndItsRelease) {
    using Part = FileListDelegate::Part;
    // The digit decides where a file sorts. The queue starts as episodes 2, 4 and 6 with 4
    // pressed, so adding 1 pushes the pressed row down while adding 8 leaves it in place.
    const auto episode = [](int number) {
        return ModelTestSupport::queuedFile("/tv/Show/Season 01/Show S01E0" + std::to_string(number) + ".mkv");
    };
    // Every call draws a new id, so a record that must count as the same one later has to be kept
    // and passed again, as the older one is.
    const auto record = [](const std::string& name) {
        return FinishedTagRecord{.id = UUID::random(), .fileName = name, .outputURL = "/tv/" + name, .summary = "Saved"};
    };
    enum class Change { none, queuedAbove, queuedBelow, pressedRemoved, savedAbove };
    struct Case {
        const char* what;
        Part part;
        Change change;
        bool acts;
    };
    // Whether the click acts is written out by hand for each case, then compared below with where
    // the pressed row really ended up, so a wrong entry fails before the release is judged.
    for (const Case& c : {Case{"remove, a file queued above", Part::remove, Change::queuedAbove, false},
                          Case{"remove, the pressed file removed", Part::remove, Change::pressedRemoved, false},
                          Case{"remove, a file queued below", Part::remove, Change::queuedBelow, true},
                          Case{"row, a file queued above", Part::row, Change::queuedAbove, false},
                          Case{"row, a file queued below", Part::row, Change::queuedBelow, true},
                          Case{"show, a newer save listed above", Part::reveal, Change::savedAbove, false},
                          Case{"show, nothing changed", Part::reveal, Change::none, true}}) {
        SCOPED_TRACE(c.what);
        MainWindowFixture f;
        MainWindow& window = f.open();
        f.model->setItems({episode(2), episode(4), episode(6)});
        const FinishedTagRecord older = record("Older.mkv");
        f.model->setFinished({older});
        ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
        auto* list = window.findChild<FileListView*>();
        ASSERT_NE(list, nullptr);
        const FileListModel& rows = *list->listModel();
        const UUID pressed = f.model->items()[1].id; // Show S01E04
        // Saved records are listed after the queue, so the last row is the older record. The
        // remove and row cases press the middle file instead, which has a neighbour on each side.
        const int row = c.part == Part::reveal ? rows.rowCount() - 1 : rows.rowOf(pressed);
        const QPoint point = list->partRect(row, c.part).center();
        ASSERT_TRUE(list->viewport()->rect().contains(point));

        // Press and release are sent apart so that the change of rows falls between the two halves
        // of one click.
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        switch (c.change) {
        case Change::none:
            break;
        case Change::queuedAbove:
            f.model->appendItems({episode(1)});
            break;
        case Change::queuedBelow:
            f.model->appendItems({episode(8)});
            break;
        case Change::pressedRemoved:
            f.model->removeItem(pressed);
            break;
        case Change::savedAbove:
            f.model->setFinished({record("Newer.mkv"), older});
            break;
        }
        // Looks up again what lies under the unchanged point. With episode 1 added above, for
        // instance, the rows move down by one and the point now falls on episode 2.
        const int under = list->indexAt(point).row();
        // Without this check, the cases where nothing may happen would also pass when the point
        // had merely come to lie on empty space or on another part of a row.
        ASSERT_TRUE(list->partRect(under, c.part).contains(point)) << "the point is on that part of a row";
        const bool sameRow = c.part == Part::reveal ? std::get<FinishedRowState>(rows.row(under)).id == older.id
                                                    : rows.rowOf(pressed) == under;
        ASSERT_EQ(sameRow, c.acts) << "the pressed row is under the point only where the click acts";
        // The selected file's name, or "none".
        const auto selectedName = [&] {
            const auto id = f.model->selectedID();
            // With nothing selected the search is skipped and the end is used, so no selection and
            // a selection that is no longer queued both read as "none".
            const auto found = id ? std::ranges::find(f.model->items(), *id, &QueuedFileItem::id) : f.model->items().end();
            return found == f.model->items().end() ? std::string("none") : found->url.filename().string();
        };
        // Queue and selection are recorded after the rows changed and before the release, so the
        // checks below see only what the release does. When the pressed file was removed, episodes
        // 2 and 6 are expected to stay, though 6 has moved under the pointer.
        const auto queued = namesOf(f.model->items());
        const std::string selected = selectedName();
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);

        auto expectedQueue = queued;
        // Each part has one effect of its own: remove takes episode 4 out, row selects it, and
        // reveal shows the older record's file. All three results are checked in every case, so a
        // click that also does another part's work fails.
        if (c.acts && c.part == Part::remove) std::erase(expectedQueue, std::string("Show S01E04.mkv"));
        EXPECT_EQ(namesOf(f.model->items()), expectedQueue);
        EXPECT_EQ(selectedName(), c.acts && c.part == Part::row ? std::string("Show S01E04.mkv") : selected);
        EXPECT_EQ(f.desktop.revealed, c.acts && c.part == Part::reveal ? std::vector{older.outputURL}
                                                                      : std::vector<std::filesystem::path>{});
    }
}

TEST(MainWindowToolbar, ClearHiddenDuringAGatedBatchAndStopTurnsToStopping) {
    MainWindowFixture f;
    auto services = std::make_shared<SavingTestSupport::ScriptedSavingServices>(f.folder / "journal");
    // Put into the setup before the window is opened, so that the save started below goes through
    // the gate.
    f.setup.savingServices = services;
    MainWindow& window = f.open();
    f.model->settings().setLookUpSkipMarkers(false);
    EXPECT_FALSE(toolbarAction(window, "save")->isVisible());
    EXPECT_FALSE(toolbarAction(window, "lookUp")->isVisible());

    f.model->addURLs({f.copySample("Film (2001).mkv")});
    ASSERT_TRUE(allRead(*f.model, 1));
    QAction* save = toolbarAction(window, "save");
    EXPECT_TRUE(save->isVisible());
    EXPECT_EQ(save->text(), "Save 1 File");
    auto* clear = window.findChild<QAbstractButton*>("clearQueueButton");
    EXPECT_TRUE(clear->isVisible());

    // The items are design buttons that drive their actions.
    auto* saveButton = window.findChild<design::DSButton*>("saveButton");
    auto* stopButton = window.findChild<design::DSButton*>("stopButton");
    ASSERT_NE(saveButton, nullptr);
    ASSERT_NE(stopButton, nullptr);
    EXPECT_EQ(saveButton->text(), "Save 1 File");
    EXPECT_EQ(saveButton->toolTip(), "Save all ready files");

    // The closed gate holds the write part way, so the batch stays running for as long as the test
    // needs to look at it. One waiter at the gate means the write has really begun.
    services->writeGate.close();
    // The batch card comes and the clear button goes in one layout of the column:
    // the list below them is resized once, not for each.
    auto* list = window.findChild<QWidget*>("fileList");
    ASSERT_NE(list, nullptr);
    // Held in an optional so that counting can end at the reset below. Later changes of the
    // column, such as the batch card going away, are not part of the single resize that is
    // claimed.
    std::optional<ResizeCount> listResized(std::in_place, *list);
    QTest::mouseClick(saveButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return services->writeGate.waiting() == 1; }));
    EXPECT_EQ(listResized->count, 1);
    listResized.reset();
    QAction* stop = toolbarAction(window, "stop");
    EXPECT_TRUE(stopButton->isVisible());
    EXPECT_EQ(stopButton->text(), "Stop");
    EXPECT_FALSE(save->isVisible());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(stop->text(), "Stop");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(window.findChild<QWidget*>("batchCard")->isVisible());

    // The gate is still closed, so the stop cannot have completed. The button has to show at once
    // that it was heard, and turn itself off so that it cannot be pressed twice.
    QTest::mouseClick(stopButton, Qt::LeftButton);
    EXPECT_EQ(stop->text(), "Stopping…");
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stopButton->text(), "Stopping…");
    EXPECT_FALSE(stopButton->isEnabled());
    EXPECT_EQ(stop->toolTip(), "Finishing the current file safely before stopping");

    // Stopping lets the current file finish, so the batch can end only once the gate opens. The
    // wait covers the running work as well as the batch flag, so that nothing is left to change
    // the toolbar during the checks.
    services->writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return !f.model->isWritingBatch() && f.model->runningWorkCount() == 0; }));
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(window.findChild<QWidget*>("batchCard")->isVisible());
}

// Saving stands out as the window's main action, and stopping warns; the other items
// stay plain tool buttons. In each appearance the save item is filled with the accent
// where a plain item shows the bar's own background.
TEST(MainWindowToolbar, SaveItemIsProminentAndStopIsADangerButton) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    f.model->setItems({ModelTestSupport::queuedFile("/films/Alien (1979).mkv")});
    auto* save = window.findChild<design::DSButton*>("saveButton");
    auto* stop = window.findChild<design::DSButton*>("stopButton");
    auto* settings = window.findChild<QToolButton*>("settingsButton");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(save->kind(), design::ButtonKind::primary);
    EXPECT_EQ(stop->kind(), design::ButtonKind::danger);
    // The search is limited to design buttons, so finding none under this name shows that the
    // look-up item is not one of them.
    EXPECT_EQ(window.findChild<design::DSButton*>("lookUpButton"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return save->isVisible(); }));
    EXPECT_EQ(testing::spokenName(save), "Save 1 File");
    for (const design::Appearance appearance : design::allAppearances) {
        // Made inside the loop, so each forced appearance is gone before the next one is set.
        testing::ForcedAppearance forced(appearance);
        const auto where = std::string(design::appearanceName(appearance));
        const QImage saveImage = testing::rendered(*save);
        // Samples one pixel near the left edge at mid-height; for a button 28 high that is (5,
        // 14).
        EXPECT_TRUE(testing::near(saveImage.pixelColor(5, save->height() / 2), design::colour(design::Token::accent)))
            << where;
        const QImage settingsImage = testing::rendered(*settings);
        const QColor plain = settingsImage.pixelColor(2, settings->height() / 2);
        // Because the check is negated, the wide tolerance of 40 makes it stricter: the plain
        // item's background has to be well away from the accent, not just slightly different.
        EXPECT_FALSE(testing::near(plain, design::colour(design::Token::accent), 40)) << where;
    }
}

// Counts the changes told to the toolbar's items: each lays the toolbar out again.
class ActionChanges final : public QObject {
public:
    explicit ActionChanges(QToolBar& toolbar) {
        // A QAction sends ActionChanged to itself as well as to the widgets that show it, so a
        // filter on the action sees each change. Only the actions present at this moment are
        // watched; one added to the toolbar later would not be counted.
        for (QAction* action : toolbar.actions()) action->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ActionChanged) ++count;
        // Lets the event go on to the action, so counting does not alter what is counted.
        return false;
    }
};

// A file's row changes several times in a save; the toolbar reads only counts
// and flags, and is touched only when one of them changed. A hidden item keeps
// its old texts until it shows again.
TEST(MainWindowToolbar, ChangesOnlyWhenWhatItReadsChanged) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    f.model->setItems({ModelTestSupport::queuedFile("/films/Alien (1979).mkv"),
                       ModelTestSupport::queuedFile("/films/Heat (1995).mkv")});
    QAction* save = toolbarAction(window, "save");
    ASSERT_EQ(save->text(), "Save 2 Files");
    // Created after the queue was filled, so the changes that brought the toolbar to "Save 2
    // Files" are not counted.
    ActionChanges changes(*window.findChild<QToolBar*>("mainToolbar"));
    const UUID first = f.model->items()[0].id;

    // Stage and progress change while the status stays as it was, so the number of files to save
    // is still 2 and the toolbar has nothing new to show.
    f.model->modifyItem(first, [](QueuedFileItem& file) { file.writeStage = WriteStageText{.stage = "Writing"}; });
    f.model->modifyItem(first, [](QueuedFileItem& file) { file.writeProgress = 0.5; });
    EXPECT_EQ(changes.count, 0);

    // A finished file no longer counts as one to save, so 2 becomes 1 and the wording changes from
    // "Files" to "File".
    f.model->modifyItem(first, [](QueuedFileItem& file) { file.status = QueuedFileStatus::finished; });
    EXPECT_GT(changes.count, 0);
    EXPECT_EQ(save->text(), "Save 1 File");

    // Hidden with the queue cleared: the count it would show is left alone, and
    // it comes back with the count of the files queued then.
    f.model->setItems({});
    EXPECT_FALSE(save->isVisible());
    EXPECT_EQ(save->text(), "Save 1 File");
    f.model->setItems({ModelTestSupport::queuedFile("/films/Alien (1979).mkv"),
                       ModelTestSupport::queuedFile("/films/Heat (1995).mkv"),
                       ModelTestSupport::queuedFile("/films/Ran (1985).mkv")});
    EXPECT_TRUE(save->isVisible());
    EXPECT_EQ(save->text(), "Save 3 Files");
}

// The rows are as wide as what the list shows: once the queue is long enough for the
// scroll bar, no card reaches under it.
TEST(MainWindowFileList, CardsLieBesideTheScrollBar) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    // The smallest window leaves the list little height, so that the 24 rows overflow it and bring
    // up the scroll bar.
    window.resize(window.minimumSize());
    std::vector<QueuedFileItem> items;
    for (int episode = 1; episode <= 24; ++episode) {
        // Adding 100 and dropping the first digit pads the number to two digits: 7 gives "107" and
        // then "07", 24 gives "124" and then "24".
        items.push_back(ModelTestSupport::queuedFile("/tv/The Long Way Home/Season 01/The Long Way Home S01E" +
                                                     std::to_string(100 + episode).substr(1) + " Part.mkv"));
    }
    // First a queue that fits, laid out at the list's full width; then one that scrolls.
    f.model->setItems({items.begin(), items.begin() + 2});
    auto* list = window.findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    QScrollBar* bar = list->verticalScrollBar();
    // Makes sure the first layout really used the full width. Only then does the longer queue test
    // that existing rows are narrowed when the bar appears.
    ASSERT_FALSE(bar->isVisible());
    f.model->setItems(items);
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    ASSERT_TRUE(bar->isVisible());
    // The bar and the rows are measured from different parents, so both are brought into the
    // list's own coordinates before they are compared.
    const QRect barRect(bar->mapTo(list, QPoint(0, 0)), bar->size());
    const QPoint viewportOrigin = list->viewport()->mapTo(list, QPoint(0, 0));
    // Starts at the lowest int so that the first row passes the comparison whatever its top is.
    int previousBottom = std::numeric_limits<int>::min();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QRect rect = list->visualRect(index).translated(viewportOrigin);
        // QRect's right() is the last column inside the rectangle, so the strict comparison means
        // that no column is shared: with the bar starting at 286, a row may reach 285 at most.
        EXPECT_LT(rect.right(), barRect.left()) << "row " << row;
        // Clear of the row above. (These names wrap alike at both widths; a name that
        // wraps only beside the scroll bar is FileListRowsInTheView's case.)
        EXPECT_GT(rect.top(), previousBottom) << "row " << row;
        previousBottom = rect.bottom();
    }
}

TEST(MainWindowAccessibility, EveryInteractiveWidgetHasANameAndAnAccessibleName) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    // Every banner and both layouts at once.
    f.model->setLookupProblem(LookupBannerProblem{.message = "Refused", .showOpenSourcesButton = true});
    f.model->setRecoveredNotices({RecoveryNotice{.id = UUID::random(), .path = "/a", .text = "Restored a"}});
    f.model->setDropNotice("Nothing added");
    f.model->setFinished({FinishedTagRecord{.fileName = "Saved.mkv", .outputURL = "/films/Saved.mkv"}});
    const auto sweep = [&] {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            // Anything that Tab can reach counts, besides every button. Qt::StrongFocus includes
            // the TabFocus bit; Qt::ClickFocus does not.
            const bool interactive = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                                     (widget->focusPolicy() & Qt::TabFocus) != 0;
            // Widgets in windows of their own are left out, and so are those on a page that is not
            // showing. isVisibleTo asks whether a widget would be seen if the window itself were
            // shown.
            if (!interactive || widget->window() != &window || !widget->isVisibleTo(&window)) continue;
            EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
            QString name = widget->accessibleName();
            // A button without an accessible name of its own is read by its text, so that text is
            // accepted in its place. Other widgets have no such fallback and must set the name.
            if (auto* button = qobject_cast<QAbstractButton*>(widget); name.isEmpty() && button) name = button->text();
            EXPECT_FALSE(name.isEmpty()) << widget->objectName().toStdString();
        }
    };
    // Swept once with the queue empty and once with a file queued, because each state shows its
    // own layout and the sweep skips what is hidden.
    sweep();
    f.model->setItems({ModelTestSupport::queuedFile("/films/A (2001).mkv")});
    sweep();
}

TEST(MainWindowEmptyState, DropHighlightFollowsTheDragAndSavedFilesReveal) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    std::vector<FinishedTagRecord> finished;
    // Eight records are more than the list shows. The buttons are numbered from 0, so number 6
    // would belong to a seventh entry.
    for (int i = 0; i < 8; ++i) {
        finished.push_back({.id = UUID::random(), .fileName = "F" + std::to_string(i) + ".mkv",
                            .outputURL = "/films/F" + std::to_string(i) + ".mkv", .summary = "Done in 1.0 s"});
    }
    f.model->setFinished(finished);
    EXPECT_TRUE(window.findChild<QWidget*>("recentlySaved")->isVisible());
    // Passes whether the button was never made or is only hidden, so the test does not tie down
    // how the list is cut short.
    EXPECT_FALSE(window.findChild<QWidget*>("recentRevealButton6") != nullptr &&
                 window.findChild<QWidget*>("recentRevealButton6")->isVisible());
    window.findChild<QAbstractButton*>("recentRevealButton0")->click();
    ASSERT_EQ(f.desktop.revealed.size(), 1U);
    EXPECT_EQ(f.desktop.revealed[0], "/films/F0.mkv");

    QMimeData data;
    data.setData("text/uri-list", "file:///films/x.mkv\r\n");
    // Sent by hand because dropOn goes straight on to the drop, and this drag has to leave without
    // one. Nothing is dropped, so the named file need not exist.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(window.isDropHighlighted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(window.isDropHighlighted());

    window.findChild<QAbstractButton*>("recentlySavedClearButton")->click();
    EXPECT_TRUE(f.model->finished().empty());
    EXPECT_FALSE(window.findChild<QWidget*>("recentlySaved")->isVisible());
}

TEST(MainWindowOpenPanel, AddFilesAsksForFilesAndFoldersAndAddsTheAnswer) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    const auto film = f.copySample("Film (2001).mkv");
    // Queued before the action is triggered, because the panel is asked and answered within
    // trigger() itself; the request is checked right after it returns.
    f.dialogs.panelAnswers.push_back({film});
    toolbarAction(window, "addFiles")->trigger();
    ASSERT_EQ(f.dialogs.panels.size(), 1U);
    EXPECT_EQ(f.dialogs.panels[0].prompt, "Add");
    EXPECT_EQ(f.dialogs.panels[0].choose, OpenPanelRequest::Choose::filesAndFolders);
    EXPECT_TRUE(f.dialogs.panels[0].multiple);
    EXPECT_EQ(f.dialogs.panels[0].extensions, QStringList{"mkv"});
    EXPECT_EQ(f.dialogs.panels[0].filterName, "MKV files");
    ASSERT_TRUE(allRead(*f.model, 1));
    // Cancelled: nothing more.
    toolbarAction(window, "addFiles")->trigger();
    // Lets any delayed adding happen first, so a count still at 1 shows that the cancelled panel
    // added nothing.
    ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    ASSERT_TRUE(ModelTestSupport::settled(*f.model));
    EXPECT_EQ(f.model->items().size(), 1U);
}

} // namespace
} // namespace tessary
