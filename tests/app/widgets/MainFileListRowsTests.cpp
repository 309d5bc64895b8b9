#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "presenters/main/FileListState.hpp"
#include "widgets/main/FileListColumn.hpp"
#include "widgets/main/FileListView.hpp"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The file list works out again only the rows of files that changed, and tells
// its view only the rows that changed, came, went or moved.
namespace tessary {
namespace {

using ModelTestSupport::queuedFile;
using testing::MainWindowFixture;
using testing::ScratchFolder;

std::vector<QueuedFileItem> library() {
    return {queuedFile("/films/Zorro (1998).mkv"),         queuedFile("/films/Alien (1979).mkv"),
            queuedFile("/tv/Show/Season 01/Show S01E02.mkv"), queuedFile("/tv/Show/Season 01/Show S01E10.mkv"),
            queuedFile("/tv/Show/Season 02/Show S02E01.mkv"), queuedFile("/films/Heat (1995).mkv")};
}

std::vector<UUID> idsOf(const std::vector<QueuedFileItem>& items) {
    std::vector<UUID> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

TEST(FileListRowsCache, WorksOutAgainOnlyTheRowsOfFilesThatChanged) {
    ScratchFolder folder;
    TessaryModel model(ModelTestSupport::setupIn(folder));
    model.setItems(library());
    const std::vector<UUID> ids = idsOf(model.items());
    const TagWriteOptions options = model.settings().writeOptions();
    FileListRows rows;
    std::optional<UUID> selected = ids[0];
    // The cached sections are always those worked out from scratch.
    const auto update = [&] {
        const auto& sections = rows.update(model.items(), selected, options);
        EXPECT_EQ(sections, fileSections(model.groupedItems(), selected, options));
        return rows.rebuilt();
    };

    EXPECT_EQ(update(), ids);
    EXPECT_TRUE(update().empty());
    // A save's progress: that file's row alone.
    model.modifyItem(ids[3], [](QueuedFileItem& item) {
        item.status = QueuedFileStatus::writing;
        item.writeProgress = 0.3;
    });
    EXPECT_EQ(update(), std::vector{ids[3]});
    // A file that moves to another section.
    model.modifyItem(ids[5], [](QueuedFileItem& item) { item.metadata.item.title = "Aardvark"; });
    EXPECT_EQ(update(), std::vector{ids[5]});
    // The selection: the row it leaves and the row it comes to.
    selected = ids[4];
    EXPECT_EQ(update(), (std::vector{ids[0], ids[4]}));
    // A file removed: no other row is worked out again.
    model.removeItem(ids[1]);
    EXPECT_TRUE(update().empty());
    // The one-file path agrees with the whole-list one.
    const auto itemOf = [&](const UUID& id) -> const QueuedFileItem& {
        return *std::ranges::find(model.items(), id, &QueuedFileItem::id);
    };
    model.modifyItem(ids[2], [](QueuedFileItem& item) { item.status = QueuedFileStatus::failed; });
    const FileRowState* one = rows.updateOne(itemOf(ids[2]), false, options);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->status.pillText, "Stopped");
    EXPECT_EQ(rows.rebuilt(), std::vector{ids[2]});
    EXPECT_TRUE(update().empty());
    // A file that changes section through the one-file path waits for the whole
    // list, which works out no row again.
    model.modifyItem(ids[0], [](QueuedFileItem& item) { item.metadata.item.title = "Mask of Zorro"; });
    EXPECT_EQ(rows.updateOne(itemOf(ids[0]), false, options), nullptr);
    EXPECT_EQ(update(), std::vector{ids[0]});
    EXPECT_TRUE(update().empty());
    // Other write options reach every status line.
    TagWriteOptions other = options;
    other.writeSidecarNFO = !other.writeSidecarNFO;
    rows.update(model.items(), selected, other);
    EXPECT_EQ(rows.rebuilt().size(), model.items().size());
    // A change of the queue that does not say which file changed redoes every row.
    model.modifyItems([](std::vector<QueuedFileItem>& items) { items.front().status = QueuedFileStatus::ready; });
    EXPECT_EQ(rows.update(model.items(), selected, other), fileSections(model.groupedItems(), selected, other));
    EXPECT_EQ(rows.rebuilt(), idsOf(model.items()));
}

// What the list model told its view, by kind.
struct Told {
    explicit Told(FileListModel& model)
        : changed(&model, &FileListModel::dataChanged), inserted(&model, &FileListModel::rowsInserted),
          removed(&model, &FileListModel::rowsRemoved), reset(&model, &FileListModel::modelReset) {}
    void clear() {
        changed.clear();
        inserted.clear();
        removed.clear();
        reset.clear();
    }
    // The rows named by each signal of that spy, first to last.
    static std::vector<std::pair<int, int>> spans(QSignalSpy& spy, bool indexes) {
        std::vector<std::pair<int, int>> result;
        for (const auto& arguments : spy) {
            if (indexes) {
                result.emplace_back(arguments[0].toModelIndex().row(), arguments[1].toModelIndex().row());
            } else {
                result.emplace_back(arguments[1].toInt(), arguments[2].toInt());
            }
        }
        return result;
    }
    QSignalSpy changed, inserted, removed, reset;
};

TEST(FileListRowsInTheView, OneChangedFileIsToldAloneAndNothingIsReset) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    f.model->setItems(library());
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    auto* list = window.findChild<FileListView*>();
    auto* column = window.findChild<FileListColumn*>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(column, nullptr);
    FileListModel& rows = *list->listModel();
    const std::vector<UUID> ids = idsOf(f.model->items());
    Told told(rows);
    // Every row's text, in order.
    const auto texts = [&] {
        std::vector<QString> result;
        for (int row = 0; row < rows.rowCount(); ++row) {
            result.push_back(rows.data(rows.index(row), Qt::DisplayRole).toString());
        }
        return result;
    };
    const auto rowOf = [&](const UUID& id) { return rows.rowOf(id); };

    f.model->modifyItem(ids[2], [](QueuedFileItem& item) { item.status = QueuedFileStatus::failed; });
    EXPECT_EQ(column->rebuiltRows(), std::vector{ids[2]});
    EXPECT_EQ(Told::spans(told.changed, true), (std::vector<std::pair<int, int>>{{rowOf(ids[2]), rowOf(ids[2])}}));
    EXPECT_EQ(told.inserted.size() + told.removed.size() + told.reset.size(), 0);

    // A file moving to another section: removed from its place, inserted in the new one.
    told.clear();
    const auto before = texts();
    f.model->modifyItem(ids[5], [](QueuedFileItem& item) { item.metadata.item.title = "Aardvark"; });
    EXPECT_EQ(column->rebuiltRows(), std::vector{ids[5]});
    EXPECT_EQ(told.reset.size(), 0);
    EXPECT_EQ(told.removed.size(), 1);
    EXPECT_EQ(told.inserted.size(), 1);
    // Its old section ("Heat") went with it; a new one ("Aardvark") came.
    EXPECT_EQ(texts().size(), before.size());
    EXPECT_EQ(texts().front(), QStringLiteral("Film \u00B7 Aardvark"));
    EXPECT_EQ(rowOf(ids[5]), 1);

    // The selection: its two rows.
    told.clear();
    f.model->setSelectedID(ids[4]);
    EXPECT_EQ(column->rebuiltRows().size(), 2U);
    EXPECT_EQ(told.changed.size(), 2);
    EXPECT_EQ(told.inserted.size() + told.removed.size() + told.reset.size(), 0);

    // A removal and an addition are rows removed and inserted, nothing else.
    told.clear();
    f.model->removeItem(ids[3]);
    EXPECT_TRUE(column->rebuiltRows().empty());
    EXPECT_EQ(Told::spans(told.removed, false).size(), 1U);
    EXPECT_EQ(told.inserted.size() + told.changed.size() + told.reset.size(), 0);
    told.clear();
    auto items = f.model->items();
    items.push_back(queuedFile("/films/Brazil (1985).mkv"));
    f.model->setItems(items);
    EXPECT_EQ(told.inserted.size(), 1);
    EXPECT_EQ(told.removed.size() + told.reset.size(), 0);

    // Whatever the steps, the list is the one made from scratch.
    FileListView fresh(nullptr);
    FileListRows scratch;
    const QueuedFileItem* shown = shownFile(f.model->items(), f.model->selectedID());
    fresh.listModel()->apply(scratch.update(f.model->items(), shown->id, f.model->settings().writeOptions()), false,
                             {}, "0");
    std::vector<QString> expected;
    for (int row = 0; row < fresh.listModel()->rowCount(); ++row) {
        expected.push_back(fresh.listModel()->data(fresh.listModel()->index(row), Qt::DisplayRole).toString());
    }
    EXPECT_EQ(texts(), expected);
}

TEST(FileListRowsInTheView, ASavedRecordIsInsertedAtTheTopOfTheSavedListAndTheRestStays) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    f.model->setItems(library());
    const auto record = [](const std::string& name) {
        return FinishedTagRecord{.id = UUID::random(), .fileName = name, .outputURL = "/films/" + name, .summary = "Saved"};
    };
    std::vector<FinishedTagRecord> finished{record("B.mkv"), record("A.mkv")};
    f.model->setFinished(finished);
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    FileListModel& rows = *window.findChild<FileListView*>()->listModel();
    const auto texts = [](FileListModel& model) {
        std::vector<QString> result;
        for (int row = 0; row < model.rowCount(); ++row) result.push_back(model.data(model.index(row), Qt::DisplayRole).toString());
        return result;
    };
    const auto fresh = [&] {
        FileListView view(nullptr);
        FileListRows scratch;
        const QueuedFileItem* shown = shownFile(f.model->items(), f.model->selectedID());
        view.listModel()->apply(scratch.update(f.model->items(), shown->id, f.model->settings().writeOptions()),
                                false, finishedRows(f.model->finished(), std::nullopt),
                                std::to_string(f.model->finished().size()));
        return texts(*view.listModel());
    };
    const int firstRecord = rows.rowCount() - 2;
    Told told(rows);

    // Two saves at once: their rows go in above the others, which stay where they were.
    finished.insert(finished.begin(), {record("D.mkv"), record("C.mkv")});
    f.model->setFinished(finished);
    EXPECT_EQ(Told::spans(told.inserted, false), (std::vector<std::pair<int, int>>{{firstRecord, firstRecord + 1}}));
    EXPECT_EQ(told.removed.size() + told.reset.size(), 0);
    EXPECT_EQ(texts(rows), fresh());

    // Any other change of the saved list is made as from scratch.
    told.clear();
    finished.erase(finished.begin() + 1);
    f.model->setFinished(finished);
    EXPECT_EQ(told.removed.size(), 1);
    EXPECT_EQ(texts(rows), fresh());
    f.model->setFinished({});
    EXPECT_EQ(texts(rows), fresh());
}

// The room each row has in a list, by row: from its top to the next row's top (the
// last row, its own height). A row's visual rectangle alone takes its height from the
// delegate afresh, so only where the next row starts shows the height it was laid out at.
std::vector<int> rowHeights(const FileListView& list) {
    std::vector<int> heights;
    const int count = list.listModel()->rowCount();
    for (int row = 0; row < count; ++row) {
        const QRect rect = list.visualRect(list.listModel()->index(row));
        heights.push_back(row + 1 < count ? list.visualRect(list.listModel()->index(row + 1)).top() - rect.top()
                                          : rect.height());
    }
    return heights;
}

// Once the list scrolls, its rows are as high as their names need at the width
// the scroll bar leaves them, which is the width they are drawn at: a name that
// fits one line at the list's full width but not beside the scroll bar takes
// two lines, and the row below starts after them.
TEST(FileListRowsInTheView, RowsAreMeasuredAtTheWidthTheyAreDrawnAtOnceTheListScrolls) {
    MainWindowFixture f;
    f.model = std::make_unique<TessaryModel>(f.setup);
    ASSERT_TRUE(ModelTestSupport::settled(*f.model));
    // Names of every length from one line to more than two, a character apart,
    // queued before the window is first shown.
    std::vector<QueuedFileItem> items;
    for (int length = 4; length <= 56; ++length) {
        items.push_back(queuedFile("/films/Heat " + std::string(static_cast<std::size_t>(length), 'a') + ".mkv"));
    }
    f.model->setItems(items);
    f.window = std::make_unique<MainWindow>(*f.model, f.dialogs, f.desktop);
    f.window->resize(1000, 700);
    f.window->show();
    ASSERT_TRUE(testing::windowSettled(*f.window, f.model.get()));
    (void)f.window->grab();
    auto* list = f.window->findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    const int fullWidth = list->width();
    ASSERT_LT(list->viewport()->width(), fullWidth);
    const std::vector<int> now = rowHeights(*list);

    // The same rows in lists without a scroll bar, measured at a width of their own.
    FileListRows rows;
    const auto& sections =
        rows.update(f.model->items(), f.model->items().front().id, f.model->settings().writeOptions());
    const auto measuredAt = [&](int width) {
        FileListView reference(nullptr);
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.resize(width, 500);
        reference.show();
        reference.listModel()->apply(sections, false, {}, "0");
        return rowHeights(reference);
    };
    const std::vector<int> drawn = measuredAt(list->viewport()->width());
    ASSERT_NE(drawn, measuredAt(fullWidth)) << "some name wraps only beside the scroll bar";
    EXPECT_EQ(now, drawn);
}

// A name's shaping is kept for later layouts at other widths (a status pill that
// changes width): each later layout breaks the name as a fresh one would.
TEST(FileListRowsInTheView, ANameLaidOutAgainAtAnotherWidthBreaksAsAFreshLayout) {
    const QFont font = QApplication::font();
    const std::vector<QString> names = {
        QStringLiteral("Heat.mkv"),
        QStringLiteral("The Long Goodbye of the Northern Lights - S01E01.mkv"),
        QStringLiteral("A Very Long Title That Certainly Needs Far More Than Two Lines At This Width (1999).mkv"),
        QStringLiteral("Averyveryverylongnamewithoutanyspacesatallthatbreaksanywhere.mkv"),
    };
    FileListDelegate kept(nullptr);
    for (const int width : {320, 140, 90, 320, 140, 60}) {
        for (const QString& name : names) {
            FileListDelegate fresh(nullptr);
            EXPECT_EQ(kept.nameLines(name, font, width), fresh.nameLines(name, font, width))
                << name.toStdString() << " at " << width;
        }
    }
}

} // namespace
} // namespace tessary
