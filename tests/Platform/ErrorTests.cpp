/*
 * Checks what a caught exception tells the user and the log. describe turns any of several
 * exception types into a readable sentence and a technical line, and a real failed read shows that
 * FileHandle throws a FileError carrying the code, path and operation.
 */
#include "Platform/Error.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/TextError.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tessary {
namespace {

TEST(ErrorDescription, GivesTheSentenceAndTheTechnicalLineOfAnyException) {
    const FileError file = FileError::fromErrno("read", "/films/a.mkv", EIO);
    const TextError text("ICU collation data is missing");
    const std::runtime_error other("bad thing");
    // The error member is a reference, so describe sees the dynamic type. The Cancelled temporary
    // bound to it lives as long as rows, because brace initialisation of an aggregate extends its
    // lifetime.
    const struct {
        const std::exception& error;
        ErrorDescription expected;
    } rows[] = {
        {file, {.sentence = "Could not read \u201Ca.mkv\u201D: Input/output error.",
                .technical = "read /films/a.mkv: Input/output error (generic 5)"}},
        {text, {.sentence = "The text could not be processed: ICU collation data is missing.",
                .technical = "ICU collation data is missing"}},
        {Cancelled(), {.sentence = "The operation was cancelled.", .technical = "The operation was cancelled."}},
        {other, {.sentence = "bad thing", .technical = "bad thing"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.sentence);
        EXPECT_EQ(describe(row.error), row.expected);
    }
    EXPECT_EQ(text.reason(), "ICU collation data is missing");
}

TEST(FileHandle, ReportsAFailingReadAsAFileErrorWithItsPath) {
    // On Linux a folder can be opened for reading, but reading from it fails with EISDIR, so the
    // error comes from readAt and not from the open.
    const auto folder = std::filesystem::temp_directory_path();
    FileHandle handle = FileHandle::openForReading(folder);
    std::uint8_t byte = 0;
    try {
        (void)handle.readAt(0, std::span(&byte, 1));
        FAIL() << "read a folder";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
        EXPECT_EQ(error.path(), folder);
        EXPECT_EQ(error.operation(), "read");
    }
}

} // namespace
} // namespace tessary
