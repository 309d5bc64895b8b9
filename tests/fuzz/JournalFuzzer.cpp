// Rollback journal files as recovery finds them on a disk: decoded strictly,
// read from a file (long strings left in it) to the same record or the same
// refusal, written again to the same record, and checked against a file the
// way recovery checks whether the journaled write could have left it so. The
// same bytes as a copy record: refused as the journal is, or written again to
// the same record.
#include "FuzzSupport.hpp"
#include "../support/JournalOriginals.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/Base64.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileHandle.hpp"
#include "SafeWrite/CopyRecord.hpp"
#include "SafeWrite/JournalRecord.hpp"
#include "SafeWrite/RollbackJournal.hpp"

#include <optional>

using namespace tessary;

namespace {

// The file a decoded journal is compared with: 64 KiB of a repeating pattern.
const Fuzz::MemoryFile& target() {
    static Fuzz::MemoryFile file("journal-target");
    static const bool filled = [] {
        Bytes bytes(64 * 1024);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        file.replace(bytes);
        return true;
    }();
    (void)filled;
    return file;
}

// The journal as a file, read the way recovery reads it with every string of
// more than a few characters left in the file, its stored original bytes read
// back into the record; absent when it is refused.
std::optional<JournalRecord> readFromFile(ByteView bytes, bool& checksumMatches) {
    static Fuzz::MemoryFile file("journal");
    file.replace(bytes);
    try {
        FileHandle handle = FileHandle::openForReading(file.path());
        JournalRecord::FromFile read = JournalRecord::read(handle, 4);
        checksumMatches = read.checksumMatches;
        return tessary::testing::withOriginalsRead(read.record, file.path());
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::ioError);
        return std::nullopt;
    }
}

void checkCopyRecord(std::string_view text) {
    try {
        const CopyRecord record = CopyRecord::decoded(text);
        FUZZ_EXPECT(CopyRecord::decoded(record.encoded()) == record);
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::ioError);
    }
}

// Only canonical padded Base64 is decoded, so the bytes' encoding is the text again.
void checkBase64(std::string_view text) {
    const auto bytes = Base64::decoded(text);
    if (bytes) FUZZ_EXPECT(Base64::encoded(*bytes) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkBase64(Fuzz::textOf(ByteView(data, size)));
    checkCopyRecord(Fuzz::textOf(ByteView(data, size)));
    bool checksumMatches = false;
    const std::optional<JournalRecord> fromFile = readFromFile(ByteView(data, size), checksumMatches);
    std::optional<JournalRecord> record;
    try {
        record = JournalRecord::decoded(Fuzz::textOf(ByteView(data, size)));
    } catch (const MatroskaError& error) {
        FUZZ_EXPECT(error.kind() == MatroskaError::Kind::ioError);
        FUZZ_EXPECT(!fromFile);
        return 0;
    }
    FUZZ_EXPECT(fromFile && *fromFile == *record);
    FUZZ_EXPECT(checksumMatches == JournalRecord::checksumMatches(Fuzz::textOf(ByteView(data, size))));

    // Whatever was read can be written, and reads back as the same record.
    std::string written;
    try {
        written = record->encoded();
    } catch (const MatroskaError&) {
        FUZZ_EXPECT(!"a decoded journal can be encoded");
    }
    FUZZ_EXPECT(JournalRecord::decoded(written) == *record);

    try {
        (void)RollbackJournal::matchesPlannedWrite(*record, target().path());
    } catch (const MatroskaError&) {
    } catch (const FileError&) {
    }
    return 0;
}
