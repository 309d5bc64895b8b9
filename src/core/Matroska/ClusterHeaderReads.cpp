#include "Matroska/ClusterHeaderReads.hpp"

#include "EBML/EBMLCodec.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <span>

namespace tessary {
namespace {

// Enough jobs to keep a disk's queue busy and to spread the system calls of a
// warm walk; the walk itself reads too. Never all the cores: the window needs one.
constexpr std::size_t wantedReaders = 4;
// An identifier of up to 4 bytes and a size of up to 8.
constexpr std::size_t largestHeader = 12;

} // namespace

std::optional<EBMLElementHeader> decodeElementHeader(ByteView bytes, std::uint64_t position, std::uint64_t limit) {
    const auto id = EBMLCodec::readElementID(bytes, 0);
    if (!id) return std::nullopt;
    const auto size = EBMLCodec::readDataSize(bytes, static_cast<std::size_t>(id->length));
    if (!size) return std::nullopt;
    EBMLElementHeader header{
        .id = id->id,
        .offset = position,
        .idLength = id->length,
        .sizeLength = size->length,
        .dataSize = size->size,
    };
    header.endOffset = limit;
    if (size->size) {
        const auto end = CheckedArithmetic::add<std::uint64_t>(header.dataOffset(), *size->size);
        if (end && *end < limit) header.endOffset = *end;
    }
    return header;
}

ClusterHeaderReads::ClusterHeaderReads(FileHandle& handle, std::vector<std::uint64_t> positions, std::uint64_t limit,
                                       std::uint64_t headerLength, Helpers helpers)
    : handle_(handle), positions_(std::move(positions)), limit_(limit),
      headerLength_(std::min<std::uint64_t>(headerLength, largestHeader)) {
    // A walk reads no header where fewer than two bytes are left.
    std::erase_if(positions_, [limit](std::uint64_t at) { return at >= limit || limit - at < 2; });
    headers_.resize(positions_.size());
    outcomes_ = std::make_unique<std::atomic<int>[]>(positions_.size());
    const auto work = [this](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
            if (index >= positions_.size()) return;
            readOne(index);
        }
    };
    try {
        readers_.emplace(helpers, wantedReaders, work);
    } catch (const std::exception&) {
        // With fewer jobs, or none, the walk reads what they would have.
    }
}

void ClusterHeaderReads::readOne(std::size_t index) noexcept {
    const std::uint64_t at = positions_[index];
    const auto count = static_cast<std::size_t>(std::min(headerLength_, limit_ - at));
    std::array<std::uint8_t, largestHeader> buffer{};
    int outcome = leftToTheWalk;
    try {
        std::size_t received = 0;
        while (received < count) {
            const std::size_t got = handle_.readAt(at + received, std::span(buffer).subspan(received, count - received));
            if (got == 0) break;
            received += got;
        }
        if (received == count) {
            if (const auto header = decodeElementHeader(std::span(buffer).first(count), at, limit_)) {
                headers_[index] = *header;
                outcome = read;
            }
        }
    } catch (...) {
        // The walk reads it again and reports the failure as it words it.
    }
    outcomes_[index].store(outcome, std::memory_order_release);
    outcomes_[index].notify_all();
}

std::optional<EBMLElementHeader> ClusterHeaderReads::take(std::uint64_t position, std::uint64_t limit) {
    if (limit != limit_) return std::nullopt;
    const auto from = positions_.begin() + static_cast<std::ptrdiff_t>(cursor_);
    const auto found = std::lower_bound(from, positions_.end(), position);
    cursor_ = static_cast<std::size_t>(found - positions_.begin());
    if (found == positions_.end() || *found != position) return std::nullopt;

    std::atomic<int>& outcome = outcomes_[cursor_];
    int seen = outcome.load(std::memory_order_acquire);
    while (seen == pending) {
        // Reading the next header nobody has taken costs less than sleeping until this one is read.
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index < positions_.size()) {
            readOne(index);
        } else {
            outcome.wait(pending, std::memory_order_acquire);
        }
        seen = outcome.load(std::memory_order_acquire);
    }
    if (seen != read) return std::nullopt;
    return headers_[cursor_];
}

} // namespace tessary
