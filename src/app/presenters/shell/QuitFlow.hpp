#pragma once

#include "Shell/QuitGuardPolicy.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace tessary {

// The close and quit flow of the application shell as a state machine without
// windows: the shell tells it what happened (a close asked, an answer given, a
// quit asked, the save finished, the last window gone) and does what it answers.
// Windows are named by ids the shell chooses.
class QuitFlow {
public:
    using WindowId = std::uint64_t;

    enum class State { idle, sheetShown, quitAlert, quitConfirmed, windowHidden, waiting, terminated };

    // The answer to a main window asked to close.
    struct CloseAnswer {
        bool allowClose = true;
        // Show this sheet on the window (the close is refused).
        std::optional<QuitGuardPrompt> sheet;
        bool operator==(const CloseAnswer&) const = default;
    };

    // What the shell does after the close sheet is answered.
    enum class SheetEffect { none, hideWindow, requestQuit };

    // What the shell does about a quit request or the quit alert's answer.
    struct QuitAnswer {
        enum class Action {
            ignore,          // a safe quit is under way, or the quit was cancelled
            terminateNow,    // quit at once
            showAlert,       // bring a main window forward and ask `alert`
            cancelSendsAndTerminate,
            waitForSave,     // stop the model for a quit; quit when it reports the end
        };
        Action action = Action::ignore;
        std::optional<QuitGuardPrompt> alert;
        // The close sheet is to be dismissed as if cancelled.
        bool dismissSheet = false;
        bool operator==(const QuitAnswer&) const = default;
    };

    [[nodiscard]] State state() const noexcept;
    [[nodiscard]] bool isShowingCloseSheet() const noexcept { return sheetWindow_.has_value(); }
    [[nodiscard]] std::optional<WindowId> closeSheetWindow() const noexcept { return sheetWindow_; }
    [[nodiscard]] bool isWaitingToTerminate() const noexcept { return waiting_; }
    [[nodiscard]] const std::set<WindowId>& hiddenWindows() const noexcept { return hidden_; }

    // A main window asked to close, with the number of other visible main windows.
    CloseAnswer closeRequested(WindowId window, const BusyWorkState& work, long long otherVisibleMainWindows);
    // The close sheet's answer: the button index, or none when dismissed.
    SheetEffect sheetAnswered(std::optional<int> button);
    // A window closed for good: it is no longer hidden.
    void windowClosed(WindowId window);

    // The quit command, a log-out or a termination signal. `confirmed` quits
    // without a question (a log-out or a signal has nobody to answer it) but
    // still lets the file being saved finish.
    QuitAnswer quitRequested(const BusyWorkState& work, bool confirmed = false);
    // The quit alert's answer.
    QuitAnswer quitAlertAnswered(std::optional<int> button, const BusyWorkState& work);
    // The model reports that the batch has ended after a safe quit's stop; true:
    // terminate now.
    bool saveWaitEnded();

    // Hidden windows come back (reopen, files opened, a quit needing a window):
    // the windows to show, now no longer hidden.
    std::set<WindowId> revealHidden();

    // The last visible window closed: true when the application should quit.
    [[nodiscard]] bool shouldQuitAfterLastWindowClosed(const BusyWorkState& work) const;
    // Work that kept a windowless application running has ended: true when no main
    // window is left, visible or hidden, to come back to (so nothing could reach
    // the process any more).
    [[nodiscard]] bool shouldQuitWhenWorkEnds(const BusyWorkState& work, bool anyMainWindowOpen) const;

private:
    QuitAnswer safeQuit(const BusyWorkState& work);

    std::set<WindowId> hidden_;
    std::optional<WindowId> sheetWindow_;
    bool alertShown_ = false;
    bool quitConfirmedFromCloseSheet_ = false;
    bool waiting_ = false;
    bool terminated_ = false;
};

} // namespace tessary
