#pragma once

#include "Platform/Base64.hpp"

#include <cstdint>

namespace tessary {

class FileHandle;

// A reader with one 64 KiB window over a file, so the parser's many small header
// reads cost one physical read per window. One per parse; not shared between threads.
class ParseReader {
public:
    static constexpr std::uint64_t windowCapacity = 65'536;

    // The handle must outlive the reader.
    ParseReader(FileHandle& handle, std::uint64_t fileSize) noexcept : handle_(handle), fileSize_(fileSize) {}

    // Exactly count bytes at the position (empty for a count below 1); throws what
    // MatroskaParser::readBytes throws. Requests of 64 KiB or more, and requests
    // that run past the end of the file, go straight to the file and leave the
    // window alone; a failed read leaves it as it was.
    [[nodiscard]] Bytes read(std::uint64_t position, std::int64_t count);

    [[nodiscard]] std::uint64_t fileSize() const noexcept { return fileSize_; }

private:
    FileHandle& handle_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t windowOffset_ = 0;
    Bytes window_;
};

} // namespace tessary
