#pragma once

#include "Platform/Error.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace tessary {

// A failed file-system call, reported as the system gave it: the error code, the
// path it was about and what was being done. Callers turn it into their own
// errors or report entries; its description is the system's reason.
class FileError : public Error {
public:
    // operation is a verb phrase such as "read" or "move to the Trash".
    FileError(std::string operation, std::filesystem::path path, std::error_code code);
    // For failures reported as text by a library (the code may be generic).
    FileError(std::string operation, std::filesystem::path path, std::error_code code, std::string reason);

    // errno of the failing call.
    [[nodiscard]] static FileError fromErrno(std::string operation, std::filesystem::path path, int error);

    [[nodiscard]] const std::error_code& code() const noexcept { return code_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] const std::string& operation() const noexcept { return operation_; }
    // The volume is full, or the user's quota on it is used up.
    [[nodiscard]] bool isNoSpace() const noexcept;

private:
    std::string operation_;
    std::filesystem::path path_;
    std::error_code code_;
};

} // namespace tessary
