#pragma once

#include "Shell/BusyWorkState.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The title, message and ordered buttons of the close sheet or the quit alert.
// The order carries meaning: the shell tells the answers apart by position.
struct QuitGuardPrompt {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;

    bool operator==(const QuitGuardPrompt&) const = default;
};

// Whether closing the last window or quitting needs a question, and its words.
// Pure functions of their inputs.
namespace QuitGuardPolicy {

// "Hide Window", "Quit", "Cancel".
[[nodiscard]] const std::vector<std::string>& closeSheetButtons();
// "Quit", "Cancel".
[[nodiscard]] const std::vector<std::string>& quitAlertButtons();

// The one sentence that says how a hidden window comes back.
[[nodiscard]] const std::string& bringBackSentence();

[[nodiscard]] bool shouldAskOnClose(const BusyWorkState& work, long long otherVisibleMainWindows) noexcept;
[[nodiscard]] bool shouldAskOnQuit(const BusyWorkState& work, bool confirmedFromCloseSheet) noexcept;
[[nodiscard]] bool shouldTerminateAfterLastWindowClosed(const BusyWorkState& work, bool hasHiddenMainWindow) noexcept;
[[nodiscard]] bool shouldWaitForSaveBeforeTerminating(const BusyWorkState& work) noexcept;

// One or two sentences saying what is running; empty when nothing is.
[[nodiscard]] std::string busySummary(const BusyWorkState& work);
// Absent when nothing is running.
[[nodiscard]] std::optional<QuitGuardPrompt> closeSheetPrompt(const BusyWorkState& work);
[[nodiscard]] std::optional<QuitGuardPrompt> quitAlertPrompt(const BusyWorkState& work);

} // namespace QuitGuardPolicy
} // namespace tessary
