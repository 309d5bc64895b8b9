#include "support/ScriptedDialogs.hpp"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// The offscreen platform is what every window test relies on.
TEST(WidgetTestHarness, RunsOffscreen) {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    testing::ScriptedDialogs dialogs;
    dialogs.panelAnswers.push_back({"/tmp/a.mkv"});
    std::vector<std::filesystem::path> chosen;
    dialogs.openPanel(nullptr, {.title = "Add Files"}, [&](auto paths) { chosen = std::move(paths); });
    EXPECT_EQ(chosen.size(), 1U);
}

} // namespace
} // namespace tessary
