#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "support/ChildProcessSupport.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string_view>

// A write killed at every point where it can be, by SIGKILL from inside a forked
// child, and the next recovery in the parent: the file must come back byte for
// byte, with no journal left.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using JournalTestSupport::namesIn;
using testing::ScratchFolder;
using testing::readFile;
using Outcome = RecoveredJournalSummary::Outcome;

using ChildProcessSupport::dieNow;
using ChildProcessSupport::Ending;
using ChildProcessSupport::inChild;

// Tags, the metadata document and imported chapters; no pictures, so that the
// child needs no threads of the picture library.
TagWriteOptions crashOptions() {
    TagWriteOptions options = embedding(SaveMode::inPlace);
    options.writeEmbeddedArtwork = false;
    return options;
}

MediaMetadata crashMetadata() { return filmWithoutPictures(); }

// A file whose write ends it earlier: its large old tags at the end are replaced.
fs::path shrinkingFile(const fs::path& path) {
    const auto tag = W::master(ID::tag, {W::master(ID::simpleTag, {W::stringElement(ID::tagName, "SYNOPSIS"),
                                                                   W::stringElement(ID::tagString,
                                                                                    std::string(300'000, 's'))})});
    W::writeFile(path, {W::ebmlHeader(),
                        W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tags, "tags")}),
                                         W::voidElement(300), info("Old").labelled("info"), pcmTracks()},
                                        with(clusters(), {W::master(ID::tags, {tag}).labelled("tags")})))});
    return path;
}

// A file whose write moves a large foreign attachment from before the Clusters
// to the end: the new attachments (the metadata document and it) no longer fit
// its place, which becomes a Void. Its data is copied, never loaded whole.
fs::path movingAttachmentFile(const fs::path& path) {
    const auto foreign = W::master(ID::attachedFile, {W::stringElement(ID::fileName, "extra.bin"),
                                                      W::stringElement(ID::fileMediaType, "application/octet-stream"),
                                                      W::element(ID::fileData, patterned(4'500'000, 7)),
                                                      W::uintElement(ID::fileUID, 2)});
    W::writeFile(path, {W::ebmlHeader(),
                        W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info"),
                                                                  W::seek(ID::attachments, "attachments")}),
                                         W::voidElement(300), info("Old").labelled("info"), pcmTracks(),
                                         W::master(ID::attachments, {foreign}).labelled("attachments")},
                                        clusters()))});
    return path;
}

class WriteCrash : public ::testing::Test {
protected:
    MatroskaWriter writerFor(const VolumeRoot& volumeRoot) const {
        return MatroskaWriter(RollbackJournal(journalFolder, volumeRoot), std::make_shared<LocalFileAccessGateway>());
    }

    // Writes in a child that dies at the stage, or where the hook or the calls make it.
    Ending writeAndDie(const fs::path& path, WriteCheck check, const WriteFailureHook& hook,
                       const FileSystemCalls::Calls* calls = nullptr, const FileSystemCalls::Calls* folderCalls = nullptr,
                       const VolumeRoot& volumeRoot = VolumeRoot::system()) {
        return inChild([&] {
            std::optional<FileSystemCalls::ScopedCalls> scopedCalls;
            if (calls) scopedCalls.emplace(*calls);
            std::optional<FileSystemCalls::ScopedCalls> scopedFolderCalls;
            if (folderCalls) scopedFolderCalls.emplace(*folderCalls);
            (void)writerFor(volumeRoot).write(crashMetadata(), path, crashOptions(), std::nullopt, check,
                                              ClusterScan::automatic, std::nullopt, {}, hook);
        });
    }

    // Recovery in this process finds the one journal, restores the file to the
    // original's bytes and leaves nothing behind.
    void expectRestored(const fs::path& path, const fs::path& original) {
        const auto summaries = RollbackJournal(journalFolder).recoverPendingJournals();
        EXPECT_EQ(summaries, (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::restored}}));
        const auto compared = ExternalTool::run("cmp", {original.string(), path.string()});
        EXPECT_EQ(compared.exitStatus, 0) << compared.output << compared.errors;
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }

    // The number of patches a write of the file makes.
    std::int64_t patchCount(const fs::path& original, WriteCheck check) {
        const fs::path path = folder / "count.mkv";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        std::int64_t count = 0;
        (void)writerFor(VolumeRoot::system())
            .write(crashMetadata(), path, crashOptions(), std::nullopt, check, ClusterScan::automatic, std::nullopt, {},
                   [&](const WriteFailureStage& stage) {
                       if (const auto* patch = stage.patch()) count = std::max(count, patch->index + 1);
                   });
        fs::remove(path);
        return count;
    }

    // Every crash point writes, syncs and restores the file again.
    ScratchFolder folder{ScratchFolder::Backing::memory};
    fs::path journalFolder = folder / "Journal";
};

TEST_F(WriteCrash, RecoversTheOriginalFromEveryPointOfAWrite) {
    const struct {
        const char* name;
        fs::path original;
        WriteCheck check;
    } cases[] = {
        {"a real file", TestData::path("mkvmerge-full.mkv"), WriteCheck::wholeFile},
        {"a Segment of unknown size", TestData::path("ffmpeg-stream.mkv"), WriteCheck::writtenParts},
        {"a file the write shortens", shrinkingFile(folder / "shrinking.mkv"), WriteCheck::writtenParts},
    };
    for (const auto& c : cases) {
        const std::int64_t patches = patchCount(c.original, c.check);
        ASSERT_GT(patches, 1) << c.name;
        std::vector<WriteFailureStage> points;
        for (std::int64_t i = 0; i < patches; ++i) points.push_back(WriteFailureStage::afterPatch(i));
        points.push_back(WriteFailureStage::beforeVerification());
        for (const WriteFailureStage& point : points) {
            SCOPED_TRACE(std::string(c.name) + (point.patch() ? " after patch " + std::to_string(point.patch()->index)
                                                              : std::string(" before verification")));
            const fs::path path = folder / "film.mkv";
            fs::copy_file(c.original, path, fs::copy_options::overwrite_existing);
            const Ending ending = writeAndDie(path, c.check, [&](const WriteFailureStage& stage) {
                if (stage == point) dieNow();
            });
            ASSERT_TRUE(ending.killed);
            EXPECT_EQ(namesIn(journalFolder).size(), 1u) << "the journal survives the crash";
            expectRestored(path, c.original);
        }
    }
}

// The same for a write that copies a large attachment from the journal's bytes.
TEST_F(WriteCrash, RecoversTheOriginalFromEveryPointOfAWriteThatMovesALargeAttachment) {
    const fs::path original = movingAttachmentFile(folder / "moving.mkv");
    const std::int64_t patches = patchCount(original, WriteCheck::writtenParts);
    ASSERT_GT(patches, 1);
    std::vector<WriteFailureStage> points;
    for (std::int64_t i = 0; i < patches; ++i) points.push_back(WriteFailureStage::afterPatch(i));
    points.push_back(WriteFailureStage::beforeVerification());
    for (const WriteFailureStage& point : points) {
        SCOPED_TRACE(point.patch() ? "after patch " + std::to_string(point.patch()->index) : "before verification");
        const fs::path path = folder / "film.mkv";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        const Ending ending = writeAndDie(path, WriteCheck::writtenParts, [&](const WriteFailureStage& stage) {
            if (stage == point) dieNow();
        });
        ASSERT_TRUE(ending.killed);
        EXPECT_EQ(namesIn(journalFolder).size(), 1u) << "the journal survives the crash";
        expectRestored(path, original);
    }
}

TEST_F(WriteCrash, RecoversFromACrashWhileTheJournalIsWritten) {
    const fs::path original = TestData::path("ffmpeg-cues.mkv");
    const fs::path path = folder / "film.mkv";
    fs::create_directories(journalFolder);

    // Half the journal written under its temporary name: the file was never touched.
    fs::copy_file(original, path, fs::copy_options::overwrite_existing);
    const FileSystemCalls::Calls halfJournal = Faults{.pwrite = [](const std::string& file) {
                                                       if (file.ends_with(".tmp")) dieNow();
                                                       return 0;
                                                   }}.calls();
    ASSERT_TRUE(writeAndDie(path, WriteCheck::wholeFile, {}, &halfJournal).killed);
    ASSERT_EQ(namesIn(journalFolder).size(), 1u);
    EXPECT_TRUE(namesIn(journalFolder).front().ends_with(".tessary-journal.tmp"));
    EXPECT_TRUE(RollbackJournal(journalFolder).recoverPendingJournals().empty());
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{}) << "the leftover is cleaned";
    EXPECT_EQ(ExternalTool::run("cmp", {original.string(), path.string()}).exitStatus, 0);

    // Dying as the journal is opened: nothing was changed and nothing is left.
    const FileSystemCalls::Calls atJournalOpen{.open = [](const char* file, int flags, mode_t mode) {
        if (std::string_view(file).ends_with(".tessary-journal.tmp")) dieNow();
        return ::open(file, flags, mode);
    }};
    ASSERT_TRUE(writeAndDie(path, WriteCheck::wholeFile, {}, nullptr, &atJournalOpen).killed);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    EXPECT_TRUE(RollbackJournal(journalFolder).recoverPendingJournals().empty());
    EXPECT_EQ(ExternalTool::run("cmp", {original.string(), path.string()}).exitStatus, 0);

    // The journal in place, the folder not yet synced: undone, although nothing changed.
    const FileSystemCalls::Calls beforeFolderSync{.fsyncFolder = [](int) -> int { dieNow(); }};
    ASSERT_TRUE(writeAndDie(path, WriteCheck::wholeFile, {}, nullptr, &beforeFolderSync).killed);
    expectRestored(path, original);
}

TEST_F(WriteCrash, RecoversFromACrashInTheMiddleOfARollback) {
    const fs::path original = shrinkingFile(folder / "shrinking.mkv");
    const fs::path path = folder / "film.mkv";
    const std::string pathText = path.string();
    const std::int64_t patches = patchCount(original, WriteCheck::wholeFile);

    // The write fails after its last patch; its rollback dies at its n-th write
    // to the file, then at cutting the file to length.
    for (int dieAt = 1;; ++dieAt) {
        SCOPED_TRACE("rollback write " + std::to_string(dieAt));
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        bool rollingBack = false;
        int writes = 0;
        const FileSystemCalls::Calls calls = Faults{.pwrite = [&](const std::string& file) {
                                                     if (rollingBack && file == pathText && ++writes == dieAt) dieNow();
                                                     return 0;
                                                 }}.calls();
        const Ending ending = writeAndDie(path, WriteCheck::wholeFile, [&](const WriteFailureStage& stage) {
            if (stage == WriteFailureStage::afterPatch(patches - 1)) {
                rollingBack = true;
                throw std::runtime_error("stop");
            }
        }, &calls);
        if (!ending.killed) {
            // The rollback ran through: the file is back and nothing is left to recover.
            EXPECT_EQ(ending.status, 1);
            EXPECT_GT(dieAt, 2);
            EXPECT_EQ(ExternalTool::run("cmp", {original.string(), path.string()}).exitStatus, 0);
            EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
            break;
        }
        expectRestored(path, original);
    }

    fs::copy_file(original, path, fs::copy_options::overwrite_existing);
    bool rollingBack = false;
    FileSystemCalls::Calls calls = Faults{}.calls();
    calls.ftruncate = [&](int fd, off_t length) {
        if (rollingBack) dieNow();
        return ::ftruncate(fd, length);
    };
    ASSERT_TRUE(writeAndDie(path, WriteCheck::wholeFile, [&](const WriteFailureStage& stage) {
                    if (stage.isBeforeVerification()) {
                        rollingBack = true;
                        throw std::runtime_error("stop");
                    }
                }, &calls).killed);
    expectRestored(path, original);
}

TEST_F(WriteCrash, WaitsForAnUnpluggedDriveAndRestoresWhenItIsBack) {
    const fs::path drive = folder / "Drive";
    fs::create_directories(drive);
    const fs::path path = drive / "film.mkv";
    const fs::path original = TestData::path("mkvmerge-full.mkv");
    fs::copy_file(original, path);
    JournalTestSupport::TestVolumes volumes;
    volumes.mount(drive);

    ASSERT_TRUE(writeAndDie(path, WriteCheck::writtenParts,
                            [](const WriteFailureStage& stage) {
                                if (stage == WriteFailureStage::afterPatch(0)) dieNow();
                            },
                            nullptr, nullptr, volumes)
                    .killed);

    // The drive goes away, and an ordinary folder is left at its place.
    volumes.unmount(drive);
    fs::rename(drive, folder / "Unplugged");
    fs::create_directories(drive);
    const RollbackJournal journal(journalFolder, volumes);
    EXPECT_EQ(journal.recoverPendingJournals(),
              (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::waitingForDrive}}));
    EXPECT_EQ(namesIn(journalFolder).size(), 1u);
    const auto refused = ReaderTestSupport::errorOf([&] {
        (void)writerFor(volumes).write(crashMetadata(), path, crashOptions(), std::nullopt, WriteCheck::wholeFile,
                                       ClusterScan::automatic, std::nullopt);
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->detail(), "An earlier unfinished write to this file couldn't be undone yet (its drive isn't connected)");

    // Plugged in again.
    fs::remove(drive);
    fs::rename(folder / "Unplugged", drive);
    volumes.mount(drive);
    EXPECT_EQ(journal.recoverPendingJournals(),
              (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::restored}}));
    EXPECT_EQ(ExternalTool::run("cmp", {original.string(), path.string()}).exitStatus, 0);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

// A new copy killed at each stage of its write, then the next recovery: the
// hidden file of a copy cut short goes, a copy that got its name but not its
// tags is told of and kept, a finished one is left alone, and nothing is left
// in the journal folder.
TEST_F(WriteCrash, ANewCopyCutShortIsSettledByRecovery) {
    const fs::path original = TestData::path("mkvmerge-full.mkv");
    const fs::path films = folder / "Films";
    const fs::path path = films / "film.mkv";
    const fs::path copy = films / "film (tagged).mkv";
    fs::create_directories(films);
    fs::copy_file(original, path);
    // A film is older than its save: a written copy's time then tells it from one left as made.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto atStep = [](WriteStep step, std::optional<std::int64_t> patch = std::nullopt) -> WriteStepHook {
        return [=](const WriteStepPoint& point) {
            if (point.step == step && point.patchIndex == patch) dieNow();
        };
    };
    const FileSystemCalls::Calls duringCopy{.copyFileRange = [pieces = 0](int from, int to, std::size_t) mutable {
        if (pieces++ == 1) dieNow();
        return ::copy_file_range(from, nullptr, to, nullptr, 4096, 0);
    }};
    const FileSystemCalls::Calls asTheRecordGoes{.unlink = [](const char* file) {
        if (std::string_view(file).ends_with(".tessary-copy")) dieNow();
        return ::unlink(file);
    }};
    const auto ofTheCopy = [&](std::vector<Outcome> outcomes) {
        std::vector<RecoveredJournalSummary> summaries;
        for (const Outcome outcome : outcomes) summaries.push_back({.targetPath = copy.string(), .outcome = outcome});
        return summaries;
    };
    enum class Copy { none, unfinished, finished };
    const struct {
        const char* name;
        WriteStepHook hook;
        const FileSystemCalls::Calls* calls;
        std::vector<RecoveredJournalSummary> summaries;
        Copy left;
    } cases[] = {
        {"while copying", {}, &duringCopy, {}, Copy::none},
        {"just after the rename", atStep(WriteStep::readStructure), nullptr, ofTheCopy({Outcome::unfinishedCopy}),
         Copy::unfinished},
        {"after the first patch", atStep(WriteStep::apply, 0), nullptr,
         ofTheCopy({Outcome::restored, Outcome::unfinishedCopy}), Copy::unfinished},
        {"once the write is verified", {}, &asTheRecordGoes, {}, Copy::finished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ending ending = inChild([&] {
            std::optional<FileSystemCalls::ScopedCalls> scoped;
            if (c.calls) scoped.emplace(*c.calls);
            TagWriteOptions options = crashOptions();
            options.saveMode = SaveMode::newCopy;
            (void)writerFor(VolumeRoot::system())
                .write(crashMetadata(), {.url = path, .options = options, .check = WriteCheck::wholeFile,
                                         .testStepHook = c.hook});
        });
        ASSERT_TRUE(ending.killed);
        const auto records = namesIn(journalFolder);
        EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                [](const std::string& name) { return name.ends_with(".tessary-copy"); }))
            << "the copy's record survives the crash";

        EXPECT_EQ(RollbackJournal(journalFolder).recoverPendingJournals(), c.summaries);
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
        EXPECT_EQ(ExternalTool::run("cmp", {original.string(), path.string()}).exitStatus, 0);
        switch (c.left) {
        case Copy::none:
            EXPECT_EQ(namesIn(films), std::vector<std::string>{"film.mkv"}) << "the hidden file is gone";
            break;
        case Copy::unfinished:
            EXPECT_EQ(namesIn(films), (std::vector<std::string>{"film (tagged).mkv", "film.mkv"}));
            EXPECT_EQ(ExternalTool::run("cmp", {original.string(), copy.string()}).exitStatus, 0);
            break;
        case Copy::finished:
            EXPECT_EQ(namesIn(films), (std::vector<std::string>{"film (tagged).mkv", "film.mkv"}));
            EXPECT_EQ(MatroskaParser::parse(copy, ClusterScan::automatic).info->title, crashMetadata().segmentTitle());
            break;
        }
        EXPECT_TRUE(RollbackJournal(journalFolder).recoverPendingJournals().empty());
        fs::remove(copy);
    }
}

// Every call of the file-system seam made on this thread, counted in moments:
// moment 2n is just before the n-th call, 2n + 1 just after it. The process is
// SIGKILLed at the moment dieAt; none dies with a negative one.
FileSystemCalls::Calls killedAtMoment(std::int64_t& moments, std::int64_t dieAt) {
    const auto around = [&moments, dieAt](auto&& call) {
        if (moments++ == dieAt) dieNow();
        const auto result = call();
        if (moments++ == dieAt) dieNow();
        return result;
    };
    return {
        .open = [=](const char* file, int flags, mode_t mode) {
            return around([&] { return ::open(file, flags, mode); });
        },
        .pwrite = [=](int fd, const void* bytes, std::size_t count, off_t offset) {
            return around([&] { return ::pwrite(fd, bytes, count, offset); });
        },
        .ftruncate = [=](int fd, off_t length) { return around([&] { return ::ftruncate(fd, length); }); },
        .fsync = [=](int fd) { return around([&] { return ::fsync(fd); }); },
        .rename = [=](const char* from, const char* to) { return around([&] { return ::rename(from, to); }); },
        .unlink = [=](const char* file) { return around([&] { return ::unlink(file); }); },
        .fsyncFolder = [=](int fd) { return around([&] { return ::fsync(fd); }); },
        .copyFileRange = [=](int from, int to, std::size_t count) {
            return around([&] { return ::copy_file_range(from, nullptr, to, nullptr, count, 0); });
        },
    };
}

// A new copy killed at moments spread over its whole write, then recovery as
// at start-up: whatever the moment, no hidden file and no journal or record is
// left, recovery fails at nothing, and the original is untouched. The moments
// are every one of a write (so that none is missed) in an order a fixed seed
// gives, with more drawn by it should a write have fewer than 100, so that
// every run repeats the last.
TEST_F(WriteCrash, ANewCopyKilledAtAnyMomentLeavesNoHiddenFileAndNoRecord) {
    const fs::path films = folder / "Films";
    const fs::path path = films / "film.mkv";
    fs::create_directories(films);
    fs::create_directories(journalFolder);
    fs::copy_file(TestData::path("mkvmerge-full.mkv"), path);
    const Bytes original = readFile(path);
    TagWriteOptions options = crashOptions();
    options.saveMode = SaveMode::newCopy;
    const auto writeCopy = [&](std::int64_t& moments, std::int64_t dieAt) {
        const FileSystemCalls::ScopedCalls calls(killedAtMoment(moments, dieAt));
        (void)writerFor(VolumeRoot::system())
            .write(crashMetadata(), {.url = path, .options = options, .check = WriteCheck::wholeFile});
    };

    std::int64_t momentsOfAWrite = 0;
    writeCopy(momentsOfAWrite, -1);
    fs::remove(films / "film (tagged).mkv");
    ASSERT_GT(momentsOfAWrite, 40);
    std::vector<std::int64_t> dieAt(static_cast<std::size_t>(momentsOfAWrite));
    std::iota(dieAt.begin(), dieAt.end(), 0);
    std::mt19937 random(20'240'611);
    std::shuffle(dieAt.begin(), dieAt.end(), random);
    std::uniform_int_distribution<std::int64_t> anyMoment(0, momentsOfAWrite - 1);
    while (dieAt.size() < 100) dieAt.push_back(anyMoment(random));

    std::vector<std::string> leftBehind;
    for (const std::int64_t moment : dieAt) {
        SCOPED_TRACE("killed at moment " + std::to_string(moment));
        const Ending ending = inChild([&] {
            std::int64_t moments = 0;
            writeCopy(moments, moment);
        });
        ASSERT_TRUE(ending.killed);
        for (const RecoveredJournalSummary& summary : RollbackJournal(journalFolder).recoverPendingJournals()) {
            EXPECT_NE(summary.outcome, Outcome::failed) << summary.errorMessage.value_or("");
        }
        // Each kill is judged alone: what one left is told of and taken away.
        for (const fs::path& in : {films, journalFolder}) {
            for (const std::string& name : namesIn(in)) {
                if (name == "film.mkv") continue;
                if (name != "film (tagged).mkv") leftBehind.push_back(std::to_string(moment) + ": " + name);
                fs::remove(in / name);
            }
        }
        EXPECT_EQ(readFile(path), original);
    }
    EXPECT_EQ(leftBehind, std::vector<std::string>{}) << "of " << dieAt.size() << " kills at moments of "
                                                      << momentsOfAWrite;
}

} // namespace
} // namespace tessary
