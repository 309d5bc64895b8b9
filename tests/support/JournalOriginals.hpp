#pragma once

#include "SafeWrite/JournalReader.hpp"
#include "SafeWrite/JournalRecord.hpp"

#include <cstddef>
#include <filesystem>

namespace tessary::testing {

// The record as read from its journal file, with the original bytes it left in
// the file read back into it, as a record made in memory carries them; so that
// both can be compared whole.
inline JournalRecord withOriginalsRead(const JournalRecord& read, const std::filesystem::path& journalFile) {
    JournalReader reader(read, journalFile);
    JournalRecord record = read;
    const auto held = [&](JournalByteRange& range, const JournalByteRange& stored) {
        if (!range.storedOriginal) return;
        range.originalBytes.resize(range.originalLength());
        reader.original(stored, 0, range.originalBytes);
        range.storedOriginal.reset();
    };
    for (std::size_t i = 0; i < record.ranges.size(); ++i) held(record.ranges[i], read.ranges[i]);
    if (record.truncatedTail) held(*record.truncatedTail, *read.truncatedTail);
    return record;
}

} // namespace tessary::testing
