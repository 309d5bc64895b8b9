// The application shell's scenes: About, the legal notices, the close sheet and
// the quit alert.
#include "Screenshots.hpp"

#include "Shell/QuitGuardPolicy.hpp"
#include "widgets/shell/AboutDialog.hpp"
#include "widgets/platform/QtDialogs.hpp"
#include "widgets/shell/LegalNoticesWindow.hpp"

#include <QMessageBox>

namespace tessary {
namespace {

// The prompt as the program's dialogs show it.
std::unique_ptr<QWidget> promptBox(const QuitGuardPrompt& prompt, AlertRequest::Style style) {
    AlertRequest request{.title = QString::fromStdString(prompt.title),
                         .message = QString::fromStdString(prompt.message),
                         .style = style};
    // Keeps the prompt's order of buttons, since a button is known by its place in the list.
    for (const std::string& title : prompt.buttons) request.buttons << QString::fromStdString(title);
    // The box is made without a parent, so the pointer returned here is its one owner.
    return std::unique_ptr<QWidget>(makeAlertBox(nullptr, request));
}

// A save under way, two files waiting and a Plex send at once, so both prompts below are worded
// for the same busy state.
const BusyWorkState savingWithSends{
    .isSaving = true, .currentFileName = "Film (2020).mkv", .waitingFileCount = 2, .isSendingToPlex = true};

TESSARY_SCREENSHOT_SCENE(shellAbout, "shell-about") { return std::make_unique<AboutDialog>(); }

TESSARY_SCREENSHOT_SCENE_WITH(shellLegalNotices, "shell-legal-notices",
                              (screenshots::SceneOptions{.size = {760, 640}})) {
    return std::make_unique<LegalNoticesWindow>();
}

TESSARY_SCREENSHOT_SCENE(shellCloseSheet, "shell-close-sheet") {
    // The policy's result is dereferenced directly, so the state passed must be one that calls for
    // a prompt; an idle state would not do here or in the quit alert.
    return promptBox(*QuitGuardPolicy::closeSheetPrompt(savingWithSends), AlertRequest::Style::informational);
}

TESSARY_SCREENSHOT_SCENE(shellQuitAlert, "shell-quit-alert") {
    return promptBox(*QuitGuardPolicy::quitAlertPrompt(savingWithSends), AlertRequest::Style::warning);
}

} // namespace
} // namespace tessary
