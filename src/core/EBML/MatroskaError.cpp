/*
 * Composes the texts an error carries, one sentence for the user and one block of details, from
 * its kind and two raw strings. The factories fix what goes where: the technical detail lands in
 * second, and first holds a reason for the kinds that have one and stays empty otherwise. The
 * constructor runs describe and details once and hands both results to the Error base, then keeps
 * the raw strings for comparison and the accessors. A new kind therefore needs a factory and a
 * case in both switches.
 */
#include "EBML/MatroskaError.hpp"

#include <utility>

namespace tessary {
namespace {

// Builds the user's sentence. Where first is used it must already be a complete sentence, since
// text is only added behind it: a reason "Too large." with the detail "9 GB" gives "Too large. (9
// GB)". Only rollbackFailed puts first in the middle of its own wording.
std::string describe(MatroskaError::Kind kind, const std::string& first, const std::string& second) {
    using Kind = MatroskaError::Kind;
    switch (kind) {
    case Kind::notMatroska: return "This file does not appear to be a valid MKV file. (" + second + ")";
    case Kind::corruptedStructure: return "Could not read the structure of this MKV file. (" + second + ")";
    case Kind::metadataTooLarge: return first + " (" + second + ")";
    case Kind::encodingError: return "Could not prepare metadata for writing. (" + second + ")";
    case Kind::ioError: return "Could not read or write the file. (" + second + ")";
    // Both safetyViolation factories end here. The one without a reason leaves first empty, and
    // that emptiness selects the standard sentence about video and audio data.
    case Kind::safetyViolation:
        if (!first.empty()) return first + " (" + second + ")";
        return "Writing was stopped to protect the video and audio data. (" + second + ")";
    case Kind::verificationFailed: return "The file did not pass checks after writing. (" + second + ")";
    // The detail is left out of this sentence and reaches the user only through details.
    case Kind::rolledBack: return first + " The original file has been restored unchanged.";
    case Kind::rollbackFailed:
        return "Writing failed (" + first + ") and restoring the backup also failed (" + second + ").";
    case Kind::noSpaceForJournal:
        return "There isn't enough free space on this computer's disk for the recovery backup, so the file was not "
               "opened for writing. (" +
               second + ")";
    case Kind::journalNotWritten:
        return "Could not write to the recovery backup's folder on this computer, so the file was not opened for "
               "writing. (" +
               second + ")";
    case Kind::stillBeingWritten:
        return "This file is still being written by another program, so Tessary didn't write to it. Add it to the "
               "list again once it is complete. (" +
               second + ")";
    case Kind::replacedSinceRead:
        return "This file was replaced by another file since Tessary read it, so Tessary didn't write to it. (" +
               second + ")";
    case Kind::changedSinceRead:
        return "This file was changed by another program since it was read, so Tessary didn't write to it. (" +
               second + ")";
    }
    // Each enumerator returns above, so this serves only a value outside the enumeration. Having
    // no default case lets a compiler warn when a new kind is not handled.
    return {};
}

// Builds the longer text. The two rollback kinds join both strings, because each says something
// the other does not; the remaining kinds give the detail alone, even those with a reason, which
// already opens the user's sentence.
std::string details(MatroskaError::Kind kind, const std::string& first, const std::string& second) {
    using Kind = MatroskaError::Kind;
    switch (kind) {
    case Kind::rolledBack: return first + "\nDetails: " + second;
    case Kind::rollbackFailed: return "Original error: " + first + "\nRollback error: " + second;
    case Kind::notMatroska:
    case Kind::corruptedStructure:
    case Kind::metadataTooLarge:
    case Kind::encodingError:
    case Kind::ioError:
    case Kind::safetyViolation:
    case Kind::verificationFailed:
    case Kind::noSpaceForJournal:
    case Kind::journalNotWritten:
    case Kind::stillBeingWritten:
    case Kind::replacedSinceRead:
    case Kind::changedSinceRead: return second;
    }
    return {};
}

} // namespace

// The base is initialised before the members, so describe and details still read the full strings;
// the moves into first_ and second_ come after that.
MatroskaError::MatroskaError(Kind kind, std::string first, std::string second)
    : Error(describe(kind, first, second), details(kind, first, second)),
      kind_(kind), first_(std::move(first)), second_(std::move(second)) {}

MatroskaError MatroskaError::notMatroska(std::string detail) { return {Kind::notMatroska, {}, std::move(detail)}; }
MatroskaError MatroskaError::corruptedStructure(std::string detail) {
    return {Kind::corruptedStructure, {}, std::move(detail)};
}
MatroskaError MatroskaError::metadataTooLarge(std::string reason, std::string detail) {
    return {Kind::metadataTooLarge, std::move(reason), std::move(detail)};
}
MatroskaError MatroskaError::encodingError(std::string detail) { return {Kind::encodingError, {}, std::move(detail)}; }
MatroskaError MatroskaError::ioError(std::string detail) { return {Kind::ioError, {}, std::move(detail)}; }
MatroskaError MatroskaError::safetyViolation(std::string detail) {
    return {Kind::safetyViolation, {}, std::move(detail)};
}
MatroskaError MatroskaError::safetyViolation(std::string reason, std::string detail) {
    return {Kind::safetyViolation, std::move(reason), std::move(detail)};
}
MatroskaError MatroskaError::verificationFailed(std::string detail) {
    return {Kind::verificationFailed, {}, std::move(detail)};
}
MatroskaError MatroskaError::rolledBack(std::string reason, std::string detail) {
    return {Kind::rolledBack, std::move(reason), std::move(detail)};
}
MatroskaError MatroskaError::noSpaceForJournal(std::string detail) {
    return {Kind::noSpaceForJournal, {}, std::move(detail)};
}
MatroskaError MatroskaError::journalNotWritten(std::string detail) {
    return {Kind::journalNotWritten, {}, std::move(detail)};
}
MatroskaError MatroskaError::stillBeingWritten(std::string detail) {
    return {Kind::stillBeingWritten, {}, std::move(detail)};
}
MatroskaError MatroskaError::replacedSinceRead(std::string detail) {
    return {Kind::replacedSinceRead, {}, std::move(detail)};
}
MatroskaError MatroskaError::changedSinceRead(std::string detail) {
    return {Kind::changedSinceRead, {}, std::move(detail)};
}
// The order of the arguments matters: the failure that started the rollback comes first, the
// failure of the rollback itself second, and both texts name them by that position.
MatroskaError MatroskaError::rollbackFailed(std::string originalReason, std::string rollbackError) {
    return {Kind::rollbackFailed, std::move(originalReason), std::move(rollbackError)};
}

} // namespace tessary
