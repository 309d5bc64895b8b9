/*
 * Turns the outcome of one recovered journal into the sentence and warning flag shown to the user.
 * A single switch over the outcome fills in both, and the notice keeps the full path while its
 * text uses just the file's name.
 */
#include "model/ModelRecords.hpp"

#include <filesystem>

namespace tessary {

RecoveryNotice RecoveryNotice::made(const RecoveredJournalSummary& summary) {
    using Outcome = RecoveredJournalSummary::Outcome;
    // The last path component alone: "/media/films/Heat.mkv" is told as "Heat.mkv".
    const std::string name = std::filesystem::path(summary.targetPath).filename().string();
    // Starts as a warning with no text. The restored case alone clears the flag, so a new outcome
    // counts as a warning unless its case says otherwise, and without a case its text would stay
    // empty.
    RecoveryNotice notice{.id = UUID::random(), .path = summary.targetPath, .text = {}, .isWarning = true};
    switch (summary.outcome) {
    case Outcome::restored:
        notice.text = "Restored " + name + " after an unfinished write.";
        notice.isWarning = false;
        break;
    case Outcome::waitingForDrive:
        notice.text = name + " has an unfinished write. Tessary will undo it when its drive is connected again.";
        break;
    case Outcome::fileGone:
        notice.text = name +
                      " was moved or deleted before Tessary could undo an unfinished write. Its video and audio "
                      "weren't touched, but its tags may be incomplete.";
        break;
    case Outcome::differentFile:
        notice.text = name + " isn't the file Tessary was writing to before, so Tessary left it alone.";
        break;
    case Outcome::savedAgainSince:
        notice.text = name + " was saved again since Tessary was interrupted, so it was left as it is.";
        break;
    case Outcome::unfinishedCopy:
        notice.text = name + " is a new copy Tessary didn't finish, so it doesn't have its new tags. Tessary left it "
                             "as it is.";
        break;
    case Outcome::failed:
        notice.text = "Tessary couldn't undo an unfinished write to " + name +
                      " yet. It will try again when the drive is next connected, or next time Tessary opens.";
        break;
    }
    return notice;
}

} // namespace tessary
