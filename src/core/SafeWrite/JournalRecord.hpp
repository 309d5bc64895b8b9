#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"
#include "Platform/UUID.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One byte range of a file as it was before a write, and what the write leaves there.
struct JournalByteRange {
    std::uint64_t offset = 0;
    Bytes originalBytes;
    std::optional<Bytes> plannedBytes; // the same length as originalBytes

    bool operator==(const JournalByteRange&) const = default;
};

// Bytes a write places at or beyond the file's old end.
struct JournalPlannedBytes {
    std::uint64_t offset = 0;
    Bytes bytes;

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
