/*
 * Plays out interrupted writes and checks what recovery makes of them. A test usually journals a
 * write, brings the target to some state on disk, runs recoverPendingJournals and compares the
 * outcome, the file's bytes and what is left in the journal folder. Recovery must undo a state
 * that the write could have left, leave alone a file that was changed since, and keep a journal
 * whose matter is not settled. The last two tests do the same for copy records, which name a
 * hidden staging file instead of bytes to put back.
 */
#include "EBML/MatroskaError.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/JournalTestSupport.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <functional>

namespace tessary {
namespace {

using JournalTestSupport::TestVolumes;
using JournalTestSupport::namesIn;
using JournalTestSupport::readFile;
using JournalTestSupport::writeFile;
using testing::ScratchFolder;
using Outcome = RecoveredJournalSummary::Outcome;

// Copies the half-open part from..<to. Nothing is checked, so to must not exceed the size.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// A file of 10,000 patterned bytes whose "audio and video" lie at 1000..<1900,
// the journal of a planned write over it, and the write carried out up to any point.
class Recovery : public ::testing::Test {
protected:
    void SetUp() override { writeFile(target, original); }

    // Journals a write of the patches; the journal is left as a crashed write leaves it.
    RollbackJournal::CreatedJournal journalled(const std::vector<BytePatch>& patches, std::uint64_t finalSize) {
        // The old size is taken from original, so the target must be back at its 10,000 bytes when
        // this is called. The loops below rewrite it first for that reason.
        auto created = journal.createJournal({.url = target,
                                              .originalFileSize = original.size(),
                                              .patches = patches,
                                              .plannedFinalFileSize = finalSize,
                                              .fingerprintRanges = MatroskaWriter::fingerprintRanges({{1000, 1900}})});
        // A process that died no longer has its id in the active set. Without this, recovery in
        // the same process would take the write for one in progress and skip it.
        RollbackJournal::finish(created.record);
        return created;
    }

    // Puts a record of one's own making into the folder.
    std::filesystem::path place(const JournalRecord& record) {
        // Needed because no createJournal call may have made the folder yet. It does nothing when
        // the folder exists.
        std::filesystem::create_directories(journalFolder);
        const auto path = journalFolder / RollbackJournal::fileName(record.id);
        // Encoding the record directly goes around createJournal, so a test can combine sizes and
        // ranges freely.
        const std::string text = record.encoded();
        writeFile(path, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        return path;
    }

    // A small valid record for a target that does not exist. What recovery decides then depends on
    // the two paths alone, as there are no bytes to compare.
    JournalRecord missingFile(std::string targetPath, std::optional<std::string> volumePath) {
        return {.id = UUID::random(),
                .targetPath = std::move(targetPath),
                .originalFileSize = 10,
                .ranges = {{.offset = 0, .originalBytes = {1}, .plannedBytes = Bytes{2}}},
                .volumePath = std::move(volumePath),
                .plannedAppends = std::vector<JournalPlannedBytes>{},
                .plannedFinalFileSize = 10};
    }

    // Writes in list order, so a later patch wins where two overlap, and sets the length last.
    // Without a final size the length changes only when a patch reaches past the end. The journal
    // is not involved.
    void apply(const std::vector<BytePatch>& patches, std::optional<std::uint64_t> finalSize = std::nullopt) {
        auto file = FileHandle::openForUpdating(target);
        for (const BytePatch& patch : patches) file.writeAll(patch.offset, patch.data);
        if (finalSize) file.truncate(*finalSize);
    }

    // Expects a single summary. If there is none, the check fails but the test goes on with a
    // default summary, since front() on an empty vector is undefined. The filter is a target path.
    RecoveredJournalSummary only(const std::optional<std::string>& filter = std::nullopt) {
        const auto summaries = journal.recoverPendingJournals(filter);
        EXPECT_EQ(summaries.size(), 1u);
        return summaries.empty() ? RecoveredJournalSummary{} : summaries.front();
    }

    // Leaves errorMessage unset, so comparing with it also demands that recovery reported no
    // error.
    RecoveredJournalSummary expected(Outcome outcome) { return {.targetPath = target.string(), .outcome = outcome}; }

    ScratchFolder folder;
    std::filesystem::path target = folder / "film.mkv";
    std::filesystem::path journalFolder = folder / "Journal";
    Bytes original = JournalTestSupport::patterned(10'000, 1);
    // Tests mount and unmount on this object after journal was built with it, and count on
    // recovery seeing the change.
    TestVolumes volumes;
    RollbackJournal journal{journalFolder, volumes};
};

// The first call runs before the folder exists, which counts as nothing to do and not as an error.
// A file that is not a journal is neither reported nor deleted.
TEST_F(Recovery, FindsNothingInAnEmptyOrMissingFolder) {
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    std::filesystem::create_directories(journalFolder);
    writeFile(journalFolder / "notes.txt", Bytes{1});
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{"notes.txt"});
}

// The third patch spans the old end: 9900..<10000 is overwritten and 10000..<10300 appended. None
// of the three touches 1000..<1900, so the fingerprint still fits in each state.
TEST_F(Recovery, UndoesEveryStateOfAnUnfinishedWrite) {
    // Two patches inside the file, one growing it.
    const std::vector<BytePatch> patches{{.offset = 100, .data = JournalTestSupport::patterned(300, 2)},
                                         {.offset = 5000, .data = JournalTestSupport::patterned(100, 3)},
                                         {.offset = 9900, .data = JournalTestSupport::patterned(400, 4)}};
    const struct {
        const char* name;
        // Run only after the journal was made, since the journal has to read the original bytes
        // first.
        std::function<void()> state;
    } states[] = {
        {"nothing written yet", [] {}},
        {"the first patch half written",
         [&] { apply({{.offset = 100, .data = slice(patches[0].data, 0, 150)}}); }},
        {"every patch written", [&] { apply(patches); }},
        {"the append half on the disk",
         [&] {
             // Of the 400 bytes, 250 arrive: 100 below the old end and 150 appended. The file is
             // then 10,150 bytes long, between the old 10,000 and the planned 10,300, and must
             // still be known as this write's doing.
             apply({patches[0], patches[1], {.offset = 9900, .data = slice(patches[2].data, 0, 250)}});
         }},
        {"already rolled back", [] {}},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        // Starts from the old content whatever the last state left, because the journal copies its
        // original bytes from the disk.
        writeFile(target, original);
        const auto created = journalled(patches, 10'300);
        state.state();
        EXPECT_EQ(only(target.string()), expected(Outcome::restored));
        // This compares the length too, so appended bytes have to be cut off again.
        EXPECT_EQ(readFile(target), original);
        EXPECT_FALSE(std::filesystem::exists(created.journalURL));
    }
    EXPECT_TRUE(journal.recoverPendingJournals().empty()) << "a second recovery has nothing left to do";
}

TEST_F(Recovery, BringsBackTheTailOfAShortenedFile) {
    // The write ends the file at 7000: nothing but the journal holds 7000..<10000.
    const std::vector<BytePatch> patches{{.offset = 6000, .data = JournalTestSupport::patterned(1000, 2)}};
    // The record holds 6000..<7000 as an overwritten range and 7000..<10000 as the truncated tail.
    // The rollback needs both.
    const auto created = journalled(patches, 7000);
    apply(patches, 7000);
    ASSERT_EQ(readFile(target).size(), 7000u);
    // Calls the rollback directly with the record in hand, without a recovery finding the journal.
    // Success deletes the journal here too.
    journal.rollback(created.record, created.journalURL);
    EXPECT_EQ(readFile(target), original);
    EXPECT_FALSE(std::filesystem::exists(created.journalURL));

    // A rollback stopped after growing the file again, before the tail was back.
    const auto again = journalled(patches, 7000);
    apply(patches, 7000);
    {
        auto file = FileHandle::openForUpdating(target);
        file.writeAll(6000, slice(original, 6000, 7000));
        // Growing a file this way fills 7000..<10000 with zeros, which are neither the original
        // tail nor anything planned. Recovery must take that for a rollback cut short, not for
        // someone's later change.
        file.truncate(10'000);
    }
    EXPECT_EQ(only(), expected(Outcome::restored));
    EXPECT_EQ(readFile(target), original);
    EXPECT_FALSE(std::filesystem::exists(again.journalURL));
}

// Undoing here would destroy someone's later work. The file stays as found, and the journal goes
// as well, because its old bytes no longer belong to this file.
TEST_F(Recovery, LeavesAFileAloneThatWasChangedSince) {
    const std::vector<BytePatch> patches{{.offset = 100, .data = JournalTestSupport::patterned(300, 2)},
                                         {.offset = 9900, .data = JournalTestSupport::patterned(400, 4)}};
    const struct {
        const char* name;
        std::function<void()> change;
        Outcome outcome;
    } cases[] = {
        {"one byte that neither the file nor the write had",
         [&] {
             auto bytes = readFile(target);
             // Offset 250 lies in the first patch, 100..<400, where a byte may be the original or
             // the planned one. The case counts on neither pattern holding 0 there.
             bytes[250] = 0;
             writeFile(target, bytes);
         },
         Outcome::savedAgainSince},
        {"longer than the write would leave it",
         [&] {
             auto bytes = original;
             // One byte more than the planned 10,300, so the length alone shows that something
             // else wrote the file.
             bytes.resize(10'301, 7);
             writeFile(target, bytes);
         },
         Outcome::savedAgainSince},
        {"shorter than the file ever was",
         [&] { writeFile(target, slice(original, 0, 9999)); }, Outcome::savedAgainSince},
        {"other audio and video",
         [&] {
             auto bytes = original;
             // Offset 1500 lies in the fingerprinted 1000..<1900, which no patch touches. Flipping
             // all bits surely changes the byte, and the outcome is differentFile instead of
             // savedAgainSince.
             bytes[1500] ^= 0xFF;
             writeFile(target, bytes);
         },
         Outcome::differentFile},
        {"a planned append that is not what the write appends",
         [&] {
             // The length comes out at the planned 10,300 and the first patch is as planned, so
             // only the bytes from 9900 on give the change away.
             apply({patches[0], {.offset = 9900, .data = JournalTestSupport::patterned(400, 9)}});
         },
         Outcome::savedAgainSince},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target, original);
        const auto created = journalled(patches, 10'300);
        c.change();
        // Taken after the change and before recovery, so the check below compares with what
        // recovery found.
        const Bytes changed = readFile(target);
        EXPECT_EQ(only(), expected(c.outcome));
        EXPECT_EQ(readFile(target), changed) << "the file is not touched";
        // These outcomes are final; a journal left behind would be reported again at the next
        // recovery.
        EXPECT_FALSE(std::filesystem::exists(created.journalURL));
    }
}

// Uses hand-made records without a fingerprint, so what decides is the comparison of ranges and
// sizes.
TEST_F(Recovery, ComparesOnlyWhatAShorterFileStillHolds) {
    // A range reaching past the planned end of the file: only the part the file
    // holds is compared.
    JournalRecord record{.id = UUID::random(),
                         .targetPath = target.string(),
                         .originalFileSize = 10'000,
                         .ranges = {{.offset = 9000,
                                     .originalBytes = slice(original, 9000, 10'000),
                                     .plannedBytes = JournalTestSupport::patterned(1000, 5)}},
                         .plannedAppends = std::vector<JournalPlannedBytes>{},
                         .plannedFinalFileSize = 9500};
    // The range covers 9000..<10000 while the file ends at 9500, the planned size. Only
    // 9000..<9500 can be compared; it holds the original bytes, so undoing goes ahead and brings
    // the length back to 10,000.
    writeFile(target, slice(original, 0, 9500));
    place(record);
    EXPECT_EQ(only(), expected(Outcome::restored));
    EXPECT_EQ(readFile(target).size(), 10'000u);

    // The same range inside the planned file, but the file ends within it.
    record.id = UUID::random();
    // Now the range covers 8500..<9500 and the planned end is 10,000, but the file holds only 9000
    // bytes. The write would not have cut the range short there, and the file is left alone.
    record.plannedFinalFileSize = 10'000;
    record.originalFileSize = 9000;
    record.ranges[0].offset = 8500;
    writeFile(target, slice(original, 0, 9000));
    place(record);
    EXPECT_EQ(only(), expected(Outcome::savedAgainSince));

    // Without a planned size nothing is compared at all.
    record.id = UUID::random();
    // Without the planned values there is nothing to tell the write's bytes from anyone else's.
    // Recovery puts the original bytes back unconditionally, even into a file with quite different
    // content.
    record.plannedFinalFileSize.reset();
    record.plannedAppends.reset();
    // Replaces the whole range, so the planned bytes it had before are gone too.
    record.ranges[0] = {.offset = 10, .originalBytes = slice(original, 10, 20)};
    writeFile(target, JournalTestSupport::patterned(9000, 8));
    place(record);
    EXPECT_EQ(only(), expected(Outcome::restored));
    const Bytes now = readFile(target);
    EXPECT_EQ(slice(now, 10, 20), slice(original, 10, 20));
    // The record gives 9000 as the original size and the file has that already, so just the ten
    // bytes at 10..<20 change.
    EXPECT_EQ(now.size(), 9000u);
}

// A missing target can mean a deleted file or an absent drive. Only the first settles the journal;
// taking the second for it would throw away the one copy of the old bytes.
TEST_F(Recovery, WaitsForADriveThatIsNotMounted) {
    // The folder exists but is not mounted in volumes, like a mount point left behind. Its
    // existence must not be taken for the drive being there.
    const std::filesystem::path drive = folder / "Drive";
    std::filesystem::create_directories(drive);
    const struct {
        const char* name;
        std::string targetPath;
        // When a volume was recorded, its being mounted decides. Without one the path has to do:
        // /media, /run/media and /mnt count as places for drives, and /srv does not.
        std::optional<std::string> volumePath;
        Outcome outcome;
    } cases[] = {
        {"a drive's folder left behind", (drive / "film.mkv").string(), drive.string(), Outcome::waitingForDrive},
        {"a drive's folder gone", (folder / "Gone" / "film.mkv").string(), (folder / "Gone").string(),
         Outcome::waitingForDrive},
        {"a mounted volume", (folder / "film-gone.mkv").string(), "/", Outcome::fileGone},
        {"no volume, under /media", "/media/nobody/TessaryTestDrive/Films/film.mkv", std::nullopt,
         Outcome::waitingForDrive},
        {"no volume, under /run/media", "/run/media/nobody/TessaryTestDrive/film.mkv", std::nullopt,
         Outcome::waitingForDrive},
        {"no volume, under /mnt", "/mnt/TessaryTestDrive/film.mkv", std::nullopt, Outcome::waitingForDrive},
        {"no volume, elsewhere", "/srv/TessaryTest/film.mkv", std::nullopt, Outcome::fileGone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = place(missingFile(c.targetPath, c.volumePath));
        EXPECT_EQ(only(c.targetPath), (RecoveredJournalSummary{.targetPath = c.targetPath, .outcome = c.outcome}));
        // A waiting journal has to stay for when the drive returns, while one whose file is gone
        // is deleted.
        EXPECT_EQ(std::filesystem::exists(path), c.outcome == Outcome::waitingForDrive);
        // Clears a waiting journal away so that the next case finds just its own. Removing a path
        // that no longer exists is no error here.
        std::filesystem::remove(path);
    }
}

TEST_F(Recovery, ReportsJournalsItCannotReadAndSkipsWritesInProgress) {
    std::filesystem::create_directories(journalFolder);
    // The name is that of a proper journal, but the content breaks off, so the record cannot be
    // decoded.
    const auto broken = journalFolder / "0A000000-0000-4000-8000-000000000000.tessary-journal";
    writeFile(broken, Bytes{'{', '"'});
    const auto summaries = journal.recoverPendingJournals();
    ASSERT_EQ(summaries.size(), 1u);
    // The target path is inside the unreadable text, so the journal's own file name stands in for
    // it.
    EXPECT_EQ(summaries[0].targetPath, broken.filename().string());
    EXPECT_EQ(summaries[0].outcome, Outcome::failed);
    EXPECT_TRUE(summaries[0].errorMessage.has_value());
    // With a path given, recovery cannot tell whether the broken journal concerns that file, so it
    // says nothing.
    EXPECT_TRUE(journal.recoverPendingJournals(target.string()).empty()) << "left out with a path";
    // It is kept, since deleting it could lose the only copy of the old bytes.
    EXPECT_TRUE(std::filesystem::exists(broken));
    std::filesystem::remove(broken);

    // A write in progress: its journal, and its temporary journal, by the id alone.
    const std::vector<BytePatch> patches{{.offset = 0, .data = {9}}};
    // Made without journalled(), which would finish it: the id has to stay active for this part.
    const auto inProgress = journal.createJournal(
        {.url = target, .originalFileSize = original.size(), .patches = patches, .plannedFinalFileSize = 10'000});
    apply({{.offset = 0, .data = {9}}});
    // The content cannot be decoded, so only the id in the name can tell recovery that a live
    // write owns this file.
    const auto temporary = journalFolder / RollbackJournal::temporaryFileName(inProgress.record.id);
    writeFile(temporary, Bytes{'{'});
    // A random id is not in the active set, which makes this file an abandoned one.
    const auto leftover = journalFolder / RollbackJournal::temporaryFileName(UUID::random());
    writeFile(leftover, Bytes{'{'});
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    EXPECT_TRUE(std::filesystem::exists(inProgress.journalURL));
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_FALSE(std::filesystem::exists(leftover)) << "a leftover of a write that ended is cleaned";

    // Another file's journal is not handled for this one.
    RollbackJournal::finish(inProgress.record);
    EXPECT_TRUE(journal.recoverPendingJournals((folder / "other.mkv").string()).empty());
    EXPECT_EQ(only(target.string()), expected(Outcome::restored));
    EXPECT_EQ(readFile(target), original);
    // The temporary journal with the same id has gone too, now that the id is no longer active.
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

// A rollback may delete its journal only once the old bytes are known to be on the disk. Both
// failures below must therefore leave the journal in place for another try.
TEST_F(Recovery, RollbackReadsTheRestoredBytesBackFromTheDisk) {
    const std::vector<BytePatch> patches{{.offset = 4096, .data = JournalTestSupport::patterned(100, 2)},
                                         {.offset = 8000, .data = {5}}};
    const auto created = journalled(patches, 10'000);
    apply(patches);

    // The restored bytes at 4096 do not arrive as written.
    {
        FileSystemCalls::ScopedCalls calls({
            .pwrite = [](int fd, const void* bytes, std::size_t count, off_t offset) -> ssize_t {
                Bytes copy(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count);
                // Flips one bit in a write that starts exactly at 4096 and still returns the full
                // count. Nothing in the call's result betrays it, so only reading the bytes back
                // can. The data is copied first because the buffer passed in is const.
                if (offset == 4096) copy[3] ^= 0x40;
                return ::pwrite(fd, copy.data(), count, offset);
            },
            .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
            .fsync = [](int fd) { return ::fsync(fd); },
        });
        // A direct rollback throws its failure to the caller, while recovery below turns one into
        // a summary.
        ReaderTestSupport::expectError([&] { journal.rollback(created.record, created.journalURL); },
                                       MatroskaError::Kind::ioError,
                                       "Restored bytes at offset 4096 read back differently");
    }
    EXPECT_TRUE(std::filesystem::exists(created.journalURL));
    // Brings the file back to the state the write left. The damaged byte could match neither the
    // original nor the planned one, and recovery would then take the file for changed since.
    apply(patches);

    // A failing sync.
    {
        FileSystemCalls::ScopedCalls calls({
            .pwrite = [](int fd, const void* bytes, std::size_t count, off_t offset) {
                return ::pwrite(fd, bytes, count, offset);
            },
            .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
            .fsync = [](int) {
                errno = EIO;
                return -1;
            },
        });
        // Recovery does not throw for one journal's failure: it reports the outcome failed, with
        // the error's description as the message.
        const auto summaries = journal.recoverPendingJournals();
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0].outcome, Outcome::failed);
        EXPECT_EQ(summaries[0].errorMessage,
                  MatroskaError::ioError("fsync failed during rollback: " + std::generic_category().message(EIO))
                      .errorDescription());
    }
    // The bytes were written but the sync failed, so they may not have reached the disk. Keeping
    // the journal lets the next recovery repeat the work.
    EXPECT_TRUE(std::filesystem::exists(created.journalURL));

    // Undoing again is safe and ends the matter.
    EXPECT_EQ(only(), expected(Outcome::restored));
    EXPECT_EQ(readFile(target), original);
}

// The copy record of a write that died: only the hidden file it names (the
// same inode on the same device) is ever removed, and while the copy's drive
// is away the record waits for it.
TEST_F(Recovery, ACopyRecordRemovesOnlyTheHiddenFileItNames) {
    const std::filesystem::path films = folder.folder("films");
    const std::filesystem::path staging = films / ".tessary-0123456789abcdef.tmp";
    // Makes the staging file first, since the record stores its status, then takes the id out of
    // the active set. The record stays on disk as if its process had died.
    const auto diedWhileCopying = [&] {
        writeFile(staging, Bytes(100, 7));
        const auto created = journal.createCopyRecord(target, films / "film (tagged).mkv",
                                                      {.path = staging,
                                                       .file = FileSystemCalls::status(staging),
                                                       .source = FileSystemCalls::status(target)});
        RollbackJournal::active().erase(created.record.id);
    };

    // Another file under the name since (made before the first goes, so its inode differs).
    volumes.mount(films);
    diedWhileCopying();
    writeFile(films / "other", Bytes(5, 1));
    // The rename replaces the recorded file with another one under the same name. Recovery that
    // went by the name alone would delete a stranger's file.
    std::filesystem::rename(films / "other", staging);
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    EXPECT_EQ(readFile(staging), Bytes(5, 1));
    // The recorded file no longer stands under that name and its drive is mounted, so the record
    // is settled and removed.
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // The copy's drive away: nothing is found and nothing is decided.
    std::filesystem::remove(staging);
    diedWhileCopying();
    // The hidden file is really gone here, but with the drive unmounted recovery cannot tell that
    // from a file it merely cannot see.
    std::filesystem::remove(staging);
    volumes.unmount(films);
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    EXPECT_EQ(namesIn(journalFolder).size(), 1u);
    // With the drive back, the missing file is certain and the record can go.
    volumes.mount(films);
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

// A record written before its hidden file was made (the copy was cut short
// before the file, or before its identity was recorded): what stands under
// the name is taken away only when it is an empty file, as the copy's is until
// its identity is recorded; with nothing there, the record waits while the
// copy's drive is away. A record as earlier versions wrote it, which always
// names the identity, still settles its hidden file.
TEST_F(Recovery, ACopyRecordOfAHiddenFileNotYetMadeRemovesOnlyAnEmptyFile) {
    const std::filesystem::path films = folder.folder("films");
    const std::filesystem::path staging = films / ".tessary-0123456789abcdef.tmp";
    volumes.mount(films);
    // Like the helper above, but with no identity of the hidden file in the record. The check at
    // the end makes sure that the cases really test that state.
    const auto diedAtNaming = [&] {
        const auto created = journal.createCopyRecord(
            target, films / "film (tagged).mkv",
            {.path = staging, .file = std::nullopt, .source = FileSystemCalls::status(target)});
        RollbackJournal::active().erase(created.record.id);
        EXPECT_FALSE(created.record.stagingFile);
    };
    const struct {
        const char* name;
        // No value means that nothing stands under the name; an empty Bytes means a file of zero
        // length. Only the latter can be the copy's own.
        std::optional<Bytes> under; // what stands under the hidden file's name
        bool mounted;
        // What holds after the first recovery. By the second one the drive is mounted again and no
        // record may remain.
        bool recordStays;
        bool removed;
    } cases[] = {
        {"an empty file, as made", Bytes{}, true, false, true},
        {"another's file with bytes", Bytes(5, 1), true, false, false},
        {"nothing", std::nullopt, true, false, false},
        {"nothing, the drive away", std::nullopt, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        diedAtNaming();
        // Placed after the record and before recovery, as the record is written before its file
        // exists.
        if (c.under) writeFile(staging, *c.under);
        // This changes only what volumes answers; the folder itself stays on the disk.
        if (!c.mounted) volumes.unmount(films);
        EXPECT_TRUE(journal.recoverPendingJournals().empty());
        EXPECT_EQ(namesIn(journalFolder).size(), c.recordStays ? 1u : 0u);
        // The optional counts as true when it holds a value, even an empty Bytes. A file is thus
        // expected only where one was placed and the case does not want it removed.
        EXPECT_EQ(std::filesystem::exists(staging), c.under && !c.removed);
        // Lets a waiting record settle in the second recovery, so the next case starts with an
        // empty journal folder.
        volumes.mount(films);
        EXPECT_TRUE(journal.recoverPendingJournals().empty());
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
        // The file with bytes is still there after its case and would stand under the name in the
        // following one.
        std::filesystem::remove(staging);
    }

    // The text of an earlier version's record, which names the hidden file's identity.
    writeFile(staging, Bytes(100, 7));
    // Taken after writing, so device and inode are those of the very file that recovery will find.
    const FileStatus made = FileSystemCalls::status(staging);
    const FileStatus source = FileSystemCalls::status(target);
    const UUID earlierID = UUID::random();
    // Put together by hand, so the test does not depend on how records are encoded now. The paths
    // go in unescaped, which needs a scratch path without quotes or backslashes; plain slashes are
    // valid JSON.
    const std::string earlier =
        "{\"id\":\"" + earlierID.text() + "\",\"sourcePath\":\"" + target.string() + "\",\"copyPath\":\"" +
        (films / "film (tagged).mkv").string() + "\",\"stagingPath\":\"" + staging.string() +
        "\",\"stagingDevice\":" + std::to_string(made.device) + ",\"stagingInode\":" + std::to_string(made.inode) +
        ",\"sourceSize\":" + std::to_string(source.size) + ",\"sourceModifiedSeconds\":" +
        std::to_string(source.modified.seconds) + ",\"sourceModifiedNanoseconds\":" +
        std::to_string(source.modified.nanoseconds) + ",\"volumePath\":\"" + films.string() + "\"}";
    writeFile(journalFolder / RollbackJournal::copyRecordFileName(earlierID),
              ByteView(reinterpret_cast<const std::uint8_t*>(earlier.data()), earlier.size()));
    EXPECT_TRUE(journal.recoverPendingJournals().empty());
    // The 100 bytes do not protect this file as the 5 bytes did above: the record names its device
    // and inode, so recovery knows that it belongs to the copy.
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

} // namespace
} // namespace tessary
