#pragma once

#include "EBML/ByteRange.hpp"
#include "EBML/MatroskaError.hpp"
#include "Platform/FileHandle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Helpers shared by the Matroska reader and parser tests.
namespace tessary::ReaderTestSupport {

// A handle that records every physical read made through it.
class CountingHandle : public FileHandle {
public:
    explicit CountingHandle(const std::filesystem::path& path) : FileHandle(FileHandle::openForReading(path)) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        reads.push_back({.start = offset, .end = offset + into.size()});
        const std::size_t got = FileHandle::readAt(offset, into);
        bytesRead += got;
        return got;
    }

    // Whether any read touched a byte of the range.
    [[nodiscard]] bool touched(ByteRange range) const {
        for (const ByteRange& read : reads) {
            if (read.start < range.end && range.start < read.end) return true;
        }
        return false;
    }

    std::vector<ByteRange> reads;
    std::uint64_t bytesRead = 0;
};

// The MatroskaError the call throws; fails the test when it throws nothing or something else.
inline std::optional<MatroskaError> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const MatroskaError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "threw another error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "threw nothing";
    return std::nullopt;
}

inline void expectError(const std::function<void()>& call, MatroskaError::Kind kind, const std::string& detail) {
    const auto error = errorOf(call);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), kind) << error->detail();
    EXPECT_EQ(error->detail(), detail);
}

} // namespace tessary::ReaderTestSupport
