/*
 * Turns a failed file-system call into two texts, a short sentence naming just the file and a
 * detail line with the full path, error category and number. All ways of building the error end in
 * the constructor that takes a reason.
 */
#include "Platform/FileError.hpp"

#include <cerrno>
#include <utility>

namespace tessary {

namespace {

std::string describe(const std::string& operation, const std::filesystem::path& path, const std::string& reason) {
    // A path ending in a slash, such as "/a/b/", has no filename, so the whole path is shown.
    const auto name = path.has_filename() ? path.filename().string() : path.string();
    return "Could not " + operation + " \u201C" + name + "\u201D: " + reason + ".";
}

std::string details(const std::string& operation, const std::filesystem::path& path, const std::error_code& code,
                    const std::string& reason) {
    return operation + " " + path.string() + ": " + reason + " (" + code.category().name() + " " +
           std::to_string(code.value()) + ")";
}

} // namespace

FileError::FileError(std::string operation, std::filesystem::path path, std::error_code code)
    : FileError(std::move(operation), std::move(path), code, code.message()) {}

// The base is initialised first, so both texts are built before the parameters are moved into the
// members.
FileError::FileError(std::string operation, std::filesystem::path path, std::error_code code, std::string reason)
    : Error(describe(operation, path, reason), details(operation, path, code, reason)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      code_(code) {}

bool FileError::isNoSpace() const noexcept {
    const std::error_condition cause = code_.default_error_condition();
    // EDQUOT has no std::errc name, so its condition is built from the number.
    return cause == std::errc::no_space_on_device || cause == std::error_condition(EDQUOT, std::generic_category());
}

FileError FileError::fromErrno(std::string operation, std::filesystem::path path, int error) {
    return FileError(std::move(operation), std::move(path), std::error_code(error, std::generic_category()));
}

} // namespace tessary
