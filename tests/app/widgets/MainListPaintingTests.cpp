#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/ReadingOrder.hpp"

#include <QPushButton>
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
