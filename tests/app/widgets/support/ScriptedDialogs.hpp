#pragma once

#include "widgets/platform/DesktopServices.hpp"
#include "widgets/platform/Dialogs.hpp"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary::testing {

// Dialogs answered by script: each request is recorded, and answered at once with
// the next scripted answer (cancelled when none is left), or held for the test to
// answer later when `holdAnswers` is set.
class ScriptedDialogs final : public Dialogs {
public:
    std::vector<OpenPanelRequest> panels;
    std::vector<AlertRequest> alerts;
    std::deque<std::vector<std::filesystem::path>> panelAnswers;
    std::deque<std::optional<int>> alertAnswers;
    bool holdAnswers = false;
    PathsAnswer heldPanel;
    AlertAnswer heldAlert;

    void openPanel(QWidget*, const OpenPanelRequest& request, PathsAnswer answer) override {
        panels.push_back(request);
        if (holdAnswers) {
            heldPanel = std::move(answer);
            return;
        }
        std::vector<std::filesystem::path> paths;
        if (!panelAnswers.empty()) {
            paths = std::move(panelAnswers.front());
            panelAnswers.pop_front();
        }
        answer(std::move(paths));
    }

    void alert(QWidget*, const AlertRequest& request, AlertAnswer answer) override {
        alerts.push_back(request);
        if (holdAnswers) {
            heldAlert = std::move(answer);
            return;
        }
        std::optional<int> chosen;
        if (!alertAnswers.empty()) {
            chosen = alertAnswers.front();
            alertAnswers.pop_front();
        }
        answer(chosen);
    }
};

// Records what the windows ask of the desktop.
class RecordingDesktop final : public DesktopServices {
public:
    std::vector<std::filesystem::path> revealed;
    std::vector<QString> opened;

    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
    void openAddress(const QString& address) override { opened.push_back(address); }
};

} // namespace tessary::testing
