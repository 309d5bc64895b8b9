#pragma once

#include "TestDataFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Reference outputs under tests/data/golden, compared byte for byte. Running the
// tests with TESSARY_REGENERATE_GOLDEN=1 in the environment writes the current
// output there instead (review the change before committing it).
namespace tessary::GoldenFile {

inline std::filesystem::path path(std::string_view name) {
    return testDataFolder() / "golden" / name;
}

inline bool regenerating() {
    const char* value = std::getenv("TESSARY_REGENERATE_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

// Sixteen bytes a line, so that a failed comparison shows where the bytes differ.
inline std::string hexLines(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i % 16 == 0 && i != 0) out += '\n';
        if (i % 16 != 0) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Checks text (or, with binary, bytes) against the golden file of that name.
inline void check(std::string_view name, std::string_view actual, bool binary = false) {
    const std::filesystem::path file = path(name);
    if (regenerating()) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
        ASSERT_TRUE(out.good()) << "could not write " << file;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden file " << file << " (run with TESSARY_REGENERATE_GOLDEN=1 to make it)";
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (binary) {
        EXPECT_EQ(hexLines(actual), hexLines(expected)) << "golden file " << name;
    } else {
        EXPECT_EQ(actual, expected) << "golden file " << name;
    }
}

inline void check(std::string_view name, const std::vector<std::uint8_t>& actual) {
    check(name, std::string_view(reinterpret_cast<const char*>(actual.data()), actual.size()), true);
}

} // namespace tessary::GoldenFile
