#include "support/HeldQtPool.hpp"
#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/ReadingOrder.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QApplication>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// What a repaint of the window costs: texts shaped and cards drawn once, the
// reading order walked only when the window's widgets change.
namespace tessary {
namespace {

using ModelTestSupport::queuedFile;
using testing::MainWindowFixture;
using testing::ScratchFolder;

TEST(FileListPainting, ARepaintShapesNothingAndOnlyAChangedRowsTextsAreShapedAgain) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    f.model->setItems({queuedFile("/films/Alien (1979).mkv"), queuedFile("/films/Heat (1995).mkv"),
                       queuedFile("/films/A film whose name is long enough to wrap onto a second line (2001).mkv")});
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    auto* list = window.findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
    const design::ShapedTexts& texts = list->listDelegate()->shapedTexts();
    (void)list->viewport()->grab();
    const auto shaped = texts.shapedCount();
    const auto cards = design::cardImagesMade();
    ASSERT_GT(shaped, 0u);

    (void)list->viewport()->grab();
    EXPECT_EQ(texts.shapedCount(), shaped);
    EXPECT_EQ(design::cardImagesMade(), cards);

    // One file's status: its pill and summary are new texts; the other rows' are not.
    const UUID heat = f.model->items()[1].id;
    f.model->modifyItem(heat, [](QueuedFileItem& item) { item.status = QueuedFileStatus::failed; });
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    (void)list->viewport()->grab();
    EXPECT_GT(texts.shapedCount(), shaped);
    EXPECT_LE(texts.shapedCount(), shaped + 2);
}

// While the window waits for files, the page that shows them is laid out and its
// list and settings painted out of sight: the turn that shows the first file
// then makes that file's own row and nothing the empty page could have made.
TEST(FileListPainting, TheWaitingWindowPaintsTheFirstFilesPageAhead) {
    MainWindowFixture f;
    MainWindow& window = f.open();
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    auto* list = window.findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    const design::ShapedTexts& texts = list->listDelegate()->shapedTexts();
    EXPECT_GT(texts.shapedCount(), 0u);
    const auto cards = design::cardImagesMade();

    f.model->setItems({queuedFile("/films/Alien (1979).mkv")});
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    ASSERT_TRUE(list->isVisible());
    (void)window.grab();
    EXPECT_LE(design::cardImagesMade(), cards + 1);
}

// Qt 6.4's raster engine hands a fill of many spans to its global pool in pieces
// and waits for every piece, behind whatever else runs on the same cores. With
// the pool held, a window that painted that way would wait for the watchdog.
TEST(FileListPainting, TheWindowNeverWaitsOnQtsPoolToPaint) {
    testing::HeldQtPool held;
    MainWindowFixture f;
    MainWindow& window = f.open();
    window.setInspectorFactory([&f](const UUID& file, QWidget* parent) {
        return new InspectorPane(*f.model, file, {.cards = appInspectorCards()}, parent);
    });
    f.model->settings().setLookUpSkipMarkers(false);
    window.resize(1320, 860);
    (void)window.grab();
    f.model->addURLs({f.copySample("Films/Heat (1995).mkv"), f.copySample("Films/Ronin (1998).mkv")});
    ASSERT_TRUE(ModelTestSupport::waitUntil([&] { return f.model->readyItems().size() == 2; }));
    const UUID heat = f.model->items()[0].id;
    f.model->modifyItem(heat, [](QueuedFileItem& file) {
        file.metadata.item.summary = std::string(600, 'a');
        file.metadata.synopsisState.candidates = {
            {.sourceID = "tmdb", .sourceName = "TMDB", .text = std::string(400, 'b'), .detailLabel = "English"}};
    });
    f.model->setSelectedID(heat);
    ASSERT_TRUE(testing::windowSettled(window, f.model.get()));
    (void)window.grab();
    // The inspector's cards below the fold too.
    for (auto* scroll : window.findChildren<QScrollArea*>()) {
        if (scroll->widget() != nullptr) (void)scroll->widget()->grab();
    }
    // Focus rings show once the keyboard is in use.
    for (int stop = 0; stop < 16; ++stop) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : &window, Qt::Key_Tab);
        (void)window.grab();
    }
    EXPECT_FALSE(held.lapsed());
}

// The list's pixels as the window holds them, once every paint asked for is
// done: what rows moved in place and the strips painted around them left.
QImage shownPixels(FileListView& list) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QWidget* port = list.viewport();
    const QPoint at = port->mapTo(port->window(), QPoint());
    return port->screen()
        ->grabWindow(port->window()->winId(), at.x(), at.y(), port->width(), port->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The parts of the viewport painted since the last clear.
struct PaintedArea final : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

std::string episode(const std::string& show, int season, int number) {
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return "/tv/" + show + "/Season " + two(season) + "/" + show + " S" + two(season) + "E" + two(number) + ".mkv";
}

// Two shows of two seasons, a list several viewports long; the episodes' odd
// numbers leave a place for a file between any two.
struct ShelfList {
    ScratchFolder folder;
    TessaryModel model{ModelTestSupport::setupIn(folder)};
    FileListView list{nullptr};
    PaintedArea area;
    ShelfList() {
        std::vector<QueuedFileItem> items;
        for (const std::string show : {"Berlin", "Tokyo"}) {
            for (int season = 1; season <= 2; ++season) {
                for (int number = 1; number <= 15; number += 2) {
                    items.push_back(queuedFile(episode(show, season, number)));
                }
            }
        }
        model.setItems(items);
        list.resize(320, 420);
        list.listModel()->follow(model);
        list.show();
        list.viewport()->installEventFilter(&area);
    }
    [[nodiscard]] UUID idOf(const std::string& path) const {
        for (const auto& item : model.items()) {
            if (item.url == path) return item.id;
        }
        ADD_FAILURE() << path << " is not queued";
        return {};
    }
    [[nodiscard]] QRect rectOf(const std::string& path) const {
        return list.visualRect(list.listModel()->index(list.listModel()->rowOf(idOf(path))));
    }
    void setWriting(const std::string& path, bool writing) {
        model.modifyItem(idOf(path), [&](QueuedFileItem& item) {
            item.status = writing ? QueuedFileStatus::writing : QueuedFileStatus::ready;
            item.writeProgress = 0.3;
        });
    }
};

// Rows that only move are moved on screen rather than painted again: whatever
// moved them, where the list stands and however often in one turn, the list
// then shows what a paint of the whole of it shows.
TEST(FileListPainting, RowsMovedOnScreenShowWhatAFullRepaintShows) {
    const std::string middle = episode("Berlin", 2, 7);
    struct Case {
        std::string name;
        // "" the list's top, "end" its end, else the file centred in view.
        std::string shown;
        std::function<void(ShelfList&)> before;
        std::function<void(ShelfList&)> change;
    };
    const auto add = [](std::vector<std::string> paths) {
        return [paths](ShelfList& s) {
            std::vector<QueuedFileItem> items;
            for (const auto& path : paths) items.push_back(queuedFile(path));
            s.model.appendItems(std::move(items));
        };
    };
    const auto remove = [](std::string path) { return [path](ShelfList& s) { s.model.removeItem(s.idOf(path)); }; };
    const auto writing = [](std::string path, bool on) { return [path, on](ShelfList& s) { s.setWriting(path, on); }; };
    const std::vector<Case> cases = {
        {"a row grows", middle, {}, writing(middle, true)},
        {"a row shrinks", middle, writing(middle, true), writing(middle, false)},
        {"a row above the rows in view grows", "end", {}, writing(episode("Berlin", 1, 3), true)},
        {"a row comes in view", middle, {}, add({episode("Berlin", 2, 8)})},
        {"a section comes in view", episode("Berlin", 2, 13), {}, add({episode("Lima", 1, 1)})},
        {"a section comes first, its title's gap moving to the next", "", {}, add({episode("Athens", 1, 1)})},
        {"a section comes above the rows in view", "end", {}, add({episode("Athens", 1, 1)})},
        {"rows come at more places at once than are moved before a paint", "end", {},
         add({episode("Berlin", 1, 2), episode("Berlin", 1, 4), episode("Berlin", 1, 6), episode("Berlin", 1, 8),
              episode("Berlin", 2, 2), episode("Berlin", 2, 4), episode("Berlin", 2, 6), episode("Tokyo", 1, 2),
              episode("Tokyo", 1, 4), episode("Tokyo", 1, 6), episode("Tokyo", 2, 14)})},
        {"a row goes", middle, {}, remove(middle)},
        {"a section goes", episode("Berlin", 2, 13), add({episode("Lima", 1, 1)}), remove(episode("Lima", 1, 1))},
        {"the first section goes, the next title losing its gap", "", add({episode("Athens", 1, 1)}),
         remove(episode("Athens", 1, 1))},
        {"a row goes at the end, the list shrinking under its offset", "end", {}, remove(episode("Tokyo", 2, 13))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShelfList s;
        if (c.before) c.before(s);
        ASSERT_TRUE(testing::windowSettled(s.list, &s.model));
        QScrollBar* bar = s.list.verticalScrollBar();
        if (c.shown == "end") {
            bar->setValue(bar->maximum());
        } else if (!c.shown.empty()) {
            s.list.scrollTo(s.list.listModel()->index(s.list.listModel()->rowOf(s.idOf(c.shown))),
                            QAbstractItemView::PositionAtCenter);
        }
        ASSERT_TRUE(testing::windowSettled(s.list, &s.model));
        (void)shownPixels(s.list);
        const int offset = bar->value();
        s.area.painted = {};

        c.change(s);
        ASSERT_TRUE(testing::windowSettled(s.list, &s.model));
        const QImage moved = shownPixels(s.list);
        EXPECT_FALSE(s.area.painted.isEmpty());
        if (c.name.find("shrinking") != std::string::npos) {
            EXPECT_LT(bar->value(), offset);
        }
        s.list.viewport()->repaint();
        EXPECT_TRUE(moved == shownPixels(s.list)) << "painted " << s.area.painted.boundingRect().y() << "+"
                                                  << s.area.painted.boundingRect().height();
    }
}

// A row that grows paints itself and the strip the rows below leave, which is
// inside it: the rows below are moved, not painted again.
TEST(FileListPainting, ARowThatGrowsPaintsItselfAlone) {
    ShelfList s;
    const std::string path = episode("Berlin", 1, 3);
    ASSERT_TRUE(testing::windowSettled(s.list, &s.model));
    (void)shownPixels(s.list);
    const int below = s.rectOf(episode("Berlin", 1, 5)).top();
    s.area.painted = {};

    s.setWriting(path, true);
    ASSERT_TRUE(testing::windowSettled(s.list, &s.model));
    (void)shownPixels(s.list);
    const QRect row = s.rectOf(path);
    ASSERT_GT(row.bottom() + 1, below) << "the row grew";
    EXPECT_EQ(s.area.painted, QRegion(row));
}

struct OrderWindow {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    // Made in the opposite order to the one they show in.
    QPushButton* second = new QPushButton(QStringLiteral("Second"), &window);
    QPushButton* first = new QPushButton(QStringLiteral("First"), &window);
    OrderWindow() {
        layout->addWidget(first);
        layout->addWidget(second);
    }
    // Whether Tab's next stop after from is to.
    [[nodiscard]] static bool tabGoesFrom(QWidget* from, QWidget* to) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
        return next == to;
    }
};

TEST(ReadingOrderWalks, OnlyWhenWidgetsCameWentOrMoved) {
    OrderWindow w;
    ReadingOrder::apply(&w.window);
    EXPECT_TRUE(w.tabGoesFrom(w.first, w.second));
    EXPECT_EQ(ReadingOrder::walkCount(&w.window), 1u);
    w.first->setText(QStringLiteral("First, renamed"));
    ReadingOrder::apply(&w.window);
    EXPECT_EQ(ReadingOrder::walkCount(&w.window), 1u) << "nothing came or went";

    // A widget made inside another one, placed first.
    auto* box = new QWidget(&w.window);
    auto* boxLayout = new QVBoxLayout(box);
    auto* top = new QPushButton(QStringLiteral("Top"), box);
    boxLayout->addWidget(top);
    w.layout->insertWidget(0, box);
    ReadingOrder::apply(&w.window);
    EXPECT_EQ(ReadingOrder::walkCount(&w.window), 2u);
    EXPECT_TRUE(w.tabGoesFrom(top, w.first));

    // One made later inside a watched widget counts too.
    auto* inner = new QPushButton(QStringLiteral("Inner"), box);
    ReadingOrder::apply(&w.window);
    EXPECT_EQ(ReadingOrder::walkCount(&w.window), 3u);
    boxLayout->insertWidget(0, inner);
    ReadingOrder::moved(&w.window);
    ReadingOrder::apply(&w.window);
    EXPECT_EQ(ReadingOrder::walkCount(&w.window), 4u);
    EXPECT_TRUE(w.tabGoesFrom(inner, top));

    delete top;
    ReadingOrder::apply(&w.window);
    EXPECT_EQ(ReadingOrder::walkCount(&w.window), 5u);
    EXPECT_TRUE(w.tabGoesFrom(inner, w.first));
}

} // namespace
} // namespace tessary
