/*
 * Walks the bytes of a planned write part by part, without building the whole in memory. The
 * content is data with the fills spliced in, so forEachPiece alternates a stretch of data with a
 * fill and ends with the data left over. Two cursors drive this: inData counts the bytes of data
 * passed, while position is the place in the file and also moves over fills.
 */
#include "EBML/BytePatch.hpp"

#include "EBML/MatroskaError.hpp"

#include <algorithm>
#include <memory>

namespace tessary {
namespace {

constexpr std::uint64_t pieceSize = 1 << 20;

} // namespace

bool BytePatch::copiesOriginalBytes() const noexcept {
    return std::any_of(fills.begin(), fills.end(), [](const PatchFill& fill) { return fill.copiedFrom.has_value(); });
}

void BytePatch::forEachPiece(std::uint64_t from, std::uint64_t to, const OriginalBytes& original,
                             const std::function<void(std::uint64_t position, ByteView bytes)>& visit) const {
    from = std::max(from, offset);
    to = std::min(to, endOffset());
    if (from >= to) return;
    if (fills.empty()) {
        visit(from, ByteView(data).subspan(static_cast<std::size_t>(from - offset), static_cast<std::size_t>(to - from)));
        return;
    }
    std::unique_ptr<std::uint8_t[]> buffer;
    bool holdsZeros = false;
    // Walks data and fills in order; position is the file position of the part.
    std::uint64_t position = offset;
    std::uint64_t inData = 0;
    // Both cursors advance even when the stretch lies outside the range and nothing is visited.
    const auto literal = [&](std::uint64_t length) {
        const std::uint64_t start = std::max(from, position);
        const std::uint64_t end = std::min(to, position + length);
        if (start < end) {
            visit(start, ByteView(data).subspan(static_cast<std::size_t>(inData + (start - position)),
                                                static_cast<std::size_t>(end - start)));
        }
        inData += length;
        position += length;
    };
    for (const PatchFill& fill : fills) {
        // With offset 100, 10 bytes of data and a fill of 50 at 4, data covers 100 to 104, the
        // fill 104 to 154 and the last 6 bytes 154 to 160. Fills out of order would make this
        // subtraction wrap.
        literal(fill.at - inData);
        const std::uint64_t start = std::max(from, position);
        const std::uint64_t end = std::min(to, position + fill.length);
        // Filled by each copy before use, so never cleared for it; zeros are written only for a run of zeros.
        if (start < end && !buffer) buffer.reset(new std::uint8_t[pieceSize]);
        for (std::uint64_t at = start; at < end;) {
            const auto count = static_cast<std::size_t>(std::min(end - at, pieceSize));
            const std::span<std::uint8_t> piece(buffer.get(), count);
            if (fill.copiedFrom) {
                if (!original) throw MatroskaError::encodingError("A patch copies bytes no source was given for");
                // at - position is the distance into the fill, so a walk that begins midway copies
                // from the matching place.
                original(*fill.copiedFrom + (at - position), piece);
                holdsZeros = false;
            } else if (!holdsZeros) {
                // Clears the whole buffer, not just count bytes, so later zero pieces of any size
                // can reuse it.
                std::fill_n(buffer.get(), pieceSize, std::uint8_t{0});
                holdsZeros = true;
            }
            // The next piece may overwrite the buffer, so visit must not keep the view.
            visit(at, piece);
            at += count;
        }
        position += fill.length;
    }
    literal(data.size() - inData);
}

} // namespace tessary
