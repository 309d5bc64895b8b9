/*
 * Pins the exact wording of the errors shown to users and the values of the CRC-32 routine. The
 * error test walks a table that pairs a factory call with its sentence and its technical details,
 * so any change of wording fails here. The checksum test compares against published check values,
 * both in one pass and continued over two pieces.
 */
#include "EBML/CRC32.hpp"
#include "EBML/MatroskaError.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tessary {
namespace {

// Most rows put the detail in brackets after a fixed sentence. rolledBack leaves it out of the
// sentence and gives it only in the technical details, while rollbackFailed takes two causes and
// labels each.
TEST(MatroskaError, FramesDetailsIntoUserSentences) {
    struct Row {
        MatroskaError error;
        std::string_view description;
        std::string_view details;
    };
    const Row rows[] = {
        {MatroskaError::notMatroska("d"), "This file does not appear to be a valid MKV file. (d)", "d"},
        {MatroskaError::corruptedStructure("d"), "Could not read the structure of this MKV file. (d)", "d"},
        {MatroskaError::metadataTooLarge("It is too large.", "d"), "It is too large. (d)", "d"},
        {MatroskaError::encodingError("d"), "Could not prepare metadata for writing. (d)", "d"},
        {MatroskaError::ioError("d"), "Could not read or write the file. (d)", "d"},
        {MatroskaError::safetyViolation("d"), "Writing was stopped to protect the video and audio data. (d)", "d"},
        {MatroskaError::verificationFailed("d"), "The file did not pass checks after writing. (d)", "d"},
        {MatroskaError::rolledBack("It failed.", "d"), "It failed. The original file has been restored unchanged.",
         "It failed.\nDetails: d"},
        {MatroskaError::rollbackFailed("a", "b"), "Writing failed (a) and restoring the backup also failed (b).",
         "Original error: a\nRollback error: b"},
        {MatroskaError::journalNotWritten("d"),
         "Could not write to the recovery backup's folder on this computer, so the file was not opened for "
         "writing. (d)",
         "d"},
        {MatroskaError::stillBeingWritten("d"),
         "This file is still being written by another program, so Tessary didn't write to it. Add it to the list "
         "again once it is complete. (d)", "d"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.errorDescription(), row.description);
        EXPECT_EQ(std::string_view(row.error.what()), row.description);
        EXPECT_EQ(row.error.technicalDetails(), row.details);
    }
    // Equality covers the kind as well as the text: the same "x" under another kind is a different
    // error.
    EXPECT_EQ(MatroskaError::ioError("x"), MatroskaError::ioError("x"));
    EXPECT_NE(MatroskaError::ioError("x"), MatroskaError::encodingError("x"));
}

TEST(CRC32, MatchesTheStandardCheckValues) {
    const std::string_view check = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(CRC32::checksum({bytes, check.size()}), 0xCBF43926u);
    EXPECT_EQ(CRC32::checksum({}), 0u);
    // A finished checksum can be passed straight back in to continue: "1234" and then "56789" give
    // the value of the whole string.
    EXPECT_EQ(CRC32::update(CRC32::checksum({bytes, 4}), {bytes + 4, 5}), 0xCBF43926u);
    // Spelled as four letters because a string literal would add a zero byte to the sum.
    const std::uint8_t iend[] = {'I', 'E', 'N', 'D'}; // the CRC every PNG ends with
    EXPECT_EQ(CRC32::checksum(iend), 0xAE426082u);
}

} // namespace
} // namespace tessary
