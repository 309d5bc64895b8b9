#include "support/MainWindowFixture.hpp"

#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/MainWindow.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;

// Panes without cards, counted as the window makes them.
void makeCountedPanes(MainWindow& window, TessaryModel& model, int& made) {
    window.setInspectorFactory([&model, &made](const UUID& file, QWidget* parent) {
        ++made;
        return new InspectorPane(model, file, {.cards = {}}, parent);
    });
}

// The main window's right-hand side: a pane for the shown file, a new pane
// (fresh view state) when another file is shown, the same one while it changes.
TEST(InspectorInMainWindow, APanePerShownFileWithFreshViewState) {
    testing::MainWindowFixture fixture;
    MainWindow& window = fixture.open();
    TessaryModel& model = *fixture.model;
    window.setInspectorFactory([&model](const UUID& file, QWidget* parent) {
        return new InspectorPane(model, file, {.cards = {}}, parent);
    });
    model.addURLs({fixture.copySample("Films/Heat (1995).mkv"), fixture.copySample("Films/Ronin (1998).mkv")});
    ASSERT_TRUE(waitUntil([&] { return model.readyItems().size() == 2; }));
    const UUID first = model.items()[0].id;
    const UUID second = model.items()[1].id;
    model.setSelectedID(first);

    auto* pane = dynamic_cast<InspectorPane*>(window.inspector());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->fileID(), first);
    pane->session().updateViewState([](InspectorViewState& state) { state.showWhatWillBeWritten = false; });
    model.updateMetadata(first, MetadataFieldKey::title, [](MediaMetadata& m) { m.item.title = "Heat"; });
    EXPECT_EQ(window.inspector(), pane) << "a change of the shown file keeps its pane";
    EXPECT_FALSE(pane->session().viewState().showWhatWillBeWritten);

    model.setSelectedID(second);
    auto* next = dynamic_cast<InspectorPane*>(window.inspector());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->fileID(), second);
    EXPECT_TRUE(next->session().viewState().showWhatWillBeWritten) << "another file starts afresh";
}

// The window keeps the one pane it made: told each file shown, hidden while the
// queue is empty, and shown again for the next file, even one shown before.
TEST(InspectorInMainWindow, OnePanePerWindowHiddenWhileNoFileIsShown) {
    testing::MainWindowFixture fixture;
    MainWindow& window = fixture.open();
    TessaryModel& model = *fixture.model;
    int made = 0;
    makeCountedPanes(window, model, made);
    model.setItems({ModelTestSupport::queuedFile("/films/A (2001).mkv"),
                    ModelTestSupport::queuedFile("/films/B (2002).mkv")});
    const QueuedFiles files = model.items();
    model.setSelectedID(files[0].id);
    auto* pane = dynamic_cast<InspectorPane*>(window.inspector());
    ASSERT_NE(pane, nullptr);
    model.setSelectedID(files[1].id);
    EXPECT_EQ(window.inspector(), pane);
    EXPECT_EQ(pane->fileID(), files[1].id);

    model.setItems({});
    EXPECT_EQ(window.inspector(), nullptr);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_TRUE(pane->cardsComplete() && !pane->refreshPending()) << "a hidden pane waits for nothing";
    model.setItems({files[1]});
    EXPECT_EQ(window.inspector(), pane);
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->fileID(), files[1].id);
    EXPECT_TRUE(pane->refreshPending()) << "the file's first refreshes start again";
    EXPECT_EQ(made, 1);
}

// The window's first side is made on the turn after the first files show, so
// that the list's first layout and paint and the side's have turns of their own;
// asked for sooner, it is made at once. Later files need no later turn.
TEST(InspectorInMainWindow, TheFirstSideComesOnTheTurnAfterTheFirstFiles) {
    for (const bool askedAtOnce : {false, true}) {
        SCOPED_TRACE(askedAtOnce ? "asked for at once" : "left to its turn");
        testing::MainWindowFixture fixture;
        MainWindow& window = fixture.open();
        TessaryModel& model = *fixture.model;
        int made = 0;
        makeCountedPanes(window, model, made);
        model.setItems({ModelTestSupport::queuedFile("/films/A (2001).mkv")});
        EXPECT_EQ(made, 0);
        if (askedAtOnce) {
            EXPECT_NE(window.inspector(), nullptr);
            EXPECT_EQ(made, 1);
        } else {
            ASSERT_TRUE(waitUntil([&] { return made == 1; }));
        }
        auto* pane = dynamic_cast<InspectorPane*>(window.inspector());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->fileID(), model.items()[0].id);

        model.setItems({});
        model.setItems({ModelTestSupport::queuedFile("/films/B (2002).mkv")});
        EXPECT_EQ(dynamic_cast<InspectorPane*>(window.inspector()), pane);
        EXPECT_EQ(pane->fileID(), model.items()[0].id);
        EXPECT_EQ(made, 1);
    }
}

} // namespace
} // namespace tessary
