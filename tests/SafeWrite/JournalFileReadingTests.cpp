#include "EBML/MatroskaError.hpp"
#include "Platform/FileHandle.hpp"
#include "SafeWrite/JournalReader.hpp"
#include "SafeWrite/RollbackJournal.hpp"
#include "support/JournalOriginals.hpp"
#include "support/JournalTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <functional>

// A journal read from its file, large original bytes left in it, is the
// journal its text decodes to, and its stored bytes are read back only as
// they were written.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using JournalTestSupport::readFile;
using JournalTestSupport::readText;
using JournalTestSupport::writeFile;
using testing::ScratchFolder;

// What reading gave: the record with every stored original byte read back into
// it, or the refusal's text.
struct Reading {
    std::optional<JournalRecord> record;
    std::string refusal;
    bool checksumMatches = false;

    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& reading, std::ostream* out) {
    *out << (reading.record ? "a record" : "refused: " + reading.refusal) << (reading.checksumMatches ? ", checksum ok" : "");
}

Reading fromText(const std::string& text) {
    try {
        return {.record = JournalRecord::decoded(text), .checksumMatches = JournalRecord::checksumMatches(text)};
    } catch (const MatroskaError& error) {
        return {.refusal = error.detail()};
    }
}

Reading fromFile(const fs::path& path, std::uint64_t longerThan) {
    try {
        FileHandle file = FileHandle::openForReading(path);
        JournalRecord::FromFile read = JournalRecord::read(file, longerThan);
        JournalRecord record = tessary::testing::withOriginalsRead(read.record, path);
        return {.record = std::move(record), .checksumMatches = read.checksumMatches};
    } catch (const MatroskaError& error) {
        return {.refusal = error.detail()};
    }
}

bool storesSome(const fs::path& path) {
    FileHandle file = FileHandle::openForReading(path);
    const JournalRecord record = JournalRecord::read(file).record;
    return std::any_of(record.ranges.begin(), record.ranges.end(),
                       [](const JournalByteRange& range) { return range.storedOriginal.has_value(); });
}

// Built in one pass: replacing in place moves the rest of a long text at every match.
std::string replacedAll(const std::string& text, std::string_view from, std::string_view to, std::size_t after = 0) {
    std::string replaced = text.substr(0, after);
    std::size_t done = after;
    for (std::size_t at = text.find(from, after); at != std::string::npos; at = text.find(from, done)) {
        replaced.append(text, done, at - done).append(to);
        done = at + from.size();
    }
    return replaced.append(text, done);
}

// A file of 1,300,000 patterned bytes and the journal of a write that turns
// most of it into a Void and copies part of it past its end: the Void's
// original bytes (two blocks) are long enough to stay in the journal file.
class LargeJournal : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(target, original);
        const std::vector<BytePatch> patches{
            {.offset = 10, .data = JournalTestSupport::patterned(40, 2)},
            {.offset = 100, .data = {0xEC, 0x01}, .fills = {{.at = 2, .length = 1'249'898}}},
            {.offset = 1'300'000, .data = {1, 2, 3}, .fills = {{.at = 3, .length = 200'000, .copiedFrom = 500}}},
        };
        const auto created = journal.createJournal({.url = target,
                                                    .originalFileSize = original.size(),
                                                    .patches = patches,
                                                    .plannedFinalFileSize = 1'500'003});
        RollbackJournal::finish(created.record);
        journalURL = created.journalURL;
        text = readText(journalURL);
    }

    void put(const std::string& journalText) const {
        writeFile(journalURL, ByteView(reinterpret_cast<const std::uint8_t*>(journalText.data()), journalText.size()));
    }

    ScratchFolder folder;
    fs::path target = folder / "film.mkv";
    Bytes original = JournalTestSupport::patterned(1'300'000, 1);
    RollbackJournal journal{folder / "Journal"};
    fs::path journalURL;
    std::string text;
};

TEST_F(LargeJournal, ReadsFromItsFileWhatItsTextDecodesTo) {
    ASSERT_TRUE(storesSome(journalURL));
    const std::string start = text.substr(0, text.find("\"originalBytes\":\"", text.find("\"offset\":100")) + 17);
    // Every string of the original bytes over a million characters long.
    const auto longBase64 = [](std::string tail) { return "\"" + std::string(1'048'572, 'A') + tail + "\""; };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> change;
    } cases[] = {
        {"as written", [](const std::string& t) { return t; }},
        {"every A of the large bytes written as an escape",
         [&](const std::string& t) { return replacedAll(t, "A", "\\u0041", start.size()); }},
        {"without its checksum, as earlier versions wrote it",
         [](const std::string& t) { return t.substr(0, t.rfind(",\"checksum\":\"")) + "}"; }},
        {"a long string under a key of another name",
         [](const std::string& t) { return "{\"note\":\"" + std::string(200'000, 'x') + "\"," + t.substr(1); }},
        {"a long path", [](const std::string& t) {
             return replacedAll(t, "\"targetPath\":\"", "\"targetPath\":\"" + std::string(100'000, 'p'));
         }},
        {"a path holding NUL", [](const std::string& t) { return replacedAll(t, "\"targetPath\":\"", "\"targetPath\":\"\\u0000"); }},
        {"padding inside the long original bytes",
         [&](const std::string& t) { return start + longBase64("AA==AAAA").substr(1) + t.substr(t.find('"', start.size()) + 1); }},
        {"long original bytes that are not Base64",
         [&](const std::string& t) { return start + longBase64("AAA*").substr(1) + t.substr(t.find('"', start.size()) + 1); }},
        {"an invalid UTF-8 byte in a long string",
         [](const std::string& t) { return "{\"note\":\"" + std::string(200'000, 'x') + "\xFF\"," + t.substr(1); }},
        {"a lone low surrogate in a long string",
         [](const std::string& t) { return "{\"note\":\"" + std::string(200'000, 'x') + "\\uDC00\"," + t.substr(1); }},
        {"a control character in a long string",
         [](const std::string& t) { return "{\"note\":\"" + std::string(200'000, 'x') + "\t\"," + t.substr(1); }},
        {"an end inside the long original bytes", [&](const std::string& t) { return t.substr(0, start.size() + 1'200'000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string changed = c.change(text);
        put(changed);
        const Reading expected = fromText(changed);
        EXPECT_EQ(fromFile(journalURL, JournalText::setAsideLength), expected);
        // Every string but the shortest left in the file.
        EXPECT_EQ(fromFile(journalURL, 4), expected);
    }
    EXPECT_TRUE(fromText(text).checksumMatches);
}

// A stored block that changed since it was written is never used: the reader
// refuses it, and a recovery of the journal fails and leaves the file alone.
TEST_F(LargeJournal, RefusesStoredBytesThatChanged) {
    FileHandle file = FileHandle::openForReading(journalURL);
    const JournalRecord record = JournalRecord::read(file).record;
    const JournalByteRange& stored = record.ranges[1];
    ASSERT_TRUE(stored.storedOriginal);
    ASSERT_EQ(stored.storedOriginal->blockStarts.size(), 2u);
    // The second block's first letter, changed to another letter: still Base64.
    std::string changed = text;
    const std::uint64_t at = stored.storedOriginal->blockStarts[1];
    changed[at] = changed[at] == 'B' ? 'C' : 'B';
    put(changed);

    JournalReader reader(record, journalURL);
    Bytes bytes(1000);
    reader.original(stored, 0, bytes);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), original.begin() + 100)) << "the first block is as it was";
    const auto error = ReaderTestSupport::errorOf(
        [&] { reader.original(stored, JournalStoredBytes::blockLength, std::span(bytes).first(1)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->detail(), "The rollback journal is not valid: its original bytes for offset 100 changed since it was written");

    const Bytes before = readFile(target);
    const auto summaries = journal.recoverPendingJournals();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries.front().outcome, RecoveredJournalSummary::Outcome::failed);
    EXPECT_EQ(readFile(target), before);
}

} // namespace
} // namespace tessary
