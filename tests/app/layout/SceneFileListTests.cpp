// The main window's file list, shown as the screenshot program shows it: the list
// paints its rows itself, so the widget walk can't see a name that wraps past the
// bottom of its row. Here each row, as high as it needs at the width it is drawn at,
// must end before the next one starts.
#include "Screenshots.hpp"

#include "widgets/main/FileListModel.hpp"
#include "widgets/main/FileListView.hpp"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tessary::screenshots {
namespace {

const Scene* sceneNamed(std::string_view name) {
    const auto scenes = registeredScenes();
    const auto found = std::ranges::find_if(scenes, [&](const Scene* scene) { return scene->name == name; });
    return found == scenes.end() ? nullptr : *found;
}

// The statuses scene queues enough files for the scroll bar, which comes only once
// the rows were first laid out at the list's full width: a name that fit one line
// there takes two beside the scroll bar, and its row must grow, or the second line
// runs into the section title below.
TEST(SceneFileList, RowsAreAsHighAsTheyNeedAtTheWidthTheyAreDrawnAt) {
    const Scene* scene = sceneNamed("main-window-statuses");
    ASSERT_NE(scene, nullptr);
    for (const auto appearance : design::allAppearances) {
        const std::string where(design::appearanceName(appearance));
        const ShownScene shown(*scene, appearance);
        ASSERT_NE(shown.widget(), nullptr);
        ASSERT_EQ(shown.unsettled(), "") << where;
        auto* list = shown.widget()->findChild<FileListView*>();
        ASSERT_NE(list, nullptr) << where;
        ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << where << ": the scene's list must scroll";
        FileListModel* model = list->listModel();
        int previousBottom = -1;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const QRect drawn = list->visualRect(index);
            const std::string text = model->data(index, Qt::DisplayRole).toString().toStdString();
            EXPECT_EQ(drawn.width(), list->viewport()->width()) << where << ", row " << row << " \"" << text << "\"";
            // A row's rectangle takes its height from the delegate afresh, at the
            // viewport's width; where it starts is where the last layout put it.
            EXPECT_GT(drawn.top(), previousBottom) << where << ", row " << row << " \"" << text << "\"";
            previousBottom = drawn.bottom();
        }
    }
}

} // namespace
} // namespace tessary::screenshots
