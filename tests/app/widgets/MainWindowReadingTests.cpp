#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"
#include "support/TabChain.hpp"

#include "widgets/main/MainWindow.hpp"
#include "widgets/shell/AppMainWindow.hpp"

#include <QAccessible>
#include <QToolBar>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;
using testing::MainWindowFixture;

QAccessibleInterface* readingOf(QWidget* widget) {
    return widget == nullptr ? nullptr : QAccessible::queryAccessibleInterface(widget);
}

// The program's own main window, empty and then showing one file as a film, an
// episode and an extra, failed and saved: no part reaches a screen reader as
// filler with neither a name nor parts of its own. The cards' symbols, the
// banners' marks and the toolbar's spacers are left out, each artwork slot's
// picture is a picture named by its slot, and the line between the columns is
// a separator.
TEST(MainWindowReading, NoPartIsNamelessFillerWhateverTheShownFile) {
    MainWindowFixture fixture;
    fixture.model = std::make_unique<TessaryModel>(fixture.setup);
    TessaryModel& model = *fixture.model;
    ASSERT_TRUE(ModelTestSupport::settled(model));
    model.settings().setLookUpSkipMarkers(false);
    fixture.window.reset(makeAppMainWindow(model, fixture.dialogs, fixture.desktop));
    MainWindow& window = *fixture.window;
    window.show();
    ASSERT_TRUE(testing::windowSettled(window, &model));
    EXPECT_EQ(testing::namelessFillers(&window).join("\n").toStdString(), "") << "empty";

    model.addURLs({fixture.copySample("Films/Heat (1995).mkv")});
    ASSERT_TRUE(waitUntil([&] { return model.readyItems().size() == 1; }));
    const UUID file = model.items()[0].id;
    model.setSelectedID(file);
    for (const MediaKind::PickerKind kind :
         {MediaKind::PickerKind::film, MediaKind::PickerKind::episode, MediaKind::PickerKind::extra}) {
        model.setKind(kind, file);
        ASSERT_TRUE(testing::windowSettled(window, &model));
        EXPECT_EQ(testing::namelessFillers(&window).join("\n").toStdString(), "") << rawValue(kind);
    }
    for (const QueuedFileStatus status : {QueuedFileStatus::failed, QueuedFileStatus::finished}) {
        model.modifyItem(file, [status](QueuedFileItem& item) { item.status = status; });
        ASSERT_TRUE(testing::windowSettled(window, &model));
        EXPECT_EQ(testing::namelessFillers(&window).join("\n").toStdString(), "")
            << (status == QueuedFileStatus::failed ? "failed" : "saved");
    }

    // What the parts that stay read as.
    model.setKind(MediaKind::PickerKind::film, file);
    ASSERT_TRUE(testing::windowSettled(window, &model));
    QWidget* poster = window.findChild<QWidget*>("artworkSlot-poster");
    ASSERT_NE(poster, nullptr);
    QAccessibleInterface* picture = readingOf(poster->findChild<QWidget*>("thumbnail"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name).toStdString(), "Poster");
    EXPECT_EQ(picture->parent()->object(), poster);
    QAccessibleInterface* divider = readingOf(window.findChild<QWidget*>("columnDivider"));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->role(), QAccessible::Separator);
    // The toolbar keeps its role and name with its spacers left out.
    QAccessibleInterface* toolbar = readingOf(window.findChild<QToolBar*>("mainToolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->role(), QAccessible::ToolBar);
    EXPECT_EQ(toolbar->text(QAccessible::Name).toStdString(), "Toolbar");
    QStringList buttons;
    for (int index = 0; index < toolbar->childCount(); ++index) {
        if (!toolbar->child(index)->state().invisible) buttons << toolbar->child(index)->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons.join(" | ").toStdString(), "Settings | Add Files\u2026 | Look Up | Save 1 File");
}

} // namespace
} // namespace tessary
