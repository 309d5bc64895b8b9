#pragma once

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace tessary {

class Dialogs;

// "Send Feedback…": a new message in the user's email app, or an alert when none
// is set up.
struct FeedbackMailer {
    // Starts the default mailto handler with the address; false when there is none.
    std::function<bool(const std::string& address)> openMailto;
    // The root the machine's facts are read under ("/" for this computer).
    std::filesystem::path machineRoot = "/";

    // The live opener (the desktop's default mailto handler).
    [[nodiscard]] static FeedbackMailer live();

    // Gathers the facts, builds the address and opens it; the alert over `parent`
    // through `dialogs` when no email app takes it.
    void openDraft(QWidget* parent, Dialogs& dialogs) const;
};

} // namespace tessary
