#pragma once

#include <filesystem>

namespace tessary {

// tests/data of this tree; defined in a file the build writes into each test program.
[[nodiscard]] std::filesystem::path testDataFolder();

} // namespace tessary
