/*
 * Checks how a finished plan is carried out and reported. Apart from the last test, which starts
 * from a real plan, the plans are built by hand, so each action can be tried without the rules
 * that would choose it. Write failures stop the run with an exception, while refused removals are
 * only recorded, and the progress steps show which entries count as work. The labels and summary
 * texts are checked as well.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/FileError.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/SidecarWriter.hpp"
#include "SidecarTestSupport.hpp"
#include "support/ScratchFolder.hpp"
#include "support/ScriptableFileGateway.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ScratchFolder;
using testing::ScriptableFileGateway;

// Each test gets a fresh scratch folder, gateway and step list. writer is built from gateway, so
// it has to stay declared below it.
class SidecarWritingTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    std::shared_ptr<ScriptableFileGateway> gateway =
        std::make_shared<ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
    SidecarWriter writer{gateway};
    // Collects the (done, total) pairs of each write call and is not emptied between calls, so a
    // test that writes twice has to clear it.
    std::vector<std::pair<int, int>> steps;

    // Only describes a file and creates nothing on disk; tests put existing files there
    // themselves. Removals pass empty contents, as they have nothing to write.
    PlannedSidecarFile entry(const std::string& name, SidecarFileAction action, std::string contents = "new") const {
        return PlannedSidecarFile{.url = scratch / name,
                                  .kind = SidecarKind::nfo,
                                  .roleDescription = "Film NFO",
                                  .action = action,
                                  .data = Bytes(contents.begin(), contents.end())};
    }
    SidecarWriteReport write(const std::vector<PlannedSidecarFile>& plan) {
        return writer.writePlanned(plan, [this](int done, int total) { steps.emplace_back(done, total); });
    }
};

// The labels are compared in the order allCases gives. Reading them back is exact: "create" in
// lower case is not recognised.
TEST(SidecarFileActionTest, LabelsAreTheRawValues) {
    std::vector<std::string> labels;
    for (const auto action : allCases<SidecarFileAction>()) {
        labels.emplace_back(rawValue(action));
        EXPECT_EQ(fromRaw<SidecarFileAction>(rawValue(action)), action);
    }
    EXPECT_THAT(labels, ElementsAre("Create", "Replace existing", "Skip (already exists)", "Already up to date",
                                    "Move to Trash", "Delete (this drive has no Trash)"));
    EXPECT_EQ(fromRaw<SidecarFileAction>("create"), std::nullopt);
}

TEST(SidecarWriteReportTest, SummarisesWhatWasSavedAndSkipped) {
    using Summary = std::optional<std::string>;
    // Singular and plural change in two places, "file" and "was" or "were". Zero counts leave
    // their half out, and with nothing to tell, or with negative counts, there is no summary at
    // all. 1234 is printed without a thousands separator.
    const std::vector<std::tuple<std::int64_t, std::int64_t, Summary>> table{
        {0, 0, std::nullopt},
        {1, 0, "1 sidecar file saved"},
        {2, 1, "2 sidecar files saved; 1 existing file left as it was"},
        {0, 3, "3 existing files left as they were"},
        {-2, -1, std::nullopt},
        {1234, 0, "1234 sidecar files saved"},
    };
    for (const auto& [written, skipped, expected] : table) {
        EXPECT_EQ(SidecarWriteReport::outcomeSummary(written, skipped), expected) << written << ", " << skipped;
    }
    // The member version counts its two lists, here 2 and 1, and has to agree with the table.
    const SidecarWriteReport report{.writtenURLs = {"/a", "/b"}, .skippedExistingURLs = {"/c"}};
    EXPECT_EQ(report.outcomeSummary(), "2 sidecar files saved; 1 existing file left as it was");
}

TEST(PlannedSidecarFileTest, LabelsByHoldingFolderAndName) {
    // The path need not exist, since the labels are derived from its text. The identifier is the
    // whole path, while the label keeps only the last folder and the name.
    const PlannedSidecarFile file{.url = "/TV/Show/Season 01/Season01.jpg",
                                  .kind = SidecarKind::artwork,
                                  .roleDescription = "Season poster (Plex)",
                                  .action = SidecarFileAction::create,
                                  .data = {}};
    EXPECT_EQ(file.id(), "/TV/Show/Season 01/Season01.jpg");
    EXPECT_EQ(file.fileName(), "Season01.jpg");
    EXPECT_EQ(file.relativeLabel(), "Season 01/Season01.jpg");
}

TEST_F(SidecarWritingTest, DoesWhatThePlanSaysAndCountsOnlyChanges) {
    // One existing file for each action that expects one. The contents tell the outcomes apart:
    // "someone's" has 9 bytes and "new" has 3, so the size check below reveals an overwritten
    // kept.nfo.
    scratch.write("old.nfo", "old");
    scratch.write("kept.nfo", "someone's");
    scratch.write("same.nfo", "new");
    scratch.write("gone.nfo", "ours");
    // Skipped and unchanged entries stand between the others, so a wrong count would show in the
    // steps. Sub does not exist yet, so creating the first file means creating its folder too.
    const std::vector<PlannedSidecarFile> plan{
        entry("Sub/created.nfo", SidecarFileAction::create),  entry("kept.nfo", SidecarFileAction::skipExisting),
        entry("old.nfo", SidecarFileAction::replace),         entry("same.nfo", SidecarFileAction::unchanged),
        entry("gone.nfo", SidecarFileAction::deleteFile, ""),
    };
    const auto report = write(plan);
    // Comparing the whole report also proves that no file appears in a second list.
    EXPECT_EQ(report, (SidecarWriteReport{.writtenURLs = {scratch / "Sub/created.nfo", scratch / "old.nfo"},
                                          .skippedExistingURLs = {scratch / "kept.nfo"},
                                          .unchangedURLs = {scratch / "same.nfo"},
                                          .removedURLs = {scratch / "gone.nfo"},
                                          .notRemovedURLs = {}}));
    // Five entries but a total of 3: only the creation, the replacement and the deletion count as
    // work.
    EXPECT_THAT(steps, ElementsAre(std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 3}));
    EXPECT_EQ(testing::readFile(scratch / "Sub/created.nfo"), Bytes({'n', 'e', 'w'}));
    EXPECT_EQ(testing::readFile(scratch / "old.nfo"), Bytes({'n', 'e', 'w'}));
    EXPECT_EQ(testing::readFile(scratch / "kept.nfo").size(), 9u);
    EXPECT_FALSE(fs::exists(scratch / "gone.nfo"));

    // Steps pile up across calls, so they are cleared to prove that neither a plan without changes
    // nor an empty one reports progress.
    steps.clear();
    EXPECT_EQ(
        write({entry("kept.nfo", SidecarFileAction::skipExisting), entry("same.nfo", SidecarFileAction::unchanged)})
            .writtenURLs.size(),
        0u);
    EXPECT_EQ(write({}), SidecarWriteReport{});
    EXPECT_TRUE(steps.empty());
}

TEST_F(SidecarWritingTest, AFailedWriteStopsTheWritingAndKeepsWhatWasWritten) {
    std::vector<PlannedSidecarFile> plan;
    for (int index = 1; index <= 5; ++index) {
        plan.push_back(
            entry(std::to_string(index) + ".nfo", SidecarFileAction::create, "file " + std::to_string(index)));
    }
    // The third write is the one to fail, which leaves files before and after it to check.
    gateway->failWrite(3);
    // The exception leaves write, so the caller gets no report, and the two finished files are not
    // rolled back.
    EXPECT_THROW((void)write(plan), FileError);
    EXPECT_TRUE(fs::exists(scratch / "1.nfo"));
    EXPECT_TRUE(fs::exists(scratch / "2.nfo"));
    EXPECT_FALSE(fs::exists(scratch / "3.nfo"));
    // The log includes the failed attempt, and its end there shows that files 4 and 5 were never
    // tried.
    EXPECT_THAT(gateway->changes(),
                ElementsAre("write " + (scratch / "1.nfo").native(), "write " + (scratch / "2.nfo").native(),
                            "write " + (scratch / "3.nfo").native()));
    // Progress is reported after a success, so there is no step for the third file. The total
    // stays at 5.
    EXPECT_THAT(steps, ElementsAre(std::pair{1, 5}, std::pair{2, 5}));
}

TEST_F(SidecarWritingTest, ARefusedRemovalIsRecordedAndTheWritingGoesOn) {
    scratch.write("a.nfo", "ours");
    scratch.write("b.nfo", "ours");
    // Both ways of removing are refused, because a.nfo is to go to the Trash and b.nfo is to be
    // deleted outright.
    gateway->refuseTrash();
    gateway->refuseDelete();
    const auto report =
        write({entry("a.nfo", SidecarFileAction::remove, ""), entry("b.nfo", SidecarFileAction::deleteFile, ""),
               entry("c.nfo", SidecarFileAction::create)});
    EXPECT_THAT(report.notRemovedURLs, ElementsAre(scratch / "a.nfo", scratch / "b.nfo"));
    EXPECT_TRUE(report.removedURLs.empty());
    EXPECT_THAT(report.writtenURLs, ElementsAre(scratch / "c.nfo"));
    // A refused removal still counts as a finished step, so the progress reaches its total.
    EXPECT_THAT(steps, ElementsAre(std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 3}));
    EXPECT_TRUE(fs::exists(scratch / "a.nfo"));
    EXPECT_TRUE(fs::exists(scratch / "b.nfo"));
}

// Uses the Trash for real, inside the sandbox set up by the support code, and then repeats the
// removal as if the drive had none.
TEST_F(SidecarWritingTest, RemovalsGoToTheTrashOrAreDeletedWithout) {
    const auto metadata = testing::filmWithEveryPicture();
    auto options = testing::sidecarOptions();
    options.writeSidecarArtwork = false;
    // A stranded sidecar of ours in a film's own folder, left by a rename.
    const auto video = scratch.write("Heat (1995)/Heat (1995).mkv");
    const std::string oldDocument = NFOWriter::movieNFOXML(metadata, std::nullopt);
    const Bytes ours = SidecarMark::markNFO(Bytes(oldDocument.begin(), oldDocument.end()));
    // The old name matches no video in the folder, and the mark shows the file is ours; together
    // they make it a leftover that may go.
    scratch.write("Heat (1995)/Heat.1995.nfo", ours);

    const auto plan = writer.planSidecars(metadata, video, options, std::nullopt);
    EXPECT_THAT(
        testing::rows(plan),
        ElementsAre(testing::PlanRow{"Heat (1995)/movie.nfo", "Film NFO", "nfo", "Create"},
                    testing::PlanRow{"Heat (1995)/Heat.1995.nfo",
                                     "Film sidecar left by a rename (movie.nfo replaces it)", "nfo", "Move to Trash"}));
    const auto report = writer.writePlanned(plan);
    EXPECT_THAT(report.removedURLs, ElementsAre(scratch / "Heat (1995)/Heat.1995.nfo"));
    // A trashed file consists of two parts, the content under files and a record under info. The
    // sandbox lasts for the whole program, so an earlier test that trashed the same name would
    // make GIO pick another one here.
    const auto trash = testing::sandboxedTrash();
    EXPECT_TRUE(fs::is_regular_file(trash / "files/Heat.1995.nfo"));
    EXPECT_TRUE(fs::is_regular_file(trash / "info/Heat.1995.nfo.trashinfo"));
    EXPECT_FALSE(fs::exists(scratch / "Heat (1995)/Heat.1995.nfo"));

    // Without a Trash the same file is deleted.
    scratch.write("Heat (1995)/Heat.1995.nfo", ours);
    // Has to come before the plan, because the choice between Trash and deletion is made while
    // planning and shown in the label.
    gateway->reportNoTrash();
    const auto deleting = writer.planSidecars(metadata, video, options, std::nullopt);
    // The leftover comes after the film's own NFO, so it is the last entry.
    EXPECT_EQ(rawValue(deleting.back().action), "Delete (this drive has no Trash)");
    EXPECT_THAT(writer.writePlanned(deleting).removedURLs, ElementsAre(scratch / "Heat (1995)/Heat.1995.nfo"));
    EXPECT_FALSE(fs::exists(scratch / "Heat (1995)/Heat.1995.nfo"));
}

} // namespace
} // namespace tessary
