#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "presenters/main/FileListState.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/FileListViewRows.hpp"
#include "widgets/design/DesignStyle.hpp"

#include <QApplication>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <variant>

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

std::vector<UUID> idsOf(const QueuedFiles& items) {
    std::vector<UUID> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

// The list's rows as fileSections over groupedItems() makes them, with the drop
// row and the saved rows after them.
std::vector<FileListModel::Row> rowsFromScratch(const TessaryModel& model) {
    const QueuedFileItem* shown = shownFile(model.items(), model.selectedID());
    std::vector<FileListModel::Row> rows;
    for (auto& section : fileSections(model.groupedItems(), shown ? std::optional(shown->id) : std::nullopt,
                                      model.settings().writeOptions())) {
        rows.emplace_back(FileListModel::SectionTitle{section.id, section.title});
        for (auto& row : section.rows) rows.emplace_back(std::move(row));
    }
    rows.emplace_back(FileListModel::DropRow{});
    if (!model.finished().empty()) {
        rows.emplace_back(FileListModel::SavedHeader{std::to_string(model.finished().size())});
        for (auto& record : finishedRows(model.finished(), std::nullopt)) rows.emplace_back(std::move(record));
    }
    return rows;
}

std::string describe(const FileListModel::Row& row) {
    return std::visit(
        [](const auto& value) -> std::string {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, FileListModel::SectionTitle>) return "title " + value.id;
            if constexpr (std::is_same_v<Value, FileRowState>) {
                return "file " + value.name + " in " + value.sectionID + (value.selected ? " (selected)" : "") +
                       " " + value.status.pillText;
            }
            if constexpr (std::is_same_v<Value, FileListModel::DropRow>) return "drop row";
            if constexpr (std::is_same_v<Value, FileListModel::SavedHeader>) return "saved " + value.countText;
            if constexpr (std::is_same_v<Value, FinishedRowState>) return "saved file " + value.fileName;
        },
        row);
}

// The list model's rows are those made from scratch, and each file's row is where rowOf says.
::testing::AssertionResult sameAsFromScratch(const FileListModel& list, const TessaryModel& model) {
    const auto expected = rowsFromScratch(model);
    for (std::size_t index = 0; index < std::max<std::size_t>(expected.size(), list.rowCount()); ++index) {
        if (index >= expected.size() || index >= static_cast<std::size_t>(list.rowCount())) {
            return ::testing::AssertionFailure() << "row " << index << ": "
                                                 << (index < expected.size() ? describe(expected[index]) : "none")
                                                 << " expected, "
                                                 << (index < static_cast<std::size_t>(list.rowCount())
                                                         ? describe(list.row(static_cast<int>(index)))
                                                         : "none")
                                                 << " shown";
        }
        const auto& shown = list.row(static_cast<int>(index));
        if (!(shown == expected[index])) {
            return ::testing::AssertionFailure()
                   << "row " << index << ": " << describe(expected[index]) << " expected, " << describe(shown)
                   << " shown";
        }
        if (const auto* file = std::get_if<FileRowState>(&shown); file && list.rowOf(file->id) != static_cast<int>(index)) {
            return ::testing::AssertionFailure() << "rowOf " << file->name << " is " << list.rowOf(file->id)
                                                 << ", not " << index;
        }
    }
    return ::testing::AssertionSuccess();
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
    // The files whose rows were told as changed or inserted, each once, in row
    // order: the rows the list made again (a removal makes none).
    [[nodiscard]] std::vector<UUID> files(const FileListModel& list) {
        std::set<int> rows;
        for (const auto& [first, last] : spans(changed, true)) {
            for (int row = first; row <= last; ++row) rows.insert(row);
        }
        for (const auto& [first, last] : spans(inserted, false)) {
            for (int row = first; row <= last; ++row) rows.insert(row);
        }
        std::vector<UUID> ids;
        for (const int row : rows) {
            if (const auto* file = std::get_if<FileRowState>(&list.row(row))) ids.push_back(file->id);
        }
        return ids;
    }
    QSignalSpy changed, inserted, removed, reset;
};

TEST(FileListRowsFollowTheQueue, OnlyTheRowsOfFilesThatChangedAreToldAgain) {
    ScratchFolder folder;
    TessaryModel model(ModelTestSupport::setupIn(folder));
    model.setItems(library());
    const std::vector<UUID> ids = idsOf(model.items());
    model.setSelectedID(ids[0]);
    FileListModel rows(nullptr);
    rows.follow(model);
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    Told told(rows);
    // The files whose rows the last change told again, by id (the rows' order aside).
    const auto toldAgain = [&] {
        std::vector<UUID> files = told.files(rows);
        std::ranges::sort(files);
        told.clear();
        return files;
    };
    const auto sorted = [](std::vector<UUID> files) {
        std::ranges::sort(files);
        return files;
    };

    // A save's progress: that file's row alone.
    model.modifyItem(ids[3], [](QueuedFileItem& item) {
        item.status = QueuedFileStatus::writing;
        item.writeProgress = 0.3;
    });
    EXPECT_EQ(toldAgain(), std::vector{ids[3]});
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    // A file that moves to another section.
    model.modifyItem(ids[5], [](QueuedFileItem& item) { item.metadata.item.title = "Aardvark"; });
    EXPECT_EQ(toldAgain(), std::vector{ids[5]});
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    // The selection: the row it leaves and the row it comes to.
    model.setSelectedID(ids[4]);
    EXPECT_EQ(toldAgain(), sorted({ids[0], ids[4]}));
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    // A file removed: no other row is told.
    model.removeItem(ids[1]);
    EXPECT_EQ(told.removed.size(), 1);
    EXPECT_TRUE(toldAgain().empty());
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    // Other write options reach every status line.
    model.settings().setWriteSidecarNFO(!model.settings().writeOptions().writeSidecarNFO);
    EXPECT_EQ(toldAgain(), sorted(idsOf(model.items())));
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    // The whole queue again: no row differs, so none is told again.
    model.setItems(model.items());
    EXPECT_EQ(told.reset.size() + told.removed.size(), 0);
    EXPECT_TRUE(toldAgain().empty());
    EXPECT_TRUE(sameAsFromScratch(rows, model));
}

// The strong check: whatever the queue goes through (files coming and going,
// changing in place or moving to another section, rank or name, selection,
// whole lists and saves), the rows are those made from scratch.
TEST(FileListRowsFollowTheQueue, AnySequenceOfChangesLeavesTheRowsMadeFromScratch) {
    ScratchFolder folder;
    TessaryModel model(ModelTestSupport::setupIn(folder));
    FileListModel rows(nullptr);
    rows.follow(model);
    std::mt19937 random(71); // NOLINT(cert-msc51-cpp): the same sequence on every run
    const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    const std::vector<std::string> paths = {
        "/films/Alien (1979).mkv", "/films/Heat (1995).mkv", "/films/Heat (1995) - Director's Cut.mkv",
        "/films/Heat (1995)/Trailer-trailer.mkv", "/films/alien (1979) - extended.mkv",
        "/tv/Show/Season 01/Show S01E02.mkv", "/tv/Show/Season 01/Show S01E10.mkv", "/tv/Show/Season 01/show s01e1.mkv",
        "/tv/Show/Season 02/Show S02E01.mkv", "/tv/Other (2004)/Season 01/Other S01E01.mkv", "/films/Zorro.mkv"};
    const std::vector<std::string> titles = {"Alien", "Heat", "Aardvark", "Zorro", "alien"};
    int added = 0;
    for (int step = 0; step < 400; ++step) {
        const auto& items = model.items();
        const int what = static_cast<int>(pick(items.empty() ? 1 : 10));
        std::string done;
        if (what == 0 || items.size() < 3) {
            std::vector<QueuedFileItem> files;
            for (std::size_t k = 0, count = 1 + pick(3); k < count; ++k) {
                files.push_back(queuedFile(paths[pick(paths.size())]));
                files.back().url.replace_filename(std::to_string(added++ % 7) + " " +
                                                  files.back().url.filename().string());
            }
            model.appendItems(std::move(files));
            done = "append";
        } else if (what == 1) {
            model.removeItem(items[pick(items.size())].id);
            done = "remove";
        } else if (what == 2) {
            model.modifyItem(items[pick(items.size())].id, [&](QueuedFileItem& item) {
                item.metadata.item.title = titles[pick(titles.size())];
            });
            done = "title";
        } else if (what == 3) {
            model.modifyItem(items[pick(items.size())].id, [&](QueuedFileItem& item) {
                item.url.replace_filename(std::to_string(pick(5)) + ".mkv");
            });
            done = "rename";
        } else if (what == 4) {
            model.modifyItem(items[pick(items.size())].id, [&](QueuedFileItem& item) {
                if (auto* film = item.metadata.kind.asFilm()) {
                    film->edition = film->edition ? std::nullopt : std::optional<std::string>("Extended");
                } else if (item.metadata.season) {
                    item.metadata.season->number = static_cast<std::int64_t>(pick(3));
                }
            });
            done = "rank or season";
        } else if (what == 5) {
            const auto statuses = {QueuedFileStatus::reading, QueuedFileStatus::ready, QueuedFileStatus::writing,
                                   QueuedFileStatus::finished, QueuedFileStatus::failed};
            model.modifyItem(items[pick(items.size())].id, [&](QueuedFileItem& item) {
                item.status = *(statuses.begin() + static_cast<std::ptrdiff_t>(pick(statuses.size())));
                item.writeProgress = static_cast<double>(pick(100)) / 100;
            });
            done = "status";
        } else if (what == 6) {
            model.setSelectedID(pick(4) == 0 ? std::nullopt : std::optional(items[pick(items.size())].id));
            done = "select";
        } else if (what == 7) {
            // Several files at once, some of them moving.
            auto next = items;
            for (auto& item : next) {
                if (pick(3) == 0) item.metadata.item.title = titles[pick(titles.size())];
            }
            if (pick(2) == 0) next.erase(next.begin() + static_cast<std::ptrdiff_t>(pick(next.size())));
            if (pick(8) == 0) std::ranges::shuffle(next, random);
            model.setItems(std::move(next));
            done = "whole list";
        } else if (what == 8) {
            auto finished = model.finished();
            const auto& source = items[pick(items.size())];
            finished.insert(finished.begin(), FinishedTagRecord{.id = UUID::random(),
                                                                .fileName = source.url.filename().string(),
                                                                .outputURL = source.url,
                                                                .summary = "Saved"});
            if (pick(4) == 0) finished.erase(finished.end() - 1);
            model.setFinished(std::move(finished));
            done = "saved";
        } else {
            model.updateMetadata(items[pick(items.size())].id, MetadataFieldKey::title,
                                 [&](MediaMetadata& metadata) { metadata.item.title = titles[pick(titles.size())]; });
            done = "edit";
        }
        ASSERT_TRUE(sameAsFromScratch(rows, model)) << "step " << step << ": " << done;
        if (model.items().size() > 30) model.clearQueue();
    }
}

// Files replaced under their names and dropped again are read again in their
// rows: each new file takes its row where the old one was, told as that row
// changed, and the selection follows it.
TEST(FileListRowsFollowTheQueue, FilesReadAgainInTheirRowsAreToldAsThoseRowsAlone) {
    ScratchFolder folder;
    const std::vector<std::string> names{"Alpha (2001).mkv", "Film (2001).mkv", "Heat (1995).mkv", "Omega (2001).mkv"};
    std::filesystem::create_directories(folder / "Films");
    for (const auto& name : names) {
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), folder / "Films" / name);
    }
    TessaryModel model(ModelTestSupport::setupIn(folder));
    model.settings().setLookupOnAdd(false);
    FileListModel rows(nullptr);
    rows.follow(model);
    model.addURLs({folder / "Films"});
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return model.items().size() == names.size(); }));
    ASSERT_TRUE(ModelTestSupport::settled(model));
    const std::vector<UUID> before = idsOf(model.items());
    model.setSelectedID(before[1]);
    ASSERT_TRUE(sameAsFromScratch(rows, model));

    Told told(rows);
    for (const std::size_t replaced : {std::size_t{1}, std::size_t{2}}) {
        const auto incoming = folder / "incoming.mkv";
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), incoming);
        std::filesystem::rename(incoming, model.items()[replaced].url);
    }
    model.addURLs({model.items()[1].url, model.items()[2].url});
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return model.dropNotice().has_value(); }));
    ASSERT_TRUE(ModelTestSupport::settled(model));
    const std::vector<UUID> after = idsOf(model.items());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    EXPECT_EQ(model.selectedID(), after[1]);
    EXPECT_TRUE(sameAsFromScratch(rows, model));
    EXPECT_EQ(told.inserted.size(), 0);
    EXPECT_EQ(told.removed.size(), 0);
    EXPECT_EQ(told.reset.size(), 0);
    EXPECT_EQ(told.files(rows), (std::vector<UUID>{after[1], after[2]}));
}

TEST(FileListRowsInTheView, OneChangedFileIsToldAloneAndNothingIsReset) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    f.model->setItems(library());
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    auto* list = window.findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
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
    EXPECT_EQ(Told::spans(told.changed, true), (std::vector<std::pair<int, int>>{{rowOf(ids[2]), rowOf(ids[2])}}));
    EXPECT_EQ(told.inserted.size() + told.removed.size() + told.reset.size(), 0);

    // A file moving to another section: removed from its place, inserted in the new one.
    told.clear();
    const auto before = texts();
    f.model->modifyItem(ids[5], [](QueuedFileItem& item) { item.metadata.item.title = "Aardvark"; });
    EXPECT_EQ(told.files(rows), std::vector{ids[5]});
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
    EXPECT_EQ(told.changed.size(), 2);
    EXPECT_EQ(told.inserted.size() + told.removed.size() + told.reset.size(), 0);

    // A removal and an addition are rows removed and inserted, nothing else.
    told.clear();
    f.model->removeItem(ids[3]);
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
    fresh.listModel()->follow(*f.model);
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
        view.listModel()->follow(*f.model);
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

// The library's files in a list of their own, shown.
struct LibraryList {
    ScratchFolder folder;
    TessaryModel model{ModelTestSupport::setupIn(folder)};
    FileListView list{nullptr};
    LibraryList() {
        model.setItems(library());
        list.resize(300, 900);
        list.listModel()->follow(model);
        list.show();
    }
};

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
    const auto measuredAt = [&](int width) {
        FileListView reference(nullptr);
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.resize(width, 500);
        reference.show();
        reference.listModel()->follow(*f.model);
        return rowHeights(reference);
    };
    const std::vector<int> drawn = measuredAt(list->viewport()->width());
    ASSERT_NE(drawn, measuredAt(fullWidth)) << "some name wraps only beside the scroll bar";
    EXPECT_EQ(now, drawn);
}

// The rows' width, kept between changes, follows each change it rests on: the
// list's size, its scroll bar's policy and a style with wider bars.
TEST(FileListRowsInTheView, RowWidthFollowsSizeScrollBarPolicyAndStyle) {
    struct WideBars final : QProxyStyle {
        int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
            if (metric == PM_ScrollBarExtent) return 2 * QProxyStyle::pixelMetric(metric, option, widget) + 5;
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    };
    LibraryList shown;
    FileListView& list = shown.list;
    ASSERT_TRUE(testing::windowSettled(list, &shown.model));
    WideBars wide;
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"narrower", [&] { list.resize(260, 900); }},
        {"no bar", [&] { list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); }},
        {"bar as needed", [&] { list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); }},
        {"wider bars", [&] {
             list.verticalScrollBar()->setStyle(&wide);
             list.setStyle(&wide);
         }},
    };
    int before = list.rowWidth();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(list.rowWidth(), std::max(1, design::widthBesideScrollBar(list)));
        EXPECT_NE(list.rowWidth(), before);
        before = list.rowWidth();
    }
    list.verticalScrollBar()->setStyle(nullptr);
    list.setStyle(nullptr);
}

// The scroll bar that comes as files arrive takes room the rows kept for it: the
// rows in view are neither narrowed, measured again nor painted again.
TEST(FileListRowsInTheView, TheScrollBarComingLeavesTheRowsInViewAlone) {
    struct Paints final : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    };
    LibraryList shown;
    TessaryModel& model = shown.model;
    FileListView& list = shown.list;
    ASSERT_TRUE(testing::windowSettled(list, &model));
    // Just tall enough for every row.
    const std::vector<int> heights = rowHeights(list);
    list.resize(300, std::accumulate(heights.begin(), heights.end(), 0) + 2);
    ASSERT_TRUE(testing::windowSettled(list, &model));
    ASSERT_FALSE(list.verticalScrollBar()->isVisible()) << "every row fits";
    const QRect top = list.visualRect(list.listModel()->index(0));
    Paints paints;
    list.viewport()->installEventFilter(&paints);

    model.appendItems({queuedFile("/films/Ronin (1998).mkv"), queuedFile("/films/Thief (1981).mkv")});
    ASSERT_TRUE(testing::windowSettled(list, &model));
    ASSERT_TRUE(list.verticalScrollBar()->isVisible()) << "the rows outgrew the view";
    EXPECT_EQ(list.visualRect(list.listModel()->index(0)), top);
    EXPECT_FALSE(paints.painted.intersects(top)) << "the top row was painted again";
}

// A row that grows (a save's bar comes) is laid out again and the rows below move
// down; a change that keeps every height (the bar's progress) moves nothing.
TEST(FileListRowsInTheView, ARowLaysTheListOutAgainOnlyWhenItsHeightChanges) {
    LibraryList shown;
    TessaryModel& model = shown.model;
    FileListView& list = shown.list;
    ASSERT_TRUE(testing::windowSettled(list, &model));
    const UUID id = model.items()[3].id;
    const int row = list.listModel()->rowOf(id);
    const std::vector<int> before = rowHeights(list);

    model.modifyItem(id, [](QueuedFileItem& item) {
        item.status = QueuedFileStatus::writing;
        item.writeProgress = 0.2;
    });
    ASSERT_TRUE(testing::windowSettled(list, &model));
    std::vector<int> grown = rowHeights(list);
    EXPECT_GT(grown[static_cast<std::size_t>(row)], before[static_cast<std::size_t>(row)]);
    std::vector<int> others = grown;
    others[static_cast<std::size_t>(row)] = before[static_cast<std::size_t>(row)];
    EXPECT_EQ(others, before);

    model.modifyItem(id, [](QueuedFileItem& item) { item.writeProgress = 0.6; });
    ASSERT_TRUE(testing::windowSettled(list, &model));
    EXPECT_EQ(rowHeights(list), grown);
}

// A name's shaping is kept for later layouts at other widths (a status pill that
// changes width): each later layout breaks the name as a fresh one would. The
// line count a row's height takes without shaping agrees with the lines, at
// widths around each name's own too.
TEST(FileListRowsInTheView, ANameLaidOutAgainAtAnotherWidthBreaksAsAFreshLayout) {
    const QFont font = QApplication::font();
    const std::vector<QString> names = {
        QStringLiteral("Heat.mkv"),
        QStringLiteral("The Long Goodbye of the Northern Lights - S01E01.mkv"),
        QStringLiteral("A Very Long Title That Certainly Needs Far More Than Two Lines At This Width (1999).mkv"),
        QStringLiteral("Averyveryverylongnamewithoutanyspacesatallthatbreaksanywhere.mkv"),
        QStringLiteral("\u0627\u0644\u0641\u064a\u0644\u0645 \u0627\u0644\u0637\u0648\u064a\u0644 \u062c\u062f\u0627 (2001).mkv"),
    };
    FileListDelegate kept(nullptr);
    for (const int width : {320, 140, 90, 320, 140, 60}) {
        for (const QString& name : names) {
            FileListDelegate fresh(nullptr);
            const QStringList lines = fresh.nameLines(name, font, width);
            EXPECT_EQ(kept.nameLines(name, font, width), lines) << name.toStdString() << " at " << width;
            EXPECT_EQ(kept.nameLineCount(name, font, width), lines.size()) << name.toStdString() << " at " << width;
        }
    }
    for (const QString& name : names) {
        const int own = QFontMetrics(font).horizontalAdvance(name);
        for (int width = own - 12; width <= own + 12; ++width) {
            FileListDelegate fresh(nullptr);
            EXPECT_EQ(kept.nameLineCount(name, font, width), fresh.nameLines(name, font, width).size())
                << name.toStdString() << " at " << width;
        }
    }
}

// The stacked heights agree with a plain list of heights summed from the top
// after any sequence of insertions, removals and new heights, including long
// runs that split blocks and removals across blocks that empty some.
TEST(FileListRowsInTheView, StackedRowsKeepEveryRowsTopThroughAnySequenceOfChanges) {
    StackedRows stacked;
    std::vector<int> plain;
    std::mt19937 random(72); // NOLINT(cert-msc51-cpp): the same sequence on every run
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto heights = [&](int count) {
        std::vector<int> made(static_cast<std::size_t>(count));
        // Some rows of no height: the search passes over them.
        for (int& height : made) height = pick(0, 9) == 0 ? 0 : pick(1, 80);
        return made;
    };
    for (int step = 0; step < 200; ++step) {
        const int size = static_cast<int>(plain.size());
        const int what = pick(0, 9);
        std::string done;
        if (what <= 3 || size == 0) {
            const int at = pick(0, size);
            const auto made = heights(pick(0, 9) == 0 ? pick(520, 1000) : pick(1, 20));
            stacked.insert(at, made);
            plain.insert(plain.begin() + at, made.begin(), made.end());
            done = "insert " + std::to_string(made.size()) + " at " + std::to_string(at);
        } else if (what <= 6) {
            const int first = pick(0, size - 1);
            const int count = pick(0, 4) == 0 ? pick(1, size - first) : pick(1, std::min(20, size - first));
            stacked.remove(first, count);
            plain.erase(plain.begin() + first, plain.begin() + first + count);
            done = "remove " + std::to_string(count) + " from " + std::to_string(first);
        } else if (what <= 8) {
            const int row = pick(0, size - 1);
            plain[static_cast<std::size_t>(row)] = pick(0, 120);
            stacked.setHeight(row, plain[static_cast<std::size_t>(row)]);
            done = "height of " + std::to_string(row);
        } else {
            const auto made = heights(pick(0, 700));
            stacked.assign(made);
            plain = made;
            done = "assign " + std::to_string(made.size());
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + done);
        ASSERT_EQ(stacked.count(), static_cast<int>(plain.size()));
        int top = 0;
        for (int row = 0; row < stacked.count(); ++row) {
            const int height = plain[static_cast<std::size_t>(row)];
            ASSERT_EQ(stacked.height(row), height) << "row " << row;
            ASSERT_EQ(stacked.top(row), top) << "row " << row;
            if (height > 0) {
                ASSERT_EQ(stacked.rowAt(top), row) << "the top of row " << row;
                ASSERT_EQ(stacked.rowAt(top + height - 1), row) << "the bottom of row " << row;
            }
            top += height;
        }
        ASSERT_EQ(stacked.total(), top);
        EXPECT_EQ(stacked.rowAt(-1), -1);
        EXPECT_EQ(stacked.rowAt(top), -1);
    }
}

// The view places each row where a view laid out from scratch over the same rows
// does, after rows came, went, moved section, grew or shrank, whatever the list
// scrolled to.
TEST(FileListRowsInTheView, RowsStandWhereAFreshLayoutPutsThemAfterAnySequenceOfChanges) {
    ScratchFolder folder;
    TessaryModel model(ModelTestSupport::setupIn(folder));
    FileListView list(nullptr);
    list.resize(320, 700);
    list.listModel()->follow(model);
    list.show();
    std::mt19937 random(73); // NOLINT(cert-msc51-cpp): the same sequence on every run
    const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    const auto file = [&](int number) {
        const std::vector<std::string> paths = {"/films/Heat (1995).mkv", "/films/Alien (1979).mkv",
                                                "/tv/Show/Season 01/Show S01E02.mkv",
                                                "/tv/Other (2004)/Season 02/Other S02E01.mkv"};
        QueuedFileItem item = queuedFile(paths[pick(paths.size())]);
        // Some names long enough to wrap to two lines.
        const std::string gap = number % 5 == 0 ? " a name long enough to wrap twice " : " ";
        item.url.replace_filename(std::to_string(number) + gap + item.url.filename().string());
        return item;
    };
    int added = 0;
    std::vector<QueuedFileItem> many;
    for (int k = 0; k < 560; ++k) many.push_back(file(added++));
    model.appendItems(std::move(many));
    ASSERT_TRUE(testing::windowSettled(list, &model));
    const std::vector<std::string> titles = {"Aardvark", "Heat", "Zorro"};
    UUID first;
    for (int step = 0; step < 30; ++step) {
        const auto& items = model.items();
        std::string done;
        // First a section that comes at the top and goes again: the title below it
        // gains its gap above and loses it again.
        switch (step < 2 ? 6 + step : static_cast<int>(pick(6))) {
        case 6:
            first = items[pick(items.size())].id;
            model.modifyItem(first, [](QueuedFileItem& item) { item.metadata.item.title = "Aaaa"; });
            done = "a section at the top";
            break;
        case 7:
            model.removeItem(first);
            done = "the top section gone";
            break;
        case 0: {
            std::vector<QueuedFileItem> files;
            for (std::size_t k = 0, count = 1 + pick(30); k < count; ++k) files.push_back(file(added++));
            model.appendItems(std::move(files));
            done = "append";
            break;
        }
        case 1:
            model.removeItem(items[pick(items.size())].id);
            done = "remove";
            break;
        case 2:
            model.modifyItem(items[pick(items.size())].id,
                             [&](QueuedFileItem& item) { item.metadata.item.title = titles[pick(titles.size())]; });
            done = "another section";
            break;
        case 3:
            model.modifyItem(items[pick(items.size())].id, [&](QueuedFileItem& item) {
                const bool writing = item.status == QueuedFileStatus::writing;
                item.status = writing ? QueuedFileStatus::ready : QueuedFileStatus::writing;
                item.writeProgress = 0.5;
            });
            done = "bar";
            break;
        case 4:
            model.setSelectedID(items[pick(items.size())].id);
            done = "select";
            break;
        default:
            list.verticalScrollBar()->setValue(
                static_cast<int>(pick(static_cast<std::size_t>(list.verticalScrollBar()->maximum()) + 1)));
            done = "scroll";
            break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + done);
        ASSERT_TRUE(testing::windowSettled(list, &model));
        // Where a point falls is the row drawn there.
        const QPoint middle(list.viewport()->width() / 2, list.viewport()->height() / 2);
        const QModelIndex under = list.indexAt(middle);
        ASSERT_TRUE(under.isValid());
        EXPECT_TRUE(list.visualRect(under).contains(middle));
        // The same list laid out from scratch.
        const std::vector<int> kept = rowHeights(list);
        const int range = list.verticalScrollBar()->maximum();
        list.doItemsLayout();
        ASSERT_EQ(kept, rowHeights(list));
        ASSERT_EQ(range, list.verticalScrollBar()->maximum());
    }
    // And a list that never saw the changes.
    FileListView fresh(nullptr);
    fresh.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fresh.resize(list.viewport()->width(), 700);
    fresh.show();
    fresh.listModel()->follow(model);
    EXPECT_EQ(rowHeights(list), rowHeights(fresh));
}

} // namespace
} // namespace tessary
