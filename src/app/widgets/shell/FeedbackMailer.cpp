/*
 * Turns machine facts and the application version into a mailto address and hands it to a
 * replaceable opener, with an alert as the fallback.
 */
#include "widgets/shell/FeedbackMailer.hpp"

#include "Platform/DefaultApplications.hpp"
#include "Platform/MachineFacts.hpp"
#include "Shell/FeedbackDraft.hpp"
#include "widgets/platform/Dialogs.hpp"

#include <QCoreApplication>

namespace tessary {

FeedbackMailer FeedbackMailer::live() {
    // Only the opener is set, so machineRoot keeps its default of "/".
    return FeedbackMailer{
        .openMailto = [](const std::string& address) { return DefaultApplications::open("mailto", address); },
    };
}

void FeedbackMailer::openDraft(QWidget* parent, Dialogs& dialogs) const {
    const FeedbackEnvironment environment = FeedbackEnvironment::current(
        MachineFacts::read(machineRoot), QCoreApplication::applicationVersion().toStdString(), std::nullopt);
    // The emptiness test comes first because calling an empty std::function throws; a mailer
    // without an opener thus reaches the same alert as one whose opener returns false.
    if (openMailto && openMailto(FeedbackDraft::mailtoURL(environment))) {
        return;
    }
    // With OK as the only button, the callback has no choice to act on.
    dialogs.alert(parent,
                  AlertRequest{.title = QString::fromStdString(FeedbackDraft::noMailAppTitle()),
                               .message = QString::fromStdString(FeedbackDraft::noMailAppMessage()),
                               .buttons = {QStringLiteral("OK")},
                               .style = AlertRequest::Style::informational},
                  [](std::optional<int>) {});
}

} // namespace tessary
