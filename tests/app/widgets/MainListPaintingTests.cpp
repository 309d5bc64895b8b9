#include "support/HeldQtPool.hpp"
#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/ReadingOrder.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// What a repaint of the window costs: texts shaped and cards drawn once, the
// reading order walked only when the window's widgets change.
namespace tessary {
namespace {

using ModelTestSupport::queuedFile;
using testing::MainWindowFixture;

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
