/*
 * Pins down what SidecarPlanningRun decides for files offered to it for writing or removal beside
 * a film or show, and how little it reads to decide. A test lays out real files in a scratch
 * folder, builds a run over a counting gateway, offers places through addFile and removeFile, and
 * inspects the plan. Planning itself leaves the disk as it was, so a test can plan twice over the
 * same files, with overwriting off and on. Two tests go on to hand the plan to SidecarWriter and
 * check the disk afterwards.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/SidecarPlanningRun.hpp"
#include "Tagging/SidecarWriter.hpp"
#include "SidecarTestSupport.hpp"
#include "support/ScratchFolder.hpp"
#include "support/ScriptableFileGateway.hpp"
#include "support/TestPictures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::ScriptableFileGateway;

// Copies the characters one for one with no terminator, so the byte count equals the text's
// length.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// NFO documents long enough to carry a mark.
Bytes document(std::string_view title) {
    // The 200 filler characters supply the length, and only the title varies. Titles of equal
    // length therefore give documents of equal size: "New" and "Old" match in size, while "Old
    // version" is 8 bytes longer.
    return bytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<movie>\n  <title>" +
                 std::string(title) + "</title>\n  <plot>" + std::string(200, 'p') + "</plot>\n</movie>\n");
}

// The same marked document with one character of its body changed: a mark that no longer matches.
Bytes editedElsewhere(Bytes marked) {
    // Counts back from the end, so the input needs at least 20 bytes. The length stays the same,
    // which means a size check cannot notice the change.
    marked[marked.size() - 20] = 'q';
    return marked;
}

// Holds what the tests share: a folder on the real disk, a gateway that counts what is asked of
// it, and a counter for loads of the old attachment.
class SidecarDecisionTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Wraps the local gateway, so the files the tests write are really looked at while the calls
    // are counted.
    std::shared_ptr<ScriptableFileGateway> gateway =
        std::make_shared<ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
    // Adds up over all runs made within one test, since it belongs to the fixture and not to a
    // run.
    int loads = 0;

    // Gives the run the attachment's size at once but its bytes only through a callback, so the
    // tests can tell a decision made by size from one that needed the content. No attachment gives
    // no size, whereas an empty one gives size 0. The callback points back at the fixture, so a
    // run must not outlive the test.
    SidecarPlanningRun run(bool overwrite, std::optional<Bytes> previous = std::nullopt) {
        std::optional<std::uint64_t> size;
        if (previous) size = previous->size();
        return SidecarPlanningRun(gateway, overwrite,
                                  {.size = size, .load = [this, previous]() -> std::optional<Bytes> {
                                       // Counted even when there is no attachment to return, so a
                                       // needless call would show as well.
                                       ++loads;
                                       return previous;
                                   }});
    }
    // A file that was not read has no entry in the gateway's record and counts as 0. The lookup
    // uses the path's native spelling, so the same file under another spelling is not found.
    std::size_t reads(const fs::path& file) const {
        const auto all = gateway->reads();
        const auto found = all.find(file.native());
        return found == all.end() ? 0 : found->second;
    }
};

// One row of the decision for a file to write: what lies at the place, what is
// offered, and the action and whether the file was read, with overwriting off and on.
struct AddRow {
    std::string name;
    std::optional<Bytes> existing; // absent: nothing there
    SidecarKind kind;
    Bytes data;
    // The picture before it was marked, for rows where a file equal to it also counts as
    // unchanged.
    std::optional<Bytes> source;
    bool isItemNFO;
    // The old attachment handed to run(), absent when the item has none.
    std::optional<Bytes> previous;
    SidecarFileAction whenOff;
    bool readWhenOff;
    SidecarFileAction whenOn;
    bool readWhenOn;
};

// Twelve rows, each decided with overwriting off and on, make 24 cases. Rows that lead to the same
// action still differ in whether the file had to be read, so the order of the checks is tested
// along with their outcome.
TEST_F(SidecarDecisionTest, DecidesEachOfferedFileByTheTable) {
    // Its title has 3 letters against 11 in the older document, so those two differ in size. The
    // row "ours, same size" uses the title "Old" instead, to make the sizes agree.
    const Bytes planned = SidecarMark::markNFO(document("New"));
    const Bytes oldOurs = SidecarMark::markNFO(document("Old version"));
    const Bytes picture = TestPictures::make(24, 16, ".jpg");
    const Bytes markedPicture = SidecarMark::markJPEG(picture);
    const Bytes gif = TestPictures::make(64, 64, ".gif");
    const Bytes unmarkedAttachment = document("Attachment");
    // Only 9 bytes long. It shows that a file too small to hold a mark must still be compared with
    // the old attachment before it is ruled out.
    const Bytes tinyAttachment = bytes("<movie/>\n");
    using A = SidecarFileAction;
    // clang-format off
    const std::vector<AddRow> table{
        {"nothing there", std::nullopt, SidecarKind::nfo, planned, std::nullopt, true, std::nullopt, A::create, false, A::create, false},
        {"too small to be ours", bytes("tiny"), SidecarKind::nfo, planned, std::nullopt, true, std::nullopt, A::skipExisting, false, A::replace, false},
        {"another size, unmarked", document("Someone else's, longer"), SidecarKind::nfo, planned, std::nullopt, false, std::nullopt, A::skipExisting, true, A::replace, false},
        {"equal to the planned bytes", planned, SidecarKind::nfo, planned, std::nullopt, true, std::nullopt, A::unchanged, true, A::unchanged, true},
        {"equal to the unmarked source", picture, SidecarKind::artwork, markedPicture, picture, false, std::nullopt, A::unchanged, true, A::unchanged, true},
        {"ours", oldOurs, SidecarKind::nfo, planned, std::nullopt, true, std::nullopt, A::replace, true, A::replace, false},
        {"ours, same size", SidecarMark::markNFO(document("Old")), SidecarKind::nfo, planned, std::nullopt, true, std::nullopt, A::replace, true, A::replace, true},
        {"edited elsewhere", editedElsewhere(oldOurs), SidecarKind::nfo, planned, std::nullopt, true, std::nullopt, A::skipExisting, true, A::replace, false},
        {"unmarked item NFO equal to the old attachment", unmarkedAttachment, SidecarKind::nfo, planned, std::nullopt, true, unmarkedAttachment, A::replace, true, A::replace, false},
        {"old attachment smaller than a mark", tinyAttachment, SidecarKind::nfo, planned, std::nullopt, true, tinyAttachment, A::replace, true, A::replace, false},
        {"unmarked, not the item NFO", unmarkedAttachment, SidecarKind::nfo, planned, std::nullopt, false, unmarkedAttachment, A::skipExisting, true, A::replace, false},
        {"picture neither JPEG nor PNG", gif, SidecarKind::artwork, markedPicture, picture, false, std::nullopt, A::skipExisting, true, A::replace, false},
    };
    // clang-format on
    for (const auto& row : table) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(row.name + (overwrite ? ", overwriting" : ""));
            // The gateway and its read counts are shared by all cases, so each case needs paths of
            // its own. In a reused folder, reads(url) would include the reads of earlier cases.
            ScratchFolder folder;
            // The picture rows use this name too: the kind passed in, and not the extension, says
            // what is being offered.
            const fs::path url = folder / "Film/Film.nfo";
            // For the row with nothing there, not even the Film folder exists.
            if (row.existing) folder.write("Film/Film.nfo", *row.existing);
            auto planning = run(overwrite, row.previous);
            // The source is passed as a view into the row, which stays alive longer than the run
            // does.
            planning.addFile(url, row.kind, "Film NFO", row.data,
                             row.source ? std::optional<ByteView>(*row.source) : std::nullopt, row.isItemNFO);
            ASSERT_EQ(planning.plan().size(), 1u);
            const auto& entry = planning.plan().front();
            EXPECT_EQ(rawValue(entry.action), rawValue(overwrite ? row.whenOn : row.whenOff));
            // Checks whether the file was read, not how often. With overwriting on, the content
            // matters only to tell unchanged from replace, so a file whose size fits neither the
            // planned bytes nor the source is replaced unread. "ours, same size" has to be read,
            // "ours" does not.
            EXPECT_EQ(reads(url) > 0, overwrite ? row.readWhenOn : row.readWhenOff);
            EXPECT_EQ(entry.url, url);
            // The planned bytes are in the entry whatever the action is, also when the file is to
            // be skipped or is unchanged.
            EXPECT_EQ(entry.data, row.data);
        }
    }
}

// Without overwriting, a file that cannot be read cannot be shown to be ours and is left alone.
// With it, the content no longer matters and the link itself is replaced or removed.
TEST_F(SidecarDecisionTest, AnUnreadableFileIsSkippedOrReplacedAsALink) {
    // A link whose target is gone: it is listed but cannot be read.
    scratch.folder("Film");
    // The target is relative to the link's own folder and is not created anywhere in this test.
    fs::create_symlink("gone.nfo", scratch / "Film/Film.nfo");
    const Bytes planned = SidecarMark::markNFO(document("New"));
    fs::create_symlink("gone too.nfo", scratch / "Film/movie.nfo");
    for (const bool overwrite : {false, true}) {
        auto planning = run(overwrite);
        planning.addFile(scratch / "Film/Film.nfo", SidecarKind::nfo, "Film NFO", planned, std::nullopt, true);
        planning.removeFile(scratch / "Film/movie.nfo", SidecarKind::nfo, "Folder NFO", true);
        // The order is part of the check: entries stand in the order in which the places were
        // offered.
        EXPECT_THAT(testing::rows(planning.plan()),
                    ::testing::ElementsAre(testing::PlanRow{"Film/Film.nfo", "Film NFO", "nfo",
                                                            overwrite ? "Replace existing" : "Skip (already exists)"},
                                           testing::PlanRow{"Film/movie.nfo", "Folder NFO", "nfo",
                                                            overwrite ? "Move to Trash" : "Skip (already exists)"}));
    }
}

// One row of the decision for a file to remove. It needs no column for overwriting, because every
// row is then expected to be removed. A file is present in each row, and the absent one is tested
// beside it.
struct RemoveRow {
    std::string name;
    Bytes existing;
    SidecarKind kind;
    bool isItemNFO;
    std::optional<Bytes> previous;
    // Written as if there were a Trash. The test turns remove into deleteFile for the cases
    // without one.
    SidecarFileAction whenOff;
};

// Seven rows, with overwriting off and on and with and without a Trash, make 28 cases.
TEST_F(SidecarDecisionTest, DecidesEachOfferedRemovalByTheTable) {
    const Bytes ours = SidecarMark::markNFO(document("Old"));
    // One row sets this against an old attachment titled "Attachmenu". The two have the same size
    // and differ in a single letter, so only a comparison of the bytes can reject the match.
    const Bytes attachment = document("Attachment");
    using A = SidecarFileAction;
    // clang-format off
    const std::vector<RemoveRow> table{
        {"ours", ours, SidecarKind::nfo, false, std::nullopt, A::remove},
        {"too small to be ours", bytes("tiny"), SidecarKind::nfo, true, std::nullopt, A::skipExisting},
        {"edited elsewhere", editedElsewhere(ours), SidecarKind::nfo, true, std::nullopt, A::skipExisting},
        {"unmarked item NFO equal to the old attachment", attachment, SidecarKind::nfo, true, attachment, A::remove},
        {"unmarked item NFO, another attachment", attachment, SidecarKind::nfo, true, document("Attachmenu"), A::skipExisting},
        {"unmarked, not the item NFO", attachment, SidecarKind::nfo, false, attachment, A::skipExisting},
        {"unmarked picture", TestPictures::make(8, 8, ".png"), SidecarKind::artwork, false, std::nullopt, A::skipExisting},
    };
    // clang-format on
    for (const auto& row : table) {
        for (const bool overwrite : {false, true}) {
            for (const bool trash : {true, false}) {
                SCOPED_TRACE(row.name + (overwrite ? ", overwriting" : "") + (trash ? "" : ", no Trash"));
                ScratchFolder folder;
                const fs::path url = folder.write("Film/movie.nfo", row.existing);
                // A new gateway for each case, because reportNoTrash() would otherwise carry over
                // into the cases that follow. It must be in place before run() hands it to the
                // planning.
                gateway = std::make_shared<ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
                if (!trash) gateway->reportNoTrash();
                auto planning = run(overwrite, row.previous);
                planning.removeFile(url, row.kind, "Folder NFO", row.isItemNFO);
                // Nothing lies at this place, so it must add no entry. The size check below
                // depends on that.
                planning.removeFile(folder / "Film/absent.nfo", row.kind, "Folder NFO", row.isItemNFO);
                ASSERT_EQ(planning.plan().size(), 1u);
                const auto removal = trash ? A::remove : A::deleteFile;
                // Overwriting removes whatever is there, and without it only rows marked remove
                // are removed. For "too small to be ours" that gives skipExisting when off, and
                // when on remove or deleteFile, depending on the Trash.
                const auto expected = overwrite || row.whenOff == A::remove ? removal : row.whenOff;
                EXPECT_EQ(rawValue(planning.plan().front().action), rawValue(expected));
                EXPECT_TRUE(planning.plan().front().data.empty());
                // With overwriting on, the content cannot change the outcome, so the file must not
                // be read at all.
                if (overwrite) {
                    EXPECT_EQ(reads(url), 0u);
                }
            }
        }
    }
}

// Guards the cost of planning: several files in one folder share one listing of names, one of
// sizes, one question about the Trash and one load of the attachment.
TEST_F(SidecarDecisionTest, AsksEachFolderOnceAndLoadsTheOldAttachmentAtMostOnce) {
    const Bytes attachment = document("Attachment");
    scratch.write("Film/a.nfo", attachment);
    scratch.write("Film/b.nfo", attachment);
    scratch.write("Film/c.nfo", SidecarMark::markNFO(document("Ours")));
    scratch.write("Film/d.nfo", SidecarMark::markNFO(document("More")));
    auto planning = run(false, attachment);
    const Bytes planned = SidecarMark::markNFO(document("New"));
    // Both files are unmarked and equal the old attachment, so each needs its bytes for the
    // comparison. The second must use those loaded for the first.
    for (const char* name : {"a.nfo", "b.nfo"}) {
        planning.addFile(scratch / "Film" / name, SidecarKind::nfo, "Film NFO", planned, std::nullopt, true);
    }
    // Two removals, so that a question about the Trash asked once per file would be counted as 2.
    planning.removeFile(scratch / "Film/c.nfo", SidecarKind::nfo, "Folder NFO", true);
    planning.removeFile(scratch / "Film/d.nfo", SidecarKind::nfo, "Folder NFO", true);
    // The same place offered again, in another letter case, adds nothing.
    planning.addFile(scratch / "Film/A.NFO", SidecarKind::nfo, "Film NFO", planned, std::nullopt, true);

    EXPECT_THAT(testing::rows(planning.plan()),
                ::testing::ElementsAre(testing::PlanRow{"Film/a.nfo", "Film NFO", "nfo", "Replace existing"},
                                       testing::PlanRow{"Film/b.nfo", "Film NFO", "nfo", "Replace existing"},
                                       testing::PlanRow{"Film/c.nfo", "Folder NFO", "nfo", "Move to Trash"},
                                       testing::PlanRow{"Film/d.nfo", "Folder NFO", "nfo", "Move to Trash"}));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(gateway->trashQuestions(), 1u);
    EXPECT_THAT(gateway->nameListings(), ::testing::ElementsAre(::testing::Pair((scratch / "Film").native(), 1u)));
    EXPECT_THAT(gateway->sizeListings(), ::testing::ElementsAre(::testing::Pair((scratch / "Film").native(), 1u)));
}

// The file holds more than 200 bytes and the old attachment 9, so they cannot be equal and the
// callback must stay unused.
TEST_F(SidecarDecisionTest, TheOldAttachmentIsNotLoadedWhenSizesRuleItOut) {
    scratch.write("Film/Film.nfo", document("Someone else's"));
    auto planning = run(false, bytes("<movie/>\n"));
    planning.addFile(scratch / "Film/Film.nfo", SidecarKind::nfo, "Film NFO", SidecarMark::markNFO(document("New")),
                     std::nullopt, true);
    EXPECT_EQ(planning.plan().front().action, SidecarFileAction::skipExisting);
    EXPECT_EQ(loads, 0);
}

// An empty file and an empty attachment are equal byte for byte, but that must not count as proof
// that the file is ours.
TEST_F(SidecarDecisionTest, AnEmptyOldAttachmentNeverMatches) {
    scratch.write("Film/Film.nfo", "");
    auto planning = run(false, Bytes{});
    // The size check alone lets this pair through, since both sizes are 0. The refusal has to come
    // from the comparison of content on the next line.
    EXPECT_TRUE(planning.couldBeOursBySize(0, SidecarKind::nfo, true));
    EXPECT_FALSE(planning.matchesPreviousKodiMetadata(Bytes{}));
    planning.addFile(scratch / "Film/Film.nfo", SidecarKind::nfo, "Film NFO", SidecarMark::markNFO(document("New")),
                     std::nullopt, true);
    EXPECT_EQ(planning.plan().front().action, SidecarFileAction::skipExisting);
}

// Names on this disk differ by letter case; players and people do not tell them apart.
TEST_F(SidecarDecisionTest, AFileOfTheNameInAnotherCaseIsDecidedUnderItsListedName) {
    // The two pictures differ in height, 16 against 18, so the planned bytes are not those on the
    // disk and the action is replace instead of unchanged.
    const Bytes picture = TestPictures::make(24, 16, ".jpg");
    const Bytes planned = SidecarMark::markJPEG(TestPictures::make(24, 18, ".jpg"));
    const fs::path listed = scratch.write("Show/Poster.JPG", SidecarMark::markJPEG(picture));
    for (const bool overwrite : {false, true}) {
        auto planning = run(overwrite);
        planning.addFile(scratch / "Show/poster.jpg", SidecarKind::artwork, "Series poster", planned, std::nullopt,
                         false);
        ASSERT_EQ(planning.plan().size(), 1u);
        // The entry carries the name found on the disk, not the one asked for. The writer works
        // from this path, so the wrong spelling would leave two files side by side.
        EXPECT_EQ(planning.plan().front().url, listed);
        EXPECT_EQ(planning.plan().front().action, SidecarFileAction::replace);
    }
    auto planning = run(false);
    planning.addFile(scratch / "Show/poster.jpg", SidecarKind::artwork, "Series poster", planned, std::nullopt, false);
    SidecarWriter(gateway).writePlanned(planning.plan());
    // One name only: the file was replaced under its old spelling, and no poster.jpg appeared next
    // to it.
    EXPECT_THAT(*gateway->names(scratch / "Show"), ::testing::ElementsAre("Poster.JPG"));
    EXPECT_EQ(testing::readFile(listed), planned);
}

// With two candidates and neither spelled exactly as asked, there is no telling which one is
// meant, so even overwriting does not touch them. The files differ only in letter case, so the
// scratch folder has to be on a disk that keeps such names apart.
TEST_F(SidecarDecisionTest, SeveralNamesInOtherCasesAreLeftAlone) {
    const Bytes ours = SidecarMark::markNFO(document("Ours"));
    scratch.write("Show/Tvshow.nfo", ours);
    scratch.write("Show/TVSHOW.nfo", ours);
    auto planning = run(true);
    planning.addFile(scratch / "Show/tvshow.nfo", SidecarKind::nfo, "Series NFO", SidecarMark::markNFO(document("New")),
                     std::nullopt, false);
    // Adds no second entry: the plan below holds just the one for the file offered before it.
    planning.removeFile(scratch / "Show/tvShow.nfo", SidecarKind::nfo, "Series NFO", false);
    EXPECT_THAT(testing::rows(planning.plan()), ::testing::ElementsAre(testing::PlanRow{
                                                    "Show/tvshow.nfo", "Series NFO", "nfo", "Skip (already exists)"}));

    // With the exact name among them, that one is the file.
    scratch.write("Show/tvshow.nfo", ours);
    auto exact = run(false);
    // Offers the very bytes that lie there, so unchanged shows that the exactly named file was
    // found and read, where the ambiguous case above gave a skip.
    exact.addFile(scratch / "Show/tvshow.nfo", SidecarKind::nfo, "Series NFO", ours, std::nullopt, false);
    EXPECT_EQ(exact.plan().front().action, SidecarFileAction::unchanged);
}

// Reading follows the link, so the target's content decides whose file it is. Writing and removing
// act on the link, so a file kept elsewhere is not altered.
TEST_F(SidecarDecisionTest, ALinkIsReadThroughButReplacedOrRemovedAsALink) {
    const Bytes oldOurs = SidecarMark::markNFO(document("Old"));
    const fs::path target = scratch.write("Elsewhere/real.nfo", oldOurs);
    scratch.folder("Film");
    fs::create_symlink(target, scratch / "Film/Film.nfo");
    fs::create_symlink(target, scratch / "Film/movie.nfo");
    const Bytes planned = SidecarMark::markNFO(document("New"));

    // The link leads to exactly the bytes offered, so there is nothing to write and the link may
    // stay.
    auto same = run(false);
    same.addFile(scratch / "Film/Film.nfo", SidecarKind::nfo, "Film NFO", oldOurs, std::nullopt, true);
    EXPECT_EQ(same.plan().front().action, SidecarFileAction::unchanged);

    // Set before the second run is made, so that its removal is planned as a deletion.
    gateway->reportNoTrash();
    auto planning = run(false);
    planning.addFile(scratch / "Film/Film.nfo", SidecarKind::nfo, "Film NFO", planned, std::nullopt, true);
    planning.removeFile(scratch / "Film/movie.nfo", SidecarKind::nfo, "Folder NFO", true);
    EXPECT_THAT(testing::rows(planning.plan()),
                ::testing::ElementsAre(
                    testing::PlanRow{"Film/Film.nfo", "Film NFO", "nfo", "Replace existing"},
                    testing::PlanRow{"Film/movie.nfo", "Folder NFO", "nfo", "Delete (this drive has no Trash)"}));
    SidecarWriter(gateway).writePlanned(planning.plan());
    // Had the writer written through the link, the target would now hold the new document.
    EXPECT_EQ(testing::readFile(target), oldOurs);
    EXPECT_FALSE(fs::is_symlink(scratch / "Film/Film.nfo"));
    EXPECT_EQ(testing::readFile(scratch / "Film/Film.nfo"), planned);
    // symlink_status looks at the link itself, so a link left behind would be found whatever its
    // target is.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "Film/movie.nfo")));
}

// Three ways for a folder to be in the way: under the exact name, behind a link, and under the
// name in another letter case. Overwriting must not change the answer for any of them, whether a
// file is to be written or removed.
TEST_F(SidecarDecisionTest, AFolderAtAPlannedNameIsNeverTouched) {
    scratch.folder("Film/Film.nfo");
    scratch.folder("Elsewhere/folder");
    fs::create_symlink(scratch / "Elsewhere/folder", scratch / "Film/poster.jpg");
    scratch.folder("Film/Movie.NFO");
    for (const bool overwrite : {false, true}) {
        auto planning = run(overwrite);
        planning.addFile(scratch / "Film/Film.nfo", SidecarKind::nfo, "Film NFO", SidecarMark::markNFO(document("New")),
                         std::nullopt, true);
        // The content is arbitrary, because the decision must fall before it matters.
        planning.addFile(scratch / "Film/poster.jpg", SidecarKind::artwork, "Film poster", Bytes{1, 2}, std::nullopt,
                         false);
        planning.removeFile(scratch / "Film/movie.nfo", SidecarKind::nfo, "Folder NFO", true);
        for (const auto& entry : planning.plan())
            EXPECT_EQ(entry.action, SidecarFileAction::skipExisting) << entry.url;
        // Without this count the loop above would also pass on an empty plan. The blocked removal
        // has to be listed as well, not silently dropped.
        EXPECT_EQ(planning.plan().size(), 3u);
    }
}

} // namespace
} // namespace tessary
