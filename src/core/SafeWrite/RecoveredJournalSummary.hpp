#pragma once

#include <optional>
#include <string>

namespace tessary {

// The outcome of recovering one unfinished write.
struct RecoveredJournalSummary {
    enum class Outcome {
        restored,        // the rollback succeeded and was read back; the journal is gone
        waitingForDrive, // the file is missing and its volume is not mounted; the journal stays
        fileGone,        // the file is missing although its volume is mounted; the journal is gone
        differentFile,   // another file is at the path now; the journal is gone
        savedAgainSince, // the file changed in a way the write could not have left it; the journal is gone
        failed,          // the journal or the file could not be read, or undoing failed; the journal stays
        unfinishedCopy,  // a new copy got its name but not its tags before its write was cut short; left as it is
    };

    // The written file's path as the file system lists it (its bytes, which need
    // not be UTF-8): with unfinishedCopy, the copy's; the journal's file name
    // when the journal cannot be read.
    std::string targetPath;
    Outcome outcome = Outcome::failed;
    std::optional<std::string> errorMessage = std::nullopt; // only with failed

    [[nodiscard]] bool restored() const noexcept { return outcome == Outcome::restored; }

    bool operator==(const RecoveredJournalSummary&) const = default;
};

} // namespace tessary
