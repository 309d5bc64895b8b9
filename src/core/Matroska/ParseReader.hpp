#pragma once

#include "Platform/Base64.hpp"

#include <cstdint>
#include <memory>

namespace tessary {

class FileHandle;

// A reader with one window of up to 64 KiB over a file, so the parser's many
// small reads cost one physical read per window. One per parse; not shared
// between threads.
class ParseReader {
public:
    static constexpr std::uint64_t windowCapacity = 65'536;
    // What a header read fills after a jump over a large payload: up to the end of
    // the page it starts in.
    static constexpr std::uint64_t headerPage = 4'096;

    // The handle must outlive the reader.
    ParseReader(FileHandle& handle, std::uint64_t fileSize) noexcept;
    ~ParseReader();
    ParseReader(const ParseReader&) = delete;
    ParseReader& operator=(const ParseReader&) = delete;

    // Exactly count bytes at the position (empty for a count below 1); throws what
    // MatroskaParser::readBytes throws. Requests of 64 KiB or more, and requests
    // that run past the end of the file, go straight to the file and leave the
    // window alone; a failed read leaves it as it was. Others that miss the
    // window refill it with 64 KiB from the position. A large request the file
    // holds is read into one buffer of its size; one past the end, whose size may
    // be a corrupt one, into a buffer that grows as bytes arrive.
    [[nodiscard]] Bytes read(std::uint64_t position, std::int64_t count);

    // The same bytes and errors as read(), for the next header of a walk. A miss
    // more than a window past the last one (the walk jumped over a payload it does
    // not read, such as a Cluster's) refills only to the end of the page; misses
    // closer together double the refill up to a whole window, so a walk over
    // small elements still reads in large pieces.
    [[nodiscard]] Bytes readHeader(std::uint64_t position, std::int64_t count);

    // The same bytes and errors as read(), for bytes read before and taken
    // again: what the window holds comes from it, the rest straight from the
    // file, and the window stays where the walk left it.
    [[nodiscard]] Bytes readAgain(std::uint64_t position, std::int64_t count);

    [[nodiscard]] std::uint64_t fileSize() const noexcept { return fileSize_; }

private:
    struct Window;

    // The request served from the window, if it holds all of it.
    [[nodiscard]] bool fromWindow(std::uint64_t position, std::uint64_t wanted, Bytes& out) const;
    // Whether a refill from the position may serve the request.
    [[nodiscard]] bool refillable(std::uint64_t position, std::uint64_t wanted) const noexcept;
    void refill(std::uint64_t position, std::uint64_t length);

    FileHandle& handle_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t windowOffset_ = 0;
    std::uint64_t windowSize_ = 0;
    std::uint64_t headerRefill_ = 0;
    // The window and a spare that refills fill, swapped only once a read
    // succeeded; neither is zero-filled, since reads fill them.
    std::unique_ptr<std::uint8_t[]> window_;
    std::unique_ptr<std::uint8_t[]> spare_;
};

// Turns the exception being handled, thrown while reading a file at position,
// into the MatroskaError every reader of the parser reports; a MatroskaError and
// running out of memory go on as they are.
[[noreturn]] void rethrowReadFailure(std::uint64_t position);

} // namespace tessary
