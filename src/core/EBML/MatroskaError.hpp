#pragma once

#include "Platform/Error.hpp"

#include <string>

namespace tessary {

// The error of all Matroska reading and writing and of picture rendering. Every
// case carries texts only, so it can be copied, compared and shown anywhere.
class MatroskaError : public Error {
public:
    enum class Kind {
        notMatroska,
        corruptedStructure,
        metadataTooLarge,
        encodingError,
        ioError,
        safetyViolation,
        verificationFailed,
        rolledBack,
        rollbackFailed,
        noSpaceForJournal,
        journalNotWritten,
        stillBeingWritten,
        replacedSinceRead,
        changedSinceRead,
    };

    [[nodiscard]] static MatroskaError notMatroska(std::string detail);
    [[nodiscard]] static MatroskaError corruptedStructure(std::string detail);
    // A sound file whose metadata would take more memory to read than one file
    // may: reason is the full user sentence saying which, the detail follows it
    // in brackets.
    [[nodiscard]] static MatroskaError metadataTooLarge(std::string reason, std::string detail);
    [[nodiscard]] static MatroskaError encodingError(std::string detail);
    [[nodiscard]] static MatroskaError ioError(std::string detail);
    [[nodiscard]] static MatroskaError safetyViolation(std::string detail);
    // A refusal that protects something other than the video and audio data:
    // reason is the full user sentence saying what, the detail follows it in brackets.
    [[nodiscard]] static MatroskaError safetyViolation(std::string reason, std::string detail);
    [[nodiscard]] static MatroskaError verificationFailed(std::string detail);
    // reason is a full user sentence.
    [[nodiscard]] static MatroskaError rolledBack(std::string reason, std::string detail);
    [[nodiscard]] static MatroskaError rollbackFailed(std::string originalReason, std::string rollbackError);
    // The rollback journal could not be written for want of space on its volume
    // (this computer's), so the write never began: the file was not opened for writing.
    [[nodiscard]] static MatroskaError noSpaceForJournal(std::string detail);
    // The rollback journal could not be written in its folder (this computer's)
    // for another cause (a read-only volume, a folder that may not be written, a
    // failing disk), so the write never began either.
    [[nodiscard]] static MatroskaError journalNotWritten(std::string detail);
    // Another program is still writing the file (it grew, or bytes next to the
    // planned changes changed, since it was read): the detail says what showed it.
    [[nodiscard]] static MatroskaError stillBeingWritten(std::string detail);
    // Another file stands under the file's name since it was read (moved or
    // copied over it, or put there after a rename): the detail says what showed it.
    [[nodiscard]] static MatroskaError replacedSinceRead(std::string detail);
    // The file read was changed by another program since (cut short, say) in a
    // way no write may follow: the detail says what showed it.
    [[nodiscard]] static MatroskaError changedSinceRead(std::string detail);

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    // The detail of the first seven cases and of the last five, the detail of
    // rolledBack, the rollback error of rollbackFailed.
    [[nodiscard]] const std::string& detail() const noexcept { return second_; }
    // The reason of metadataTooLarge and rolledBack, the original reason of
    // rollbackFailed and the sentence of a safetyViolation made with one; empty otherwise.
    [[nodiscard]] const std::string& reason() const noexcept { return first_; }

    bool operator==(const MatroskaError& other) const noexcept {
        return kind_ == other.kind_ && first_ == other.first_ && second_ == other.second_;
    }

private:
    MatroskaError(Kind kind, std::string first, std::string second);

    Kind kind_;
    std::string first_;
    std::string second_;
};

} // namespace tessary
