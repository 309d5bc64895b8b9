/*
 * Checks what a save tells the user and what it changes in the model. The first three tests pass
 * hand-built errors and results straight to static text functions of the model, so they need no
 * model instance. The fixture tests run whole saves against scripted services: a file is added,
 * the outcome is scripted, the file is tagged, and the test waits for the batch to end before it
 * reads the queued item and the finished list. The script has to be in place before tagging
 * starts. The last test also holds a save at a gate, so that an edit lands while the save is under
 * way.
 */
#include "SavingTestSupport.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "EBML/MatroskaError.hpp"
#include "Platform/FileError.hpp"
#include "Tagging/TagExecutionError.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <tuple>

#include "TMDB/TMDBRedaction.hpp"

// What one file's save leaves on the queued file and in the recently saved list.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using namespace SavingTestSupport;

// No context is passed here, so the type of the exception alone decides the text. Only the
// rolled-back error and the two exceptions the model has no special wording for, a runtime_error
// and an int, are reported as restored.
TEST(WriteOutcome, FailureTextsByWhatTheSaveThrew) {
    // Planted in the technical details of two rows. The digits after api_key= are what must not
    // come through into the texts.
    const std::string secret = "https://api.themoviedb.org/3/x?api_key=0123456789abcdef";
    // An exception_ptr can hold any thrown type, so one table covers the project's own errors, a
    // standard exception and a plain int, which has no what() to quote.
    struct Case {
        std::exception_ptr error;
        TessaryModel::WriteFailureTexts expected;
    };
    // These two are named because their rows take expected texts from the same objects; the other
    // rows spell theirs out.
    const auto lost = MatroskaError::rollbackFailed("The write failed.", "volume gone " + secret);
    const auto notMKV = MatroskaError::notMatroska("no EBML header");
    // A bearer token is masked as well as an API key: "Bearer abc.def" becomes "Bearer [redacted]"
    // while the words before it stay. The int row gets a fixed sentence as its details.
    const std::vector<Case> cases{
        {std::make_exception_ptr(lost),
         {"Writing stopped — the file isn't restored yet",
          "Tessary lost touch with Film.mkv partway through and couldn't put it back yet. Its backup is kept on this "
          "computer, and Tessary will restore the file when it can reach it again. Its video and audio weren't "
          "touched.",
          TMDBRedaction::sanitiseText(lost.technicalDetails(), std::nullopt), false}},
        {std::make_exception_ptr(MatroskaError::rolledBack("The file changed while it was written.", "guard " + secret)),
         {"Writing stopped — original file was restored",
          "The file changed while it was written. Tessary restored the original file from its recovery backup and "
          "verified it unchanged.",
          "guard https://api.themoviedb.org/3/x?api_key=[redacted]", true}},
        // Refused before a byte changed: nothing was restored.
        {std::make_exception_ptr(notMKV),
         {"Writing stopped — original file wasn't changed", notMKV.errorDescription(), notMKV.technicalDetails(),
          false}},
        {std::make_exception_ptr(TagExecutionError::sidecarsStopped("/media/Film.mkv", "The folder is read-only.")),
         {"Tags saved — sidecar files stopped",
          "Film.mkv has its new tags. Writing its NFO and pictures beside it stopped partway; those already there "
          "are unchanged or updated.",
          "The folder is read-only.", false}},
        {std::make_exception_ptr(std::runtime_error("bad_alloc somewhere Bearer abc.def")),
         {"Writing stopped — original file was restored",
          "Something went wrong while updating Film.mkv. The original file was restored unchanged.",
          "bad_alloc somewhere Bearer [redacted]", true}},
        {std::make_exception_ptr(42),
         {"Writing stopped — original file was restored",
          "Something went wrong while updating Film.mkv. The original file was restored unchanged.",
          "An unknown error was thrown.", true}},
    };
    for (const Case& c : cases) {
        // The second argument is the display name that the messages quote; the paths inside the
        // errors are not used for it in these rows.
        const auto texts = TessaryModel::writeFailureTexts(c.error, "Film.mkv");
        EXPECT_EQ(texts.title, c.expected.title);
        EXPECT_EQ(texts.message, c.expected.message);
        EXPECT_EQ(texts.technicalDetails, c.expected.technicalDetails);
        // The title is printed on failure because the loop has no other label for its rows.
        EXPECT_EQ(texts.fileWasRestored, c.expected.fileWasRestored) << texts.title;
        // Needed beside the comparison above: the rollback-failed row computes its expected
        // details with the sanitiser itself, so a key that slipped through would appear on both
        // sides and still compare equal.
        EXPECT_EQ(texts.technicalDetails.find("0123456789abcdef"), std::string::npos);
    }
}

// The branches of a refusal's sentence that the real failures do not reach
// on every machine, and where a copy a failed save left is said to be.
TEST(WriteOutcome, RefusalsNameTheirCauseAndALeftCopyItsPlace) {
    // The copy shares the film's folder, which is why its messages say "beside Film.mkv". The row
    // with a copy under /elsewhere gets the full path instead.
    const std::filesystem::path film = "/media/Films/Film.mkv";
    const std::filesystem::path copy = "/media/Films/Film (tagged).mkv";
    // Both the error number and the path shape the sentence. EACCES on the film in a new-copy save
    // reads as lacking permission to read it, while EACCES on the copy keeps the system's words
    // and names the copy.
    const auto refusal = [](int error, const std::filesystem::path& path) {
        return std::make_exception_ptr(FileError::fromErrno("copy", path, error));
    };
    using Context = TessaryModel::WriteFailureContext;
    // Members not named here keep their defaults. The save mode picks the wording, such as "to
    // update it" or "make a new copy", and only copyMade carries a copyLeft path, which adds the
    // closing sentence about the unfinished copy.
    const Context inPlace{.saveMode = SaveMode::inPlace, .file = film};
    const Context newCopy{.saveMode = SaveMode::newCopy, .file = film};
    const Context copyMade{.saveMode = SaveMode::newCopy, .file = film, .copyLeft = copy};
    // Starts with a space because it is appended to a finished sentence.
    const std::string unchanged = " The original file wasn't changed.";
    // EDQUOT, a used-up quota, is told as a lack of free space, whereas EIO has no wording of its
    // own and keeps the system's. In the journal rows the same error ends three ways: writing
    // didn't start in place, no new copy was made, or an existing copy didn't get its tags.
    const std::vector<std::tuple<std::exception_ptr, Context, std::string>> cases{
        {refusal(EACCES, film), newCopy,
         "Tessary couldn't make a new copy of Film.mkv: you don't have permission to read it." + unchanged},
        {refusal(EPERM, copy), Context{.saveMode = SaveMode::newCopy, .file = film, .attributes = {.appendOnly = true}},
         "The folder of Film.mkv is marked append-only, so Tessary couldn't make a new copy in it." + unchanged},
        // Refused for want of a permission no attribute explains: the system's words.
        {refusal(EPERM, film), inPlace, "Could not copy \u201CFilm.mkv\u201D: Operation not permitted." + unchanged},
        {refusal(EDQUOT, film), inPlace,
         "There isn't enough free space on the volume of Film.mkv to update it." + unchanged},
        {refusal(EIO, film), inPlace, "Could not copy \u201CFilm.mkv\u201D: Input/output error." + unchanged},
        {refusal(EACCES, copy), copyMade,
         "Could not copy \u201CFilm (tagged).mkv\u201D: Permission denied." + unchanged +
             " An unfinished new copy, \u201CFilm (tagged).mkv\u201D, was left beside Film.mkv."},
        {std::make_exception_ptr(MatroskaError::notMatroska("no EBML header")),
         Context{.saveMode = SaveMode::newCopy, .file = film, .copyLeft = "/elsewhere/Film (tagged).mkv"},
         MatroskaError::notMatroska("no EBML header").errorDescription() +
             " An unfinished new copy of Film.mkv was left at \u201C/elsewhere/Film (tagged).mkv\u201D."},
        // The recovery backup's disk (this computer's) is full: the save never began.
        {std::make_exception_ptr(MatroskaError::noSpaceForJournal("Failed writing journal: No space left on device")),
         inPlace,
         "There isn't enough free space on this computer's disk for the recovery backup Tessary keeps while it "
         "saves, so it didn't start writing to Film.mkv." + unchanged},
        {std::make_exception_ptr(MatroskaError::noSpaceForJournal("Could not record the new copy: No space left on "
                                                                  "device")),
         newCopy,
         "There isn't enough free space on this computer's disk for the recovery backup Tessary keeps while it "
         "saves, so it didn't make a new copy of Film.mkv." + unchanged},
        {std::make_exception_ptr(MatroskaError::noSpaceForJournal("Failed writing journal: No space left on device")),
         copyMade,
         "There isn't enough free space on this computer's disk for the recovery backup Tessary keeps while it "
         "saves, so the new copy of Film.mkv didn't get its tags." + unchanged +
             " An unfinished new copy, \u201CFilm (tagged).mkv\u201D, was left beside Film.mkv."},
        {std::make_exception_ptr(MatroskaError::journalNotWritten("Could not create journal file: Permission denied")),
         copyMade,
         "Tessary couldn't write to the recovery backup's folder on this computer, so the new copy of Film.mkv "
         "didn't get its tags." + unchanged + " An unfinished new copy, \u201CFilm (tagged).mkv\u201D, was left beside "
         "Film.mkv."},
        // The file grew while it was copied: the copy is taken away, or, when it cannot be, named.
        {std::make_exception_ptr(MatroskaError::stillBeingWritten("Its length changed")),
         Context{.saveMode = SaveMode::newCopy, .file = film, .copyRemoved = true},
         "Film.mkv is still being written by another program, so the new copy of it didn't get its tags. Add it "
         "to the list again once it is complete." + unchanged + " Tessary removed the unfinished new copy."},
        {std::make_exception_ptr(MatroskaError::stillBeingWritten("Its length changed")), copyMade,
         "Film.mkv is still being written by another program, so the new copy of it didn't get its tags. Add it "
         "to the list again once it is complete." + unchanged + " An unfinished new copy, \u201CFilm (tagged).mkv\u201D, was "
         "left beside Film.mkv."},
        // A copy whose sidecars stopped has its tags: nothing unfinished to tell of.
        {std::make_exception_ptr(TagExecutionError::sidecarsStopped(copy, "The folder is read-only.")), copyMade,
         "Film.mkv has its new tags. Writing its NFO and pictures beside it stopped partway; those already there "
         "are unchanged or updated."},
    };
    // Only the message is compared for these rows; title, restored flag and details of a refusal
    // are checked once after the loop.
    for (const auto& [error, context, message] : cases) {
        const auto texts = TessaryModel::writeFailureTexts(error, "Film.mkv", context);
        EXPECT_EQ(texts.message, message);
    }
    // A file error counts as a refusal before writing, so unlike the runtime_error in the test
    // above it must not claim a restore. Its details keep the raw operation, full path, system
    // text and error number, where 30 is EROFS on Linux.
    const auto refused = TessaryModel::writeFailureTexts(refusal(EROFS, film), "Film.mkv", inPlace);
    EXPECT_EQ(refused.title, "Writing stopped — original file wasn't changed");
    EXPECT_FALSE(refused.fileWasRestored);
    EXPECT_EQ(refused.technicalDetails, "copy /media/Films/Film.mkv: Read-only file system (generic 30)");
}

TEST(WriteOutcome, SummaryOfASave) {
    // Only the lengths of the three lists matter: assign repeats one path, so result(12.34, 3, 1,
    // 0) holds three equal written entries and one skipped entry. The summary therefore counts
    // entries, not distinct paths.
    const auto result = [](double seconds, std::size_t written, std::size_t skipped, std::size_t notRemoved) {
        SidecarWriteReport report;
        report.writtenURLs.assign(written, "/media/w.jpg");
        report.skippedExistingURLs.assign(skipped, "/media/s.jpg");
        report.notRemovedURLs.assign(notRemoved, "/media/n.jpg");
        return TagExecutionResult{.mkvResult = {.outputURL = "/media/Film.mkv", .durationSeconds = seconds},
                                  .sidecarReport = report};
    };
    // Seconds are rounded to one decimal, so 12.34 gives 12.3 and 0.04 gives 0.0. A count of zero
    // drops its part, a count of one takes the singular, and skipped files follow a semicolon
    // while files not removed get a part of their own.
    const std::vector<std::pair<TagExecutionResult, std::string>> cases{
        {result(12.34, 3, 1, 0), "Done in 12.3 s · In file · 3 sidecar files saved; 1 existing file left as it was"},
        {result(12.34, 0, 0, 0), "Done in 12.3 s · In file"},
        {result(12.34, 3, 0, 1), "Done in 12.3 s · In file · 3 sidecar files saved · 1 old file couldn't be removed"},
        {result(12.34, 0, 0, 2), "Done in 12.3 s · In file · 2 old files couldn't be removed"},
        {result(0.04, 1, 0, 0), "Done in 0.0 s · In file · 1 sidecar file saved"},
    };
    for (const auto& [saved, summary] : cases) {
        EXPECT_EQ(TessaryModel::finishedSummary(saved), summary);
    }
}

// GoogleTest builds a new fixture for each test, so every test begins with its own harness and
// model, but saves made within one test add up in the same finished list.
class WriteOutcomeInModel : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the two
    // references below are bound through the harness.
    SavingHarness harness;
    TessaryModel& model = *harness.model;
    ScriptedSavingServices& services = *harness.services;
};

TEST_F(WriteOutcomeInModel, ASaveRecordsItsFiguresAndKeepsTheReadBackOnlyInPlace) {
    // Both passes use the same model, so its finished list holds two records by the end.
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(rawValue(mode));
        model.settings().setSaveMode(mode);
        // The size 10 marks the structure known before the save; the scripted read-back has 20, so
        // the file size alone tells which one the item ends up with.
        QueuedFileItem file = readyFile("/media/Film.mkv", weighing(10));
        file.chapterImport = ChapterImport{.chapters = {}, .sourceFileName = "Film.txt", .mode = ChapterImportMode::replace};
        file.chapterNameEdits = {{0, "Opening"}};
        const UUID id = harness.add(file);
        // Read just before the save, so that the check afterwards can demand a step of exactly
        // one.
        const auto revision = model.savedSidecarsRevision();
        const std::filesystem::path output = mode == SaveMode::inPlace ? "/media/Film.mkv" : "/media/Film (tagged).mkv";
        SidecarWriteReport report;
        report.writtenURLs = {"/media/poster.jpg", "/media/fanart.jpg"};
        report.skippedExistingURLs = {"/media/Film.nfo"};
        // The script captures output and report by reference. That holds because the batch ends
        // within this same pass, before either goes out of scope.
        services.script([&](const MediaMetadata&, const TagExecutionRequest&) {
            return TagExecutionResult{
                .mkvResult = {.outputURL = output, .durationSeconds = 2.5, .parsedAfterWrite = weighing(20)},
                .sidecarReport = report};
        });
        model.tagItem(id);
        ASSERT_TRUE(harness.batchEnds());

        const QueuedFileItem& saved = harness.item(id);
        EXPECT_EQ(saved.status, QueuedFileStatus::finished);
        EXPECT_EQ(saved.writeProgress, 1.0);
        EXPECT_FALSE(saved.writeStage);
        EXPECT_EQ(saved.outputURL, output);
        EXPECT_EQ(saved.writeDuration, 2.5);
        EXPECT_EQ(saved.writtenSidecarCount, 2);
        EXPECT_EQ(saved.skippedSidecarCount, 1);
        // After an in-place save the queued file is the one just written, so it takes the
        // read-back of 20. A new copy leaves the queued file as it was, and it keeps 10.
        EXPECT_EQ(saved.parsedMKV->fileSize, mode == SaveMode::inPlace ? 20u : 10u);
        // The pending import and renames are cleared in both modes, even though a new copy leaves
        // the source file itself without them.
        EXPECT_FALSE(saved.chapterImport);
        EXPECT_TRUE(saved.chapterNameEdits.empty());
        // Counted again for the file as written: nothing left to rename.
        EXPECT_EQ(saved.plannedChapterRenames, 0u);
        EXPECT_EQ(model.savedSidecarsRevision(), revision + 1);
        ASSERT_FALSE(model.finished().empty());
        const FinishedTagRecord& record = model.finished().front();
        // The record is named after the file that was written, so a new-copy save is listed as
        // "Film (tagged).mkv" and not under the queued name.
        EXPECT_EQ(record.fileName, output.filename().string());
        EXPECT_EQ(record.outputURL, output);
        EXPECT_EQ(record.durationSeconds, 2.5);
        EXPECT_EQ(record.summary, "Done in 2.5 s · In file · 2 sidecar files saved; 1 existing file left as it was");
    }
    // Newest first.
    ASSERT_EQ(model.finished().size(), 2u);
    // The new-copy pass ran second, so its record comes first.
    EXPECT_EQ(model.finished()[0].fileName, "Film (tagged).mkv");
}

TEST_F(WriteOutcomeInModel, WithoutAReadBackTheWrittenFileIsReadAgain) {
    // A real file to read again, and one whose reading fails: it keeps its old structure.
    const auto copy = harness.folder / "Real.mkv";
    // Copied into the harness's scratch folder so that there is a real Matroska file at the queued
    // path to parse.
    std::filesystem::copy_file(TestData::path("mkvmerge-full.mkv"), copy);
    const UUID real = harness.add(readyFile(copy, weighing(1)));
    // No such file is created, so reading it again has to fail; its made-up size of 7 shows
    // whether the old structure survived.
    const UUID missing = harness.add(readyFile(harness.folder / "Missing.mkv", weighing(7)));
    // One scripted outcome for each of the two files in the batch.
    services.script(succeeding());
    services.script(succeeding());
    model.tagAllReady();
    ASSERT_TRUE(harness.batchEnds());
    // The item was queued with a size of 1, so the true size on disk can only come from parsing
    // the file after the save.
    EXPECT_EQ(harness.item(real).parsedMKV->fileSize, std::filesystem::file_size(copy));
    // The save itself succeeded, so a failed reading afterwards neither changes the status nor
    // keeps the file out of the finished list.
    EXPECT_EQ(harness.item(missing).status, QueuedFileStatus::finished);
    EXPECT_EQ(harness.item(missing).parsedMKV->fileSize, 7u);
    EXPECT_EQ(model.finished().size(), 2u);
}

TEST_F(WriteOutcomeInModel, EditsThatReachAFileBeingWrittenKeepItReady) {
    // A chapter file dropped, a segment switched off, a synopsis changed, a
    // chapter renamed, while its cast photos are fetched or while it is written:
    // every detail is taken as the file's turn begins, so the file on disk lacks
    // them all, and the file stays ready with them.
    const std::vector<std::function<void(const UUID&)>> edits{
        [&](const UUID& id) { model.importChapters(TestData::path("chapters/four-utf8.txt"), id); },
        [&](const UUID& id) { model.setSkipSegment(SkipKind::intro, false, id); },
        [&](const UUID& id) { model.updateMetadata(id, MetadataFieldKey::summary, [](MediaMetadata& metadata) {
                                  metadata.item.summary = "Edited while saving";
                              }); },
        [&](const UUID& id) { model.setChapterName("Later", 1, id); },
    };
    // A real file with chapters, because the edits include renaming the chapter at index 1 and the
    // planned renames are counted against its editions.
    const MatroskaFile chaptered = MatroskaParser::parse(TestData::path("ffmpeg-chapters.mkv"), ClusterScan::automatic);
    model.settings().setWriteSidecarArtwork(true);
    // The model is shared by all eight passes, so the expected length of the finished list is
    // carried along. Each pass adds one save and odd indexes add a second, which makes twelve by
    // the end.
    std::size_t saves = 0;
    for (const bool duringCastPhotos : {false, true})
    for (std::size_t index = 0; index < edits.size(); ++index) {
        SCOPED_TRACE(::testing::Message() << (duringCastPhotos ? "cast photos, edit " : "write, edit ") << index);
        QueuedFileItem file = readyFile("/media/Film.mkv", chaptered);
        if (duringCastPhotos) file = withCastToFetch(std::move(file));
        // Starts switched on, so that the edit which turns the intro off makes a visible
        // difference.
        file.skipSegments = std::vector{SkipSegment{.kind = SkipKind::intro, .startMs = 0, .endMs = 1000, .match = "exact", .confidence = 1, .source = "SkipDB", .include = true}};
        const UUID id = harness.add(file);
        // The gate decides where the save is held: while cast photos are fetched, or at the write
        // itself.
        Gate& held = duringCastPhotos ? services.castGate : services.writeGate;
        // Closed before tagging, or the save could run past this point before the edit is made.
        held.close();
        services.script(succeeding());
        model.tagItem(id);
        // Once something waits at the gate the save is known to be under way, so the edit cannot
        // arrive before the file's turn.
        ASSERT_TRUE(waitUntil([&] { return held.waiting() == 1; }));
        edits[index](id);
        // A copy, not a reference: it has to keep the state from the middle of the save for
        // comparison once the item has moved on.
        const QueuedFileItem edited = harness.item(id);
        // Makes sure the edit took effect. Without it, the later comparisons would also pass for
        // an edit that did nothing.
        ASSERT_TRUE(edited.chapterImport || !edited.chapterNameEdits.empty() || edited.metadata.item.summary ||
                    !edited.skipSegments->front().include);
        EXPECT_EQ(edited.status, QueuedFileStatus::writing);
        held.open();
        ASSERT_TRUE(harness.batchEnds());
        // What the writer was last handed. It must match the file as queued, with none of the
        // edits, even when the edit came during the photo fetch, before writing began.
        const MediaMetadata written = services.writtenMetadata().back();
        EXPECT_FALSE(written.chapterImport);
        EXPECT_FALSE(written.chapterNameEdits);
        EXPECT_FALSE(written.item.summary);
        EXPECT_EQ(written.skipSegments, file.skipSegments);
        const QueuedFileItem& after = harness.item(id);
        EXPECT_EQ(after.status, QueuedFileStatus::ready);
        EXPECT_EQ(after.chapterImport, edited.chapterImport);
        EXPECT_EQ(after.chapterNameEdits, edited.chapterNameEdits);
        // Counted again for the chapters and edits it keeps.
        const auto typed = after.chapterNameEdits.empty() ? std::nullopt : std::optional(after.chapterNameEdits);
        const auto& editions = after.parsedMKV->chapters.editions;
        // The expected count comes from the importer's own planning function, given the import and
        // names the item still holds. An empty set of names is passed as nullopt.
        EXPECT_EQ(after.plannedChapterRenames, ChapterImporter::plannedRenames(after.chapterImport, typed, editions).size());
        EXPECT_EQ(after.skipSegments, edited.skipSegments);
        EXPECT_EQ(after.metadata, edited.metadata);
        // The save itself is recorded as usual, and told apart from a file never saved.
        EXPECT_EQ(after.outputURL, "/media/Film.mkv");
        // The save counts although the file stays ready, so the total goes up here on every pass.
        EXPECT_EQ(model.finished().size(), ++saves);
        EXPECT_TRUE(after.editsMissedSave);
        EXPECT_EQ(after.oneLineSummary(model.settings().writeOptions()),
                  "Saved in 1.0 s · verified · Edits made while it saved wait for the next save");
        // Its next save, or an edit, ends that.
        if (index % 2 == 0) {
            // Even indexes take the edit route: a title change clears the mark without any save,
            // so the count stays as it is.
            model.updateMetadata(id, MetadataFieldKey::title, [](MediaMetadata& metadata) { metadata.item.title = "Again"; });
        } else {
            // Odd indexes save again. Holding this save at the write gate shows that it gets as
            // far as writing, and as no edit arrives meanwhile, the file ends as finished.
            services.writeGate.close();
            services.script(succeeding());
            model.tagItem(id);
            ASSERT_TRUE(waitUntil([&] { return services.writeGate.waiting() == 1; }));
            services.writeGate.open();
            ASSERT_TRUE(harness.batchEnds());
            ++saves;
            EXPECT_EQ(harness.item(id).status, QueuedFileStatus::finished);
        }
        EXPECT_FALSE(harness.item(id).editsMissedSave);
        // The next pass queues the same path again. Removing the item leaves its finished records
        // in place, which is why the running count is never reset.
        model.removeItem(id);
    }
}

} // namespace
} // namespace tessary
