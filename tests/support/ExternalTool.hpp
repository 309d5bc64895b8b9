#pragma once

#include <filesystem>
#include <string>
#include <utility>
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

// The width and height of a JPEG file as djpeg decodes it; {-1, -1} when djpeg refuses it.
[[nodiscard]] std::pair<int, int> jpegSize(const std::filesystem::path& file);

} // namespace tessary::ExternalTool
