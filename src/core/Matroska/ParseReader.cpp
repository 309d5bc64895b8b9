/*
 * Serves byte ranges of a file from one in-memory window, so that neighbouring small reads share a
 * physical one. The three public reads try the window first and differ in what a miss does: read
 * loads a full window from the position, readHeader loads an amount that grows while misses stay
 * close together, and readAgain fetches just the missing bytes without moving the window. Only
 * refill changes the window, and failures while it reads the file go through rethrowReadFailure.
 */
#include "Matroska/ParseReader.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/Error.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <system_error>

namespace tessary {

ParseReader::ParseReader(FileHandle& handle, std::uint64_t fileSize) noexcept : handle_(handle), fileSize_(fileSize) {}

ParseReader::~ParseReader() = default;

// Callers pass a wanted of at least 1. Before the first refill the offset and size are both 0 and
// window_ is null, so the tests turn down every such request before the pointer is used.
bool ParseReader::fromWindow(std::uint64_t position, std::uint64_t wanted, Bytes& out) const {
    // Compared by differences so that positions from file data cannot overflow.
    if (position < windowOffset_ || position - windowOffset_ > windowSize_ ||
        wanted > windowSize_ - (position - windowOffset_)) {
        return false;
    }
    const std::uint8_t* first = window_.get() + (position - windowOffset_);
    out.assign(first, first + wanted);
    return true;
}

// The second test keeps the subtraction in the third from wrapping below zero. When this holds, a
// refill cut to the capacity and to the rest of the file still covers the request.
bool ParseReader::refillable(std::uint64_t position, std::uint64_t wanted) const noexcept {
    return wanted < windowCapacity && position < fileSize_ && wanted <= fileSize_ - position;
}

Bytes ParseReader::read(std::uint64_t position, std::int64_t count) {
    if (count <= 0) return {};
    const auto wanted = static_cast<std::uint64_t>(count);
    Bytes out;
    if (fromWindow(position, wanted, out)) return out;
    if (position < fileSize_ && wanted <= fileSize_ - position && wanted >= windowCapacity) {
        // The file holds it: one buffer of its size, never grown through copies, so
        // that it takes what the caller counted for it.
        out.resize(static_cast<std::size_t>(wanted));
        MatroskaParser::readInto(handle_, position, out);
        return out;
    }
    if (!refillable(position, wanted)) return MatroskaParser::readBytes(handle_, position, count);
    // Close to the end of the file the window is just the rest: a request for 10 bytes at 1,000
    // before the end loads 1,000.
    refill(position, std::min(fileSize_ - position, windowCapacity));
    // The window starts at the position now.
    return Bytes(window_.get(), window_.get() + wanted);
}

Bytes ParseReader::readHeader(std::uint64_t position, std::int64_t count) {
    if (count <= 0) return {};
    const auto wanted = static_cast<std::uint64_t>(count);
    Bytes out;
    if (fromWindow(position, wanted, out)) return out;
    if (!refillable(position, wanted)) return MatroskaParser::readBytes(handle_, position, count);

    // Near means at or after the window's start and at most one capacity past its end. A step
    // backwards counts as a jump and drops the refill to one page again.
    const bool near = windowSize_ > 0 && position >= windowOffset_ &&
                      position - windowOffset_ <= windowSize_ + windowCapacity;
    headerRefill_ = near ? std::min(windowCapacity, std::max(headerRefill_, headerPage) * 2) : headerPage;
    // Refills end on a page boundary, so the kernel reads no page it was not asked for.
    const std::uint64_t inPage = position % headerPage;
    // With headerRefill_ at 4,096, a 12-byte header at 5,000 has inPage 904, so end is 4,096 and
    // 3,192 bytes are loaded, up to 8,192. A next miss at 8,190 doubles headerRefill_ to 8,192 and
    // loads 4,098 bytes, up to 12,288. Taking inPage + wanted into the maximum makes a header that
    // crosses a page boundary fit.
    const std::uint64_t end = (std::max(headerRefill_, inPage + wanted) + headerPage - 1) / headerPage * headerPage;
    refill(position, std::min({end - inPage, windowCapacity, fileSize_ - position}));
    // The window starts at the position now.
    return Bytes(window_.get(), window_.get() + wanted);
}

Bytes ParseReader::readAgain(std::uint64_t position, std::int64_t count) {
    if (count <= 0) return {};
    const auto wanted = static_cast<std::uint64_t>(count);
    Bytes out;
    if (fromWindow(position, wanted, out)) return out;
    // Without this test the sum below could wrap and give an end before the position.
    if (wanted > std::numeric_limits<std::uint64_t>::max() - position) {
        return MatroskaParser::readBytes(handle_, position, count);
    }
    const std::uint64_t end = position + wanted;
    // The overlap of request and window. With a window over 1,000 to 5,000, a request for 200
    // bytes at 900 gives start 1,000 and stop 1,100: 100 bytes come from the file and 100 from the
    // window. An empty window leaves start >= stop.
    const std::uint64_t start = std::max(position, windowOffset_);
    const std::uint64_t stop = std::min(end, windowOffset_ + windowSize_);
    if (start >= stop) return MatroskaParser::readBytes(handle_, position, count);
    // The window's part, and the file's before and after it.
    out.resize(static_cast<std::size_t>(wanted));
    const std::span<std::uint8_t> all(out);
    if (start > position) {
        MatroskaParser::readInto(handle_, position, all.first(static_cast<std::size_t>(start - position)));
    }
    std::copy(window_.get() + (start - windowOffset_), window_.get() + (stop - windowOffset_),
              all.begin() + static_cast<std::ptrdiff_t>(start - position));
    if (end > stop) MatroskaParser::readInto(handle_, stop, all.subspan(static_cast<std::size_t>(stop - position)));
    return out;
}

// The length must not exceed windowCapacity, the size of the spare buffer. The members that
// describe the window change only after the last byte has arrived.
void ParseReader::refill(std::uint64_t position, std::uint64_t length) {
    if (!spare_) spare_ = std::make_unique_for_overwrite<std::uint8_t[]>(windowCapacity);
    const std::span<std::uint8_t> into(spare_.get(), static_cast<std::size_t>(length));
    std::uint64_t received = 0;
    try {
        // One readAt may deliver less than asked for, so the loop goes on from what was received;
        // 0 bytes means the end of the file.
        while (received < length) {
            const std::size_t got = handle_.readAt(position + received, into.subspan(static_cast<std::size_t>(received)));
            if (got == 0) break;
            received += got;
        }
    } catch (...) {
        rethrowReadFailure(position);
    }
    if (received < length) {
        throw MatroskaError::corruptedStructure("Unexpected end of file at offset " + std::to_string(position) +
                                                " (wanted " + std::to_string(length) + " bytes, got " +
                                                std::to_string(received) + ")");
    }
    // The old window becomes the next spare. After the first refill that is a null pointer, so the
    // second refill allocates once more and later ones reuse the two buffers.
    std::swap(window_, spare_);
    windowOffset_ = position;
    windowSize_ = length;
}

// Must be called from within a catch block, since a bare throw with no exception in flight ends
// the program. The handlers go from specific to general: std::bad_alloc would otherwise be caught
// as a std::exception and reported as a read error.
void rethrowReadFailure(std::uint64_t position) {
    try {
        throw;
    } catch (const MatroskaError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Read failed at offset " + std::to_string(position) + ": " +
                                     error.code().message());
    } catch (const std::exception& error) {
        throw MatroskaError::ioError("Read failed at offset " + std::to_string(position) + ": " +
                                     describe(error).sentence);
    }
}

} // namespace tessary
