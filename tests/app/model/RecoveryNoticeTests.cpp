/*
 * Checks how a half-finished in-place tag write is undone, and what the user is told about it. A
 * child process dies mid-write, leaving a changed film and a journal on disk; a model built
 * afterwards over the same scratch folder has to find both. Recovery is tried at start-up, and
 * again when the mount watcher reports a mount point that its previous table lacked. The remaining
 * tests cover the notice sentences by themselves and the watcher, first against a table file and
 * then against real mounts.
 */
#include "ModelTestSupport.hpp"

#include "model/MountWatcher.hpp"

#include "SafeWrite/MatroskaWriter.hpp"
#include "support/ChildProcessSupport.hpp"
#include "support/ExternalTool.hpp"
#include "support/JournalTestSupport.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

// Unfinished writes left by a writer killed mid-write, undone at start-up and
// when their drive is mounted again, and the notices they leave.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace ModelTestSupport;
using ChildProcessSupport::dieNow;
using ChildProcessSupport::inChild;
using JournalTestSupport::TestVolumes;
using testing::ScratchFolder;

class RecoveryNotices : public ::testing::Test {
protected:
    // A copy of a real file, written in place by a child that dies after the first patch.
    fs::path killedWrite(const fs::path& path, const VolumeRoot& volumes) {
        // The target must not exist yet, since copy_file throws rather than overwrite. Its folder
        // may exist already.
        fs::create_directories(path.parent_path());
        fs::copy_file(original, path);
        const auto ending = inChild([&] {
            const MatroskaWriter writer(RollbackJournal(journalFolder, volumes),
                                        std::make_shared<LocalFileAccessGateway>());
            TagWriteOptions options = WriteDriverSupport::embedding(SaveMode::inPlace);
            options.writeEmbeddedArtwork = false;
            (void)writer.write(WriteDriverSupport::filmWithoutPictures(), path, options, std::nullopt,
                               WriteCheck::writtenParts, ClusterScan::automatic, std::nullopt, {},
                               [](const WriteFailureStage& stage) {
                                   // Dying here leaves the first patch in the film and the rest of
                                   // the write undone, so there is something to roll back.
                                   if (stage == WriteFailureStage::afterPatch(0)) dieNow();
                               });
        });
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(ending.killed);
        return path;
    }
    // cmp exits with 0 only for identical bytes, so a missing or unreadable file also counts as
    // different.
    bool sameAsOriginal(const fs::path& path) {
        return ExternalTool::run("cmp", {original.string(), path.string()}).exitStatus == 0;
    }
    // Each call replaces the whole table, so pass every mount point that should remain. Points are
    // written unescaped and must contain no spaces, which separate the fields.
    void writeMountTable(const std::vector<std::string>& points) {
        std::ofstream table(mountTable, std::ios::trunc);
        for (const auto& point : points) {
            table << "36 35 98:0 / " << point << " rw,noatime shared:1 - ext4 /dev/sda1 rw\n";
        }
    }

    // Declared first because the journal and mount table paths below are built from it, and
    // members are initialised in declaration order.
    ScratchFolder folder;
    fs::path journalFolder = folder / "data" / "Journal";
    fs::path original = TestData::path("mkvmerge-full.mkv");
    fs::path mountTable = folder / "mountinfo";
};

TEST_F(RecoveryNotices, StartUpRestoresAndSaysSoWithTheFileNameAlone) {
    const fs::path path = killedWrite(folder / "Films" / "film.mkv", VolumeRoot::system());
    // Without this, a child that died before touching the film would let the final comparison pass
    // with nothing restored.
    ASSERT_FALSE(sameAsOriginal(path));
    TessaryModel model(setupIn(folder));
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(model.recoveredNotices().size(), 1u);
    EXPECT_EQ(model.recoveredNotices()[0].text, "Restored film.mkv after an unfinished write.");
    EXPECT_EQ(model.recoveredNotices()[0].path, path.string());
    EXPECT_FALSE(model.recoveredNotices()[0].isWarning);
    EXPECT_TRUE(sameAsOriginal(path));
}

TEST_F(RecoveryNotices, AMountedDriveReplacesItsWaitingNoticeAndAnUnmountDoesNothing) {
    const fs::path drive = folder / "Drive";
    auto volumes = std::make_shared<TestVolumes>();
    volumes->mount(drive);
    fs::create_directories(drive);
    const fs::path path = killedWrite(drive / "film.mkv", *volumes);
    // The drive goes away, and an empty folder is left at its place.
    volumes->unmount(drive);
    // The film keeps its contents but is no longer at its recorded path. The notice must then say
    // it is waiting for the drive, not that the film was moved or deleted.
    fs::rename(drive, folder / "Unplugged");
    fs::create_directories(drive);

    // The drive has to be absent from the table when the model is built, or its later return
    // wouldn't count as a new mount.
    writeMountTable({"/"});
    TessaryModelSetup setup = setupIn(folder);
    setup.volumes = volumes;
    setup.mountTable = mountTable.string();
    TessaryModel model(setup);
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(model.recoveredNotices().size(), 1u);
    EXPECT_EQ(model.recoveredNotices()[0].text,
              "film.mkv has an unfinished write. Tessary will undo it when its drive is connected again.");
    EXPECT_TRUE(model.recoveredNotices()[0].isWarning);
    auto notices = model.recoveredNotices();
    // An unrelated notice, to show that recovery replaces only its own. The list goes from film,
    // other to other, restored.
    notices.push_back(RecoveryNotice{.id = UUID::random(), .path = "/other.mkv", .text = "Other.", .isWarning = true});
    model.setRecoveredNotices(notices);

    // Plugged in again.
    fs::remove(drive);
    // The film must be back in place before the table change is announced, as that is what sets
    // off the new attempt.
    fs::rename(folder / "Unplugged", drive);
    volumes->mount(drive);
    writeMountTable({"/", drive.string()});
    model.mountWatcher().tableChanged();
    // The list holds two notices before and after the replacement, so its size alone can't show
    // that recovery has finished.
    ASSERT_TRUE(waitUntil([&] { return model.recoveredNotices().size() == 2 && model.runningWorkCount() == 0; }));
    EXPECT_EQ(model.recoveredNotices()[0].path, "/other.mkv");
    EXPECT_EQ(model.recoveredNotices()[1].text, "Restored film.mkv after an unfinished write.");
    EXPECT_TRUE(sameAsOriginal(path));

    // Dismissed; the drive goes away again: no run, so nothing comes back.
    model.setRecoveredNotices({});
    // Created after the first mount, so it counts only what the unmount causes.
    QSignalSpy mounts(&model.mountWatcher(), &MountWatcher::mounted);
    writeMountTable({"/"});
    model.mountWatcher().tableChanged();
    EXPECT_EQ(mounts.count(), 0);
    EXPECT_EQ(model.runningWorkCount(), 0u);
    EXPECT_TRUE(model.recoveredNotices().empty());
}

TEST(RecoveryNoticeTexts, EachOutcomeHasItsSentence) {
    using Outcome = RecoveredJournalSummary::Outcome;
    const std::vector<std::pair<Outcome, std::string>> rows{
        {Outcome::fileGone, "a b.mkv was moved or deleted before Tessary could undo an unfinished write. Its video and "
                            "audio weren't touched, but its tags may be incomplete."},
        {Outcome::differentFile, "a b.mkv isn't the file Tessary was writing to before, so Tessary left it alone."},
        {Outcome::savedAgainSince, "a b.mkv was saved again since Tessary was interrupted, so it was left as it is."},
        {Outcome::failed, "Tessary couldn't undo an unfinished write to a b.mkv yet. It will try again when the drive "
                          "is next connected, or next time Tessary opens."},
        {Outcome::unfinishedCopy, "a b.mkv is a new copy Tessary didn't finish, so it doesn't have its new tags. "
                                  "Tessary left it as it is."},
    };
    for (const auto& [outcome, text] : rows) {
        // The texts name the film by its last path component, space included. They are compared
        // whole, so the error message must not leak into them.
        const auto notice = RecoveryNotice::made({.targetPath = "/m/a b.mkv", .outcome = outcome, .errorMessage = "x"});
        EXPECT_EQ(notice.text, text);
        EXPECT_TRUE(notice.isWarning);
    }
}

TEST(MountWatcherTable, FiresOnlyForNewMountPoints) {
    ScratchFolder folder;
    // Written before the watcher is built, so "/" is already known and is never reported.
    const auto table = folder.write("mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    MountWatcher watcher(nullptr, table.string());
    QSignalSpy mounts(&watcher, &MountWatcher::mounted);
    // The mount table writes a space as a backslash and octal 040, which is 32, the space
    // character. The signal must carry the decoded path.
    folder.write("mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / /media/u/My\\040Drive rw - vfat /dev/sdb1 rw\n");
    watcher.tableChanged();
    ASSERT_EQ(mounts.count(), 1);
    EXPECT_EQ(mounts[0][0].toString(), "/media/u/My Drive");
    folder.write("mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    watcher.tableChanged();
    // The spy's count is cumulative, so still 1 means the removal added nothing.
    EXPECT_EQ(mounts.count(), 1);
}

} // namespace
} // namespace tessary

namespace tessary {
namespace {

// The kernel's own change signal on the process's mount table, with a real
// mount; only where this process may mount (as root).
TEST(MountWatcherKernel, HearsARealMountAndNotItsUnmount) {
    ScratchFolder folder;
    const auto point = folder.folder("mounted");
    MountWatcher watcher;
    QSignalSpy mounts(&watcher, &MountWatcher::mounted);
    if (ExternalTool::run("mount", {"-t", "tmpfs", "tessary-test", point.string()}).exitStatus != 0) {
        GTEST_SKIP() << "this process may not mount";
    }
    // Counts signals for one path only, since something else on the machine may mount during the
    // test.
    auto heard = [&](const std::filesystem::path& at) {
        return std::ranges::count_if(mounts, [&](const QList<QVariant>& arguments) {
            return arguments[0].toString().toStdString() == at.string();
        });
    };
    const bool mountHeard = ModelTestSupport::waitUntil([&] { return heard(point) == 1; });
    // Unmount before asserting: a failed ASSERT leaves the test at once and would leave the tmpfs
    // mounted in the scratch folder.
    ASSERT_EQ(ExternalTool::run("umount", {point.string()}).exitStatus, 0);
    ASSERT_TRUE(mountHeard);
    // A second mount after the unmount: once it is heard, the table the unmount
    // left has been read too.
    const auto later = folder.folder("mounted-later");
    ASSERT_EQ(ExternalTool::run("mount", {"-t", "tmpfs", "tessary-test", later.string()}).exitStatus, 0);
    const bool laterHeard = ModelTestSupport::waitUntil([&] { return heard(later) == 1; });
    ASSERT_EQ(ExternalTool::run("umount", {later.string()}).exitStatus, 0);
    ASSERT_TRUE(laterHeard);
    // Still the one signal from mounting; a report of the unmount would make it 2.
    EXPECT_EQ(heard(point), 1);
}

} // namespace
} // namespace tessary
