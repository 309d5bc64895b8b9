// The application shell's scenes: About, the legal notices, the close sheet and
// the quit alert.
#include "Screenshots.hpp"

#include "Shell/QuitGuardPolicy.hpp"
#include "widgets/shell/AboutDialog.hpp"
#include "widgets/shell/LegalNoticesWindow.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace tessary {
namespace {

// The prompt as the program's dialogs show it: a message box with the buttons in order.
std::unique_ptr<QWidget> promptBox(const QuitGuardPrompt& prompt, QMessageBox::Icon icon) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(icon);
    box->setText(QString::fromStdString(prompt.title));
    box->setInformativeText(QString::fromStdString(prompt.message));
    for (const std::string& title : prompt.buttons) {
        QPushButton* button = box->addButton(QString::fromStdString(title), QMessageBox::ActionRole);
        if (box->defaultButton() == nullptr) {
            box->setDefaultButton(button);
        }
    }
    return box;
}

const BusyWorkState savingWithSends{
    .isSaving = true, .currentFileName = "Film (2020).mkv", .waitingFileCount = 2, .isSendingToPlex = true};

TESSARY_SCREENSHOT_SCENE(shellAbout, "shell-about") { return std::make_unique<AboutDialog>(); }

TESSARY_SCREENSHOT_SCENE_WITH(shellLegalNotices, "shell-legal-notices",
                              (screenshots::SceneOptions{.size = {760, 640}})) {
    return std::make_unique<LegalNoticesWindow>();
}

TESSARY_SCREENSHOT_SCENE(shellCloseSheet, "shell-close-sheet") {
    return promptBox(*QuitGuardPolicy::closeSheetPrompt(savingWithSends), QMessageBox::Information);
}

TESSARY_SCREENSHOT_SCENE(shellQuitAlert, "shell-quit-alert") {
    return promptBox(*QuitGuardPolicy::quitAlertPrompt(savingWithSends), QMessageBox::Warning);
}

} // namespace
} // namespace tessary
