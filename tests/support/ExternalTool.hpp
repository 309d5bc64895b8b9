#pragma once

#include "Platform/Base64.hpp"

#include <filesystem>
#include <string>
#include <vector>

// Runs independent command-line programs over files the tests write, so that a
// format we produce is checked by a reader that shares no code with ours.
namespace tessary::ExternalTool {

struct Result {
    int exitStatus;     // the program's exit status; 128 + the signal number when a signal ended it
    std::string output; // everything written to standard output
    std::string errors; // everything written to standard error
};

// Runs the program, found on PATH, with the arguments and no input. Throws
// std::runtime_error naming the program when it cannot be started, so that a
// missing tool fails the test instead of passing it by default.
[[nodiscard]] Result run(const std::string& program, const std::vector<std::string>& arguments);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    // Writes the bytes to a file of that name in the folder and returns its path.
    std::filesystem::path write(const std::string& name, ByteView data) const;

private:
    std::filesystem::path path_;
};

} // namespace tessary::ExternalTool
