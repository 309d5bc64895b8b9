/*
 * Answers a read from the window when it holds the whole range, refills the window from the
 * requested position for other small reads, and passes the rest straight to the file.
 */
#include "EBML/ParseReader.hpp"

#include "EBML/MatroskaParser.hpp"

#include <algorithm>

namespace tessary {

Bytes ParseReader::read(std::uint64_t position, std::int64_t count) {
    if (count <= 0) return {};
    const auto wanted = static_cast<std::uint64_t>(count);

    // Compared by differences so that positions from file data cannot overflow.
    if (position >= windowOffset_ && position - windowOffset_ <= window_.size() &&
        wanted <= window_.size() - (position - windowOffset_)) {
        const auto first = window_.begin() + static_cast<std::ptrdiff_t>(position - windowOffset_);
        return Bytes(first, first + static_cast<std::ptrdiff_t>(wanted));
    }

    if (wanted < windowCapacity && position < fileSize_ && wanted <= fileSize_ - position) {
        // The refill is cut at the end of the file: with 100 bytes left, a request for 10 loads
        // 100.
        const std::uint64_t length = std::min(fileSize_ - position, windowCapacity);
        Bytes refill = MatroskaParser::readBytes(handle_, position, static_cast<std::int64_t>(length));
        window_ = std::move(refill);
        windowOffset_ = position;
        return Bytes(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(wanted));
    }

    return MatroskaParser::readBytes(handle_, position, count);
}

} // namespace tessary
