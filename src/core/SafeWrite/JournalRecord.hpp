#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"
#include "Platform/UUID.hpp"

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

// One byte range of a file as it was before a write, and what the write leaves there.
struct JournalByteRange {
    std::uint64_t offset = 0;
    Bytes originalBytes;
    std::optional<Bytes> plannedBytes; // the same length as originalBytes
    // What the write leaves, in pieces, where plannedBytes would repeat a large
    // run; absent in journals read back, where the pieces are made plannedBytes.
    std::optional<std::vector<JournalPiece>> plannedPieces;

    bool operator==(const JournalByteRange&) const = default;
};

// Bytes a write places at or beyond the file's old end.
struct JournalPlannedBytes {
    std::uint64_t offset = 0;
    Bytes bytes;
    // The bytes in pieces instead, as for a range; absent in journals read back.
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
    // large ranges is written without its whole text in memory.
    void encode(const std::function<void(std::string_view)>& write) const;
    // The bytes at the file position as the record says the file held them
    // before the write, from its ranges and cut-off tail; false when they do
    // not hold all of them.
    [[nodiscard]] bool originalBytesAt(std::uint64_t position, std::span<std::uint8_t> into) const;
    // Reads a journal file's text strictly: a missing required key, a value of the
    // wrong type, bad Base64, a date in another form, a bad UUID or a fingerprint
    // range whose start lies after its end throws MatroskaError::ioError. Keys of
    // other names are ignored; null counts as absent for optional keys. The
    // checksum is not looked at here (see checksumMatches).
    [[nodiscard]] static JournalRecord decoded(std::string_view text);
    // Whether a journal file's text is as it was written: true when its checksum
    // matches the bytes before it, or when it has none (journals of versions
    // before the checksum); false for a checksum that differs or is malformed.
    [[nodiscard]] static bool checksumMatches(std::string_view text);

    bool operator==(const JournalRecord&) const = default;
};

// The ISO 8601 form of the journal files: YYYY-MM-DDThh:mm:ssZ, in UTC.
[[nodiscard]] std::string journalDateText(std::chrono::sys_seconds date);
[[nodiscard]] std::optional<std::chrono::sys_seconds> journalDate(std::string_view text);

} // namespace tessary
