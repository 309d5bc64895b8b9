#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// The threads of this process as the kernel lists them (/proc/self/task), so
// that a test counts what was started without the program keeping a count.
namespace tessary::testing {

[[nodiscard]] inline std::size_t threadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// The threads with this name now (pthread_setname_np; the kernel keeps 15 bytes).
[[nodiscard]] inline std::size_t threadsNamed(std::string_view name) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name.substr(0, 15)) ++count;
    }
    return count;
}

} // namespace tessary::testing
