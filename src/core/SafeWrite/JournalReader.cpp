/*
 * Fills a caller's buffer with original or planned bytes of a journal record. Planned pieces that
 * are copies go back through originalAt, which picks the range holding each position and lets
 * original fetch from it; original takes stored bytes from block, which opens the journal file at
 * first need. One decoded block is kept, so reading a range from front to back decodes each block
 * once. That cache knows its range by address, so the record's ranges must stay where they are
 * while the reader is in use.
 */
#include "SafeWrite/JournalReader.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/FileError.hpp"
#include "Platform/SHA256.hpp"
#include "SafeWrite/JournalText.hpp"

#include <algorithm>

namespace tessary {
namespace {

[[noreturn]] void changed(std::uint64_t offset) {
    throw MatroskaError::ioError("The rollback journal is not valid: its original bytes for offset " +
                                 std::to_string(offset) + " changed since it was written");
}

} // namespace

JournalReader::JournalReader(const JournalRecord& record, std::filesystem::path journalFile)
    : record_(record), journalFile_(std::move(journalFile)) {}

ByteView JournalReader::block(const JournalByteRange& range, std::size_t index) {
    if (cachedRange_ == &range && cachedIndex_ == index) return cached_;
    const JournalStoredBytes& stored = *range.storedOriginal;
    // A range whose blocks were never learnt, or an index past them, is refused before it can
    // index the two lists.
    if (!stored.isWritten() || index >= stored.blockStarts.size() || index >= stored.blockDigests.size()) {
        changed(range.offset);
    }
    if (!file_) {
        try {
            file_.emplace(FileHandle::openForReading(journalFile_));
        } catch (const FileError& error) {
            // Opening is part of reading it, to the user.
            throw FileError("read", journalFile_, error.code());
        }
    }
    // The key is dropped before the buffers are overwritten: if the read or the check throws, a
    // later call must not take half-filled bytes for the old block.
    cachedRange_ = nullptr;
    JournalText::read(*file_, stored.blockText(index), raw_);
    // Only the last block may be short. With a length of two full blocks and 5 bytes, block 2 must
    // decode to exactly 5.
    const std::uint64_t expected =
        std::min(JournalStoredBytes::blockLength, stored.length - index * JournalStoredBytes::blockLength);
    if (!JournalText::unescapeASCII(raw_, text_) || !Base64::decode(text_, cached_) || cached_.size() != expected ||
        SHA256::digest(cached_) != stored.blockDigests[index]) {
        changed(range.offset);
    }
    cachedRange_ = &range;
    cachedIndex_ = index;
    return cached_;
}

// The caller keeps from + into.size() within the range's original length; held bytes are copied
// without a further test.
void JournalReader::original(const JournalByteRange& range, std::uint64_t from, std::span<std::uint8_t> into) {
    if (!range.storedOriginal) {
        std::copy_n(range.originalBytes.begin() + static_cast<std::ptrdiff_t>(from), into.size(), into.begin());
        return;
    }
    std::size_t done = 0;
    while (done < into.size()) {
        const std::uint64_t at = from + done;
        const ByteView bytes = block(range, static_cast<std::size_t>(at / JournalStoredBytes::blockLength));
        const auto inBlock = static_cast<std::size_t>(at % JournalStoredBytes::blockLength);
        // Only the first block can be entered in its middle; each later round starts at a block's
        // first byte.
        const std::size_t count = std::min(into.size() - done, bytes.size() - inBlock);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(inBlock), count,
                    into.begin() + static_cast<std::ptrdiff_t>(done));
        done += count;
    }
}

bool JournalReader::originalAt(std::uint64_t position, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const std::uint64_t at = position + done;
        const JournalByteRange* holder = nullptr;
        const auto holds = [&](const JournalByteRange& range) {
            // The first test keeps the subtraction from wrapping, and subtracting avoids an end
            // that could overflow.
            return range.offset <= at && at - range.offset < range.originalLength();
        };
        for (const JournalByteRange& range : record_.ranges) {
            if (holds(range)) holder = &range;
        }
        if (record_.truncatedTail && holds(*record_.truncatedTail)) holder = &*record_.truncatedTail;
        // The front of into may already be filled here, so its contents mean nothing after false.
        if (holder == nullptr) return false;
        const std::uint64_t from = at - holder->offset;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size() - done, holder->originalLength() - from));
        original(*holder, from, into.subspan(done, count));
        done += count;
    }
    return true;
}

// Walks the pieces in order, as they have no index. For pieces of 10 and 20 bytes, from 15 and a
// buffer of 8, the first ends at 10 and is passed over; the second gives 8 bytes from its own
// offset 5.
void JournalReader::pieces(const std::vector<JournalPiece>& pieces, std::uint64_t from, std::span<std::uint8_t> into) {
    std::uint64_t position = 0;
    std::size_t done = 0;
    for (const JournalPiece& piece : pieces) {
        if (done == into.size()) return;
        const std::uint64_t end = position + piece.length();
        if (from + done < end) {
            const std::uint64_t inPiece = from + done - position;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size() - done, end - (from + done)));
            const std::span<std::uint8_t> part = into.subspan(done, count);
            if (piece.bytes) {
                std::copy_n(piece.bytes->begin() + static_cast<std::ptrdiff_t>(inPiece), count, part.begin());
            } else if (piece.copyOf) {
                // The journal's reading checked that its original bytes hold every copy.
                if (!originalAt(piece.copyOf->start + inPiece, part)) changed(piece.copyOf->start);
            } else {
                std::fill(part.begin(), part.end(), std::uint8_t{0});
            }
            done += count;
        }
        position = end;
    }
}

// A range without planned pieces must have planned bytes, as these are dereferenced untested.
void JournalReader::planned(const JournalByteRange& range, std::uint64_t from, std::span<std::uint8_t> into) {
    if (range.plannedPieces) {
        pieces(*range.plannedPieces, from, into);
    } else {
        std::copy_n(range.plannedBytes->begin() + static_cast<std::ptrdiff_t>(from), into.size(), into.begin());
    }
}

void JournalReader::planned(const JournalPlannedBytes& append, std::uint64_t from, std::span<std::uint8_t> into) {
    if (append.pieces) {
        pieces(*append.pieces, from, into);
    } else {
        std::copy_n(append.bytes.begin() + static_cast<std::ptrdiff_t>(from), into.size(), into.begin());
    }
}

} // namespace tessary
