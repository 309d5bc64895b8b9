#include "SavingTestSupport.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "support/ExternalTool.hpp"
#include "support/RealRefusals.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

// Saves stopped by the real errors of each layer (the file system, the Matroska
// reader, the journal, the sidecars), and the words they leave on the file: a
// refusal before any byte changed names its cause, and a new copy a failure
// left is named with where it is.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace ModelTestSupport;
using namespace SavingTestSupport;
using RealRefusals::Attribute;
using RealRefusals::ModesCount;
using RealRefusals::Volume;
using testing::readFile;
using WriteDriverSupport::Faults;

const std::string refusedUnchangedTitle = "Writing stopped — original file wasn't changed";

class RealWriteFailure : public ::testing::Test {
protected:
    RealWriteFailure() {
        model.settings().setWriteSidecarNFO(false);
        fs::create_directories(journal);
    }
    ~RealWriteFailure() override {
        // Modes a case took away are given back, so that the scratch folder can go.
        for (const fs::path& path : closed) {
            std::error_code ignored;
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }

    // A copy of a sample read as the queue reads it.
    UUID add(const fs::path& video, const std::string& sample = "mkvmerge-full.mkv") {
        fs::create_directories(video.parent_path());
        fs::copy_file(TestData::path(sample), video);
        return harness.add(readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic)));
    }
    // The file saved once in this mode, through the real tagging service under
    // the calls given (on the saving thread) and, where asked, as a user to whom
    // file modes count.
    const QueuedFileItem& save(const UUID& id, SaveMode mode, bool modesCount = false,
                               std::optional<FileSystemCalls::Calls> calls = std::nullopt) {
        model.settings().setSaveMode(mode);
        services.script([this, modesCount, calls](const MediaMetadata& metadata, const TagExecutionRequest& request) {
            std::optional<ModesCount> modes;
            if (modesCount) modes.emplace();
            std::optional<FileSystemCalls::ScopedCalls> scoped;
            if (calls) scoped.emplace(*calls);
            return services.real().execute(metadata, request);
        });
        model.tagItem(id);
        EXPECT_TRUE(harness.batchEnds());
        return harness.item(id);
    }
    // Takes away the write permission of a file or folder until the test ends.
    void closeForWriting(const fs::path& path) {
        closed.push_back(path);
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    // Lets a user to whom modes count reach the folder of the video and the journal.
    void openPathTo(const fs::path& folder) {
        for (fs::path at = folder; at != harness.folder.path().parent_path(); at = at.parent_path()) {
            RealRefusals::openToAll(at);
        }
    }
    // The file's path dropped again after another program changed it: it is
    // read again into a row of its own, where an unchanged file would be found
    // already listed, and the notice says so. The row, or none.
    const QueuedFileItem* dropAgain(const fs::path& video) {
        model.setDropNotice("an earlier notice");
        model.addURLs({video});
        EXPECT_TRUE(waitUntil([&] { return model.dropNotice() != "an earlier notice"; }));
        EXPECT_TRUE(settled(model));
        EXPECT_EQ(model.dropNotice(), "\u201C" + video.filename().string() +
                                          "\u201D was changed by another program since Tessary read it, so it was "
                                          "read again. Changes not saved to the old file were discarded.");
        const auto row = std::ranges::find(model.items(), video, &QueuedFileItem::url);
        return row == model.items().end() ? nullptr : &*row;
    }
    // What a failed save must leave: the original as it was, no hidden file,
    // no copy unless one was named, and nothing in the journal folder.
    void expectLeftAlone(const fs::path& video, const Bytes& before, const std::vector<std::string>& names) {
        EXPECT_EQ(readFile(video), before);
        EXPECT_EQ(JournalTestSupport::namesIn(video.parent_path()), names);
        EXPECT_EQ(JournalTestSupport::namesIn(journal), std::vector<std::string>{});
    }

    SavingHarness harness;
    TessaryModel& model = *harness.model;
    ScriptedSavingServices& services = *harness.services;
    fs::path journal = harness.folder / "scripted-journal";
    std::vector<fs::path> closed;
    std::optional<Attribute> attribute;
    std::optional<Volume> volume;
};

// The file system refuses before the journal exists: nothing was written and
// nothing restored, and the cause is named.
TEST_F(RealWriteFailure, AReadOnlyFileIsNotChangedAndSaysWhy) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    closeForWriting(video);
    openPathTo(video.parent_path());
    const QueuedFileItem& failed = save(id, SaveMode::inPlace, true);
    EXPECT_EQ(failed.status, QueuedFileStatus::failed);
    EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
    EXPECT_EQ(failed.errorMessage, "Tessary isn't allowed to change Film.mkv: you don't have permission to write to "
                                   "it. The original file wasn't changed.");
    EXPECT_FALSE(failed.fileWasRestored);
    EXPECT_NE(failed.errorTechnicalDetails.value_or("").find(video.string()), std::string::npos);
    expectLeftAlone(video, before, {"Film.mkv"});
}

TEST_F(RealWriteFailure, ACopyInAReadOnlyFolderIsNotMadeAndSaysWhy) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    openPathTo(video.parent_path());
    // The journal folder is the user's own; the copy's record goes there first.
    fs::permissions(journal, fs::perms::all, fs::perm_options::add);
    closeForWriting(video.parent_path());
    const QueuedFileItem& failed = save(id, SaveMode::newCopy, true);
    EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
    EXPECT_EQ(failed.errorMessage, "Tessary isn't allowed to add a new copy of Film.mkv beside it: you don't have "
                                   "permission to write to its folder. The original file wasn't changed.");
    EXPECT_FALSE(failed.fileWasRestored);
    expectLeftAlone(video, before, {"Film.mkv"});
}

// A file or its folder marked with an attribute that refuses changes whoever
// asks: the sentence names the attribute it has.
TEST_F(RealWriteFailure, AMarkedFileOrFolderIsNotChangedAndSaysWhichMark) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    using Make = std::optional<Attribute> (*)(const fs::path&, std::string&);
    const struct {
        std::string name;
        Make make;
        fs::path item;
        SaveMode mode;
        std::string message;
    } rows[] = {
        {"an immutable file", &Attribute::immutable, video, SaveMode::inPlace,
         "Film.mkv is marked immutable, so no program may change it."},
        {"an append-only file", &Attribute::appendOnly, video, SaveMode::inPlace,
         "Film.mkv is marked append-only, so programs may only add to its end and Tessary couldn't update it."},
        {"an immutable folder", &Attribute::immutable, video.parent_path(), SaveMode::newCopy,
         "The folder of Film.mkv is marked immutable, so Tessary couldn't make a new copy in it."},
        // It would take the copy's hidden file, but neither rename nor remove it.
        {"an append-only folder", &Attribute::appendOnly, video.parent_path(), SaveMode::newCopy,
         "The folder of Film.mkv is marked append-only, so Tessary couldn't make a new copy in it."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string why;
        attribute = row.make(row.item, why);
        if (!attribute) GTEST_SKIP() << "No marked file: " << why;
        const QueuedFileItem& failed = save(id, row.mode);
        EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
        EXPECT_EQ(failed.errorMessage, row.message + " The original file wasn't changed.");
        EXPECT_FALSE(failed.fileWasRestored);
        attribute.reset();
        expectLeftAlone(video, before, {"Film.mkv"});
    }
}

TEST_F(RealWriteFailure, AFileOnAReadOnlyVolumeIsNotChangedAndSaysWhy) {
    std::string why;
    volume = Volume::make(harness.folder / "Volume", 1 << 20, why);
    if (!volume) GTEST_SKIP() << "No read-only volume: " << why;
    const fs::path video = harness.folder / "Volume" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    ASSERT_TRUE(volume->makeReadOnly());
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(rawValue(mode));
        const QueuedFileItem& failed = save(id, mode);
        EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
        EXPECT_EQ(failed.errorMessage, mode == SaveMode::inPlace
                                           ? "Film.mkv is on a read-only volume, so Tessary couldn't write to it. The "
                                             "original file wasn't changed."
                                           : "Film.mkv is on a read-only volume, so Tessary couldn't make a new copy "
                                             "beside it. The original file wasn't changed.");
        EXPECT_FALSE(failed.fileWasRestored);
        expectLeftAlone(video, before, {"Film.mkv"});
    }
}

TEST_F(RealWriteFailure, ACopyOnAFullVolumeIsNotMadeAndSaysWhy) {
    const std::uint64_t sample = fs::file_size(TestData::path("mkvmerge-full.mkv"));
    std::string why;
    volume = Volume::make(harness.folder / "Volume", sample + 8192, why);
    if (!volume) GTEST_SKIP() << "No small volume: " << why;
    const fs::path video = harness.folder / "Volume" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    const QueuedFileItem& failed = save(id, SaveMode::newCopy);
    EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
    EXPECT_EQ(failed.errorMessage,
              "There isn't enough free space beside Film.mkv for a new copy of it. The original file wasn't changed.");
    EXPECT_FALSE(failed.fileWasRestored);
    expectLeftAlone(video, before, {"Film.mkv"});
}

// Fills a volume to its last byte with a file of its own.
void fill(const fs::path& volume) {
    const int file = ::open((volume / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const Bytes block(4096, 0xA5);
    for (std::size_t count = block.size(); count > 0;) {
        const ssize_t written = ::write(file, block.data(), count);
        if (written < 0 && errno == ENOSPC) count /= 2; // the last page's bytes, down to a single one
        ASSERT_TRUE(written >= 0 || errno == ENOSPC) << std::strerror(errno);
    }
    ::close(file);
}

// An in-place save that must grow the file on a full volume is undone, and
// its sentence says that the volume is full.
TEST_F(RealWriteFailure, AFileThatCannotGrowOnAFullVolumeIsRestoredAndSaysWhy) {
    std::string why;
    volume = Volume::make(harness.folder / "Volume", fs::file_size(TestData::path("mkvmerge-full.mkv")) + 65536, why);
    if (!volume) GTEST_SKIP() << "No small volume: " << why;
    const fs::path video = harness.folder / "Volume" / "Film.mkv";
    fs::copy_file(TestData::path("mkvmerge-full.mkv"), video);
    // A synopsis longer than any room the file has: its tags go at the end.
    QueuedFileItem file = readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic));
    file.metadata.item.summary = std::string(20'000, 's');
    const UUID id = harness.add(file);
    const Bytes before = readFile(video);
    fill(video.parent_path());
    const QueuedFileItem& failed = save(id, SaveMode::inPlace);
    EXPECT_EQ(failed.errorTitle, "Writing stopped — original file was restored");
    EXPECT_EQ(failed.errorMessage, "The file's volume is full: there isn't enough free space on it for the new "
                                   "metadata. Tessary restored the original file from its recovery backup and "
                                   "verified it unchanged.");
    EXPECT_TRUE(failed.fileWasRestored);
    expectLeftAlone(video, before, {"Film.mkv", "filler"});
}

// The volume of the recovery backups is full: the save never began, and its
// sentence says that this computer's disk is full and the file unchanged.
TEST_F(RealWriteFailure, AFullBackupDiskLeavesTheFileUnopenedAndSaysWhy) {
    std::string why;
    volume = Volume::make(journal, 65536, why);
    if (!volume) GTEST_SKIP() << "No small volume: " << why;
    fill(journal);
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    const std::string noSpace = "There isn't enough free space on this computer's disk for the recovery backup "
                                "Tessary keeps while it saves, so ";
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(rawValue(mode));
        const QueuedFileItem& failed = save(id, mode);
        EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
        EXPECT_EQ(failed.errorMessage, noSpace +
                                           (mode == SaveMode::inPlace ? "it didn't start writing to Film.mkv."
                                                                      : "it didn't make a new copy of Film.mkv.") +
                                           " The original file wasn't changed.");
        EXPECT_FALSE(failed.fileWasRestored);
        EXPECT_EQ(readFile(video), before);
        EXPECT_EQ(JournalTestSupport::namesIn(video.parent_path()), std::vector<std::string>{"Film.mkv"});
        EXPECT_EQ(JournalTestSupport::namesIn(journal), std::vector<std::string>{"filler"});
    }
}

// The folder of the recovery backups is on a read-only volume: the save never
// began, and its sentence names that folder and says the file is unchanged.
TEST_F(RealWriteFailure, AReadOnlyBackupFolderLeavesTheFileUnopenedAndSaysWhy) {
    std::string why;
    volume = Volume::make(journal, 65536, why);
    if (!volume) GTEST_SKIP() << "No read-only volume: " << why;
    ASSERT_TRUE(volume->makeReadOnly());
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(rawValue(mode));
        const QueuedFileItem& failed = save(id, mode);
        EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
        EXPECT_EQ(failed.errorMessage, "Tessary couldn't write to the recovery backup's folder on this computer, so " +
                                           std::string(mode == SaveMode::inPlace
                                                           ? "it didn't start writing to Film.mkv."
                                                           : "it didn't make a new copy of Film.mkv.") +
                                           " The original file wasn't changed.");
        EXPECT_FALSE(failed.fileWasRestored);
        EXPECT_NE(failed.errorTechnicalDetails.value_or("").find("Read-only file system"), std::string::npos)
            << failed.errorTechnicalDetails.value_or("");
        expectLeftAlone(video, before, {"Film.mkv"});
    }
}

// Another program has added to the file since it was read: the save is
// refused with that cause as its sentence, and no copy is made of the file.
TEST_F(RealWriteFailure, AFileStillBeingWrittenIsNotChangedNorCopied) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    fs::create_directories(video.parent_path());
    fs::copy_file(TestData::path("mkvmerge-full.mkv"), video);
    // A synopsis longer than any room the file has: its tags go at the end, where the added bytes are.
    QueuedFileItem file = readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic));
    file.metadata.item.summary = std::string(20'000, 's');
    const UUID id = harness.add(file);
    {
        std::ofstream recording(video, std::ios::binary | std::ios::app);
        recording << std::string(5'000, 'r');
    }
    const Bytes grown = readFile(video);
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(rawValue(mode));
        const QueuedFileItem& failed = save(id, mode);
        EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
        EXPECT_EQ(failed.errorMessage, "Film.mkv is still being written by another program, so Tessary didn't " +
                                           std::string(mode == SaveMode::inPlace ? "start writing to it."
                                                                                 : "make a new copy of it.") +
                                           " Add it to the list again once it is complete. The original file wasn't changed.");
        EXPECT_FALSE(failed.fileWasRestored);
        EXPECT_TRUE(failed.errorTechnicalDetails.value_or("").starts_with("Its length changed from "))
            << failed.errorTechnicalDetails.value_or("");
        expectLeftAlone(video, grown, {"Film.mkv"});
        EXPECT_TRUE(failed.notAsRead);
    }

    // Its path dropped again once it is complete reads it as it is now into the row.
    const QueuedFileItem* row = dropAgain(video);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->id, id);
    ASSERT_TRUE(row->parsedMKV.has_value());
    EXPECT_EQ(row->parsedMKV->fileSize, grown.size());
}

// Another file moved over the name as the written file is read back: the row
// keeps the structure of the file it wrote and is marked, so that its next
// save refuses the other file rather than taking it for the one read.
TEST_F(RealWriteFailure, AFileMovedOverItsNameAsItIsReadBackIsNotTakenForTheFileWritten) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes other = WriteDriverSupport::withAnotherSegmentUID(video);
    const auto node = [](const MatroskaFile& file) { return std::pair(file.readNode->device, file.readNode->inode); };
    const auto readNode = node(*harness.item(id).parsedMKV);
    model.settings().setSaveMode(SaveMode::inPlace);
    services.script([&](const MediaMetadata& metadata, const TagExecutionRequest& request) {
        TagExecutionResult result = services.real().execute(metadata, request);
        // The writer's own read-back is dropped, so that the model reads the path again.
        result.mkvResult.parsedAfterWrite.reset();
        JournalTestSupport::writeFile(harness.folder / "Films" / "download.part", other);
        fs::rename(harness.folder / "Films" / "download.part", video);
        return result;
    });
    model.tagItem(id);
    ASSERT_TRUE(harness.batchEnds());
    const QueuedFileItem& saved = harness.item(id);
    EXPECT_EQ(saved.status, QueuedFileStatus::finished);
    EXPECT_TRUE(saved.notAsRead);
    ASSERT_TRUE(saved.parsedMKV.has_value());
    EXPECT_EQ(node(*saved.parsedMKV), readNode) << "the structure of the file written, not of the one now there";

    const QueuedFileItem& refused = save(id, SaveMode::inPlace);
    EXPECT_EQ(refused.errorMessage, "Film.mkv was replaced by another file since Tessary read it, so Tessary didn't "
                                    "start writing to it. Add it to the list again to read the new file. The file "
                                    "now under that name wasn't changed.");
    EXPECT_EQ(readFile(video), other);
}

// A save as a new copy that fails once the copy has its name takes the copy
// away again, and says so.
TEST_F(RealWriteFailure, ACopyAFailedSaveMadeIsRemoved) {
    const fs::path fake = harness.folder / "Films" / "Fake.mkv";
    harness.folder.write("Films/Fake.mkv", "not an MKV\n");
    const UUID notMKV = harness.add(readyFile(fake));
    const QueuedFileItem& refused = save(notMKV, SaveMode::newCopy);
    EXPECT_EQ(refused.errorTitle, refusedUnchangedTitle);
    EXPECT_TRUE(refused.errorMessage.value_or("").starts_with("This file does not appear to be a valid MKV file."));
    EXPECT_FALSE(refused.fileWasRestored) << "nothing was restored";
    EXPECT_TRUE(refused.errorMessage.value_or("").ends_with(" Tessary removed the unfinished new copy."))
        << refused.errorMessage.value_or("");
    EXPECT_FALSE(fs::exists(fake.parent_path() / "Fake (tagged).mkv"));

    // Undone after its first patch: the copy goes too.
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    const FileSystemCalls::Calls firstPatchFails = Faults{.pwrite = [failed = false](const std::string& path) mutable {
                                                       if (failed || !path.ends_with("Film (tagged).mkv")) return 0;
                                                       failed = true;
                                                       errno = EIO;
                                                       return -1;
                                                   }}.calls();
    const QueuedFileItem& undone = save(id, SaveMode::newCopy, false, firstPatchFails);
    EXPECT_EQ(undone.errorTitle, "Writing stopped — original file was restored");
    EXPECT_EQ(undone.errorMessage, "Writing did not complete cleanly. Tessary restored the original file from its "
                                   "recovery backup and verified it unchanged. Tessary removed the unfinished new "
                                   "copy.");
    expectLeftAlone(video, before, {"Fake.mkv", "Film.mkv"});
}

// The file read was replaced by another under its name, or cut short, before
// the save: nothing is written, in place or as a copy, the file now there
// keeps its bytes, and the row keeps the details edited for the file read.
TEST_F(RealWriteFailure, AFileReplacedOrCutShortSinceItWasReadIsNotWritten) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    fs::create_directories(video.parent_path());
    fs::copy_file(TestData::path("mkvmerge-full.mkv"), video);
    const Bytes other = WriteDriverSupport::withAnotherSegmentUID(video);
    QueuedFileItem file = readyFile(video, MatroskaParser::parse(video, ClusterScan::automatic));
    file.metadata.item.title = "Film of X";
    file.metadata.item.directors = {"Director of X"};
    const UUID id = harness.add(file);
    const std::string replaced = "Film.mkv was replaced by another file since Tessary read it, so Tessary didn't ";
    const std::string replacedEnd =
        " Add it to the list again to read the new file. The file now under that name wasn't changed.";
    const std::string cut = "Film.mkv was changed by another program since it was read, so Tessary didn't ";
    const std::string cutEnd = " Add it to the list again to read it as it is now. The original file wasn't changed.";
    const struct {
        std::string name;
        std::function<void()> change;
        SaveMode mode;
        std::string message;
    } cases[] = {
        {"another file moved over it",
         [&] {
             JournalTestSupport::writeFile(harness.folder / "Films" / "download.part", other);
             fs::rename(harness.folder / "Films" / "download.part", video);
         },
         SaveMode::inPlace, replaced + "start writing to it." + replacedEnd},
        {"the same, saved as a new copy", [] {}, SaveMode::newCopy, replaced + "make a new copy of it." + replacedEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const Bytes before = readFile(video);
        const QueuedFileItem& failed = save(id, c.mode);
        EXPECT_EQ(failed.status, QueuedFileStatus::failed);
        EXPECT_EQ(failed.errorTitle, refusedUnchangedTitle);
        EXPECT_EQ(failed.errorMessage, c.message);
        EXPECT_FALSE(failed.fileWasRestored);
        EXPECT_EQ(failed.metadata.item.title, "Film of X");
        EXPECT_EQ(failed.metadata.item.directors, std::vector<std::string>{"Director of X"});
        EXPECT_TRUE(failed.parsedMKV.has_value()) << "the file read is still what the row shows";
        expectLeftAlone(video, before, {"Film.mkv"});
    }

    // The file read itself, cut short: told apart from a replacement.
    const fs::path cutShort = harness.folder / "Short" / "Film.mkv";
    const UUID shortened = add(cutShort);
    fs::resize_file(cutShort, fs::file_size(cutShort) - 1);
    const Bytes cutBytes = readFile(cutShort);
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(rawValue(mode));
        const QueuedFileItem& failed = save(shortened, mode);
        EXPECT_EQ(failed.errorMessage, cut + (mode == SaveMode::inPlace ? "start writing to it." : "make a new copy of it.") +
                                           cutEnd);
        expectLeftAlone(cutShort, cutBytes, {"Film.mkv"});
    }

    // Its path dropped again reads the file as it is now into the row.
    const QueuedFileItem* row = dropAgain(cutShort);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->id, shortened);
    EXPECT_FALSE(row->notAsRead);
    EXPECT_EQ(readFile(cutShort), cutBytes);
}

// On a volume whose times do not move (exFAT, FAT), another program rewrote
// the file in its node after it was read: a title of the same length set by
// mkvpropedit, which also moved its elements. The save compares the content
// whatever the times say, so it refuses the file as changed (not as damaged,
// by the layout it no longer has), and a drop of its path reads it again.
TEST_F(RealWriteFailure, AFileChangedWhileItsTimesStayedIsNotWrittenAndIsReadAgain) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    fs::create_directories(video.parent_path());
    fs::copy_file(TestData::path("bitexact-a.mkv"), video);
    MatroskaFile read = MatroskaParser::parse(video, ClusterScan::automatic);
    const auto edited = ExternalTool::run("mkvpropedit", {video.string(), "--edit", "info", "--set", "title=Same length"});
    ASSERT_EQ(edited.exitStatus, 0) << edited.output << edited.errors;
    // The times the read recorded are those the file shows now.
    const FileStatus now = FileSystemCalls::status(video);
    read.readNode->changed = now.changed;
    read.modificationDate = now.modified.timePoint();
    ASSERT_TRUE(MatroskaParser::isUnchanged(read, video)) << "by its status, the file read";
    const UUID id = harness.add(readyFile(video, read));
    const Bytes before = readFile(video);

    const QueuedFileItem& refused = save(id, SaveMode::inPlace);
    EXPECT_EQ(refused.errorTitle, refusedUnchangedTitle);
    EXPECT_EQ(refused.errorMessage, "Film.mkv was changed by another program since it was read, so Tessary didn't "
                                    "start writing to it. Add it to the list again to read it as it is now. The "
                                    "original file wasn't changed.");
    EXPECT_TRUE(refused.notAsRead);
    expectLeftAlone(video, before, {"Film.mkv"});

    const QueuedFileItem* row = dropAgain(video);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->parsedMKV.has_value());
    ASSERT_TRUE(row->parsedMKV->info.has_value());
    EXPECT_EQ(row->parsedMKV->info->title, "Same length");
}

// A file whose read failed (here, cut short as it was read) is never saved,
// even once whole again: with no structure read, a save would take the guess
// from its name for its tags and remove the tags it holds.
TEST_F(RealWriteFailure, AFileWhoseReadFailedIsNeverSaved) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    fs::create_directories(video.parent_path());
    fs::copy_file(TestData::path("mkvmerge-full.mkv"), video);
    const Bytes whole = readFile(video);
    fs::resize_file(video, 20);
    model.addURLs({video});
    ASSERT_TRUE(waitUntil([&] {
        const auto row = std::ranges::find(model.items(), video, &QueuedFileItem::url);
        return row != model.items().end() && row->status == QueuedFileStatus::failed;
    }));
    ASSERT_TRUE(settled(model));
    const UUID id = std::ranges::find(model.items(), video, &QueuedFileItem::url)->id;
    JournalTestSupport::writeFile(video, whole);

    services.script([this](const MediaMetadata& metadata, const TagExecutionRequest& request) {
        return services.real().execute(metadata, request);
    });
    model.tagItem(id);
    EXPECT_FALSE(model.isWritingBatch());
    model.runBatch({id});
    ASSERT_TRUE(harness.batchEnds());
    EXPECT_EQ(harness.item(id).errorTitle, "Couldn't read this file");
    EXPECT_EQ(readFile(video), whole);
}

// The journal's own failures: before it exists the file is untouched; after,
// the file is restored, or waits for its journal.
TEST_F(RealWriteFailure, JournalFailuresSayWhatBecameOfTheFile) {
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);

    // No journal folder can be made: a file stands where it goes.
    fs::remove(journal);
    harness.folder.write("scripted-journal", "x");
    const QueuedFileItem noJournal = save(id, SaveMode::inPlace);
    EXPECT_EQ(noJournal.errorTitle, refusedUnchangedTitle);
    EXPECT_EQ(noJournal.errorMessage, "Tessary couldn't write to the recovery backup's folder on this computer, so it "
                                      "didn't start writing to Film.mkv. The original file wasn't changed.");
    EXPECT_TRUE(noJournal.errorTechnicalDetails.value_or("").starts_with("Could not create the journal folder: "))
        << noJournal.errorTechnicalDetails.value_or("");
    EXPECT_EQ(readFile(video), before);
    fs::remove(journal);

    // The file cannot be synced after its patches: undone from the journal.
    const auto syncFails = [&video](bool always) {
        return Faults{.fsync = [video, always, failed = false](const std::string& path) mutable {
                          if (path != video.string() || (failed && !always)) return 0;
                          failed = true;
                          errno = EIO;
                          return -1;
                      }}.calls();
    };
    const QueuedFileItem undone = save(id, SaveMode::inPlace, false, syncFails(false));
    EXPECT_EQ(undone.errorTitle, "Writing stopped — original file was restored");
    EXPECT_TRUE(undone.errorMessage.value_or("").ends_with(
        " Tessary restored the original file from its recovery backup and verified it unchanged."));
    EXPECT_TRUE(undone.fileWasRestored);
    EXPECT_EQ(readFile(video), before);

    // Nor can its rollback: the journal stays, and says so.
    const QueuedFileItem& lost = save(id, SaveMode::inPlace, false, syncFails(true));
    EXPECT_EQ(lost.errorTitle, "Writing stopped — the file isn't restored yet");
    EXPECT_FALSE(lost.fileWasRestored);
    EXPECT_EQ(JournalTestSupport::namesIn(journal).size(), 1u);
}

// The sidecars stop after the file has its tags: a real folder that takes no new file.
TEST_F(RealWriteFailure, StoppedSidecarsLeaveTheTaggedFile) {
    model.settings().setWriteSidecarNFO(true);
    const fs::path video = harness.folder / "Films" / "Film.mkv";
    const UUID id = add(video);
    const Bytes before = readFile(video);
    // A user to whom modes count may write the file and the journal, not the folder.
    openPathTo(video.parent_path());
    fs::permissions(video, fs::perms::all, fs::perm_options::add);
    fs::permissions(journal, fs::perms::all, fs::perm_options::add);
    closeForWriting(video.parent_path());
    const QueuedFileItem& stopped = save(id, SaveMode::inPlace, true);
    EXPECT_EQ(stopped.errorTitle, "Tags saved — sidecar files stopped");
    EXPECT_EQ(stopped.errorMessage, "Film.mkv has its new tags. Writing its NFO and pictures beside it stopped "
                                    "partway; those already there are unchanged or updated.");
    EXPECT_FALSE(stopped.fileWasRestored);
    EXPECT_NE(readFile(video), before);
}

} // namespace
} // namespace tessary
