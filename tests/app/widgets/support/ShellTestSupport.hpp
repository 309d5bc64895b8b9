#pragma once

#include "app/model/SavingTestSupport.hpp"
#include "ScriptedDialogs.hpp"
#include "support/TestData.hpp"
#include "widgets/shell/AppShell.hpp"

#include <QMainWindow>

#include <memory>

// The application shell over a real model whose saves are real writes held at a
// gate, with dialogs answered by script and the quit recorded instead of made.
namespace tessary::ShellTestSupport {

struct ShellHarness {
    explicit ShellHarness(std::function<void(AppShellSetup&)> adjust = {},
                          std::function<void(TessaryModelSetup&)> adjustModel = {})
        : saving(std::move(adjustModel)) {
        dialogs.holdAnswers = true;
        AppShellSetup setup;
        setup.terminate = [this] { ++terminations; };
        setup.trayAvailable = [] { return false; };
        setup.feedback.openMailto = [this](const std::string& address) {
            mailtoAddresses.push_back(address);
            return mailAppSetUp;
        };
        if (adjust) {
            adjust(setup);
        }
        shell = std::make_unique<AppShell>(*saving.model, dialogs, desktop, std::move(setup));
    }

    // A copy of a committed MKV in the scratch folder, queued ready to save.
    UUID queueFile(const std::string& name) {
        const auto copy = saving.folder / name;
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), copy);
        return saving.add(SavingTestSupport::readyFile(copy));
    }

    // Starts saving the file and waits until its write is held at the gate.
    bool startHeldSave(const UUID& id) {
        saving.services->writeGate.close();
        saving.model->tagItem(id);
        return ModelTestSupport::waitUntil([&] { return saving.services->writeGate.waiting() == 1; });
    }

    // Answers the alert on screen with the button at the index (none: dismissed).
    void answerAlert(std::optional<int> button) {
        auto answer = std::exchange(dialogs.heldAlert, {});
        ASSERT_TRUE(answer);
        answer(button);
        // The shell handles the answer on a later turn of the event loop.
        ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
    }

    // What the shell left for later turns (a closed window's end, the check for
    // the last window) is done.
    static void settle() { EXPECT_TRUE(ModelTestSupport::laterTurnsDone()); }

    SavingTestSupport::SavingHarness saving;
    testing::ScriptedDialogs dialogs;
    testing::RecordingDesktop desktop;
    int terminations = 0;
    bool mailAppSetUp = true;
    std::vector<std::string> mailtoAddresses;
    std::unique_ptr<AppShell> shell;
};

} // namespace tessary::ShellTestSupport
