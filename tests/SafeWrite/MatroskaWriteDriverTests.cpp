/*
 * Drives MatroskaWriter against Matroska files in a scratch folder and checks what is left on disk
 * as well as what is returned or thrown. The fixture builds one writer on a rollback journal in
 * that folder; a test copies a source, calls the writer through the write() helper or directly,
 * then compares bytes, the parsed structure and the journal folder. Failures come in two ways:
 * hooks that throw at a chosen point of the write, and FileSystemCalls::ScopedCalls, which makes
 * system calls fail for chosen files while it is in scope. Expected contents are therefore read
 * back after that scope has closed. A run that must start from known bytes first copies the source
 * over the working file again.
 */
#include "Chapters/ChapterImporter.hpp"
#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"
#include "support/XMLCheck.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using JournalTestSupport::namesIn;
using JournalTestSupport::readFile;
using testing::ScratchFolder;
using Json = nlohmann::json;
using Kind = MatroskaError::Kind;
using Outcome = RecoveredJournalSummary::Outcome;
using Stage = TagWriteProgress::Stage;

using TestData::realFiles;

// Every SimpleTag of mkvextract's tags document, as "NAME=value".
std::vector<std::string> extractedTags(const fs::path& mkv, const fs::path& folder) {
    // The same tags.xml is used by every call and removed once it is read, so a later call cannot
    // pick up the output of an earlier one.
    const fs::path xml = folder / "tags.xml";
    const auto result = ExternalTool::run("mkvextract", {mkv.string(), "tags", xml.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    const Bytes bytes = readFile(xml);
    fs::remove(xml);
    const XMLCheck::Parsed parsed = XMLCheck::parse(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> tags;
    // The last Name seen is carried along until a String comes, so the pairing relies on Name
    // standing before String in the document. Name "TITLE" followed by String "The Matrix" gives
    // "TITLE=The Matrix"; a Name without a String gives nothing.
    std::string name;
    for (const auto& element : parsed.elements) {
        if (element.name == "Name") name = element.text;
        if (element.name == "String") tags.push_back(name + "=" + element.text);
    }
    return tags;
}

// GoogleTest builds a new fixture object for each test, so the scratch folder, the journal folder
// and the writer are not shared between tests. RollbackJournal::active() is static and lies
// outside the fixture, which is why tests check that it is empty again.
class WriteDriver : public ::testing::Test {
protected:
    // Overwrites an existing file of that name, so a loop can call it with the same name to get
    // the untouched bytes back before its next run.
    fs::path copyOf(const fs::path& source, const std::string& name) {
        const fs::path path = folder / name;
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        return path;
    }

    // A second call with the same name writes to the same path, so the path stands for the layout
    // written last.
    fs::path layoutFile(const Layout& layout, const std::string& name) {
        const fs::path path = folder / name;
        W::writeFile(path, layout.nodes);
        return path;
    }

    // Puts the file first and fills in what few tests vary: no known structure, no progress
    // callback and the automatic cluster scan. Without a destination, a new copy gets the default
    // name beside the video. Tests that need progress reports or step hooks call the writer
    // directly.
    MatroskaWriteResult write(const fs::path& url, const MediaMetadata& metadata, const TagWriteOptions& options,
                              WriteCheck check = WriteCheck::wholeFile, const WriteFailureHook& hook = {},
                              const std::optional<fs::path>& destination = std::nullopt) {
        return writer.write(metadata, url, options, destination, check, ClusterScan::automatic, std::nullopt, {}, hook);
    }

    std::optional<MatroskaError> errorOf(const std::function<void()>& call) { return ReaderTestSupport::errorOf(call); }

    // The order of these members matters. C++ initialises them as declared, and journalFolder is
    // built from folder, and writer from journalFolder, volumes and gateway; moving writer up
    // would hand it members that don't exist yet.
    ScratchFolder folder;
    // Just a path: the fixture doesn't create the folder. Tests use this to show that a write
    // stopped before its journal, by checking that the folder still doesn't exist.
    fs::path journalFolder = folder / "Journal";
    // A test may mount a drive here after the writer was built, and relies on the writer's journal
    // seeing that change.
    JournalTestSupport::TestVolumes volumes;
    std::shared_ptr<const FileAccessGateway> gateway = std::make_shared<LocalFileAccessGateway>();
    MatroskaWriter writer{RollbackJournal(journalFolder, volumes), gateway};
};

// Writes the film into the file in place and as a new copy, with both checks,
// and reads the result with the independent tools: it opens cleanly, shows the
// new title, tags, attachments and chapters, and every track's frames are the
// bytes they were.
TEST_F(WriteDriver, WritesEveryFileInPlaceAndAsACopy) {
    std::vector<std::pair<std::string, fs::path>> sources;
    for (const char* name : realFiles) sources.emplace_back(name, TestData::path(name));
    for (const Layout& layout : layouts()) sources.emplace_back(layout.name, layoutFile(layout, "layout.mkv"));

    const MediaMetadata metadata = film();
    for (const auto& [name, source] : sources) {
        // This copy is the reference for one source and isn't written to. The extension is kept,
        // here and for the working file, so the writer sees the file under its own kind of name.
        const fs::path original = copyOf(source, "original" + source.extension().string());
        const Json identifiedBefore = InPlaceWriteSupport::identify(original);
        ASSERT_TRUE(InPlaceWriteSupport::opensCleanly(identifiedBefore)) << name;
        // The tracks are extracted by the identification made before the write, here and again
        // afterwards, so both lists cover the same tracks in the same order and can be compared as
        // a whole.
        const std::vector<Bytes> tracksBefore =
            InPlaceWriteSupport::extractTracks(original, identifiedBefore, folder.path());
        ASSERT_FALSE(tracksBefore.empty());
        const MatroskaFile before = MatroskaParser::parse(original, ClusterScan::everyCluster);
        // Whether the import replaces the chapters depends on the editions a file already has.
        // Asking the importer for its answer beforehand gives the expected value for
        // chaptersImported and picks the chapter check further down.
        const bool chaptersReplaced = ChapterImporter::apply(*metadata.chapterImport, before.chapters.editions).has_value();

        // Two modes times two checks make four runs for each source, each on a fresh copy of the
        // original, so no run sees the tags of the one before it.
        for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
            for (const WriteCheck check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
                SCOPED_TRACE(name + " " + std::string(rawValue(mode)) + " " + std::string(rawValue(check)));
                const fs::path path = copyOf(original, "film" + source.extension().string());
                const MatroskaWriteResult result = write(path, metadata, embedding(mode), check);

                // No destination is passed, so the new copy gets the default name: "film.mkv"
                // becomes "film (tagged).mkv". This holds while that name is free, which the
                // removal at the end of the loop body sees to.
                const fs::path written = mode == SaveMode::newCopy ? folder / ("film (tagged)" + source.extension().string()) : path;
                EXPECT_EQ(result.outputURL, written);
                EXPECT_EQ(result.usedNewCopy, mode == SaveMode::newCopy);
                EXPECT_EQ(result.check, check);
                // The hash over the clusters comes with the whole-file check alone; checking just
                // the written parts leaves it empty.
                EXPECT_EQ(result.clusterSHA256Hex.has_value(), check == WriteCheck::wholeFile);
                EXPECT_EQ(result.chaptersImported, chaptersReplaced);
                ASSERT_TRUE(result.parsedAfterWrite.has_value());
                EXPECT_EQ(result.parsedAfterWrite->info->title, "The Matrix (Director's Cut)");
                if (mode == SaveMode::newCopy) {
                    EXPECT_EQ(readFile(path), readFile(original)) << "the source stays";
                }

                const Json identified = InPlaceWriteSupport::identify(written);
                EXPECT_TRUE(InPlaceWriteSupport::opensCleanly(identified));
                // A missing title reads as an empty string here, so it fails the comparison
                // instead of throwing out of the test.
                EXPECT_EQ(identified["container"]["properties"].value("title", ""), "The Matrix (Director's Cut)");
                std::vector<std::string> attachmentNames;
                for (const auto& attachment : identified["attachments"]) attachmentNames.push_back(attachment["file_name"]);
                // The names are compared in order, so the result has to list the attachments as
                // the independent tool finds them in the file, old ones included.
                EXPECT_EQ(attachmentNames, result.attachmentsWrittenNames);
                EXPECT_NE(std::find(attachmentNames.begin(), attachmentNames.end(), "cover.jpg"), attachmentNames.end());
                EXPECT_NE(std::find(attachmentNames.begin(), attachmentNames.end(), "kodi-metadata"), attachmentNames.end());
                // When the import applies, a single edition with two entries is expected.
                // Otherwise the tool's chapter report must equal the one from before the write.
                if (chaptersReplaced) {
                    ASSERT_EQ(identified["chapters"].size(), 1u);
                    EXPECT_EQ(identified["chapters"][0]["num_entries"], 2);
                } else {
                    EXPECT_EQ(identified["chapters"], identifiedBefore["chapters"]);
                }
                const auto tags = extractedTags(written, folder.path());
                for (const char* tag : {"TITLE=The Matrix", "DATE_RELEASED=1999-03-31", "ACTOR=Keanu Reeves"}) {
                    EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag;
                }
                // Uses identifiedBefore, not the new identification, so that the track choice is
                // the same as for tracksBefore.
                EXPECT_EQ(InPlaceWriteSupport::extractTracks(written, identifiedBefore, folder.path()), tracksBefore)
                    << "audio or video changed";
                EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
                // Without this the second check of the new-copy mode would find "film (tagged)"
                // taken and write to "film (tagged 2)", and the expected path above would be
                // wrong.
                if (mode == SaveMode::newCopy) fs::remove(written);
            }
        }
    }
    EXPECT_TRUE(RollbackJournal::active().ids.empty());
}

// Each failure is planted after the journal exists, and the file must come back byte for byte with
// the journal gone. The error is then of kind rolledBack, and its reason says what went wrong
// first.
TEST_F(WriteDriver, RollsTheFileBackWhenAnythingFailsAfterTheJournal) {
    // The layout whose writes shorten the file, so the cut-off tail must come back too.
    const fs::path original = layoutFile(layouts()[0], "original.mkv");
    const fs::path path = folder / "film.mkv";
    fs::copy_file(original, path);
    // Proves the premise with a write that succeeds: the result must be smaller than the original.
    // If it weren't, the cases below would pass without restoring a cut-off tail. The path now
    // holds a tagged file, so each case copies the original back first.
    ASSERT_LT(write(path, film(), embedding(SaveMode::inPlace)).parsedAfterWrite->fileSize, fs::file_size(original))
        << "the write shortens the file";
    const std::string pathText = path.string();
    // Fails calls on the video alone, so the journal beside it can still be written and synced.
    // Returning 0 leaves a call undisturbed; a negative result makes it fail with the given error.
    const auto mkvOnly = [pathText](int error) {
        return [pathText, error](const std::string& file) { return file == pathText ? fail(error) : 0; };
    };
    // Each case plants its failure through the hook or through the faults and leaves the other
    // empty. The reasons show how a cause is put into words: a foreign exception gives the general
    // sentence and its text "stop" is dropped, a MatroskaError gives its own description, a full
    // disk gives the same sentence whether pwrite or fsync found it, and another sync error names
    // the call and the system's message.
    const struct {
        std::string name;
        WriteFailureHook hook;
        Faults faults;
        std::string reason;
    } cases[] = {
        {"the hook after the first patch",
         [](const WriteFailureStage& stage) {
             if (stage == WriteFailureStage::afterPatch(0)) throw std::runtime_error("stop");
         },
         {}, "Writing did not complete cleanly."},
        {"the hook before verification",
         [](const WriteFailureStage& stage) {
             if (stage.isBeforeVerification()) throw MatroskaError::verificationFailed("planted");
         },
         {}, MatroskaError::verificationFailed("planted").errorDescription()},
        {"a full disk", {}, {.pwrite = mkvOnly(ENOSPC)},
         "The file's volume is full: there isn't enough free space on it for the new metadata."},
        {"a full disk found by the sync", {}, {.fsync = mkvOnly(ENOSPC)},
         "The file's volume is full: there isn't enough free space on it for the new metadata."},
        {"a failing sync", {}, {.fsync = mkvOnly(EIO)},
         MatroskaError::ioError("fsync failed after writing MKV: " + std::generic_category().message(EIO))
             .errorDescription()},
    };
    for (const auto& c : cases) {
        for (const WriteCheck check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
            SCOPED_TRACE(c.name + " " + std::string(rawValue(check)));
            fs::copy_file(original, path, fs::copy_options::overwrite_existing);
            std::optional<MatroskaError> error;
            {
                // Failing only until the rollback begins: it writes the same file.
                bool rollingBack = false;
                // Works on a copy because the wrapper below replaces the functions in place. The
                // table's own faults stay unwrapped for the next check.
                Faults faults = c.faults;
                // Wraps a fault so that it strikes once and then lets calls through. With ENOSPC
                // on pwrite, the first write to the video returns a negative number and sets
                // rollingBack; the next one, made by the rollback, gets 0 and succeeds. Without
                // this the rollback would fail too and the error would be rollbackFailed.
                const auto untilRollback = [&](std::function<int(const std::string&)>& call) {
                    // An empty function means that this case has no such fault, and wrapping it
                    // would make the wrapper call an empty std::function, which throws.
                    if (!call) return;
                    // inner copies the old function before call is assigned. Calling through call
                    // itself would run the wrapper again without end.
                    call = [&, inner = call](const std::string& file) {
                        if (rollingBack) return 0;
                        const int result = inner(file);
                        rollingBack = result < 0;
                        return result;
                    };
                };
                untilRollback(faults.pwrite);
                untilRollback(faults.fsync);
                // Stays in force until the inner block ends, so the comparisons below read through
                // the normal calls. rollingBack and faults are declared earlier and so outlive it.
                FileSystemCalls::ScopedCalls calls(faults.calls());
                error = errorOf([&] {
                    (void)writer.write(film(), path, embedding(SaveMode::inPlace), std::nullopt, check,
                                       ClusterScan::automatic, std::nullopt,
                                       [&](const TagWriteProgress& report) {
                                           // The second way to end the faults: as soon as the
                                           // writer reports that it is rolling back, even if no
                                           // planted fault has struck yet.
                                           if (report.stage().is<TagWriteProgress::Stage::RollingBack>()) rollingBack = true;
                                       },
                                       c.hook);
                });
            }
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), Kind::rolledBack);
            EXPECT_EQ(error->reason(), c.reason);
            EXPECT_EQ(readFile(path), readFile(original));
            EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
            EXPECT_TRUE(RollbackJournal::active().ids.empty());
        }
    }
}

// One hook reaches every step, in order, and a failure at any of them leaves
// the file as it was: before the first patch the error comes out as it is,
// after it the file is rolled back.
TEST_F(WriteDriver, ReachesEveryStepWithOneHookAndSurvivesAFailureAtEach) {
    const fs::path original = layoutFile(layouts()[0], "original.mkv");
    const fs::path path = folder / "film.mkv";
    // The copy destination is always given, since it has no effect in place. The check is the one
    // for written parts in both modes, so the two step lists differ only by the mode.
    const auto request = [&](SaveMode mode, WriteStepHook hook) {
        return WriteRequest{.url = path,
                            .options = embedding(mode),
                            .copyDestinationURL = folder / "copy.mkv",
                            .check = WriteCheck::writtenParts,
                            .testStepHook = std::move(hook)};
    };
    // Leaves out the points that carry a patch index. The step apply is reached once by itself and
    // again for each patch, so apply, apply 0, apply 1, verify comes out as apply, verify.
    const auto stepsOf = [](const std::vector<WriteStepPoint>& points) {
        std::vector<WriteStep> steps;
        for (const WriteStepPoint& point : points) {
            if (!point.patchIndex) steps.push_back(point.step);
        }
        return steps;
    };
    using enum WriteStep;

    std::vector<WriteStepPoint> reached;
    fs::copy_file(original, path);
    (void)writer.write(film(), request(SaveMode::newCopy, [&](const WriteStepPoint& point) { reached.push_back(point); }));
    EXPECT_EQ(stepsOf(reached),
              (std::vector{recover, copy, readStructure, plan, hashGuards, journal, apply, verify, retireJournal}));

    // The new-copy run left the source as it was, so this run can use the same file without
    // copying it again. The points gathered here are the ones the loop below replays, which is why
    // they must come from an in-place run.
    reached.clear();
    (void)writer.write(film(), request(SaveMode::inPlace, [&](const WriteStepPoint& point) { reached.push_back(point); }));
    EXPECT_EQ(stepsOf(reached), (std::vector{recover, readStructure, plan, hashGuards, journal, apply, verify, retireJournal}));
    // Each patch is reached between the start of apply and verify, in order.
    const auto applying = std::find(reached.begin(), reached.end(), WriteStepPoint{.step = apply});
    ASSERT_NE(applying, reached.end());
    std::int64_t index = 0;
    for (auto point = applying + 1; point != reached.end() && point->patchIndex; ++point, ++index) {
        EXPECT_EQ(*point, (WriteStepPoint{.step = apply, .patchIndex = index}));
    }
    // After the loop index is the number of patches. More than one is needed so that the replay
    // below also covers a failure between two patches.
    EXPECT_GT(index, 1);
    // The start of apply has five steps before it, so it is at position 5. With three patches
    // these take 6 to 8, index is 3, and verify must be at 5 + 3 + 1 = 9.
    EXPECT_EQ(reached.at(static_cast<std::size_t>(applying - reached.begin() + index + 1)).step, verify);

    // Plays the write once for every point of the recorded run and fails just there. The new hook
    // compares and throws but doesn't add to reached, so the list being walked stays unchanged.
    for (const WriteStepPoint& at : reached) {
        SCOPED_TRACE(std::to_string(static_cast<int>(at.step)) + " " + std::to_string(at.patchIndex.value_or(-1)));
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        const auto error = errorOf([&] {
            (void)writer.write(film(), request(SaveMode::inPlace, [&](const WriteStepPoint& point) {
                if (point == at) throw MatroskaError::verificationFailed("planted");
            }));
        });
        ASSERT_TRUE(error.has_value());
        // The start of apply counts as not patched, since nothing has been written yet. verify and
        // retireJournal count as patched: until the journal is retired, the write can still be
        // undone.
        const bool patched = at.patchIndex || at.step == verify || at.step == retireJournal;
        EXPECT_EQ(error->kind(), patched ? Kind::rolledBack : Kind::verificationFailed);
        EXPECT_EQ(readFile(path), readFile(original));
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
        EXPECT_TRUE(RollbackJournal::active().ids.empty());
    }
}

// A rollback that fails must leave its journal on disk, as that is what a later write needs to
// restore the file. The test then goes through both answers of that later write: refusing while
// undoing still fails, and undoing first once it works.
TEST_F(WriteDriver, KeepsTheJournalWhenTheRollbackFailsAndTriesAgainNextTime) {
    const fs::path original = layoutFile(layouts()[0], "original.mkv");
    const fs::path path = copyOf(original, "film.mkv");
    const std::string pathText = path.string();
    bool broken = false;
    // Takes broken by reference, so the same faults can be switched on in the middle of a write.
    // They touch the video alone, not the journal.
    Faults faults{.pwrite = [&](const std::string& file) { return broken && file == pathText ? fail(EIO) : 0; }};
    const auto error = errorOf([&] {
        FileSystemCalls::ScopedCalls calls(faults.calls());
        (void)write(path, film(), embedding(SaveMode::inPlace), WriteCheck::writtenParts, [&](const WriteFailureStage& stage) {
            if (stage.isBeforeVerification()) {
                // Set just before verification, so the patches have been written normally and the
                // file really is changed. The exception starts the rollback, whose writes then
                // meet the fault.
                broken = true;
                throw std::runtime_error("stop");
            }
        });
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::rollbackFailed);
    // The journal file stays, but the process no longer counts it as active.
    EXPECT_EQ(namesIn(journalFolder).size(), 1u);
    EXPECT_TRUE(RollbackJournal::active().ids.empty());

    // While undoing still fails, the next write refuses to go on.
    {
        FileSystemCalls::ScopedCalls calls(faults.calls());
        // A new copy would not write to the source at all, yet it is refused too: copying now
        // would take over the half-finished state of the earlier write.
        const auto refused = errorOf([&] { (void)write(path, film(), embedding(SaveMode::newCopy)); });
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->kind(), Kind::ioError);
        // Just the start is compared, because the text goes on with the reason why the undoing
        // failed.
        EXPECT_TRUE(refused->detail().starts_with("An earlier unfinished write to this file couldn't be undone yet (Could not "))
            << refused->detail();
        EXPECT_FALSE(fs::exists(folder / "film (tagged).mkv")) << "no copy was made";
    }
    // Once it works, the earlier write is undone first and this one goes ahead.
    broken = false;
    // Writing a new copy makes the next check meaningful: this write doesn't change the source
    // itself, so if the source equals the original again, the earlier write was undone.
    const MatroskaWriteResult result = write(path, film(), embedding(SaveMode::newCopy));
    EXPECT_EQ(readFile(path), readFile(original));
    EXPECT_EQ(result.parsedAfterWrite->info->title, "The Matrix (Director's Cut)");
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

TEST_F(WriteDriver, WaitsForTheDriveOfAnEarlierWrite) {
    // A journal of a file on a drive that is gone: the write neither copies nor writes.
    const fs::path drive = folder / "Drive";
    const fs::path path = drive / "film.mkv";
    // No write has run yet, so the folder for the handmade journal has to be created here.
    fs::create_directories(journalFolder);
    // The record names a volume path that doesn't exist and isn't mounted. Its file may be on a
    // drive that comes back later, so its absence must not be taken as a reason to drop the
    // journal.
    const JournalRecord pending{.id = UUID::random(),
                                .targetPath = path.string(),
                                .originalFileSize = 10,
                                .volumePath = drive.string(),
                                .plannedAppends = std::vector<JournalPlannedBytes>{},
                                .plannedFinalFileSize = 10};
    // Must outlive the ByteView below, which points into this text and doesn't own it.
    const std::string text = pending.encoded();
    JournalTestSupport::writeFile(journalFolder / RollbackJournal::fileName(pending.id),
                                  ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const auto error = errorOf([&] { (void)write(path, film(), embedding(SaveMode::newCopy)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, MatroskaError::ioError(
                          "An earlier unfinished write to this file couldn't be undone yet (its drive isn't connected)"));
    // The write must not create the missing drive's folder, and the journal must still be there
    // for when the drive returns.
    EXPECT_FALSE(fs::exists(drive));
    EXPECT_EQ(namesIn(journalFolder).size(), 1u);

    // Restored, gone, different or saved since: the write goes on.
    fs::create_directories(drive);
    // The folder alone isn't enough; the drive must also count as mounted. The video copied there
    // is not the 10-byte file the record describes, so the old journal is settled without touching
    // it and the new write can run.
    volumes.mount(drive);
    fs::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
    const MatroskaWriteResult result = write(path, film(), embedding(SaveMode::inPlace));
    EXPECT_EQ(result.parsedAfterWrite->info->title, "The Matrix (Director's Cut)");
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

// A copy replaces its destination, so a destination that is the source under another name would
// destroy the video. The refusal has to come before recovery, copying and the journal.
TEST_F(WriteDriver, RefusesACopyOntoTheFileItselfBeforeTouchingAnything) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    const Bytes original = readFile(path);
    fs::create_directories(folder / "sub");
    fs::create_symlink(path, folder / "link.mkv");
    // A hard link has a path of its own and no link to follow, so comparing cleaned-up or resolved
    // paths would not recognise it as the same file.
    fs::create_hard_link(path, folder / "hard.mkv");
    fs::create_directories(folder / "A folder.mkv");
    const struct {
        const char* name;
        fs::path destination;
    } cases[] = {
        {"the same path", path},
        {"another spelling", folder / "sub" / ".." / "film.mkv"},
        {"a link to it", folder / "link.mkv"},
        {"a hard link", folder / "hard.mkv"},
        {"a folder", folder / "A folder.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)write(path, film(), embedding(SaveMode::newCopy), WriteCheck::wholeFile, {}, c.destination),
                     FileError);
        EXPECT_EQ(readFile(path), original);
        // The link must still be a link, not a file that has been put in its place, and the
        // missing journal folder shows that the write stopped early.
        EXPECT_TRUE(fs::is_symlink(folder / "link.mkv"));
        EXPECT_FALSE(fs::exists(journalFolder));
    }

    // A pending write of the destination is settled before the copy replaces it:
    // here it cannot be, since the destination is too short for its fingerprint.
    const fs::path destination = folder / "copy.mkv";
    JournalTestSupport::writeFile(destination, Bytes(100, 7));
    // The journal belongs to the destination, not to the source. Its fingerprint covers 5000 bytes
    // from the start while the file has 100, so it cannot be matched, and the write must stop
    // rather than replace a file that still has an unsettled journal.
    const JournalRecord pending{.id = UUID::random(),
                                .targetPath = destination.string(),
                                .originalFileSize = 100,
                                .fingerprint = JournalFingerprint{.ranges = {{0, 5000}}, .sha256 = "00"}};
    fs::create_directories(journalFolder);
    const std::string text = pending.encoded();
    JournalTestSupport::writeFile(journalFolder / RollbackJournal::fileName(pending.id),
                                  ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const auto refused = errorOf([&] {
        (void)write(path, film(), embedding(SaveMode::newCopy), WriteCheck::wholeFile, {}, destination);
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind(), Kind::ioError);
    EXPECT_EQ(readFile(destination), Bytes(100, 7));
    // Takes the unsettled journal away, or the next write would be refused for the same reason and
    // never reach the sync.
    fs::remove_all(journalFolder);

    // The copy is synced before the write goes on: a copy that cannot be synced
    // stops it, and is taken away.
    const std::string copyPath = destination.string();
    {
        // Fails the sync of the destination alone, so the error can be traced to the copy and not
        // to the journal or another file.
        FileSystemCalls::ScopedCalls calls(
            Faults{.fsync = [&](const std::string& file) { return file == copyPath ? fail(EIO) : 0; }}.calls());
        EXPECT_THROW((void)write(path, film(), embedding(SaveMode::newCopy), WriteCheck::wholeFile, {}, destination),
                     FileError);
    }
    // The 100 bytes that stood here before are gone as well: the copy had already replaced them
    // when the sync failed.
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(readFile(path), original);
}

TEST_F(WriteDriver, NamesACopyBesideTheVideo) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "Film.mkv");
    EXPECT_EQ(MatroskaWriter::defaultCopyURL(path), folder / "Film (tagged).mkv");
    JournalTestSupport::writeFile(folder / "Film (tagged).mkv", Bytes{1});
    // A link to nothing also takes up its name. fs::exists follows links and would call this name
    // free, so the search has to look at the link itself; with "(tagged)" and "(tagged 2)" taken,
    // the answer is "(tagged 3)".
    fs::create_symlink(folder / "nowhere", folder / "Film (tagged 2).mkv");
    EXPECT_EQ(MatroskaWriter::defaultCopyURL(path), folder / "Film (tagged 3).mkv");
    // The suffix goes before the last extension, so "Film.final.webm" keeps ".final" in its name.
    // The files of this line and the next don't exist: the name comes from the path alone.
    EXPECT_EQ(MatroskaWriter::defaultCopyURL(folder / "Film.final.webm"), folder / "Film.final (tagged).webm");
    EXPECT_EQ(MatroskaWriter::defaultCopyURL(folder / "Film"), folder / "Film (tagged)");

    const MatroskaWriteResult copy = write(path, film(), embedding(SaveMode::newCopy));
    EXPECT_EQ(copy.outputURL, folder / "Film (tagged 3).mkv");

    // In place, a destination is ignored.
    const MatroskaWriteResult inPlace =
        write(path, film(), embedding(SaveMode::inPlace), WriteCheck::wholeFile, {}, folder / "Elsewhere.mkv");
    EXPECT_EQ(inPlace.outputURL, path);
    EXPECT_FALSE(fs::exists(folder / "Elsewhere.mkv"));
}

// With every switch off and no chapter change, the write must end after reading the structure. The
// result still describes the file, with the tags and attachments it already has.
TEST_F(WriteDriver, LeavesTheFileAloneWithNothingToWrite) {
    const fs::path path = copyOf(TestData::path("mkvmerge-full.mkv"), "film.mkv");
    const Bytes original = readFile(path);
    // The time is compared as well as the bytes, since writing the same bytes again would leave
    // the content equal but move the time.
    const auto modified = fs::last_write_time(path);
    TagWriteOptions nothing = embedding(SaveMode::inPlace);
    nothing.writeEmbeddedTags = nothing.writeEmbeddedArtwork = nothing.writeKodiMetadataAttachment = false;
    MediaMetadata metadata = film();
    metadata.chapterImport.reset();
    // An empty map of edits is set, not absent, and must still count as nothing to write.
    metadata.chapterNameEdits = std::map<std::int64_t, std::string>{};

    std::vector<TagWriteProgress> reports;
    const MatroskaWriteResult result =
        writer.write(metadata, path, nothing, std::nullopt, WriteCheck::writtenParts, ClusterScan::automatic,
                     std::nullopt, [&](const TagWriteProgress& report) { reports.push_back(report); });
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(fs::last_write_time(path), modified);
    EXPECT_FALSE(fs::exists(journalFolder));
    const MatroskaFile parsed = MatroskaParser::parse(path, ClusterScan::everyCluster);
    EXPECT_EQ(result.tagsWrittenCount, static_cast<std::int64_t>(parsed.tags.size()));
    EXPECT_GT(result.tagsWrittenCount, 0);
    ASSERT_EQ(result.attachmentsWrittenNames.size(), 1u);
    EXPECT_EQ(result.attachmentsWrittenNames[0], parsed.attachments[0].fileName);
    ASSERT_TRUE(result.parsedAfterWrite.has_value());
    EXPECT_FALSE(result.clusterSHA256Hex.has_value());
    ASSERT_FALSE(reports.empty());
    // The last report is the finished reading of the structure, so no later stage such as hashing,
    // the journal or patching was reported.
    EXPECT_EQ(reports.back(), TagWriteProgress(TagWriteProgress::Stage::readingStructure(), 1, std::nullopt, std::nullopt));
}

TEST_F(WriteDriver, ChangesOnlyWhatTheSwitchesAskFor) {
    const fs::path path = copyOf(TestData::path("mkvmerge-full.mkv"), "film.mkv");
    const MatroskaFile before = MatroskaParser::parse(path, ClusterScan::everyCluster);

    // Artwork without tags: the title and the tags stay.
    TagWriteOptions artworkOnly = embedding(SaveMode::inPlace);
    artworkOnly.writeEmbeddedTags = false;
    MediaMetadata metadata = film();
    // Without this the film's chapter import would be a change of its own, beside the one the
    // switches ask for.
    metadata.chapterImport.reset();
    const MatroskaWriteResult artwork = write(path, metadata, artworkOnly);
    EXPECT_EQ(artwork.parsedAfterWrite->info->title, before.info->title);
    EXPECT_EQ(artwork.tagsWrittenCount, static_cast<std::int64_t>(before.tags.size()));
    EXPECT_EQ(artwork.parsedAfterWrite->tags.size(), before.tags.size());
    EXPECT_NE(std::find(artwork.attachmentsWrittenNames.begin(), artwork.attachmentsWrittenNames.end(), "cover.jpg"),
              artwork.attachmentsWrittenNames.end());

    // The metadata document alone leaves an extra's attachments as they are.
    const MatroskaFile afterArtwork = MatroskaParser::parse(path, ClusterScan::everyCluster);
    TagWriteOptions tagsOnly = embedding(SaveMode::inPlace);
    tagsOnly.writeEmbeddedArtwork = false;
    MediaMetadata extra = MetadataFixtures::extra(ExtraScope::film);
    const MatroskaWriteResult tagged = write(path, extra, tagsOnly, WriteCheck::writtenParts);
    // The names alone would not show a replaced attachment of the same name, so the parsed
    // attachments are compared in full below.
    EXPECT_EQ(tagged.attachmentsWrittenNames, artwork.attachmentsWrittenNames);
    EXPECT_EQ(tagged.parsedAfterWrite->attachments, afterArtwork.attachments);
    EXPECT_EQ(tagged.parsedAfterWrite->info->title, extra.segmentTitle());
}

TEST_F(WriteDriver, RefusesNewChaptersWhereTwoChaptersElementsAre) {
    // Builds one Chapters element with a single edition and a single chapter at time 0. The uid is
    // the one thing that tells the two elements in the file apart.
    const auto chapters = [](std::uint64_t uid) {
        return W::master(ID::chapters,
                         {W::master(ID::editionEntry,
                                    {W::master(ID::chapterAtom, {W::uintElement(ID::chapterUID, uid),
                                                                 W::uintElement(ID::chapterTimeStart, 0)})})});
    };
    const fs::path path = folder / "film.mkv";
    // Both Chapters elements lie directly in the Segment, so new chapters have no single element
    // to replace. The write is refused before the file or a journal is touched.
    W::writeFile(path, {W::ebmlHeader(),
                        W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info")}), W::voidElement(300),
                                         info("Old").labelled("info"), pcmTracks(), chapters(1), chapters(2)},
                                        clusters()))});
    const Bytes original = readFile(path);
    const auto error = errorOf([&] { (void)write(path, film(), embedding(SaveMode::inPlace)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, MatroskaError::encodingError("The file has more than one Chapters element"));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // Without an import the chapters aren't part of the write, so having two elements is no
    // obstacle: the title changes and both elements are still there afterwards.
    MediaMetadata noChapters = film();
    noChapters.chapterImport.reset();
    const MatroskaWriteResult result = write(path, noChapters, embedding(SaveMode::inPlace));
    EXPECT_EQ(result.parsedAfterWrite->info->title, "The Matrix (Director's Cut)");
    const auto isChapters = [](const EBMLElementHeader& element) { return element.id == ID::chapters; };
    const auto& elements = result.parsedAfterWrite->level1Elements;
    EXPECT_EQ(std::count_if(elements.begin(), elements.end(), isChapters), 2);
}

// The pictures are rendered while the file is read, yet a picture that cannot
// be rendered stops the write at its plan, as it always did, before the journal;
// and a file that cannot be read is still what the write reports first.
TEST_F(WriteDriver, StopsAtThePlanForAPictureItCannotRender) {
    MediaMetadata metadata = film();
    // Four bytes that are no JPEG under a type and size that look right, so the failure shows up
    // when the picture is decoded and not from its description.
    metadata.artwork.poster = ArtworkAsset{.data = Bytes{1, 2, 3, 4}, .mimeType = "image/jpeg", .width = 200, .height = 300};
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    const Bytes original = readFile(path);
    std::vector<WriteStep> steps;
    const auto error = errorOf([&] {
        (void)writer.write(metadata, {.url = path,
                                      .options = embedding(SaveMode::inPlace),
                                      .testStepHook = [&](const WriteStepPoint& point) { steps.push_back(point.step); }});
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), MatroskaError::Kind::encodingError) << error->detail();
    // The hook is called on entering a step, so plan is the last one seen when planning throws.
    // hashGuards and journal are not reached.
    EXPECT_EQ(steps, (std::vector<WriteStep>{WriteStep::recover, WriteStep::readStructure, WriteStep::plan}));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    const fs::path notMatroska = folder / "notes.mkv";
    JournalTestSupport::writeFile(notMatroska, Bytes(100, 7));
    // The same unusable picture is passed again. Two errors are possible now, and the one about
    // the file must win over the one about the picture.
    const auto unreadable = errorOf([&] { (void)write(notMatroska, metadata, embedding(SaveMode::inPlace)); });
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_EQ(unreadable->kind(), MatroskaError::Kind::notMatroska);
}

// Once a write is verified, a journal left on disk could make a later recovery undo it. The test
// covers both ways out when the journal cannot be removed: make it harmless and keep the write, or
// undo the write at once and say so.
TEST_F(WriteDriver, NeverLeavesTheJournalOfAVerifiedWriteToUndoIt) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    const Bytes original = readFile(path);
    // Refuses to delete files with the journal's extension and passes other paths to the real
    // unlink, so other clean-up still works.
    const FileSystemCalls::Calls unremovable{.unlink = [](const char* file) {
        return std::string_view(file).ends_with(".tessary-journal") ? fail(EROFS) : ::unlink(file);
    }};

    // Not removable: defused, and the write stands.
    {
        FileSystemCalls::ScopedCalls calls(unremovable);
        (void)write(path, film(), embedding(SaveMode::inPlace));
    }
    // The journal file is still there, but recovery has nothing to report and the new title stays.
    // Deletion works again outside the block, so the recovery also clears the file away.
    EXPECT_EQ(namesIn(journalFolder).size(), 1u);
    EXPECT_TRUE(writer.journal().recoverPendingJournals().empty());
    EXPECT_EQ(MatroskaParser::parse(path, ClusterScan::everyCluster).info->title, "The Matrix (Director's Cut)");
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // Neither removable nor writable: the write is undone now rather than by a later recovery.
    fs::copy_file(TestData::path("ffmpeg-cues.mkv"), path, fs::copy_options::overwrite_existing);
    {
        FileSystemCalls::ScopedCalls calls(unremovable);
        // Added on top of the refused deletion, and both must be in force at once. The expected
        // error says that the journal couldn't be removed, so the write has to get past creating
        // its journal: the failing pwrite must hit the later attempt to defuse it, not its
        // creation.
        FileSystemCalls::ScopedCalls writes(Faults{.pwrite = [](const std::string& file) {
                                             return file.ends_with(".tessary-journal") ? fail(EROFS) : 0;
                                         }}.calls());
        const auto error = errorOf([&] { (void)write(path, film(), embedding(SaveMode::inPlace)); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::rolledBack);
        EXPECT_TRUE(error->detail().starts_with("The rollback journal could not be removed: ")) << error->detail();
    }
    EXPECT_EQ(readFile(path), original);
    // The journal left behind only repeats that undoing.
    EXPECT_EQ(writer.journal().recoverPendingJournals(),
              (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::restored}}));
    EXPECT_EQ(readFile(path), original);
}

// An automatic check becomes the one for written parts on a network volume and the whole-file one
// on a local volume. A check asked for by name is kept whatever the volume is.
TEST_F(WriteDriver, ChoosesTheCheckByTheVolume) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    const TestVolumeInfo network(false), local(true);
    EXPECT_EQ(resolved(WriteCheck::automatic, path, network), WriteCheck::writtenParts);
    EXPECT_EQ(resolved(WriteCheck::automatic, path, local), WriteCheck::wholeFile);
    // Neither the file nor its folder exists, so nothing can be learned about the volume; the more
    // thorough check is the fallback.
    EXPECT_EQ(resolved(WriteCheck::automatic, folder / "missing" / "film.mkv"), WriteCheck::wholeFile);
    EXPECT_EQ(resolved(WriteCheck::wholeFile, path, network), WriteCheck::wholeFile);
    EXPECT_EQ(resolved(WriteCheck::writtenParts, path, local), WriteCheck::writtenParts);

    // A writer of its own, because the fixture's isn't given this volume information. The result
    // must name the check that was really used, not automatic.
    const MatroskaWriter remote(RollbackJournal(journalFolder, volumes), gateway, network);
    const MatroskaWriteResult result = remote.write(film(), path, embedding(SaveMode::inPlace), std::nullopt,
                                                    WriteCheck::automatic, ClusterScan::automatic, std::nullopt);
    EXPECT_EQ(result.check, WriteCheck::writtenParts);
    EXPECT_FALSE(result.clusterSHA256Hex.has_value());
}

TEST_F(WriteDriver, ReportsProgressAndReusesAStructureOnlyWhileItIsCurrent) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    const auto run = [&](SaveMode mode, const std::optional<MatroskaFile>& known) {
        // Guards the list in case reports come from more than one thread at a time.
        std::mutex lock;
        std::vector<TagWriteProgress> reports;
        (void)writer.write(film(), path, embedding(mode), std::nullopt, WriteCheck::wholeFile, ClusterScan::automatic,
                           known, [&](const TagWriteProgress& report) {
                               const std::lock_guard guard(lock);
                               reports.push_back(report);
                           });
        return reports;
    };
    const auto entered = [](const std::vector<TagWriteProgress>& reports, const TagWriteProgress::Stage& stage) {
        return std::any_of(reports.begin(), reports.end(), [&](const TagWriteProgress& r) { return r.stage() == stage; });
    };

    // The structure is parsed right before the write, so it still matches the file and the reading
    // stage is skipped altogether.
    const auto reused = run(SaveMode::inPlace, MatroskaParser::parse(path, ClusterScan::everyCluster));
    EXPECT_FALSE(entered(reused, Stage::readingStructure()));
    for (const auto& stage : {Stage::hashingBeforeWrite(), Stage::writingJournal(), Stage::applyingPatches(),
                              Stage::verifyingStructure(), Stage::verifyingHash()}) {
        EXPECT_TRUE(entered(reused, stage));
    }
    // Reports may repeat a fraction but not go back, across the borders between stages too, and
    // the last one must be exactly 1.
    for (std::size_t i = 1; i < reused.size(); ++i) EXPECT_GE(reused[i].fraction(), reused[i - 1].fraction());
    EXPECT_EQ(reused.back().fraction(), 1.0);

    // The file's times moved since it was read, its content did not: parsed again.
    const MatroskaFile stale = MatroskaParser::parse(path, ClusterScan::everyCluster);
    // Only the time moves, by enough to show even where file times are stored coarsely. A
    // structure counts as current by the file's times, so this is enough to have it read again.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_TRUE(entered(run(SaveMode::inPlace, stale), Stage::readingStructure()));

    // A new copy: the known structure only gives the size to copy; the copy is parsed.
    const MatroskaFile known = MatroskaParser::parse(path, ClusterScan::everyCluster);
    const auto copied = run(SaveMode::newCopy, known);
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.front(), TagWriteProgress(Stage::copyingFile(), 0, 0, known.fileSize));
    EXPECT_TRUE(entered(copied, Stage::readingStructure()));
    // Copying takes the first quarter of the progress, so reports of the later stages must start
    // at 0.25 or above. The test by type matches any copying report, whatever its values.
    for (const auto& report : copied) {
        if (!report.stage().is<Stage::CopyingFile>()) {
            EXPECT_GE(report.fraction(), 0.25);
        }
    }
}

TEST_F(WriteDriver, WritesTheChaptersOfTheSkipSegments) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    MediaMetadata metadata = film();
    // Takes the imported chapters out, so that a chapter in the result can come from the skip
    // segment or the file itself, but not from the import.
    metadata.chapterImport.reset();
    metadata.skipSegments = std::vector<SkipSegment>{{.kind = SkipKind::intro,
                                                      .startMs = 100,
                                                      .endMs = 400,
                                                      .match = "exact",
                                                      .confidence = 0.9,
                                                      .source = "test",
                                                      .include = true}};
    TagWriteOptions options = embedding(SaveMode::inPlace);
    options.writeSkipMarkers = true;
    const MatroskaWriteResult result = write(path, metadata, options);
    EXPECT_FALSE(result.skipMarkerNotes.empty());
    // This flag speaks of a chapter import alone. Chapters made from skip segments leave it false
    // and are reported through skipMarkerNotes.
    EXPECT_FALSE(result.chaptersImported);
    const auto& atoms = result.parsedAfterWrite->chapters.editions.at(0).atoms;
    // Looks for the name made from SkipKind::intro among the chapters of the first edition. Others
    // may stand beside it, so their number isn't checked.
    EXPECT_TRUE(std::any_of(atoms.begin(), atoms.end(), [](const ChapterAtom& atom) { return atom.name == "Intro"; }));
}

} // namespace
} // namespace tessary
