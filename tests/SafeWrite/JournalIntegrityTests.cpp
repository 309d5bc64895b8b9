/*
 * Damages the text of a rollback journal in several ways and checks that recovery refuses it,
 * leaving both the target and the journal file as they were. The fixture makes a journal for a
 * small file, keeps its text, then patches the file by hand, so a test starts where a crashed
 * write would have stopped. Its tests put a changed text in the journal's place, run recovery and
 * compare the summaries and the bytes on disk. The last test needs no files: it encodes and
 * decodes a record to show how paths survive the JSON text.
 */
#include "EBML/MatroskaError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/Text.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/JournalTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <functional>

// A journal is applied only as it was written, and a path is kept byte for byte.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using JournalTestSupport::namesIn;
using JournalTestSupport::readFile;
using JournalTestSupport::readText;
using JournalTestSupport::writeFile;
using testing::ScratchFolder;
using Outcome = RecoveredJournalSummary::Outcome;

// Changes the first match only. With no match it throws, so that a case cannot go on with an
// undamaged journal.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in the journal");
    return text.replace(at, from.size(), to);
}

// A 4096-byte file, patched at two places by a write that crashed after its
// patches, and the journal that write left.
class DamagedJournal : public ::testing::Test {
protected:
    // The journal is made while the file still holds its original bytes, because those are what
    // recovery has to bring back. The patches follow directly through a file handle, which leaves
    // the journal pending.
    void SetUp() override {
        writeFile(target, original);
        const auto created = journal.createJournal({.url = target,
                                                    .originalFileSize = original.size(),
                                                    .patches = patches,
                                                    .plannedFinalFileSize = original.size(),
                                                    .fingerprintRanges = MatroskaWriter::fingerprintRanges({{1000, 2000}})});
        RollbackJournal::finish(created.record);
        journalURL = created.journalURL;
        intact = readText(journalURL);
        auto file = FileHandle::openForUpdating(target);
        for (const BytePatch& patch : patches) file.writeAll(patch.offset, patch.data);
        patched = readFile(target);
    }

    void putJournal(const std::string& text) const {
        writeFile(journalURL, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    // The order of these members matters: the paths are built from the folder, and the journal
    // from its path.
    ScratchFolder folder;
    fs::path target = folder / "film.mkv";
    fs::path journalFolder = folder / "Journal";
    Bytes original = JournalTestSupport::patterned(4096, 1);
    // The patches cover bytes 100 to 299 and 3000 to 3095, inside the 4096, so the file keeps its
    // length.
    std::vector<BytePatch> patches{{.offset = 100, .data = JournalTestSupport::patterned(200, 2)},
                                   {.offset = 3000, .data = JournalTestSupport::patterned(96, 3)}};
    RollbackJournal journal{journalFolder};
    fs::path journalURL;
    std::string intact;
    Bytes patched;
};

TEST_F(DamagedJournal, IsNeverApplied) {
    const std::string damaged =
        MatroskaError::ioError("The rollback journal is not valid: its checksum does not match its content")
            .errorDescription();
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    } cases[] = {
        // Applied, it would cut 96 bytes of the file off.
        {"the original size", [](const std::string& text) {
             return replaced(text, "\"originalFileSize\":4096", "\"originalFileSize\":4000");
         }},
        {"where a range goes", [](const std::string& text) {
             // The moved range would end at byte 3096, still inside the file, so its bounds alone
             // do not give the damage away.
             return replaced(text, "\"offset\":3000", "\"offset\":3001");
         }},
        {"an original byte", [](const std::string& text) {
             const std::string key = "\"originalBytes\":\"";
             const auto at = text.find(key) + key.size();
             std::string changed = text;
             // Another Base64 letter takes the first one's place, so the text still decodes, but
             // to a different byte.
             changed[at] = changed[at] == 'A' ? 'B' : 'A';
             return changed;
         }},
        {"the checksum", [](const std::string& text) {
             std::string changed = text;
             const auto at = text.rfind('"') - 1; // its last digit
             changed[at] = changed[at] == '0' ? '1' : '0';
             return changed;
         }},
        {"the checksum, moved", [](const std::string& text) {
             // Cuts the last member out and puts it first: {"a":1,"checksum":"x"} becomes
             // {"checksum":"x","a":1}. The members and values are the same, yet the journal must
             // be refused.
             const auto at = text.rfind(",\"checksum\"");
             return replaced(text.substr(0, at) + "}", "{", "{" + text.substr(at + 1, text.size() - at - 2) + ",");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the patched file, whatever the one before did to it.
        writeFile(target, patched);
        const std::string text = c.damage(intact);
        putJournal(text);
        const RecoveredJournalSummary failed{
            .targetPath = target.string(), .outcome = Outcome::failed, .errorMessage = damaged};
        EXPECT_EQ(journal.recoverPendingJournals(), std::vector<RecoveredJournalSummary>{failed});
        // A write of the file hears of it too, and does not go on.
        EXPECT_EQ(journal.recoverPendingJournals(target.string()), std::vector<RecoveredJournalSummary>{failed});
        EXPECT_EQ(readFile(target), patched) << "the file is untouched";
        EXPECT_EQ(readText(journalURL), text) << "the journal stays";
    }

    // The intact text still restores the file after all the refusals, which shows that the damage
    // alone caused them.
    putJournal(intact);
    EXPECT_EQ(journal.recoverPendingJournals(),
              (std::vector<RecoveredJournalSummary>{{.targetPath = target.string(), .outcome = Outcome::restored}}));
    EXPECT_EQ(readFile(target), original);
}

TEST_F(DamagedJournal, OneWithoutAChecksumIsReadAsBefore) {
    // The form earlier versions wrote: the same text without its last member.
    const auto at = intact.rfind(",\"checksum\":\"");
    ASSERT_NE(at, std::string::npos);
    // The fixed characters come to 15 and the checksum to 64, so the cut takes 79 characters and
    // no other member.
    ASSERT_EQ(intact.size() - at, std::string(",\"checksum\":\"\"}").size() + 64);
    putJournal(intact.substr(0, at) + "}");
    EXPECT_EQ(journal.recoverPendingJournals(),
              (std::vector<RecoveredJournalSummary>{{.targetPath = target.string(), .outcome = Outcome::restored}}));
    EXPECT_EQ(readFile(target), original);
    // A journal that was applied is removed, unlike the refused ones.
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

TEST(JournalRecordPaths, KeepsTheBytesOfNamesThatAreNotUTF8) {
    JournalRecord record{.id = UUID::random(),
                         .targetPath = "/media/Caf\xE9/Film \xFF\xFE.mkv", // Latin-1 and stray bytes
                         .originalFileSize = 1,
                         .ranges = {{.offset = 0, .originalBytes = {1}, .plannedBytes = Bytes{2}}},
                         .volumePath = "/media/Caf\xE9"};
    const std::string text = record.encoded();
    EXPECT_TRUE(Text::isValidUTF8(text));
    EXPECT_EQ(JournalRecord::decoded(text), record);
    EXPECT_TRUE(JournalRecord::checksumMatches(text));
    // Readable for people, with replacement characters.
    EXPECT_NE(text.find("\"targetPath\":\"\\/media\\/Caf\uFFFD\\/Film "), std::string::npos) << text;
    // Replacement characters cannot be turned back into the bytes they stand for, so the exact
    // path needs a member of its own.
    EXPECT_NE(text.find("\"targetPathBytes\":\""), std::string::npos) << text;

    // UTF-8 paths are written as they always were.
    record.targetPath = "/media/Café/Film.mkv";
    // Both paths change, because the search below matches any key that ends in PathBytes.
    record.volumePath = "/media/Café";
    const std::string plain = record.encoded();
    EXPECT_EQ(plain.find("PathBytes\""), std::string::npos) << plain;
    // Slashes are escaped, while é stays as its own UTF-8 bytes.
    EXPECT_NE(plain.find("\"targetPath\":\"\\/media\\/Café\\/Film.mkv\""), std::string::npos) << plain;
    EXPECT_EQ(JournalRecord::decoded(plain), record);
}

} // namespace
} // namespace tessary
