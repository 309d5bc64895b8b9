#pragma once

#include "Platform/Base64.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

// What every harness shares: a file whose bytes are the input, the committed
// sample files, and the one way a harness reports a broken promise.
namespace tessary::Fuzz {

// A file in memory (memfd) that the core opens by path like any other file. One
// per harness, rewritten for each input.
class MemoryFile {
public:
    explicit MemoryFile(const char* name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the whole content.
    void replace(ByteView bytes);
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    int descriptor_ = -1;
    std::filesystem::path path_;
};

// The committed sample files (tests/data).
[[nodiscard]] std::filesystem::path testData(std::string_view name);
[[nodiscard]] Bytes readFile(const std::filesystem::path& path);

[[nodiscard]] inline ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
[[nodiscard]] inline std::string_view textOf(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Prints what was broken and aborts, which the fuzzer reports as a crash with
// the input that caused it.
[[noreturn]] void fail(std::string_view promise, const char* file, int line);

} // namespace tessary::Fuzz

// A promise of the code under test that the input broke.
#define FUZZ_EXPECT(condition)                                                                                      \
    do {                                                                                                            \
        if (!(condition)) ::tessary::Fuzz::fail(#condition, __FILE__, __LINE__);                                    \
    } while (false)
