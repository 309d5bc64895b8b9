#pragma once

#include "Platform/Base64.hpp"
#include "Platform/FileHandle.hpp"
#include "SafeWrite/JournalRecord.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace tessary {

// The bytes a journal record tells of, read a piece at a time so that no range
// stands whole in memory: the file's original bytes under each range, from the
// record or, where they stay in the journal file, from that file a block at a
// time, every block checked against its digest; and what the write leaves in
// a range or past the file's old end. The record must outlive the reader.
// Reading a journal file that cannot be read throws FileError; one whose
// block differs from its digest, MatroskaError::ioError.
class JournalReader {
public:
    // The most bytes the callers of this reader compare or write at a time.
    static constexpr std::uint64_t pieceLength = 1 << 20;

    JournalReader(const JournalRecord& record, std::filesystem::path journalFile);

    // The range's original bytes from from (counted from its offset) on.
    void original(const JournalByteRange& range, std::uint64_t from, std::span<std::uint8_t> into);
    // The original bytes at the file position, each from the last range that
    // holds it and the cut-off tail before all; false when the record does not
    // hold them all.
    [[nodiscard]] bool originalAt(std::uint64_t position, std::span<std::uint8_t> into);
    // What the write leaves in the range from from on; its length is plannedLength().
    void planned(const JournalByteRange& range, std::uint64_t from, std::span<std::uint8_t> into);
    // What the write appends, from from (counted from its offset) on.
    void planned(const JournalPlannedBytes& append, std::uint64_t from, std::span<std::uint8_t> into);

private:
    void pieces(const std::vector<JournalPiece>& pieces, std::uint64_t from, std::span<std::uint8_t> into);
    // The block of the stored bytes, decoded and checked; kept until another is read.
    ByteView block(const JournalByteRange& range, std::size_t index);

    const JournalRecord& record_;
    std::filesystem::path journalFile_;
    std::optional<FileHandle> file_;
    const JournalByteRange* cachedRange_ = nullptr;
    std::size_t cachedIndex_ = 0;
    // Reused from block to block, each filled before it is used.
    std::string raw_;
    std::string text_;
    Bytes cached_;
};

} // namespace tessary
