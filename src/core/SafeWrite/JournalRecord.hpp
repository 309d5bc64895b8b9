#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"
#include "Platform/SHA256.hpp"
#include "Platform/UUID.hpp"
#include "SafeWrite/JournalText.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// A part of what a write leaves somewhere, told without repeating what the
// journal holds already: bytes, a run of zeros, or the file's bytes before the
// write over a range (which lies inside the journal's original bytes).
struct JournalPiece {
    std::optional<Bytes> bytes;
    std::uint64_t zeros = 0;
    std::optional<ByteRange> copyOf;

    [[nodiscard]] std::uint64_t length() const noexcept {
        return bytes ? bytes->size() : copyOf ? copyOf->length() : zeros;
    }

    bool operator==(const JournalPiece&) const = default;
};

// Original bytes that the journal file holds and the record does not, so that
// no large range stands in memory: the Base64 text of each block of
// blockLength bytes (the last may be shorter) and its SHA-256, which every read
// of the block is checked against. A record that is still to be written knows
// only their length: they are then read from the file the write changes.
struct JournalStoredBytes {
    static constexpr std::uint64_t blockLength = 786'432;

    std::uint64_t length = 0;
    // Where each block's text starts in the journal file; the last one's ends at textEnd.
    std::vector<std::uint64_t> blockStarts;
    std::uint64_t textEnd = 0;
    std::vector<SHA256::Digest> blockDigests;

    [[nodiscard]] bool isWritten() const noexcept { return !blockStarts.empty() || length == 0; }
    // The block's text in the journal file.
    [[nodiscard]] ByteRange blockText(std::size_t block) const noexcept {
        return {.start = blockStarts[block], .end = block + 1 < blockStarts.size() ? blockStarts[block + 1] : textEnd};
    }

    bool operator==(const JournalStoredBytes&) const = default;
};

// One byte range of a file as it was before a write, and what the write leaves there.
struct JournalByteRange {
    std::uint64_t offset = 0;
    Bytes originalBytes;
    std::optional<Bytes> plannedBytes; // the same length as the original bytes
    // What the write leaves, in pieces, where plannedBytes would repeat a large
    // run (zeros, or bytes the journal holds already).
    std::optional<std::vector<JournalPiece>> plannedPieces;
    // The original bytes when they stay in the journal file; originalBytes is then empty.
    std::optional<JournalStoredBytes> storedOriginal;

    [[nodiscard]] std::uint64_t originalLength() const noexcept {
        return storedOriginal ? storedOriginal->length : originalBytes.size();
    }
    // The length of what the write leaves; absent when the range does not say.
    [[nodiscard]] std::optional<std::uint64_t> plannedLength() const noexcept;

    bool operator==(const JournalByteRange&) const = default;
};

// Bytes a write places at or beyond the file's old end.
struct JournalPlannedBytes {
    std::uint64_t offset = 0;
    Bytes bytes;
    // The bytes in pieces instead, as for a range.
    std::optional<std::vector<JournalPiece>> pieces;

    [[nodiscard]] std::uint64_t length() const noexcept {
        if (!pieces) return bytes.size();
        std::uint64_t total = 0;
        for (const JournalPiece& piece : *pieces) total += piece.length();
        return total;
    }

    bool operator==(const JournalPlannedBytes&) const = default;
};

// A hash of fixed ranges of a file's audio and video data, which tells the same
// file from another one later.
struct JournalFingerprint {
    std::vector<ByteRange> ranges;
    std::string sha256; // 64 lower-case hexadecimal digits

    bool operator==(const JournalFingerprint&) const = default;
};

// The content of one rollback journal file: everything needed to undo one
// in-place write, and to tell whether the file on the disk is still in a state
// that write could have left it in.
// Paths are kept as the file system's bytes, which need not be UTF-8; the file
// then carries them in Base64 beside a readable form.
struct JournalRecord {
    UUID id;
    std::string targetPath; // exactly as the written file's path was given
    std::uint64_t originalFileSize = 0;
    std::optional<std::string> clusterSHA256Hex; // kept for information only
    std::chrono::sys_seconds createdAt{};
    std::vector<JournalByteRange> ranges; // in the order of the patches they come from
    std::optional<std::string> volumePath;
    std::optional<JournalFingerprint> fingerprint;
    std::optional<std::vector<JournalPlannedBytes>> plannedAppends;
    std::optional<std::uint64_t> plannedFinalFileSize;
    // When the write ends the file earlier: the bytes from the planned final size
    // to the old end, which no range holds, so that a rollback can put them back.
    // Absent in journals of writes that do not shrink the file.
    std::optional<JournalByteRange> truncatedTail;

    // One compact JSON object, absent fields left out, every slash escaped, and
    // a checksum of everything before it as its last member. A path that is not
    // UTF-8 is written readably with replacement characters and, under the same
    // key with "Bytes" added, as its bytes. Throws MatroskaError::encodingError.
    [[nodiscard]] std::string encoded() const;
    // The same text handed out in pieces of bounded size, so that a journal of
    // large ranges is written without its whole text in memory. Throws
    // MatroskaError::encodingError for original bytes the record leaves in a file.
    void encode(const std::function<void(std::string_view)>& write) const;
    // The same for a record about to be written, whose stored original bytes
    // are read through original (from the file before the write) a block at a
    // time: each range's storedOriginal learns where its blocks' text went and
    // their digests.
    void encodeStoring(const std::function<void(std::string_view)>& write,
                       const std::function<void(std::uint64_t position, std::span<std::uint8_t> into)>& original);
    // Whether the ranges and the cut-off tail hold the original bytes of every
    // position of the range.
    [[nodiscard]] bool holdsOriginal(ByteRange range) const;
    // Reads a journal file's text strictly: a missing required key, a value of the
    // wrong type, bad Base64, a date in another form, a bad UUID, a fingerprint
    // range whose start lies after its end, or pieces that do not fill their range
    // or copy bytes the journal does not hold throw MatroskaError::ioError. Keys of
    // other names are ignored; null counts as absent for optional keys. The
    // checksum is not looked at here (see checksumMatches).
    [[nodiscard]] static JournalRecord decoded(std::string_view text);

    // A journal file read as decoded reads its text, and whether its checksum
    // matches, in bounded memory: original bytes whose text is longer than
    // longerThan stay in the file (storedOriginal), checked once here block by
    // block; other long strings are read whole. Throws as decoded does, and
    // FileError when the file cannot be read. (A small longerThan lets tests
    // reach the file's paths with small journals.)
    struct FromFile;
    [[nodiscard]] static FromFile read(FileHandle& journalFile, std::uint64_t longerThan = JournalText::setAsideLength);
    // Whether a journal file's text is as it was written: true when its checksum
    // matches the bytes before it, or when it has none (journals of versions
    // before the checksum); false for a checksum that differs or is malformed.
    [[nodiscard]] static bool checksumMatches(std::string_view text);

    bool operator==(const JournalRecord&) const = default;
};

struct JournalRecord::FromFile {
    JournalRecord record;
    bool checksumMatches = false;
};

// The ISO 8601 form of the journal files: YYYY-MM-DDThh:mm:ssZ, in UTC.
[[nodiscard]] std::string journalDateText(std::chrono::sys_seconds date);
[[nodiscard]] std::optional<std::chrono::sys_seconds> journalDate(std::string_view text);

} // namespace tessary
