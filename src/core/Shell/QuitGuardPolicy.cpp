/*
 * Turns a snapshot of the running work into yes-or-no decisions about closing and quitting, and
 * into the wording of the two prompts. Saving takes precedence over Plex sends: both prompt
 * functions test it first, and a send running alongside is worked into the save's text. The
 * message is pieced together from shared helpers, so the sheet and the alert describe the same
 * work in the same words. No state is kept between calls beyond constant strings and button lists,
 * so the caller passes the current state each time.
 */
#include "Shell/QuitGuardPolicy.hpp"

#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary::QuitGuardPolicy {
namespace {

// A negative count reads as zero, so the wording below needs to tell apart only none, one and
// several.
std::int64_t waiting(const BusyWorkState& work) { return std::max<std::int64_t>(work.waitingFileCount, 0); }

// A missing or blank name becomes "A file", so the summary's sentence has a subject; " Heat.mkv"
// gives "Heat.mkv".
std::string fileName(const BusyWorkState& work) {
    if (work.currentFileName) {
        std::string trimmed = Text::trimmingWhitespaceAndNewlines(*work.currentFileName);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return "A file";
}

// The ending shared by the close sheet ("then stops") and the quit alert ("then quits").
std::string savingEnding(const BusyWorkState& work, const std::string& lead) {
    // With 2 files waiting and no Plex send, the text ends "; the rest are left as they were.";
    // with neither it is the lead and a full stop.
    const bool rest = waiting(work) >= 1;
    if (!rest && !work.isSendingToPlex) {
        return lead + ".";
    }
    if (!rest) {
        return lead + "; any Plex sends still waiting are stopped.";
    }
    if (!work.isSendingToPlex) {
        return lead + "; the rest are left as they were.";
    }
    return lead + "; the rest are left as they were, and any Plex sends still waiting are stopped.";
}

} // namespace

const std::vector<std::string>& closeSheetButtons() {
    static const std::vector<std::string> buttons{"Hide Window", "Quit", "Cancel"};
    return buttons;
}

const std::vector<std::string>& quitAlertButtons() {
    static const std::vector<std::string> buttons{"Quit", "Cancel"};
    return buttons;
}

const std::string& bringBackSentence() {
    static const std::string sentence = "Open Tessary again to bring the window back.";
    return sentence;
}

// Another visible main window suppresses the question even while work runs; a count of zero or
// less means there is none.
bool shouldAskOnClose(const BusyWorkState& work, long long otherVisibleMainWindows) noexcept {
    return work.isBusy() && otherVisibleMainWindows <= 0;
}

// A Quit already chosen on the close sheet is not questioned a second time.
bool shouldAskOnQuit(const BusyWorkState& work, bool confirmedFromCloseSheet) noexcept {
    return work.isBusy() && !confirmedFromCloseSheet;
}

// A hidden main window keeps the app running even when idle, since the user can still bring it
// back.
bool shouldTerminateAfterLastWindowClosed(const BusyWorkState& work, bool hasHiddenMainWindow) noexcept {
    return !work.isSaving && !hasHiddenMainWindow && !work.isSendingToPlex;
}

// Plex sends do not hold up quitting, which matches the prompts' statement that they are stopped.
bool shouldWaitForSaveBeforeTerminating(const BusyWorkState& work) noexcept { return work.isSaving; }

std::string busySummary(const BusyWorkState& work) {
    if (!work.isSaving) {
        return work.isSendingToPlex ? "Pictures are being sent to Plex." : "";
    }
    std::string summary = fileName(work);
    const std::int64_t count = waiting(work);
    if (count == 0) {
        summary += " is being saved.";
    } else if (count == 1) {
        summary += " is being saved, and 1 more file is waiting.";
    } else {
        summary += " is being saved, and " + std::to_string(count) + " more files are waiting.";
    }
    if (work.isSendingToPlex) {
        summary += " Pictures are also being sent to Plex.";
    }
    return summary;
}

std::optional<QuitGuardPrompt> closeSheetPrompt(const BusyWorkState& work) {
    // The lead passed to savingEnding carries no final punctuation, because that function adds
    // either a full stop or a semicolon and more text.
    if (work.isSaving) {
        return QuitGuardPrompt{
            .title = "Carry on saving with the window closed?",
            .message = busySummary(work) + " " + bringBackSentence() + " " +
                       savingEnding(work, "Quitting finishes the file being saved now, then stops"),
            .buttons = closeSheetButtons(),
        };
    }
    if (work.isSendingToPlex) {
        return QuitGuardPrompt{
            .title = "Carry on sending to Plex with the window closed?",
            .message = busySummary(work) + " " + bringBackSentence() + " Quitting stops the sends that are left.",
            .buttons = closeSheetButtons(),
        };
    }
    return std::nullopt;
}

std::optional<QuitGuardPrompt> quitAlertPrompt(const BusyWorkState& work) {
    if (work.isSaving) {
        return QuitGuardPrompt{
            .title = "Quit and stop saving?",
            .message = busySummary(work) + " " +
                       savingEnding(work, "Tessary finishes the file being saved now, then quits"),
            .buttons = quitAlertButtons(),
        };
    }
    if (work.isSendingToPlex) {
        return QuitGuardPrompt{
            .title = "Quit and stop sending to Plex?",
            .message = busySummary(work) + " Quitting stops the sends that are left.",
            .buttons = quitAlertButtons(),
        };
    }
    return std::nullopt;
}

} // namespace tessary::QuitGuardPolicy
