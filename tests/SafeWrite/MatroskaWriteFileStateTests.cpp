#include "Chapters/ChapterImporter.hpp"
#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "support/ChildProcessSupport.hpp"
#include "support/ByteText.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>

// Writes of files in states a user's library holds: without an Info element,
// not writable by the user, still growing while they are saved, and replaced
// or cut short by another program after they were read.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using JournalTestSupport::namesIn;
using JournalTestSupport::readFile;
using testing::bytesOf;
using testing::ScratchFolder;
using Json = nlohmann::json;
using Kind = MatroskaError::Kind;
using Outcome = RecoveredJournalSummary::Outcome;

// What a write did, as text that can cross from a child process.
std::string outcomeOf(const std::function<void()>& write) {
    try {
        write();
        return "written";
    } catch (const FileError& error) {
        return "FileError: " + error.errorDescription();
    } catch (const MatroskaError& error) {
        return "MatroskaError " + std::to_string(static_cast<int>(error.kind())) + ": " + error.errorDescription();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
}

// Runs the body in a forked child and returns the text it gives. When the tests
// run as root (as they do here and in CI), the child first becomes the user
// "nobody", so that file permissions hold for it.
std::string asUnprivilegedUser(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    ChildProcessSupport::awaitQuietThreads();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        std::string text;
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() == 0 && (nobody == nullptr || ::setgroups(0, nullptr) != 0 ||
                                 ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
                                 ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)) {
            text = "could not become nobody";
        } else {
            try {
                text = body();
            } catch (const std::exception& error) {
                text = std::string("threw: ") + error.what();
            }
        }
        const char* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], at, left);
            if (written <= 0) break;
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return text;
}

// Adds the bytes at the end of the file, as a program recording into it does.
void append(const fs::path& path, const Bytes& bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(descriptor);
}

class WriteFileStates : public ::testing::Test {
protected:
    fs::path copyOf(const fs::path& source, const std::string& name) {
        const fs::path path = folder / name;
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        return path;
    }

    MatroskaWriteResult write(const fs::path& url, SaveMode mode, WriteCheck check = WriteCheck::wholeFile,
                              const TagWriteProgressCallback& progress = {}, const WriteFailureHook& hook = {}) {
        return writer.write(film(), url, embedding(mode), std::nullopt, check, ClusterScan::automatic, std::nullopt,
                            progress, hook);
    }

    // The same without pictures, for a forked child: the picture library's
    // threads do not survive a fork.
    MatroskaWriteResult writeInChild(const fs::path& url, SaveMode mode, const TagWriteProgressCallback& progress = {}) {
        TagWriteOptions options = embedding(mode);
        options.writeEmbeddedArtwork = false;
        return writer.write(filmWithoutPictures(), url, options, std::nullopt, WriteCheck::wholeFile,
                            ClusterScan::automatic, std::nullopt, progress);
    }

    ScratchFolder folder;
    fs::path journalFolder = folder / "Journal";
    JournalTestSupport::TestVolumes volumes;
    MatroskaWriter writer{RollbackJournal(journalFolder, volumes), std::make_shared<LocalFileAccessGateway>()};
};

// A large foreign attachment before the Clusters is moved to the end with its
// element: its bytes arrive whole, the journal holds them once (not again as
// what the Void and the moved element leave), and a failure puts every byte back.
TEST_F(WriteFileStates, MovesALargeAttachmentThroughAJournalHoldingItOnce) {
    const Bytes data = patterned(6'000'000, 5);
    const auto foreign = W::master(ID::attachedFile, {W::stringElement(ID::fileName, "extra.bin"),
                                                      W::stringElement(ID::fileMediaType, "application/octet-stream"),
                                                      W::element(ID::fileData, data), W::uintElement(ID::fileUID, 2)});
    const fs::path original = folder / "original.mkv";
    W::writeFile(original, {W::ebmlHeader(),
                            W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info"),
                                                                      W::seek(ID::attachments, "attachments")}),
                                             W::voidElement(300), info("Old").labelled("info"), pcmTracks(),
                                             W::master(ID::attachments, {foreign}).labelled("attachments")},
                                            clusters()))});
    const MatroskaFile before = MatroskaParser::parse(original, ClusterScan::everyCluster);
    for (const WriteCheck check : {WriteCheck::writtenParts, WriteCheck::wholeFile}) {
        SCOPED_TRACE(std::string(rawValue(check)));
        const fs::path path = copyOf(original, "film.mkv");
        std::uintmax_t journalSize = 0;
        const MatroskaWriteResult result = write(path, SaveMode::inPlace, check, {}, [&](const WriteFailureStage& stage) {
            if (!stage.isBeforeVerification()) return;
            for (const auto& entry : fs::directory_iterator(journalFolder)) journalSize += entry.file_size();
        });
        ASSERT_TRUE(result.parsedAfterWrite);
        const auto moved = std::find_if(result.parsedAfterWrite->attachments.begin(),
                                        result.parsedAfterWrite->attachments.end(),
                                        [](const MatroskaAttachment& a) { return a.fileName == "extra.bin"; });
        ASSERT_NE(moved, result.parsedAfterWrite->attachments.end());
        EXPECT_GT(moved->dataRange->start, before.clusterRanges.back().end) << "moved to the end";
        EXPECT_EQ(moved->uid, 2u);
        EXPECT_TRUE(MatroskaParser::readAttachmentData(*moved, path) == data);
        // Base64 of the original bytes once is 4/3 of them; before, the Void and
        // the moved copy made it three times that.
        EXPECT_GT(journalSize, data.size());
        EXPECT_LT(journalSize, data.size() * 3 / 2);
        EXPECT_TRUE(InPlaceWriteSupport::opensCleanly(InPlaceWriteSupport::identify(path)));

        const fs::path failing = copyOf(original, "failing.mkv");
        const auto error = ReaderTestSupport::errorOf([&] {
            (void)write(failing, SaveMode::inPlace, check, {}, [](const WriteFailureStage& stage) {
                if (stage.isBeforeVerification()) throw std::runtime_error("stop");
            });
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), MatroskaError::Kind::rolledBack);
        const Bytes restored = readFile(failing);
        const Bytes expected = readFile(original);
        const auto differs = std::mismatch(restored.begin(), restored.end(), expected.begin(), expected.end());
        EXPECT_TRUE(restored == expected) << "rolled back byte for byte; sizes " << restored.size() << " and "
                                          << expected.size() << ", first difference at "
                                          << (differs.first - restored.begin());
    }
}

// mkvmerge's file with its Info element turned into a Void of the same length:
// a file without an Info, which the tools still read and play.
fs::path withoutInfo(const fs::path& path) {
    fs::copy_file(TestData::path("mkvmerge-full.mkv"), path, fs::copy_options::overwrite_existing);
    const MatroskaFile mkv = MatroskaParser::parse(path, ClusterScan::everyCluster);
    const auto info = std::find_if(mkv.level1Elements.begin(), mkv.level1Elements.end(),
                                   [](const EBMLElementHeader& element) { return element.id == ID::info; });
    if (info == mkv.level1Elements.end()) throw std::runtime_error("the sample has no Info");
    const Bytes filler = W::build({W::voidElement(info->range().length())});
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(info->offset));
    file.write(reinterpret_cast<const char*>(filler.data()), static_cast<std::streamsize>(filler.size()));
    return path;
}

// The title goes nowhere, since there is no Info to hold it and none is added;
// the tags, attachments and chapters are written and verified all the same.
TEST_F(WriteFileStates, WritesAFileWithoutAnInfoElement) {
    const fs::path original = withoutInfo(folder / "original.mkv");
    const Json identifiedBefore = InPlaceWriteSupport::identify(original);
    ASSERT_TRUE(InPlaceWriteSupport::opensCleanly(identifiedBefore));
    const MatroskaFile before = MatroskaParser::parse(original, ClusterScan::everyCluster);
    ASSERT_FALSE(before.info.has_value());
    const bool chaptersReplaced = ChapterImporter::apply(*film().chapterImport, before.chapters.editions).has_value();
    // mkvextract refuses a file without an Info, so the frames are compared
    // where they lie: every byte of every Cluster.
    ASSERT_FALSE(before.clusterRanges.empty());
    const auto clusterBytes = [&](const fs::path& path) {
        const Bytes bytes = readFile(path);
        Bytes clusters;
        for (const ByteRange& range : before.clusterRanges) {
            if (range.end > bytes.size()) return Bytes();
            clusters.insert(clusters.end(), bytes.begin() + static_cast<std::ptrdiff_t>(range.start),
                            bytes.begin() + static_cast<std::ptrdiff_t>(range.end));
        }
        return clusters;
    };
    const Bytes clustersBefore = clusterBytes(original);

    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        for (const WriteCheck check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
            SCOPED_TRACE(std::string(rawValue(mode)) + " " + std::string(rawValue(check)));
            const fs::path path = copyOf(original, "film.mkv");
            const MatroskaWriteResult result = write(path, mode, check);
            ASSERT_TRUE(result.parsedAfterWrite.has_value());
            EXPECT_FALSE(result.parsedAfterWrite->info.has_value());
            EXPECT_EQ(result.parsedAfterWrite->tags.size(), static_cast<std::size_t>(result.tagsWrittenCount));

            const Json identified = InPlaceWriteSupport::identify(result.outputURL);
            EXPECT_TRUE(InPlaceWriteSupport::opensCleanly(identified));
            EXPECT_FALSE(identified["container"]["properties"].contains("title"));
            std::vector<std::string> attachmentNames;
            for (const auto& attachment : identified["attachments"]) attachmentNames.push_back(attachment["file_name"]);
            EXPECT_EQ(attachmentNames, result.attachmentsWrittenNames);
            EXPECT_NE(std::find(attachmentNames.begin(), attachmentNames.end(), "kodi-metadata"), attachmentNames.end());
            EXPECT_EQ(identified["chapters"].size(), chaptersReplaced ? 1u : identifiedBefore["chapters"].size());
            EXPECT_EQ(identified["tracks"], identifiedBefore["tracks"]);
            EXPECT_TRUE(clusterBytes(result.outputURL) == clustersBefore) << "audio or video changed";
            EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
            if (mode == SaveMode::newCopy) fs::remove(result.outputURL);
        }
    }
}

// A file the user may not write: refused before any journal, the file as it
// was; a new copy of it is the user's own and is written; and a rollback that
// finds nothing to undo is no failure, in a write or in recovery.
TEST_F(WriteFileStates, RefusesAReadOnlyFileUpFrontAndCopiesItWritable) {
    fs::permissions(folder.path(), fs::perms::all);
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Bytes original = readFile(path);

    EXPECT_EQ(asUnprivilegedUser([&] { return outcomeOf([&] { (void)writeInChild(path, SaveMode::inPlace); }); }),
              "FileError: Could not write to \u201Cfilm.mkv\u201D: Permission denied.");
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    const fs::path copy = folder / "film (tagged).mkv";
    EXPECT_EQ(asUnprivilegedUser([&] { return outcomeOf([&] { (void)writeInChild(path, SaveMode::newCopy); }); }), "written");
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(MatroskaParser::parse(copy, ClusterScan::everyCluster).info->title, "The Matrix (Director's Cut)");
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // The file turns read-only after the journal is written: nothing was changed,
    // so the rollback restores without writing.
    const fs::path own = folder / "own.mkv";
    const std::string rolledBack = asUnprivilegedUser([&] {
        fs::copy_file(path, own);
        fs::permissions(own, fs::perms::owner_write, fs::perm_options::add);
        return outcomeOf([&] {
            (void)writeInChild(own, SaveMode::inPlace, [&](const TagWriteProgress& report) {
                if (report.stage().is<TagWriteProgress::Stage::ApplyingPatches>()) {
                    fs::permissions(own, fs::perms::owner_write, fs::perm_options::remove);
                }
            });
        });
    });
    EXPECT_EQ(rolledBack, "MatroskaError " + std::to_string(static_cast<int>(Kind::rolledBack)) +
                              ": Writing did not complete cleanly. The original file has been restored unchanged.");
    EXPECT_EQ(readFile(own), original);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});

    // A journal of the read-only file, as an earlier write could leave it: undone
    // without opening the file for writing, and gone.
    const std::string recovered = asUnprivilegedUser([&] {
        const RollbackJournal journal(journalFolder, volumes);
        const std::vector<BytePatch> patches{{.offset = 100, .data = Bytes(20, 0xEC)}};
        const auto created = journal.createJournal(
            {.url = path, .originalFileSize = original.size(), .patches = patches, .plannedFinalFileSize = original.size()});
        RollbackJournal::finish(created.record);
        const auto summaries = journal.recoverPendingJournals();
        return summaries.size() == 1 && summaries[0].outcome == Outcome::restored ? std::string("restored")
                                                                                   : ::testing::PrintToString(summaries);
    });
    EXPECT_EQ(recovered, "restored");
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
}

// Another program adds 5,000 bytes while the file is saved: before the journal
// is written, or after the first patch. Either way the save is refused, the
// file holds its old bytes followed by the added ones, and no journal is left.
TEST_F(WriteFileStates, RefusesAFileThatGrowsWhileItIsSavedAndKeepsWhatWasAdded) {
    std::vector<std::pair<std::string, fs::path>> sources{{"ffmpeg-cues.mkv", TestData::path("ffmpeg-cues.mkv")}};
    for (const Layout& layout : layouts()) {
        const fs::path path = folder / (layout.name + ".mkv");
        W::writeFile(path, layout.nodes);
        sources.emplace_back(layout.name, path);
    }
    const Bytes added = JournalTestSupport::patterned(5'000, 9);
    const std::string stillWritten = "This file is still being written by another program";

    for (const auto& [name, source] : sources) {
        const Bytes original = readFile(source);
        Bytes grown = original;
        grown.insert(grown.end(), added.begin(), added.end());
        for (const bool beforeJournal : {true, false}) {
            for (const WriteCheck check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
                SCOPED_TRACE(name + (beforeJournal ? " before the journal " : " while patching ") +
                             std::string(rawValue(check)));
                const fs::path path = copyOf(source, "film.mkv");
                const auto progress = [&](const TagWriteProgress& report) {
                    if (beforeJournal && report.stage().is<TagWriteProgress::Stage::WritingJournal>()) append(path, added);
                };
                const auto hook = [&](const WriteFailureStage& stage) {
                    if (!beforeJournal && stage == WriteFailureStage::afterPatch(0)) append(path, added);
                };
                const auto error = ReaderTestSupport::errorOf([&] { (void)write(path, SaveMode::inPlace, check, progress, hook); });
                ASSERT_TRUE(error.has_value());
                if (beforeJournal) {
                    EXPECT_EQ(error->kind(), Kind::stillBeingWritten);
                    EXPECT_EQ(error->detail(), "Its length changed from " + std::to_string(original.size()) + " to " +
                                                   std::to_string(grown.size()) + " bytes while it was being saved");
                } else {
                    EXPECT_EQ(error->kind(), Kind::rolledBack);
                    EXPECT_NE(error->reason().find(stillWritten), std::string::npos) << error->reason();
                }
                EXPECT_EQ(readFile(path), grown) << "the added bytes stay, after the file's own";
                EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
                EXPECT_TRUE(RollbackJournal::active().ids.empty());
            }
        }
    }
}

// Bytes added right after the write's own bytes at the end of the file cannot
// be kept without those: the file's own bytes come back, both additions stay,
// the rollback says it failed, and the next recovery leaves the file alone.
TEST_F(WriteFileStates, SaysSoWhenBytesWereAddedAfterItsOwnAtTheEnd) {
    const Layout recording = layouts()[1];
    ASSERT_EQ(recording.name, "unknown-size Segment");
    const fs::path original = folder / "original.mkv";
    W::writeFile(original, recording.nodes);
    const Bytes originalBytes = readFile(original);
    const Bytes added = JournalTestSupport::patterned(5'000, 9);
    for (const WriteCheck check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
        SCOPED_TRACE(std::string(rawValue(check)));
        const fs::path path = copyOf(original, "film.mkv");
        bool appended = false;
        const auto error = ReaderTestSupport::errorOf([&] {
            (void)write(path, SaveMode::inPlace, check, {}, [&](const WriteFailureStage& stage) {
                if (stage.patch() != nullptr && !appended && fs::file_size(path) > originalBytes.size()) {
                    append(path, added);
                    appended = true;
                }
            });
        });
        ASSERT_TRUE(appended) << "the write adds bytes at the end";
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::rollbackFailed);
        const Bytes after = readFile(path);
        ASSERT_GT(after.size(), originalBytes.size() + added.size());
        EXPECT_TRUE(std::equal(originalBytes.begin(), originalBytes.end(), after.begin()));
        EXPECT_TRUE(std::equal(added.begin(), added.end(), after.end() - static_cast<std::ptrdiff_t>(added.size())));
        EXPECT_EQ(writer.journal().recoverPendingJournals(),
                  (std::vector<RecoveredJournalSummary>{{.targetPath = path.string(), .outcome = Outcome::savedAgainSince}}));
        EXPECT_EQ(readFile(path), after);
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }
}

// The file at path rewritten in its own node with these bytes, and its
// modification time put back: only its change time tells. The times are set
// again until the change time moves on from the one read, so that a clock
// coarser than the test cannot hide the change.
void rewriteKeepingTimes(const fs::path& path, const Bytes& bytes, const MatroskaFile& read) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    JournalTestSupport::writeFile(path, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    do {
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
    } while (after.st_ctim.tv_sec == read.readNode->changed.seconds &&
             after.st_ctim.tv_nsec == read.readNode->changed.nanoseconds);
    ASSERT_EQ(after.st_ino, before.st_ino);
}

// The times the read recorded set to those the file shows now, as on a volume
// whose times do not move (exFAT and FAT keep them to the second, or to two).
void asIfTimesDidNotMove(const fs::path& path, MatroskaFile& read) {
    const FileStatus now = FileSystemCalls::status(path);
    read.readNode->changed = now.changed;
    read.modificationDate = now.modified.timePoint();
}

// Bytes of the file rewritten in its node, where the text first is: the same
// length, as a tag editor changes one value in place.
void rewriteInPlace(const fs::path& path, const std::string& text, const std::string& with) {
    ASSERT_EQ(text.size(), with.size());
    Bytes bytes = readFile(path);
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    ASSERT_NE(at, bytes.end()) << text;
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, with.data(), with.size(), at - bytes.begin()), static_cast<ssize_t>(with.size()));
    ::close(descriptor);
}

// A copy of the sample with 400 whole-file tags added by mkvmerge: a Tags
// element of some 26 KB, larger than any sample of it would be.
fs::path withManyTags(const fs::path& folder) {
    const fs::path tags = folder / "many-tags.xml";
    std::string xml = R"(<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>)";
    for (int i = 0; i < 400; ++i) {
        char value[64];
        std::snprintf(value, sizeof value, "Value %03d of a tag another program may edit", i);
        xml += "<Simple><Name>NOTE_" + std::to_string(i) + "</Name><String>" + value + "</String></Simple>";
    }
    xml += "</Tag></Tags>";
    JournalTestSupport::writeFile(tags, bytesOf(xml));
    const fs::path made = folder / "original-tags.mkv";
    const auto ran = ExternalTool::run("mkvmerge", {"-q", "-o", made.string(), "--global-tags", tags.string(),
                                                    TestData::path("ffmpeg-cues.mkv").string()});
    if (ran.exitStatus != 0) throw std::runtime_error(ran.output + ran.errors);
    fs::remove(tags);
    return made;
}

// The file read is replaced by another (moved over it, put under its name
// after a rename), changed in its node (another recording written into it with
// its old size and modification time, or copied over it as `cp` does, where the
// bit-exact pair share every UID and their metadata; a title set by
// mkvpropedit; one value in the middle of a large Tags element), grown (bytes
// appended), cut short, or changed and grown (tags added by mkvpropedit, another
// recording written into it with more bytes): the save is refused before a copy
// or a journal is made, and the file now there keeps every byte. Its content is
// compared whatever its times say: on a volume whose times do not move, a
// change shows only there. A file whose times alone changed is written.
TEST_F(WriteFileStates, RefusesAFileThatIsNoLongerTheOneRead) {
    const fs::path cues = copyOf(TestData::path("ffmpeg-cues.mkv"), "original.mkv");
    const fs::path bitExact = copyOf(TestData::path("bitexact-a.mkv"), "original-a.mkv");
    const fs::path manyTags = withManyTags(folder.path());
    const Bytes other = WriteDriverSupport::withAnotherSegmentUID(cues);
    const Bytes otherRecording = readFile(TestData::path("bitexact-b.mkv"));
    ASSERT_EQ(other.size(), fs::file_size(cues));
    ASSERT_EQ(otherRecording.size(), fs::file_size(bitExact));
    const std::string replaced = "This file was replaced by another file since Tessary read it, so Tessary didn't write "
                                 "to it. (";
    const std::string changed = "This file was changed by another program since it was read, so Tessary didn't "
                                "write to it. (";
    const std::string growing = "This file is still being written by another program, so Tessary didn't write to it. "
                                "Add it to the list again once it is complete. (Its length changed from ";
    const std::string otherContent = changed + "Its content is not that of the file read, though its length is)";
    const std::string otherLonger = changed + "Its content is not that of the file read, and its length changed from ";
    const auto mkvpropedit = [](const std::vector<std::string>& arguments) {
        const auto ran = ExternalTool::run("mkvpropedit", arguments);
        ASSERT_EQ(ran.exitStatus, 0) << ran.output << ran.errors;
    };
    const struct {
        std::string name;
        const fs::path& original;
        std::function<void(const fs::path&, MatroskaFile&)> change;
        std::optional<Kind> refusal; // none: written
        std::string sentence;
        std::vector<std::string> names;
    } cases[] = {
        {"another file moved over it", cues,
         [&](const fs::path& path, const MatroskaFile&) {
             JournalTestSupport::writeFile(folder / "download.part", other);
             fs::rename(folder / "download.part", path);
         },
         Kind::replacedSinceRead, replaced + "Another file is at its path", {"film.mkv"}},
        {"renamed, and another file under its name", cues,
         [&](const fs::path& path, const MatroskaFile&) {
             fs::rename(path, folder / "film old.mkv");
             JournalTestSupport::writeFile(path, other);
         },
         Kind::replacedSinceRead, replaced + "Another file is at its path", {"film old.mkv", "film.mkv"}},
        {"rewritten in its node with its size and modification time", cues,
         [&](const fs::path& path, const MatroskaFile& read) { rewriteKeepingTimes(path, other, read); },
         Kind::changedSinceRead, otherContent, {"film.mkv"}},
        {"the other bit-exact recording copied over it", bitExact,
         [&](const fs::path& path, const MatroskaFile&) { JournalTestSupport::writeFile(path, otherRecording); },
         Kind::changedSinceRead, otherContent, {"film.mkv"}},
        {"its title set by mkvpropedit", bitExact,
         [&](const fs::path& path, const MatroskaFile&) {
             mkvpropedit({path.string(), "--edit", "info", "--set", "title=Another"});
         },
         Kind::changedSinceRead, otherContent, {"film.mkv"}},
        {"its tags set by mkvpropedit", bitExact,
         [&](const fs::path& path, const MatroskaFile&) {
             const fs::path tags = folder / "tags.xml";
             JournalTestSupport::writeFile(
                 tags, bytesOf(R"(<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue>)"
                               R"(</Targets><Simple><Name>DIRECTOR</Name><String>Someone</String></Simple></Tag></Tags>)"));
             mkvpropedit({path.string(), "--tags", "global:" + tags.string()});
             fs::remove(tags);
         },
         Kind::changedSinceRead, otherLonger, {"film.mkv"}},
        {"another recording written into its node, 31 bytes longer", bitExact,
         [&](const fs::path& path, const MatroskaFile&) {
             Bytes longer = otherRecording;
             longer.insert(longer.end(), 31, 0x55);
             JournalTestSupport::writeFile(path, longer);
         },
         Kind::changedSinceRead, otherLonger, {"film.mkv"}},
        {"the other recording copied over it, its times as read", bitExact,
         [&](const fs::path& path, MatroskaFile& read) {
             JournalTestSupport::writeFile(path, otherRecording);
             asIfTimesDidNotMove(path, read);
         },
         Kind::changedSinceRead, otherContent, {"film.mkv"}},
        {"its title set by mkvpropedit to one of its length, its times as read", bitExact,
         [&](const fs::path& path, MatroskaFile& read) {
             mkvpropedit({path.string(), "--edit", "info", "--set", "title=Same length"});
             asIfTimesDidNotMove(path, read);
         },
         Kind::changedSinceRead, otherContent, {"film.mkv"}},
        {"one value in the middle of a large Tags element", manyTags,
         [&](const fs::path& path, const MatroskaFile&) {
             rewriteInPlace(path, "Value 200 of a tag", "Edited elsewhere!!");
         },
         Kind::changedSinceRead, otherContent, {"film.mkv"}},
        {"bytes appended", cues,
         [](const fs::path& path, const MatroskaFile&) { append(path, JournalTestSupport::patterned(100'000, 3)); },
         Kind::stillBeingWritten, growing, {"film.mkv"}},
        {"cut short by a byte", cues,
         [](const fs::path& path, const MatroskaFile&) { fs::resize_file(path, fs::file_size(path) - 1); },
         Kind::changedSinceRead,
         changed + "Its length changed from " + std::to_string(other.size()) + " to " + std::to_string(other.size() - 1) +
             " bytes since it was read)",
         {"film.mkv"}},
        {"only its modification time changed", bitExact,
         [](const fs::path& path, const MatroskaFile&) {
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
         },
         std::nullopt, "", {"film.mkv"}},
        {"its own bytes written back, as a rollback does", bitExact,
         [](const fs::path& path, const MatroskaFile& read) { rewriteKeepingTimes(path, readFile(path), read); },
         std::nullopt, "", {"film.mkv"}},
        {"its own bytes written back, its times as read", bitExact,
         [](const fs::path& path, MatroskaFile& read) {
             JournalTestSupport::writeFile(path, readFile(path));
             asIfTimesDidNotMove(path, read);
         },
         std::nullopt, "", {"film.mkv"}},
    };
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " " + std::string(rawValue(mode)));
            for (const auto& entry : fs::directory_iterator(folder.path())) {
                if (entry.path() != cues && entry.path() != bitExact && entry.path() != manyTags) {
                    fs::remove_all(entry.path());
                }
            }
            const fs::path path = copyOf(c.original, "film.mkv");
            std::optional<MatroskaFile> read = MatroskaParser::parse(path, ClusterScan::automatic);
            c.change(path, *read);
            const Bytes before = readFile(path);
            const std::string outcome = outcomeOf([&] {
                (void)writer.write(film(), path, embedding(mode), std::nullopt, WriteCheck::wholeFile,
                                   ClusterScan::automatic, read);
            });
            if (!c.refusal) {
                EXPECT_EQ(outcome, "written");
                continue;
            }
            std::vector<std::string> names = namesIn(folder.path());
            std::erase(names, "original.mkv");
            std::erase(names, "original-a.mkv");
            std::erase(names, "original-tags.mkv");
            EXPECT_EQ(outcome.substr(0, outcome.find(':') + 2),
                      "MatroskaError " + std::to_string(static_cast<int>(*c.refusal)) + ": ");
            EXPECT_TRUE(outcome.substr(outcome.find(':') + 2).starts_with(c.sentence)) << outcome;
            EXPECT_EQ(readFile(path), before) << "not a byte written";
            EXPECT_EQ(names, c.names) << "no copy made";
            EXPECT_FALSE(fs::exists(journalFolder) && !namesIn(journalFolder).empty());
        }
    }
}

// A handle on which another program changes the file at one of the parse's
// reads, as a tag editor at work at the same moment would.
class ChangedAtRead : public FileHandle {
public:
    ChangedAtRead(FileHandle&& handle, int at, std::function<void()> change)
        : FileHandle(std::move(handle)), at_(at), change_(std::move(change)) {}
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (++reads == at_) change_();
        return FileHandle::readAt(offset, into);
    }
    int reads = 0;

private:
    int at_;
    std::function<void()> change_;
};

bool holds(const Bytes& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Another program sets a tag's value in place while the file is read, just
// before each of the parse's reads in turn: whichever read the change
// overtakes, a save of what was read never puts the old value back. It is
// refused as a change, or it writes the value the read found.
TEST_F(WriteFileStates, NeverPutsBackAValueAChangeDuringItsReadReplaced) {
    const fs::path tagged = copyOf(TestData::path("ffmpeg-cues.mkv"), "original.mkv");
    const fs::path tags = folder / "tags.xml";
    JournalTestSupport::writeFile(
        tags, bytesOf(R"(<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>)"
                      R"(<Simple><Name>DIRECTOR</Name><String>Director X</String></Simple></Tag></Tags>)"));
    const auto ran = ExternalTool::run("mkvpropedit", {tagged.string(), "--tags", "global:" + tags.string()});
    ASSERT_EQ(ran.exitStatus, 0) << ran.output << ran.errors;
    fs::remove(tags);
    const auto directorOf = [](const MatroskaFile& file) {
        for (const MatroskaTag& tag : file.tags) {
            for (const MatroskaSimpleTag& simple : tag.simpleTags) {
                if (simple.name == "DIRECTOR") return simple.stringValue.value_or("");
            }
        }
        return std::string();
    };
    int reads = 0;
    {
        ChangedAtRead counting(FileHandle::openForReading(tagged), 0, [] {});
        ASSERT_EQ(directorOf(MatroskaParser::parse(counting, tagged, ClusterScan::automatic)), "Director X");
        reads = counting.reads;
    }
    ASSERT_GE(reads, 2);
    const std::string changed = "MatroskaError " + std::to_string(static_cast<int>(Kind::changedSinceRead)) + ": ";
    for (int at = 1; at <= reads; ++at) {
        SCOPED_TRACE("changed before read " + std::to_string(at));
        const fs::path path = copyOf(tagged, "film.mkv");
        ChangedAtRead handle(FileHandle::openForReading(path), at,
                             [&] { rewriteInPlace(path, "Director X", "Director Z"); });
        const MatroskaFile read = MatroskaParser::parse(handle, path, ClusterScan::automatic);
        MediaMetadata metadata = filmWithoutPictures();
        metadata.item.directors = {directorOf(read)};
        const std::string outcome = outcomeOf([&] {
            (void)writer.write(metadata, {.url = path,
                                          .options = embedding(SaveMode::inPlace),
                                          .check = WriteCheck::writtenParts,
                                          .knownStructure = &read});
        });
        EXPECT_TRUE(outcome == "written" || outcome.starts_with(changed)) << outcome;
        EXPECT_FALSE(holds(readFile(path), "Director X")) << outcome;
        EXPECT_TRUE(holds(readFile(path), "Director Z")) << outcome;
    }
}

// Reads of the file, or of its new copy, fail (a volume failing with EIO)
// after the file was read, before its times moved or after: the save is
// refused with the read's own error, never as a change by another program,
// and leaves every file as it was.
TEST_F(WriteFileStates, TellsAFailingDiskForWhatItIs) {
    const fs::path sample = copyOf(TestData::path("ffmpeg-cues.mkv"), "original.mkv");
    const struct {
        std::string name;
        SaveMode mode;
        bool timesMoved;
        // Whether a read of the file at the path, of so many bytes at the offset, fails.
        std::function<bool(const std::string& path, const MatroskaFile& read, std::uint64_t offset, std::size_t count)>
            fails;
    } cases[] = {
        {"every read of the file", SaveMode::inPlace, false,
         [](const std::string& path, const MatroskaFile&, std::uint64_t, std::size_t) {
             return path.ends_with("/film.mkv");
         }},
        {"reads of its Info, after its times moved", SaveMode::inPlace, true,
         [](const std::string& path, const MatroskaFile& read, std::uint64_t offset, std::size_t count) {
             const EBMLElementHeader info = *std::find_if(read.level1Elements.begin(), read.level1Elements.end(),
                                                          [](const auto& e) { return e.id == MatroskaID::info; });
             return path.ends_with("/film.mkv") && offset < info.endOffset && info.offset < offset + count;
         }},
        {"reads of the new copy", SaveMode::newCopy, false,
         [](const std::string& path, const MatroskaFile&, std::uint64_t, std::size_t) {
             return path.ends_with(".mkv") && !path.ends_with("/film.mkv") && !path.ends_with("/original.mkv");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = copyOf(sample, "film.mkv");
        const MatroskaFile read = MatroskaParser::parse(path, ClusterScan::automatic);
        if (c.timesMoved) fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
        const Bytes before = readFile(path);
        const FileSystemCalls::ScopedCalls failing(
            {.pread = [&](int descriptor, void* into, std::size_t count, off_t offset) -> ssize_t {
                if (c.fails(pathOf(descriptor), read, static_cast<std::uint64_t>(offset), count)) {
                    errno = EIO;
                    return -1;
                }
                return ::pread(descriptor, into, count, offset);
            }});
        const std::string outcome = outcomeOf([&] {
            (void)writer.write(film(), {.url = path,
                                        .options = embedding(c.mode),
                                        .check = WriteCheck::writtenParts,
                                        .knownStructure = &read});
        });
        EXPECT_TRUE(outcome.starts_with("MatroskaError " + std::to_string(static_cast<int>(Kind::ioError)) +
                                        ": Could not read or write the file. (Read failed at offset "))
            << outcome;
        EXPECT_TRUE(outcome.ends_with(": Input/output error)")) << outcome;
        EXPECT_EQ(readFile(path), before);
        std::vector<std::string> names = namesIn(folder.path());
        std::erase(names, "Journal");
        EXPECT_EQ(names, (std::vector<std::string>{"film.mkv", "original.mkv"}));
        EXPECT_FALSE(fs::exists(journalFolder) && !namesIn(journalFolder).empty());
    }
}

// A file moved over the name between the last look and the open the patches
// are written through gets none of them, nor the journal's bytes of a
// rollback: the node is checked on that open file, and its journal goes unused.
// One moved over it just after that open leaves the patches in the file that
// lost its name, which nothing reaches any more: the refusal says the file was
// replaced, and no journal is left to promise a restore or to be told at the
// next start as saved again since.
TEST_F(WriteFileStates, RefusesAFileMovedUnderItsNameAsItIsOpenedForItsPatches) {
    const struct {
        const char* name;
        bool afterTheOpen;
        const char* detail;
    } cases[] = {{"just before the open", false, "Another file was put at its path as it was opened for writing"},
                 {"just after the open", true, "Another file was put at its path while it was written"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
        const Bytes other = WriteDriverSupport::withAnotherSegmentUID(path);
        const std::optional<MatroskaFile> read = MatroskaParser::parse(path, ClusterScan::automatic);
        bool applying = false;
        bool moved = false;
        const auto swap = [&] {
            JournalTestSupport::writeFile(folder / "download.part", other);
            fs::rename(folder / "download.part", path);
            moved = true;
        };
        const FileSystemCalls::ScopedCalls swapAtOpen({.open = [&](const char* name, int flags, mode_t mode) {
            const bool swapping = applying && !moved && (flags & O_ACCMODE) == O_RDWR && fs::path(name) == path;
            if (swapping && !c.afterTheOpen) swap();
            const int descriptor = ::open(name, flags, mode);
            if (swapping && c.afterTheOpen) swap();
            return descriptor;
        }});
        const std::string outcome = outcomeOf([&] {
            (void)writer.write(film(), {.url = path,
                                        .options = embedding(SaveMode::inPlace),
                                        .check = WriteCheck::wholeFile,
                                        .knownStructure = &*read,
                                        .testStepHook = [&](const WriteStepPoint& point) {
                                            if (point.step == WriteStep::apply && !point.patchIndex) applying = true;
                                        }});
        });
        EXPECT_TRUE(moved);
        EXPECT_EQ(outcome, "MatroskaError " + std::to_string(static_cast<int>(Kind::replacedSinceRead)) +
                               ": This file was replaced by another file since Tessary read it, so Tessary didn't "
                               "write to it. (" + c.detail + ")");
        EXPECT_EQ(readFile(path), other) << "not a byte written, neither a patch nor a rollback";
        EXPECT_TRUE(!fs::exists(journalFolder) || namesIn(journalFolder).empty());
        EXPECT_EQ(writer.journal().recoverPendingJournals(), std::vector<RecoveredJournalSummary>{});
    }
}

// A file moved over the name where the write opens it again gets none of the
// write's bytes: a new copy's source is refused as the copy opens it, before
// the other file is copied, and after the first patch, or as the patched file
// is read back, a rollback's original bytes go nowhere. The refusal then says
// the file was replaced, and no journal promises a restore of a file no name
// reaches; only one the patched file took with it to another name stays, for
// recovery to restore it once it is back.
TEST_F(WriteFileStates, NeverWritesAFileMovedUnderItsNameAsItIsOpenedAgain) {
    const struct {
        const char* name;
        SaveMode mode;
        WriteStepPoint swapAt;
        int accessMode; // the open the swap comes before, when not at the step itself
        bool stops;     // the write fails at that step, as a full disk would
        bool keepsName; // the patched file goes to another name rather than losing its own
        Kind kind;
        std::size_t journals;
    } cases[] = {
        {"a new copy's source, as the copy opens it", SaveMode::newCopy, {.step = WriteStep::copy}, O_RDONLY, false,
         false, Kind::replacedSinceRead, 0},
        {"in place, after the first patch, before its rollback", SaveMode::inPlace,
         {.step = WriteStep::apply, .patchIndex = 0}, -1, true, false, Kind::replacedSinceRead, 0},
        {"in place, as the patched file is read back", SaveMode::inPlace, {.step = WriteStep::verify}, -1, false, false,
         Kind::replacedSinceRead, 0},
        {"in place, after the first patch, the patched file moved to another name", SaveMode::inPlace,
         {.step = WriteStep::apply, .patchIndex = 0}, -1, true, true, Kind::rollbackFailed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        const fs::path path = scratch / "film.mkv";
        fs::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
        const Bytes other = WriteDriverSupport::withAnotherSegmentUID(path);
        const std::optional<MatroskaFile> read = MatroskaParser::parse(path, ClusterScan::automatic);
        const Bytes original = readFile(path);
        const auto swap = [&] {
            if (c.keepsName) fs::rename(path, scratch / "moved away.mkv");
            JournalTestSupport::writeFile(scratch / "download.part", other);
            fs::rename(scratch / "download.part", path);
        };
        bool reached = false;
        bool moved = false;
        bool copyMade = false;
        const FileSystemCalls::ScopedCalls swapAtOpen({.open = [&](const char* name, int flags, mode_t mode) {
            if (reached && !moved && c.accessMode >= 0 && (flags & O_ACCMODE) == c.accessMode && fs::path(name) == path) {
                swap();
                moved = true;
            }
            return ::open(name, flags, mode);
        }});
        const auto error = ReaderTestSupport::errorOf([&] {
            (void)writer.write(film(), {.url = path,
                                        .options = embedding(c.mode),
                                        .check = WriteCheck::wholeFile,
                                        .knownStructure = &*read,
                                        .testStepHook = [&](const WriteStepPoint& point) {
                                            if (point != c.swapAt || reached) return;
                                            reached = true;
                                            if (c.accessMode >= 0) return;
                                            swap();
                                            moved = true;
                                            if (c.stops) throw MatroskaError::encodingError("stop");
                                        },
                                        .onCopyMade = [&](const fs::path&) { copyMade = true; }});
        });
        EXPECT_TRUE(moved);
        EXPECT_FALSE(copyMade) << "refused before the other file was copied";
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind) << error->errorDescription();
        if (c.kind == Kind::replacedSinceRead) {
            EXPECT_TRUE(error->errorDescription().starts_with(
                "This file was replaced by another file since Tessary read it, so Tessary didn't write to it."))
                << error->errorDescription();
        }
        EXPECT_EQ(readFile(path), other) << "not a byte of the write went into the other file";
        EXPECT_FALSE(fs::exists(scratch / "film (tagged).mkv"));
        EXPECT_EQ(fs::exists(journalFolder) ? namesIn(journalFolder).size() : 0U, c.journals);
        if (c.keepsName) {
            fs::rename(scratch / "moved away.mkv", path);
            (void)writer.journal().recoverPendingJournals();
            EXPECT_EQ(readFile(path), original) << "restored once it is back under its name";
        }
        if (fs::exists(journalFolder)) fs::remove_all(journalFolder);
    }
}

// A file replaced by a smaller one, or cut, as an in-place save hashes it is
// told as replaced or changed, not as a damaged structure.
TEST_F(WriteFileStates, TellsAFileReplacedOrCutAsItIsHashedForWhatItIs) {
    const struct {
        const char* name;
        bool replace;
        Kind kind;
    } cases[] = {{"replaced by a smaller file", true, Kind::replacedSinceRead},
                 {"cut to half its length", false, Kind::changedSinceRead}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "film.mkv");
        const std::optional<MatroskaFile> read = MatroskaParser::parse(path, ClusterScan::automatic);
        const Bytes smaller = readFile(TestData::path("ffmpeg-stream.mkv"));
        ASSERT_LT(smaller.size(), read->fileSize);
        bool done = false;
        const auto error = ReaderTestSupport::errorOf([&] {
            (void)writer.write(film(), {.url = path,
                                        .options = embedding(SaveMode::inPlace),
                                        .check = WriteCheck::wholeFile,
                                        .knownStructure = &*read,
                                        .progress = [&](const TagWriteProgress& report) {
                                            if (done || !report.stage().is<TagWriteProgress::Stage::HashingBeforeWrite>()) {
                                                return;
                                            }
                                            done = true;
                                            if (c.replace) {
                                                JournalTestSupport::writeFile(folder / "download.part", smaller);
                                                fs::rename(folder / "download.part", path);
                                            } else {
                                                fs::resize_file(path, read->fileSize / 2);
                                            }
                                        }});
        });
        EXPECT_TRUE(done);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind) << error->errorDescription();
        EXPECT_EQ(readFile(path).size(), c.replace ? smaller.size() : read->fileSize / 2);
        if (c.replace) {
            EXPECT_EQ(readFile(path), smaller);
        }
        EXPECT_TRUE(!fs::exists(journalFolder) || namesIn(journalFolder).empty());
    }
}

// A new copy that the write itself stops is taken away: one whose source grew
// while it was copied (appended between two pieces of a real copy), one whose
// source had another recording of its length and layout written into its node
// there (as `dd conv=notrunc` does: the copy would be half one and half the
// other), one stopped before its journal, and one rolled back after its first
// patch. The file copied keeps its bytes and the journal folder is left empty.
TEST_F(WriteFileStates, RemovesANewCopyItStops) {
    const Bytes added = JournalTestSupport::patterned(5'000, 9);
    const Bytes otherRecording = readFile(TestData::path("bitexact-b.mkv"));
    const auto stopAt = [](WriteStepPoint point) -> WriteStepHook {
        return [point](const WriteStepPoint& reached) {
            if (reached == point) throw MatroskaError::encodingError("stop");
        };
    };
    // Each change gives the bytes the source then holds.
    const auto grow = [&](const fs::path& path) {
        append(path, added);
        return readFile(path);
    };
    const auto rewrite = [&](const fs::path& path) {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(::pwrite(descriptor, otherRecording.data(), otherRecording.size(), 0),
                  static_cast<ssize_t>(otherRecording.size()));
        ::close(descriptor);
        return readFile(path);
    };
    const struct {
        std::string name;
        const char* sample;
        WriteStepHook hook;
        std::function<Bytes(const fs::path&)> whileCopied;
        Kind kind;
        std::string detail; // empty: not looked at
    } cases[] = {
        {"grown while copied", "ffmpeg-cues.mkv", {}, grow, Kind::stillBeingWritten,
         "Its length changed from 24059 to 29059 bytes while it was copied"},
        {"rewritten at its length while copied", "bitexact-a.mkv", {}, rewrite, Kind::changedSinceRead,
         "It was changed while it was copied"},
        {"stopped before its journal", "ffmpeg-cues.mkv", stopAt({.step = WriteStep::plan}), {}, Kind::encodingError,
         ""},
        {"rolled back after its first patch", "ffmpeg-cues.mkv", stopAt({.step = WriteStep::apply, .patchIndex = 0}),
         {}, Kind::rolledBack, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = copyOf(TestData::path(c.sample), "film.mkv");
        const std::optional<MatroskaFile> read = MatroskaParser::parse(path, ClusterScan::automatic);
        Bytes expected = readFile(path);
        // The source changes after the copy's first piece, as a recording does.
        bool changed = !c.whileCopied;
        FileSystemCalls::ScopedCalls changing({.copyFileRange = [&](int from, int to, std::size_t count) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::min<std::size_t>(count, 4096), 0);
            if (!changed && copied > 0) {
                changed = true;
                expected = c.whileCopied(path);
            }
            return copied;
        }});
        std::optional<fs::path> made;
        bool removed = false;
        const auto error = ReaderTestSupport::errorOf([&] {
            (void)writer.write(film(), {.url = path,
                                        .options = embedding(SaveMode::newCopy),
                                        .check = WriteCheck::wholeFile,
                                        .knownStructure = &*read,
                                        .testStepHook = c.hook,
                                        .onCopyMade = [&](const fs::path& copy) { made = copy; },
                                        .onCopyRemoved = [&] { removed = true; }});
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind) << error->errorDescription();
        if (!c.detail.empty()) {
            EXPECT_EQ(error->technicalDetails(), c.detail);
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(made, folder / "film (tagged).mkv");
        EXPECT_TRUE(removed);
        EXPECT_EQ(readFile(path), expected);
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"Journal", "film.mkv"}));
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }
}

} // namespace
} // namespace tessary
