#pragma once

#include "TestDataFolder.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

// The committed sample files of tests/data.
namespace tessary::TestData {

inline std::filesystem::path path(std::string_view name) { return testDataFolder() / name; }

inline std::vector<std::uint8_t> read(std::string_view name) {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) throw std::runtime_error("missing test data " + std::string(name));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples other muxers wrote, for the tests that go over every real file.
inline constexpr const char* realFiles[] = {"ffmpeg-cues.mkv", "ffmpeg-stream.mkv", "ffmpeg-chapters.mkv",
                                            "ffmpeg.webm",     "mkvmerge-full.mkv", "mkvmerge-nocues.mkv"};

} // namespace tessary::TestData
