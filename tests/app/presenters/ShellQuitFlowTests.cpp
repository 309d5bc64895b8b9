#include "presenters/shell/QuitFlow.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using State = QuitFlow::State;
using Action = QuitFlow::QuitAnswer::Action;
using Effect = QuitFlow::SheetEffect;

const BusyWorkState idle{};
const BusyWorkState saving{.isSaving = true, .currentFileName = "a.mkv", .waitingFileCount = 1};
const BusyWorkState sending{.isSendingToPlex = true};

constexpr QuitFlow::WindowId windowA = 1;

// Brings a flow to the close sheet shown on window A while saving.
QuitFlow withSheet() {
    QuitFlow flow;
    const auto answer = flow.closeRequested(windowA, saving, 0);
    EXPECT_FALSE(answer.allowClose);
    EXPECT_EQ(answer.sheet, QuitGuardPolicy::closeSheetPrompt(saving));
    return flow;
}

TEST(ShellQuitFlow, ClosingAsksOnlyForTheLastVisibleWindowWhileBusy) {
    QuitFlow flow;
    EXPECT_EQ(flow.closeRequested(windowA, idle, 0), QuitFlow::CloseAnswer{.allowClose = true});
    EXPECT_EQ(flow.closeRequested(windowA, saving, 1), QuitFlow::CloseAnswer{.allowClose = true});
    EXPECT_EQ(flow.state(), State::idle);

    flow = withSheet();
    EXPECT_EQ(flow.state(), State::sheetShown);
    // Asking again, on the same or another window, stacks no second sheet.
    EXPECT_EQ(flow.closeRequested(windowA, saving, 0), QuitFlow::CloseAnswer{.allowClose = false});
    EXPECT_EQ(flow.closeRequested(2, sending, 0), QuitFlow::CloseAnswer{.allowClose = false});
}

TEST(ShellQuitFlow, SheetAnswers) {
    struct Row {
        std::optional<int> button;
        Effect effect;
        State next;
    };
    for (const Row& row : std::vector<Row>{{0, Effect::hideWindow, State::windowHidden},
                                           {1, Effect::requestQuit, State::quitConfirmed},
                                           {2, Effect::none, State::idle},
                                           {std::nullopt, Effect::none, State::idle}}) {
        QuitFlow flow = withSheet();
        EXPECT_EQ(flow.sheetAnswered(row.button), row.effect);
        EXPECT_EQ(flow.state(), row.next);
        EXPECT_FALSE(flow.isShowingCloseSheet());
    }
}

TEST(ShellQuitFlow, QuitRequests) {
    struct Row {
        const char* name;
        BusyWorkState work;
        std::optional<int> alertButton; // answered when an alert is shown
        Action first;
        Action afterAlert;
        State next;
    };
    const std::vector<Row> rows{
        {"idle", idle, std::nullopt, Action::terminateNow, Action::ignore, State::terminated},
        {"saving, quit", saving, 0, Action::showAlert, Action::waitForSave, State::waiting},
        {"saving, cancel", saving, 1, Action::showAlert, Action::ignore, State::idle},
        {"saving, escape", saving, std::nullopt, Action::showAlert, Action::ignore, State::idle},
        {"sending, quit", sending, 0, Action::showAlert, Action::cancelSendsAndTerminate, State::terminated},
    };
    for (const Row& row : rows) {
        QuitFlow flow;
        const auto answer = flow.quitRequested(row.work);
        EXPECT_EQ(answer.action, row.first) << row.name;
        if (answer.action == Action::showAlert) {
            EXPECT_EQ(answer.alert, QuitGuardPolicy::quitAlertPrompt(row.work)) << row.name;
            EXPECT_EQ(flow.state(), State::quitAlert);
            // A second quit while the alert is up asks nothing more.
            EXPECT_EQ(flow.quitRequested(row.work).action, Action::ignore) << row.name;
            EXPECT_EQ(flow.quitAlertAnswered(row.alertButton, row.work).action, row.afterAlert) << row.name;
        }
        EXPECT_EQ(flow.state(), row.next) << row.name;
    }
}

TEST(ShellQuitFlow, WaitingRefusesClosesAndQuitsUntilTheSaveEnds) {
    QuitFlow flow;
    ASSERT_EQ(flow.quitRequested(saving).action, Action::showAlert);
    ASSERT_EQ(flow.quitAlertAnswered(0, saving).action, Action::waitForSave);
    EXPECT_TRUE(flow.isWaitingToTerminate());
    EXPECT_EQ(flow.quitRequested(saving).action, Action::ignore);
    EXPECT_EQ(flow.closeRequested(windowA, idle, 3), QuitFlow::CloseAnswer{.allowClose = false});
    EXPECT_FALSE(flow.shouldQuitAfterLastWindowClosed(idle));
    EXPECT_TRUE(flow.saveWaitEnded());
    EXPECT_FALSE(flow.isWaitingToTerminate());
    EXPECT_EQ(flow.state(), State::terminated);
    EXPECT_FALSE(flow.saveWaitEnded());
}

TEST(ShellQuitFlow, QuitFromTheSheetOrASignalNeedsNoAlert) {
    QuitFlow flow = withSheet();
    ASSERT_EQ(flow.sheetAnswered(1), Effect::requestQuit);
    EXPECT_EQ(flow.quitRequested(saving).action, Action::waitForSave);

    // The batch ended between the sheet and the request.
    flow = withSheet();
    ASSERT_EQ(flow.sheetAnswered(1), Effect::requestQuit);
    EXPECT_EQ(flow.quitRequested(idle).action, Action::terminateNow);

    // The confirmation is used up by the request that follows it.
    flow = withSheet();
    ASSERT_EQ(flow.sheetAnswered(1), Effect::requestQuit);
    ASSERT_EQ(flow.quitRequested(sending).action, Action::cancelSendsAndTerminate);

    QuitFlow signalled;
    EXPECT_EQ(signalled.quitRequested(saving, true).action, Action::waitForSave);
}

TEST(ShellQuitFlow, QuitAlertOverTheSheet) {
    QuitFlow flow = withSheet();
    ASSERT_EQ(flow.quitRequested(saving).action, Action::showAlert);
    EXPECT_EQ(flow.quitAlertAnswered(1, saving).action, Action::ignore);
    EXPECT_EQ(flow.state(), State::sheetShown);

    ASSERT_EQ(flow.quitRequested(saving).action, Action::showAlert);
    const auto answer = flow.quitAlertAnswered(0, saving);
    EXPECT_EQ(answer.action, Action::waitForSave);
    EXPECT_TRUE(answer.dismissSheet);
    EXPECT_FALSE(flow.isShowingCloseSheet());
    // The dismissed sheet's late answer changes nothing.
    EXPECT_EQ(flow.sheetAnswered(std::nullopt), Effect::none);
    EXPECT_EQ(flow.state(), State::waiting);
}

TEST(ShellQuitFlow, HiddenWindowsAndTheLastWindow) {
    QuitFlow flow = withSheet();
    ASSERT_EQ(flow.sheetAnswered(0), Effect::hideWindow);
    EXPECT_EQ(flow.hiddenWindows(), std::set<QuitFlow::WindowId>{windowA});
    EXPECT_FALSE(flow.shouldQuitAfterLastWindowClosed(idle));
    EXPECT_FALSE(flow.shouldQuitWhenWorkEnds(idle, false));
    EXPECT_EQ(flow.revealHidden(), std::set<QuitFlow::WindowId>{windowA});
    EXPECT_EQ(flow.state(), State::idle);
    EXPECT_TRUE(flow.revealHidden().empty());

    EXPECT_TRUE(flow.shouldQuitAfterLastWindowClosed(idle));
    EXPECT_FALSE(flow.shouldQuitAfterLastWindowClosed(saving));
    EXPECT_FALSE(flow.shouldQuitAfterLastWindowClosed(sending));

    // Work that outlived every window ends: nothing could bring a window back.
    EXPECT_TRUE(flow.shouldQuitWhenWorkEnds(idle, false));
    EXPECT_FALSE(flow.shouldQuitWhenWorkEnds(idle, true));
    EXPECT_FALSE(flow.shouldQuitWhenWorkEnds(sending, false));

    // A hidden window that is closed for good no longer keeps the application.
    flow = withSheet();
    ASSERT_EQ(flow.sheetAnswered(0), Effect::hideWindow);
    flow.windowClosed(windowA);
    EXPECT_TRUE(flow.shouldQuitAfterLastWindowClosed(idle));
}

} // namespace
} // namespace tessary
