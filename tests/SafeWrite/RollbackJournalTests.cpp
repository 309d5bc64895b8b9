/*
 * Checks how rollback journals are made, encoded, removed and retired, using real files in a
 * scratch folder. A fixture test asks createJournal for a journal of planned patches, then
 * compares the returned record with the text on disk and with the set of active ids, which is
 * shared by the whole process. Failures are injected through FileSystemCalls::ScopedCalls, whose
 * overrides last until their block ends, so checks placed after the block run on the real system
 * calls. A created id stays active until finish is called on its record, and the journal file
 * outlives that call. The decoding and default-folder tests need no files.
 */
#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/JournalTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string_view>

namespace tessary {
namespace {

using JournalTestSupport::TestVolumes;
using JournalTestSupport::namesIn;
using JournalTestSupport::readFile;
using JournalTestSupport::readText;
using JournalTestSupport::writeFile;
using testing::ScratchFolder;
using Kind = MatroskaError::Kind;

// A file of 1000 patterned bytes and a journal folder that does not exist yet.
class RollbackJournalFiles : public ::testing::Test {
protected:
    // createJournal reads the bytes about to be overwritten from the target itself, so the file
    // has to stand on disk with this exact content before create() is called.
    void SetUp() override { writeFile(target, original); }

    // Only journals the write; the patches are not applied here. The old size comes from original,
    // not from the disk, so the target must still have its first content. With no fingerprint
    // ranges the record carries no fingerprint.
    RollbackJournal::CreatedJournal create(const std::vector<BytePatch>& patches, std::uint64_t finalSize,
                                           const std::vector<ByteRange>& fingerprint = {}) {
        return journal.createJournal({.url = target,
                                      .originalFileSize = original.size(),
                                      .patches = patches,
                                      .plannedFinalFileSize = finalSize,
                                      .fingerprintRanges = fingerprint});
    }

    // Members are initialised in the order of declaration: the two paths below are built from
    // folder, and journal is given journalFolder and volumes. Moving any of them up would use an
    // object not yet made.
    ScratchFolder folder;
    std::filesystem::path target = folder / "film.mkv";
    std::filesystem::path journalFolder = folder / "data" / "Tessary" / "Journal";
    Bytes original = JournalTestSupport::patterned(1000, 1);
    TestVolumes volumes;
    RollbackJournal journal{journalFolder, volumes};
};

// Planned bytes are those left once the whole list has been written in order, not the data of the
// one patch. Five patches give three ranges: the empty one is dropped, and the one that starts
// beyond the old end has nothing to overwrite.
TEST_F(RollbackJournalFiles, RecordsWhatEachPatchOverwritesAndLeaves) {
    const Bytes a = JournalTestSupport::patterned(100, 2), b = JournalTestSupport::patterned(100, 3),
                c = JournalTestSupport::patterned(50, 4), d = JournalTestSupport::patterned(30, 5);
    // With an old size of 1000, a covers 900..<1000, b 950..<1050, c 1200..<1250 and d 920..<950.
    // The final size of 1250 is the end of c, and no patch writes 1050..<1200.
    const auto created = create({{.offset = 900, .data = a},     // ends exactly at the old end
                                 {.offset = 950, .data = b},     // reaches beyond it; overlaps the first
                                 {.offset = 1200, .data = c},    // wholly beyond it
                                 {.offset = 10, .data = {}},     // no data
                                 {.offset = 920, .data = d}},    // overlaps both, written last
                                1250);
    const JournalRecord& record = created.record;

    ASSERT_EQ(record.ranges.size(), 3u);
    // Takes the half-open part from..<to and does not check it against the size. Iterator offsets
    // are signed, hence the casts.
    const auto slice = [](const Bytes& bytes, std::size_t from, std::size_t to) {
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
    };
    // The first range: a, then b over its second half, then d over 920..<950.
    Bytes planned = a;
    // b starts 50 bytes into a (950 - 900), and only its first 50 bytes lie below the old end at
    // 1000.
    std::copy(b.begin(), b.begin() + 50, planned.begin() + 50);
    // d starts at 920 - 900 = 20, so it replaces 20..<50 of this range.
    std::copy(d.begin(), d.end(), planned.begin() + 20);
    EXPECT_EQ(record.ranges[0], (JournalByteRange{900, slice(original, 900, 1000), planned}));
    // d stops at 950, just where b begins, so the second range keeps b's own bytes.
    Bytes plannedB = slice(b, 0, 50);
    EXPECT_EQ(record.ranges[1], (JournalByteRange{950, slice(original, 950, 1000), plannedB}));
    EXPECT_EQ(record.ranges[2], (JournalByteRange{920, slice(original, 920, 950), d}));

    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(record.plannedAppends.has_value());
    // What lands past the old end is kept apart, since there are no original bytes for it: the
    // second half of b at 1000, and c whole at 1200. The unwritten gap between them is not listed.
    EXPECT_EQ(*record.plannedAppends, (std::vector<JournalPlannedBytes>{{1000, slice(b, 50, 100)}, {1200, c}}));
    EXPECT_EQ(record.plannedFinalFileSize, 1250u);
    // The file grows from 1000 to 1250, so no tail is lost.
    EXPECT_FALSE(record.truncatedTail.has_value());
    EXPECT_FALSE(record.fingerprint.has_value());
    // The volume is the answer of the VolumeRoot that the journal was built with, not something
    // cut out of the target path.
    EXPECT_EQ(record.volumePath, "/");
    EXPECT_EQ(record.targetPath, target.string());
    EXPECT_EQ(record.originalFileSize, 1000u);

    // The folder was made with its parents; the file carries the upper-case id.
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{record.id.text() + ".tessary-journal"});
    EXPECT_EQ(created.journalURL, journalFolder / (record.id.text() + ".tessary-journal"));
    EXPECT_EQ(record.id.text(), UUID::parse(record.id.text())->text());
    // The text on disk has to hold the full record, since after a crash it is all that a recovery
    // can read.
    EXPECT_EQ(JournalRecord::decoded(readText(created.journalURL)), record);
    // The journal holds bytes copied from the user's file, so nobody but the owner may read it.
    // The comparison is exact: an extra permission bit fails it.
    EXPECT_EQ(std::filesystem::status(created.journalURL).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Recovery passes over journals whose id is in this set. An id left in it after the write has
    // ended would keep its journal from being recovered in this process.
    EXPECT_TRUE(RollbackJournal::active().contains(record.id));
    RollbackJournal::finish(record);
    EXPECT_FALSE(RollbackJournal::active().contains(record.id));
    EXPECT_EQ(readFile(target), original) << "making a journal changes nothing";
}

// The planned size of 700 is below the old 1000, so 700..<1000 is stored as a truncated tail. It
// has no planned bytes because the write leaves nothing there.
TEST_F(RollbackJournalFiles, KeepsTheTailThatAShorterFileLoses) {
    const auto created =
        create({{.offset = 100, .data = JournalTestSupport::patterned(20, 2)}}, 700, {{0, 50}, {600, 1000}});
    const JournalRecord& record = created.record;
    ASSERT_TRUE(record.truncatedTail.has_value());
    EXPECT_EQ(record.truncatedTail->offset, 700u);
    EXPECT_EQ(record.truncatedTail->originalBytes, Bytes(original.begin() + 700, original.end()));
    EXPECT_FALSE(record.truncatedTail->plannedBytes.has_value());
    ASSERT_TRUE(record.fingerprint.has_value());
    // The expected hash is taken from the target after the journal was made. That works because
    // journalling does not change the file. The second range runs to 1000, past the planned end,
    // so the hash covers the old content.
    EXPECT_EQ(record.fingerprint->sha256, FileRanges::fileSHA256(target, {{0, 50}, {600, 1000}}));
    EXPECT_EQ(JournalRecord::decoded(readText(created.journalURL)), record);
    RollbackJournal::finish(record);
}

TEST_F(RollbackJournalFiles, WritesCompactJSONAndLeavesAbsentKeysOut) {
    // Gives no volume for any path, which leaves volumePath without a value and so its key out of
    // the text.
    struct NoVolume final : VolumeRoot {
        std::optional<std::filesystem::path> volumeOf(const std::filesystem::path&) const override { return {}; }
    } noVolume;
    RollbackJournal bare(journalFolder, noVolume);
    const std::vector<BytePatch> patches{{.offset = 0, .data = {1, 2}}};
    // No fingerprint ranges are given and the size stays at 1000, so the fingerprint and the
    // truncated tail are absent too.
    const auto created =
        bare.createJournal({.url = target, .originalFileSize = 1000, .patches = patches, .plannedFinalFileSize = 1000});
    // Finishing first is fine: it takes the id out of the active set and leaves the file to be
    // read below.
    RollbackJournal::finish(created.record);
    const std::string text = readText(created.journalURL);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The search runs over the whole text, the target path included, so the test counts on a
    // scratch folder whose path has no space.
    EXPECT_EQ(text.find(' '), std::string::npos);
    // The bare word null is looked for as well: an absent value must leave its key out, not write
    // the key with null.
    for (const char* key : {"\"fingerprint\"", "\"volumePath\"", "\"clusterSHA256Hex\"", "\"truncatedTail\"", "null"}) {
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    }
    // Every slash of the path is escaped.
    std::string escaped;
    // A path such as /a/b is expected as \/a\/b. Both branches build a std::string so that the
    // conditional has one type.
    for (const char c : target.string()) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    EXPECT_NE(text.find("\"targetPath\":\"" + escaped + "\""), std::string::npos) << text;
    // This also pins the order of the keys, with id first.
    EXPECT_TRUE(text.starts_with("{\"id\":\"" + created.record.id.text() + "\""));
}

// Missing required keys, wrong types and malformed values are refused, while unknown keys are
// passed over and null counts as absent for optional ones. A refusal has to be a MatroskaError of
// kind ioError.
TEST(JournalRecordCoding, DecodesStrictly) {
    const std::string id = "\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\"";
    // Valid but for the missing ranges, which the cases add. The size is 2^64 - 1, the largest a
    // 64-bit field holds, and the date is a leap day that exists in 2024 but not in 2023.
    const std::string base = id + ",\"targetPath\":\"\\/a\\/b.mkv\",\"originalFileSize\":18446744073709551615,"
                                  "\"createdAt\":\"2024-02-29T23:59:59Z\"";
    // Puts the braces around the body and turns the outcome into a bool. An exception of another
    // type is not caught and fails the test.
    const auto decodes = [](const std::string& body) {
        try {
            (void)JournalRecord::decoded("{" + body + "}");
            return true;
        } catch (const MatroskaError& error) {
            EXPECT_EQ(error.kind(), Kind::ioError);
            return false;
        }
    };
    // Several cases differ from an accepted one in a single detail: "AAE" lacks the padding of
    // "AAE=", the pair [10,5] runs backwards where [5,10] does not, and the id without hyphens is
    // refused while the lower-case one with them is taken.
    const struct {
        std::string body;
        bool decodes;
    } cases[] = {
        {base + ",\"ranges\":[]", true},
        {base, false}, // no ranges
        {base + ",\"ranges\":[],\"other\":{\"x\":1}", true},
        {base + ",\"ranges\":[],\"volumePath\":null,\"fingerprint\":null", true},
        {base + ",\"ranges\":[{\"offset\":1,\"originalBytes\":\"AAE=\"}]", true},
        {base + ",\"ranges\":[{\"offset\":1,\"originalBytes\":\"AAE=\",\"plannedBytes\":null}]", true},
        {base + ",\"ranges\":[{\"offset\":1}]", false},
        {base + ",\"ranges\":[{\"offset\":1,\"originalBytes\":\"AAE\"}]", false}, // bad Base64
        {base + ",\"ranges\":[{\"offset\":-1,\"originalBytes\":\"AAE=\"}]", false},
        {base + ",\"ranges\":[{\"offset\":1.5,\"originalBytes\":\"AAE=\"}]", false},
        {base + ",\"ranges\":[],\"fingerprint\":{\"ranges\":[[5,10]],\"sha256\":\"ab\"}", true},
        {base + ",\"ranges\":[],\"fingerprint\":{\"ranges\":[[10,5]],\"sha256\":\"ab\"}", false},
        {base + ",\"ranges\":[],\"fingerprint\":{\"ranges\":[[10]],\"sha256\":\"ab\"}", false},
        {base + ",\"ranges\":[],\"plannedAppends\":[{\"offset\":3}]", false},
        {base + ",\"ranges\":[],\"plannedFinalFileSize\":\"12\"", false},
        {base + ",\"ranges\":[],\"truncatedTail\":{\"offset\":3,\"originalBytes\":\"AAE=\"}", true},
        {id + ",\"targetPath\":\"x\",\"originalFileSize\":1,\"createdAt\":\"2024-02-29T23:59:59.5Z\",\"ranges\":[]", false},
        {id + ",\"targetPath\":\"x\",\"originalFileSize\":1,\"createdAt\":\"2023-02-29T10:00:00Z\",\"ranges\":[]", false},
        {id + ",\"targetPath\":\"x\",\"originalFileSize\":1,\"createdAt\":\"2024-01-01 10:00:00Z\",\"ranges\":[]", false},
        {"\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"targetPath\":\"x\",\"originalFileSize\":1,"
         "\"createdAt\":\"2024-01-01T10:00:00Z\",\"ranges\":[]",
         true},
        {"\"id\":\"0f8fad5bd9cb469fa16570867728950e\",\"targetPath\":\"x\",\"originalFileSize\":1,"
         "\"createdAt\":\"2024-01-01T10:00:00Z\",\"ranges\":[]",
         false},
        {"\"id\":null,\"targetPath\":\"x\",\"originalFileSize\":1,\"createdAt\":\"2024-01-01T10:00:00Z\",\"ranges\":[]",
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(decodes(c.body), c.decodes) << c.body;

    const JournalRecord record = JournalRecord::decoded("{" + base + ",\"ranges\":[]}");
    EXPECT_EQ(record.targetPath, "/a/b.mkv");
    // Passing the number through a double would round it up to 2^64, so this holds only if it is
    // read as an integer.
    EXPECT_EQ(record.originalFileSize, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(journalDateText(record.createdAt), "2024-02-29T23:59:59Z");
    EXPECT_FALSE(record.plannedFinalFileSize.has_value());
    EXPECT_THROW((void)JournalRecord::decoded("{\"id\":"), MatroskaError);
    // Well-formed JSON, but an array where the record's object is needed.
    EXPECT_THROW((void)JournalRecord::decoded("[]"), MatroskaError);
}

// A failure at any step must leave no journal file and no active id, and must report a kind that
// tells a full volume from other trouble.
TEST_F(RollbackJournalFiles, LeavesNothingBehindWhenItCannotWrite) {
    // Builds the write calls with chosen failures, where 0 means that the real call is made. The
    // lambdas capture by value because the returned Calls outlive the parameters.
    const auto failing = [](int pwriteError, int fsyncError) {
        return FileSystemCalls::Calls{
            .pwrite = [=](int fd, const void* bytes, std::size_t count, off_t offset) -> ssize_t {
                if (pwriteError != 0) {
                    errno = pwriteError;
                    return -1;
                }
                // Short writes are carried on, not failures.
                return ::pwrite(fd, bytes, std::min<std::size_t>(count, 5), offset);
            },
            .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
            .fsync = [=](int fd) {
                if (fsyncError != 0) {
                    errno = fsyncError;
                    return -1;
                }
                return ::fsync(fd);
            },
        };
    };
    const std::vector<BytePatch> patches{{.offset = 5, .data = {1, 2, 3}}};
    // The system's own wording is used on both sides, so the expected text does not depend on the
    // platform's phrasing.
    const auto message = [](int error) { return std::generic_category().message(error); };
    // The write never began for a failure of this computer's journal folder; a
    // full volume is told apart, since its remedy is space.
    const struct {
        FileSystemCalls::Calls calls;
        // Installed over calls. Where it is empty, the case relies on unset entries leaving the
        // outer overrides in force; otherwise the failing pwrite or fsync would never be reached.
        FileSystemCalls::Calls folderCalls;
        // ENOSPC and EDQUOT both count as no space, whether the write or the sync reports them.
        // EIO and EXDEV give journalNotWritten.
        Kind kind;
        std::string detail;
    } cases[] = {
        {failing(ENOSPC, 0), {}, Kind::noSpaceForJournal, "Failed writing journal: " + message(ENOSPC)},
        {failing(EDQUOT, 0), {}, Kind::noSpaceForJournal, "Failed writing journal: " + message(EDQUOT)},
        {failing(0, ENOSPC), {}, Kind::noSpaceForJournal, "Failed syncing journal to disk: " + message(ENOSPC)},
        {failing(0, EIO), {}, Kind::journalNotWritten, "Failed syncing journal to disk: " + message(EIO)},
        {failing(0, 0), {.rename = [](const char*, const char*) { errno = EXDEV; return -1; }}, Kind::journalNotWritten,
         "Could not create journal file: " + message(EXDEV)},
        {failing(0, 0), {.fsyncFolder = [](int) { errno = EIO; return -1; }}, Kind::journalNotWritten,
         "Failed syncing journal folder to disk: " + message(EIO)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        // A copy taken beforehand, since the set belongs to the process and may hold ids from
        // elsewhere. Comparing it with an empty set would tie this test to the others.
        const auto idsBefore = RollbackJournal::active().ids;
        {
            FileSystemCalls::ScopedCalls calls(c.calls);
            FileSystemCalls::ScopedCalls folderCalls(c.folderCalls);
            ReaderTestSupport::expectError([&] { (void)create(patches, 1000); }, c.kind, c.detail);
        }
        EXPECT_EQ(RollbackJournal::active().ids, idsBefore);
        // The folder itself may stay, but neither a temporary nor a finished journal may be in it.
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }
    {
        // Writes that come up short still give the whole journal.
        FileSystemCalls::ScopedCalls calls(failing(0, 0));
        // The override passes on at most 5 bytes a call, so the writer has to carry on from where
        // the last call stopped. Taking the first short count as done would leave text that does
        // not decode.
        const auto created = create(patches, 1000);
        RollbackJournal::finish(created.record);
        EXPECT_EQ(JournalRecord::decoded(readText(created.journalURL)), created.record);
    }

    // A target that cannot be opened: the error as the system gives it.
    const auto idsBefore = RollbackJournal::active().ids;
    EXPECT_THROW((void)journal.createJournal({.url = folder / "missing.mkv",
                                              .originalFileSize = 1000,
                                              .patches = patches,
                                              .plannedFinalFileSize = 1000}),
                 FileError);
    EXPECT_EQ(RollbackJournal::active().ids, idsBefore);
    // The one file is the journal from the block above, which finish left on disk. The missing
    // target added none.
    EXPECT_EQ(namesIn(journalFolder).size(), 1u);
}

TEST_F(RollbackJournalFiles, ReachesItsOwnOpensAndRemovalsThroughTheSeam) {
    const std::vector<BytePatch> patches{{.offset = 5, .data = {1, 2, 3}}};
    const auto message = [](int error) { return std::generic_category().message(error); };
    // Fails only opens whose path ends in the suffix; others, such as that of the target, go
    // through. The view is kept, not copied to a string, so pass a literal: a temporary string
    // would be gone by the time of the call.
    const auto failingFor = [](std::string_view suffix, int error) {
        return [suffix, error](const char* path, int flags, mode_t mode) {
            if (std::string_view(path).ends_with(suffix)) {
                errno = error;
                return -1;
            }
            return ::open(path, flags, mode);
        };
    };
    const auto idsBefore = RollbackJournal::active().ids;

    // The journal cannot be opened: the write is refused before it begins, and nothing is left.
    {
        // The journal is first opened under its temporary name, so this suffix hits that open and
        // not the target's.
        FileSystemCalls::ScopedCalls calls({.open = failingFor(".tmp", EACCES)});
        ReaderTestSupport::expectError([&] { (void)create(patches, 1000); }, Kind::journalNotWritten,
                                       "Could not create journal file: " + message(EACCES));
    }
    EXPECT_EQ(RollbackJournal::active().ids, idsBefore);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // Its writing fails and so does taking it away: the writing's failure is
    // the one reported, and the leftover is the next recovery's to clean up.
    {
        // Writing and removal fail with different errors, ENOSPC and EBUSY, so the message shows
        // which of the two was reported.
        FileSystemCalls::ScopedCalls calls({.pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
                                                errno = ENOSPC;
                                                return -1;
                                            },
                                            .unlink = [](const char*) {
                                                errno = EBUSY;
                                                return -1;
                                            }});
        ReaderTestSupport::expectError([&] { (void)create(patches, 1000); }, Kind::noSpaceForJournal,
                                       "Failed writing journal: " + message(ENOSPC));
    }
    EXPECT_EQ(RollbackJournal::active().ids, idsBefore);
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(namesIn(journalFolder).size(), 1u);
    EXPECT_TRUE(namesIn(journalFolder).front().ends_with(".tessary-journal.tmp"));
    // The failed create took its id out of the active set. That is what lets recovery treat the
    // temporary file as abandoned and delete it without a summary.
    EXPECT_EQ(journal.recoverPendingJournals(), std::vector<RecoveredJournalSummary>{});
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // A verified write's journal that can be neither removed nor opened to be
    // defused: the caller hears of it, and the journal stays whole.
    const auto created = create(patches, 1000);
    RollbackJournal::finish(created.record);
    {
        // This suffix fits the finished journal and not one ending in .tmp. With unlink failing as
        // well, both ways of making the journal harmless are closed.
        FileSystemCalls::ScopedCalls calls({.open = failingFor(".tessary-journal", EACCES), .unlink = [](const char*) {
                                                errno = EROFS;
                                                return -1;
                                            }});
        const auto error = ReaderTestSupport::errorOf([&] { journal.retireJournal(created.journalURL); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::ioError);
        EXPECT_TRUE(error->detail().starts_with("The rollback journal could not be removed: ")) << error->detail();
    }
    // Read back with the real calls: the failed attempt must not have cut or overwritten part of
    // the journal.
    EXPECT_EQ(JournalRecord::decoded(readText(created.journalURL)), created.record);
}

// Two ways to be rid of a journal: removeJournal deletes it and throws if that fails, while
// retireJournal tries again, then overwrites the file so that it can no longer be undone, and
// throws only when that fails too.
TEST_F(RollbackJournalFiles, RemovesQuietlyAndRetiresWhatItCannotRemove) {
    const auto created = create({{.offset = 0, .data = {1}}}, 1000);
    RollbackJournal::finish(created.record);
    journal.removeJournal(created.journalURL);
    EXPECT_FALSE(std::filesystem::exists(created.journalURL));
    EXPECT_NO_THROW(journal.removeJournal(created.journalURL)) << "a second removal does nothing";

    // A removal that fails twice is tried again.
    const auto second = create({{.offset = 0, .data = {1}}}, 1000);
    RollbackJournal::finish(second.record);
    {
        // The counter goes 2, 1, 0, so two calls fail and the third reaches the real unlink. It is
        // declared before calls because the lambda holds a reference to it.
        int failures = 2;
        FileSystemCalls::ScopedCalls calls({.unlink = [&](const char* path) {
            if (failures-- > 0) {
                errno = EBUSY;
                return -1;
            }
            return ::unlink(path);
        }});
        journal.retireJournal(second.journalURL);
    }
    EXPECT_FALSE(std::filesystem::exists(second.journalURL));

    // One that never goes is emptied of everything a recovery could undo, and
    // cleaned up by the next recovery without a word.
    const auto third = create({{.offset = 0, .data = {1}}}, 1000);
    RollbackJournal::finish(third.record);
    {
        // Only unlink is overridden. Writing still works, so retireJournal can fall back on
        // overwriting and returns normally, while removeJournal throws for the same file.
        FileSystemCalls::ScopedCalls calls({.unlink = [](const char*) {
            errno = EROFS;
            return -1;
        }});
        journal.retireJournal(third.journalURL);
        EXPECT_THROW(journal.removeJournal(third.journalURL), FileError);
    }
    // What retiring left in the file. It must not decode as a record, or a later recovery could
    // undo a write that had succeeded.
    const std::string mark = readText(third.journalURL);
    EXPECT_THROW((void)JournalRecord::decoded(mark), MatroskaError);
    // A mark whose cut never happened is a mark all the same.
    const auto uncut = journalFolder / RollbackJournal::fileName(UUID::random());
    // Puts old journal text behind the mark, as if the overwrite had reached the disk and the
    // truncation had not. Recovery therefore has to know the mark by its beginning, not by the
    // whole content.
    const std::string text = mark + "\"targetPath\":\"x\"}";
    writeFile(uncut, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(journal.recoverPendingJournals(), std::vector<RecoveredJournalSummary>{});
    EXPECT_FALSE(std::filesystem::exists(third.journalURL));
    EXPECT_FALSE(std::filesystem::exists(uncut));

    // And when it can neither be removed nor overwritten, the caller hears of it.
    const auto fourth = create({{.offset = 0, .data = {1}}}, 1000);
    RollbackJournal::finish(fourth.record);
    {
        // Two nested sets: the first stops the removal, the second stops the overwriting that
        // would follow it. Both have to fail before an error reaches the caller.
        FileSystemCalls::ScopedCalls calls({.unlink = [](const char*) {
            errno = EROFS;
            return -1;
        }});
        FileSystemCalls::ScopedCalls writes({
            .pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
                errno = EROFS;
                return -1;
            },
            .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
            .fsync = [](int fd) { return ::fsync(fd); },
        });
        const auto error = ReaderTestSupport::errorOf([&] { journal.retireJournal(fourth.journalURL); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::ioError);
        EXPECT_TRUE(error->detail().starts_with("The rollback journal could not be removed: ")) << error->detail();
    }
    // Removing and retiring deal with the journal alone; the target keeps its bytes throughout.
    EXPECT_EQ(readFile(target), original);
}

TEST(RollbackJournalFolder, FollowsTheDataHomeOfTheUser) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied into a string, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::optional<std::string> saved = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(RollbackJournal::defaultDirectoryURL(), "/data/home/Tessary/Journal");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative value is passed over, so the folder falls back to .local/share under HOME.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(RollbackJournal::defaultDirectoryURL(), std::filesystem::path(home) / ".local/share/Tessary/Journal");
    // The environment belongs to the whole process, so later tests would see the changed value. An
    // unset variable is unset again, not made empty.
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

} // namespace
} // namespace tessary
