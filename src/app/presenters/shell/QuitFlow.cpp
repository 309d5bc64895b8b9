/*
 * Decides what closing a window or asking to quit leads to while work is running, and remembers
 * the answers. The caller passes in the current work state and carries out the returned action. A
 * close can open a sheet whose answer hides the window or requests a quit; a quit request can
 * raise an alert first, and safeQuit then either ends the app or waits for a save until
 * saveWaitEnded.
 */
#include "presenters/shell/QuitFlow.hpp"

namespace tessary {

// Several flags can be set at once, so the order of the tests is the priority: an alert raised
// over an open sheet reports quitAlert.
QuitFlow::State QuitFlow::state() const noexcept {
    if (terminated_) {
        return State::terminated;
    }
    if (waiting_) {
        return State::waiting;
    }
    if (alertShown_) {
        return State::quitAlert;
    }
    if (quitConfirmedFromCloseSheet_) {
        return State::quitConfirmed;
    }
    if (sheetWindow_) {
        return State::sheetShown;
    }
    return hidden_.empty() ? State::idle : State::windowHidden;
}

QuitFlow::CloseAnswer QuitFlow::closeRequested(WindowId window, const BusyWorkState& work,
                                               long long otherVisibleMainWindows) {
    if (waiting_) {
        return {.allowClose = false};
    }
    if (!QuitGuardPolicy::shouldAskOnClose(work, otherVisibleMainWindows)) {
        return {.allowClose = true};
    }
    auto prompt = QuitGuardPolicy::closeSheetPrompt(work);
    if (!prompt) {
        return {.allowClose = true};
    }
    if (sheetWindow_) {
        // One sheet at a time; the close stays refused.
        return {.allowClose = false};
    }
    sheetWindow_ = window;
    return {.allowClose = false, .sheet = std::move(prompt)};
}

QuitFlow::SheetEffect QuitFlow::sheetAnswered(std::optional<int> button) {
    if (!sheetWindow_) {
        return SheetEffect::none;
    }
    // Copied before the reset, because hiding still needs the window's id.
    const WindowId window = *sheetWindow_;
    sheetWindow_.reset();
    if (button == 1) {
        quitConfirmedFromCloseSheet_ = true;
        return SheetEffect::requestQuit;
    }
    if (button == 0) {
        hidden_.insert(window);
        return SheetEffect::hideWindow;
    }
    // An empty answer equals neither 0 nor 1, so dismissing the sheet leaves the window open.
    return SheetEffect::none;
}

void QuitFlow::windowClosed(WindowId window) {
    hidden_.erase(window);
    // Forgetting the sheet lets another window show one, and a late answer to it then does
    // nothing.
    if (sheetWindow_ == window) {
        sheetWindow_.reset();
    }
}

QuitFlow::QuitAnswer QuitFlow::quitRequested(const BusyWorkState& work, bool confirmed) {
    if (terminated_) {
        return {.action = QuitAnswer::Action::ignore};
    }
    if (waiting_ || alertShown_) {
        return {.action = QuitAnswer::Action::ignore};
    }
    const bool confirmedFromSheet = quitConfirmedFromCloseSheet_ || confirmed;
    // Cleared at once so that a confirmation counts for this request only.
    quitConfirmedFromCloseSheet_ = false;
    if (!work.isBusy()) {
        terminated_ = true;
        return {.action = QuitAnswer::Action::terminateNow};
    }
    if (!QuitGuardPolicy::shouldAskOnQuit(work, confirmedFromSheet)) {
        return safeQuit(work);
    }
    auto prompt = QuitGuardPolicy::quitAlertPrompt(work);
    if (!prompt) {
        terminated_ = true;
        return {.action = QuitAnswer::Action::terminateNow};
    }
    alertShown_ = true;
    return {.action = QuitAnswer::Action::showAlert, .alert = std::move(prompt)};
}

QuitFlow::QuitAnswer QuitFlow::quitAlertAnswered(std::optional<int> button, const BusyWorkState& work) {
    if (!alertShown_) {
        return {.action = QuitAnswer::Action::ignore};
    }
    alertShown_ = false;
    // A dismissed alert (no button) also differs from 0, so the app keeps running.
    if (button != 0) {
        return {.action = QuitAnswer::Action::ignore};
    }
    return safeQuit(work);
}

QuitFlow::QuitAnswer QuitFlow::safeQuit(const BusyWorkState& work) {
    // Noted before the reset, so the caller learns that a sheet is still on screen.
    const bool dismiss = sheetWindow_.has_value();
    sheetWindow_.reset();
    if (QuitGuardPolicy::shouldWaitForSaveBeforeTerminating(work)) {
        waiting_ = true;
        return {.action = QuitAnswer::Action::waitForSave, .dismissSheet = dismiss};
    }
    terminated_ = true;
    return {.action = QuitAnswer::Action::cancelSendsAndTerminate, .dismissSheet = dismiss};
}

// Returns true once per wait; a repeated call finds waiting_ cleared and returns false.
bool QuitFlow::saveWaitEnded() {
    if (!waiting_) {
        return false;
    }
    waiting_ = false;
    terminated_ = true;
    return true;
}

// Empties the set while handing it over, so each hidden window is revealed once.
std::set<QuitFlow::WindowId> QuitFlow::revealHidden() { return std::exchange(hidden_, {}); }

bool QuitFlow::shouldQuitAfterLastWindowClosed(const BusyWorkState& work) const {
    return !waiting_ && QuitGuardPolicy::shouldTerminateAfterLastWindowClosed(work, !hidden_.empty());
}

bool QuitFlow::shouldQuitWhenWorkEnds(const BusyWorkState& work, bool anyMainWindowOpen) const {
    return !waiting_ && !terminated_ && !work.isBusy() && !anyMainWindowOpen && hidden_.empty();
}

} // namespace tessary
