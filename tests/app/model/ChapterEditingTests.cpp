/*
 * Checks chapter names and chapter imports on queued files, from the committed Matroska samples
 * through TessaryModel to the rows a list shows. The fixture queues a file with a parsed sample,
 * and tests then type, tidy, revert or import names by the file's id and read the result through
 * editableChapters. Typed names are stored in chapterNameEdits by chapter index, apart from the
 * import in chapterImport, and a row's effective name comes from the file's own name and these
 * two. The later tests hold the shared chapter list to the same answers and check which operations
 * make a finished file ready again.
 */
#include "ModelTestSupport.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "model/ChapterList.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

// Chapter names typed, tidied and reverted, and chapter files imported from a
// picker or a drop, held on the queued file.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

// The committed samples, read once: four flat chapters ("Chapter 01", "Arrival",
// "00:00:01.000", "Finale" half a second apart), a chapter inside a chapter,
// no chapters, and two editions.
const MatroskaFile& sample(const std::string& name) {
    // Lives until the program ends. Adding to a std::map does not move its other entries, so
    // references handed out earlier stay valid.
    static std::map<std::string, MatroskaFile> files;
    auto found = files.find(name);
    if (found == files.end()) {
        found = files.emplace(name, MatroskaParser::parse(TestData::path(name), ClusterScan::everyCluster)).first;
    }
    return found->second;
}

// Without a sample name parsedMKV is left as added() made it, which is enough for the drop test,
// where just the file names of such videos matter.
QueuedFileItem queued(const std::filesystem::path& url, std::optional<std::string> sampleName) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film();
    auto item = QueuedFileItem::added(url, metadata);
    item.status = QueuedFileStatus::ready;
    if (sampleName) item.parsedMKV = sample(*sampleName);
    return item;
}

// Reads the effective name, so typed names, imports and trimming are all taken into account.
std::vector<std::string> names(const std::vector<EditableChapterRow>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.effectiveName);
    return result;
}

std::string chapterFile(std::string_view name) { return TestData::path("chapters").append(name).string(); }

// The folder is declared before the model because setupIn needs it during construction. Members
// are destroyed in reverse order, so the folder also outlasts the model.
struct ChapterModel : ::testing::Test {
    ScratchFolder folder;
    TessaryModel model{setupIn(folder)};

    UUID add(const std::filesystem::path& url, std::optional<std::string> sampleName) {
        auto item = queued(url, std::move(sampleName));
        // The id is copied first, since the item is moved into the queue on the next line.
        const UUID id = item.id;
        model.appendItems({std::move(item)});
        return id;
    }
    // The id must be in the queue, because the search result is dereferenced without a check.
    // Tests look the item up again after an operation instead of keeping the reference.
    const QueuedFileItem& item(const UUID& id) const {
        return *std::ranges::find(model.items(), id, &QueuedFileItem::id);
    }
};

TEST_F(ChapterModel, AnImportReplacesWhereThereIsNothingToRenameAndElseGivesNames) {
    struct Row {
        std::string sample, file;
        ChapterImportMode mode;
        std::vector<std::string> rows;
    };
    // Names are given by position: four imported names rename the four flat chapters. The sample
    // without chapters has nothing to rename, so the same text file builds chapters there. The
    // two-edition row must stay last, as the code after the loop picks its file with back().
    const std::vector<Row> rows{
        {"chapters-flat.mkv", "four-utf8.txt", ChapterImportMode::namesOnly, {"Prologue", "Café", "Showdown", "Epilogue"}},
        {"chapters-flat.mkv", "four-latin1.txt", ChapterImportMode::namesOnly, {"Début", "Milieu", "Apogée", "Fin"}},
        {"chapters-flat.mkv", "four.xml", ChapterImportMode::namesOnly, {"Cold Open", "The Plan", "The Heist", "Getaway"}},
        {"chapters-none.mkv", "four-utf8.txt", ChapterImportMode::replace, {"Prologue", "Café", "Showdown", "Epilogue"}},
        // Two editions cannot take names: the import is kept, the first edition shows unchanged.
        {"chapters-two-editions.mkv", "four.xml", ChapterImportMode::namesOnly, {"One", "Two"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sample + " + " + row.file);
        // Every row queues the same path again, so the id is what tells the files apart.
        const UUID id = add(folder / "Film.mkv", row.sample);
        model.importChapters(chapterFile(row.file), id);
        ASSERT_TRUE(item(id).chapterImport);
        EXPECT_EQ(item(id).chapterImport->mode, row.mode);
        EXPECT_EQ(item(id).chapterImport->sourceFileName, row.file);
        EXPECT_EQ(names(model.editableChapters(item(id))), row.rows);
        EXPECT_EQ(model.chapterImportProblem(), std::nullopt);
        EXPECT_TRUE(model.chapterImportReport(item(id)));
    }
    // Switching to replace on the two-edition file builds new chapters.
    const UUID twoEditions = model.items().back().id;
    // In replace mode the editions no longer matter: the four imported names show up where the
    // first edition's two were.
    model.setChapterImportReplaces(true, twoEditions);
    const auto replaced = model.editableChapters(item(twoEditions));
    EXPECT_EQ(names(replaced), (std::vector<std::string>{"Cold Open", "The Plan", "The Heist", "Getaway"}));
    EXPECT_TRUE(replaced.front().isImportedChange);
}

TEST_F(ChapterModel, ASecondImportReplacesTheFirstAndAFailingOneKeepsIt) {
    const UUID id = add(folder / "Film.mkv", "chapters-flat.mkv");
    model.importChapters(chapterFile("four-utf8.txt"), id);
    // Typed over the first import, so that the second import has an edit to drop.
    model.setChapterName("Mine", 0, id);
    model.importChapters(chapterFile("four.xml"), id);
    EXPECT_EQ(item(id).chapterImport->sourceFileName, "four.xml");
    EXPECT_TRUE(item(id).chapterNameEdits.empty());

    const auto fifo = folder / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A copy, so the import can be compared after each failure.
    const auto kept = item(id).chapterImport;
    const std::vector<std::pair<std::filesystem::path, std::string>> failures{
        {chapterFile("no-chapters.txt"),
         "no-chapters.txt: No chapters found. Tessary reads the CHAPTER01=… text format and Matroska chapter XML."},
        {folder / "gone.txt", "gone.txt: Could not read \u201Cgone.txt\u201D: No such file or directory."},
        // Opening a FIFO would wait for a writer that never comes.
        {fifo, "pipe.txt: Could not read \u201Cpipe.txt\u201D: Not a regular file."},
    };
    for (const auto& [path, problem] : failures) {
        // Typed at the same index in each round, so the map stays at one entry. A failing import
        // must leave that entry in place, unlike the successful one above.
        model.setChapterName("Mine", 1, id);
        model.importChapters(path, id);
        EXPECT_EQ(model.chapterImportProblem(), problem);
        EXPECT_EQ(item(id).chapterImport, kept);
        EXPECT_EQ(item(id).chapterNameEdits.size(), 1U);
    }
    // A success clears the problem.
    model.importChapters(chapterFile("four-utf8.txt"), id);
    EXPECT_EQ(model.chapterImportProblem(), std::nullopt);
}

TEST_F(ChapterModel, NestedChaptersAreListedButNeverEdited) {
    const UUID id = add(folder / "Film.mkv", "chapters-nested.mkv");
    ASSERT_TRUE(TessaryModel::hasNestedChapters(item(id)));
    EXPECT_EQ(names(model.editableChapters(item(id))), (std::vector<std::string>{"Opening", "Main"}));

    // Counts the requests and never answers, which is enough to show that the panel is not even
    // opened for such a file.
    struct Picker final : FilePicker {
        int asked = 0;
        void pick(const FilePickerRequest&, Answer) override { ++asked; }
    };
    auto picker = std::make_shared<Picker>();
    model.setFilePicker(picker);
    model.chooseChapterFile(id);
    EXPECT_EQ(picker->asked, 0);

    // The same chapter file is accepted for flat chapters in other tests, so the refusal comes
    // from the video's nesting alone.
    model.importChapters(chapterFile("four-utf8.txt"), id);
    EXPECT_EQ(model.chapterImportProblem(), "This file has nested chapters, so Tessary leaves its chapters alone.");
    // Set to finished because an accepted edit would turn the file to ready, which would give away
    // a rename or tidy that was not ignored.
    model.modifyItem(id, [](QueuedFileItem& file) { file.status = QueuedFileStatus::finished; });
    model.setChapterName("Renamed", 0, id);
    model.tidyChapterNames(id);
    EXPECT_EQ(item(id).status, QueuedFileStatus::finished);
    EXPECT_EQ(item(id).chapterImport, std::nullopt);
    EXPECT_TRUE(item(id).chapterNameEdits.empty());
    EXPECT_TRUE(model.chaptersToTidy(item(id)).empty());
}

TEST_F(ChapterModel, ThePickerOpensBesideTheVideoAndItsAnswerFindsTheFileById) {
    // Stores each answer callback instead of calling it, so the test can change the queue while
    // the panel counts as open. The callbacks are used in call order: 0 picks a file, 1 is
    // cancelled, 2 comes after its video was removed.
    struct Picker final : FilePicker {
        std::vector<FilePickerRequest> requests;
        std::vector<Answer> answers;
        void pick(const FilePickerRequest& request, Answer answer) override {
            requests.push_back(request);
            answers.push_back(std::move(answer));
        }
    };
    auto picker = std::make_shared<Picker>();
    model.setFilePicker(picker);
    const UUID first = add(folder / "Films" / "First.mkv", "chapters-flat.mkv");
    const UUID second = add(folder / "Films" / "Second.mkv", "chapters-flat.mkv");

    model.chooseChapterFile(second);
    ASSERT_EQ(picker->requests.size(), 1U);
    EXPECT_EQ(picker->requests[0].title, "Import Chapters");
    EXPECT_EQ(picker->requests[0].message,
              "Choose a chapter file: the CHAPTER01=… text format, or Matroska chapter XML.");
    EXPECT_EQ(picker->requests[0].choose, FilePickerRequest::Choose::file);
    EXPECT_EQ(picker->requests[0].startFolder, folder / "Films");
    // The queue changes while the panel is open: the answer still reaches its file.
    model.removeItem(first);
    picker->answers[0](chapterFile("four.xml"));
    EXPECT_EQ(item(second).chapterImport->sourceFileName, "four.xml");

    model.chooseChapterFile(second);
    picker->answers[1](std::nullopt); // cancelled
    EXPECT_EQ(item(second).chapterImport->sourceFileName, "four.xml");
    model.chooseChapterFile(second);
    model.removeItem(second);
    // The video is gone, so the answer is dropped without an error text, even though the chapter
    // file itself is readable.
    picker->answers[2](chapterFile("four-utf8.txt"));
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.chapterImportProblem(), std::nullopt);
}

TEST_F(ChapterModel, DroppedChapterFilesGoToTheVideoTheyAreNamedAfter) {
    const auto film = folder / "A" / "Film.mkv";
    const UUID filmID = add(film, "chapters-flat.mkv");
    const UUID showID = add(folder / "A" / "Show.mkv", std::nullopt);
    add(folder / "A" / "Twin.mkv", std::nullopt);
    add(folder / "B" / "Twin.mkv", std::nullopt);
    const auto text = testing::readFile(chapterFile("four-utf8.txt"));
    const auto xml = testing::readFile(chapterFile("four.xml"));

    // The selected column names the video selected after the drop: the one imported into, or
    // Show.mkv if nothing was imported. The returned column holds the files that are not chapter
    // files, in the order they were dropped.
    struct Row {
        std::vector<std::string> dropped;
        std::vector<std::string> importedInto; // file names of the videos, queue order
        std::string selected;
        std::optional<std::string> problem;
        std::vector<std::string> returned;
    };
    const std::string card = " for. Drop it on that video's Chapters card.";
    // To match a video, case, the extension and a chapter suffix are ignored: FILM.CHAPTERS.XML
    // comes down to FILM and so finds Film.mkv. The selected video is a fallback just for a single
    // file dropped alone. Notes.txt goes there, but Nope.txt, dropped along with a file that
    // matches, is reported instead.
    const std::vector<Row> rows{
        {{"Film.chapters.txt"}, {"Film.mkv"}, "Film.mkv", std::nullopt, {}},
        {{"FILM.CHAPTERS.XML"}, {"Film.mkv"}, "Film.mkv", std::nullopt, {}},
        {{"film.TXT"}, {"Film.mkv"}, "Film.mkv", std::nullopt, {}},
        // One file that names no video goes to the selected one.
        {{"Notes.txt"}, {"Show.mkv"}, "Show.mkv", std::nullopt, {}},
        {{"One.txt", "Two.xml"}, {}, "Show.mkv", "Couldn't tell which video One.txt, Two.xml are" + card, {}},
        {{"Film_chapters.txt", "Nope.txt"}, {"Film.mkv"}, "Film.mkv", "Couldn't tell which video Nope.txt is" + card, {}},
        // Two videos of that name in different folders: neither is meant.
        {{"Twin.txt", "Film.chapter.txt"}, {"Film.mkv"}, "Film.mkv", "Couldn't tell which video Twin.txt is" + card, {}},
        {{"Film.srt", "New.mkv"}, {}, "Show.mkv", std::nullopt, {"Film.srt", "New.mkv"}},
        {{"Film.srt", "Film.chapters.txt", "New.mkv"}, {"Film.mkv"}, "Film.mkv", std::nullopt, {"Film.srt", "New.mkv"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dropped.front());
        // The rows share one model, so imports left by an earlier row would be counted as this
        // row's.
        for (const auto& each : model.items()) {
            model.modifyItem(each.id, [](QueuedFileItem& file) { file.chapterImport = std::nullopt; });
        }
        // Show.mkv is both the fallback target and the starting selection, so a move of the
        // selection to Film.mkv can be seen.
        model.setSelectedID(showID);
        model.setChapterImportProblem(std::nullopt);
        std::vector<std::filesystem::path> dropped;
        for (const auto& name : row.dropped) {
            // Picks content that suits the extension. The two spellings tested are the ones the
            // table uses.
            const bool isXML = name.ends_with(".xml") || name.ends_with(".XML");
            dropped.push_back(folder.write("drop/" + name, isXML ? ByteView(xml) : ByteView(text)));
        }
        const auto returned = model.importDroppedChapterFiles(dropped);
        std::vector<std::string> returnedNames, imported;
        for (const auto& path : returned) returnedNames.push_back(path.filename().string());
        // Walks the queue, so importedInto has to list videos in queue order, not in the order of
        // the drop.
        for (const auto& each : model.items()) {
            if (each.chapterImport) imported.push_back(each.url.filename().string());
        }
        EXPECT_EQ(returnedNames, row.returned);
        EXPECT_EQ(imported, row.importedInto);
        EXPECT_EQ(model.selectedItem()->url.filename().string(), row.selected);
        EXPECT_EQ(model.chapterImportProblem(), row.problem);
    }
    EXPECT_EQ(item(filmID).url, film);
}

TEST_F(ChapterModel, TypedNamesKeepTheirSpacesAndTheListShowsWhatASaveWrites) {
    const UUID id = add(folder / "Film.mkv", "chapters-flat.mkv");
    // The typed text is stored with its spaces, but trimmed it equals the chapter's own name, so
    // the row does not count as edited.
    model.setChapterName("  Arrival  ", 1, id); // the chapter's own word
    model.setChapterName(" Showdown ", 2, id);
    // A name of spaces alone falls back to the chapter's number: index 3 shows "Chapter 4". It
    // still counts as an edit, because it differs from "Finale".
    model.setChapterName("   ", 3, id);
    // The four chapters have indexes 0 to 3, so this call and the next lie just outside either
    // end.
    model.setChapterName("Beyond", 4, id);
    model.setChapterName("Before", -1, id);
    const auto rows = model.editableChapters(item(id));
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0], (EditableChapterRow{.id = 0, .number = 1, .startNs = 0, .baselineName = "Chapter 01",
                                           .currentText = "Chapter 01", .effectiveName = "Chapter 01",
                                           .isHandEdited = false, .isImportedChange = false}));
    EXPECT_EQ(rows[1].currentText, "  Arrival  ");
    EXPECT_EQ(rows[1].effectiveName, "Arrival");
    EXPECT_FALSE(rows[1].isHandEdited);
    EXPECT_EQ(rows[2].currentText, " Showdown ");
    EXPECT_EQ(rows[2].effectiveName, "Showdown");
    EXPECT_TRUE(rows[2].isHandEdited);
    // The chapters are half a second apart, so index 3 starts at 3 × 500,000,000 ns.
    EXPECT_EQ(rows[3].startNs, 1'500'000'000U);
    EXPECT_EQ(rows[3].effectiveName, "Chapter 4");
    EXPECT_TRUE(rows[3].isHandEdited);
    // The entries are for chapters 1, 2 and 3; " Arrival " with its spaces is still stored here.
    EXPECT_EQ(item(id).chapterNameEdits.size(), 3U); // nothing stored out of range

    // The own name typed back removes the edit; reverting forgets one.
    model.setChapterName("Arrival", 1, id);
    model.revertChapterName(3, id);
    EXPECT_EQ(item(id).chapterNameEdits, (std::map<std::int64_t, std::string>{{2, " Showdown "}}));

    // The tidy leaves hand-typed names alone.
    EXPECT_EQ(model.chaptersToTidy(item(id)), (std::vector<std::int64_t>{0}));
    model.revertChapterName(2, id);
    EXPECT_EQ(model.chaptersToTidy(item(id)), (std::vector<std::int64_t>{0, 2}));
    model.tidyChapterNames(id);
    // A tidied name is stored as an edit like a typed one. The key counts from 0 and the name from
    // 1, so key 2 gets "Chapter 3".
    EXPECT_EQ(item(id).chapterNameEdits, (std::map<std::int64_t, std::string>{{0, "Chapter 1"}, {2, "Chapter 3"}}));
    EXPECT_EQ(names(model.editableChapters(item(id))),
              (std::vector<std::string>{"Chapter 1", "Arrival", "Chapter 3", "Finale"}));
    EXPECT_TRUE(model.chaptersToTidy(item(id)).empty());

    // Switching the import's mode drops the typed names.
    model.importChapters(chapterFile("four.xml"), id);
    model.setChapterName("Mine", 0, id);
    // As the first test shows, an import onto this sample starts as names only, so the typed name
    // goes even when the call sets the mode the import already has.
    model.setChapterImportReplaces(false, id);
    EXPECT_TRUE(item(id).chapterNameEdits.empty());
    // With the import and the typed names both gone, the names from the file itself are back.
    model.clearChapterImport(id);
    EXPECT_EQ(names(model.editableChapters(item(id))),
              (std::vector<std::string>{"Chapter 01", "Arrival", "00:00:01.000", "Finale"}));
}

TEST_F(ChapterModel, TheSharedListCountsWhatTheRowsShowAndStaysTheSameThroughRenames) {
    const UUID id = add(folder / "Film.mkv", "chapters-flat.mkv");
    // Fetched once and held through the renames. The edits are passed in with each question, so
    // the list need not be rebuilt when a name changes.
    const auto list = model.chapterList(item(id));
    ASSERT_EQ(list->size(), 4U);
    // Holds the list to the model's own rows: each row must be equal, and both counts must agree
    // with what is counted from the rows and from chaptersToTidy.
    const auto expectCountsOfTheRows = [&] {
        const auto& edits = item(id).chapterNameEdits;
        const auto rows = model.editableChapters(item(id));
        for (std::size_t index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(list->row(static_cast<std::int64_t>(index), edits), rows[index]) << index;
        }
        EXPECT_EQ(list->handEditedCount(edits),
                  std::ranges::count_if(rows, [](const EditableChapterRow& row) { return row.isHandEdited; }));
        EXPECT_EQ(list->tidyCount(edits), model.chaptersToTidy(item(id)).size());
    };
    expectCountsOfTheRows();
    model.setChapterName(" Arrival ", 1, id); // stored, yet not a change of name
    model.setChapterName("   ", 3, id);
    model.setChapterName("Opening", 0, id); // a generic place taken by a typed name
    expectCountsOfTheRows();
    // The tidy changes just chapter 2, since chapter 0 has a typed name. Reverting chapter 0 then
    // brings "Chapter 01" back, so one chapter is left to tidy and the counts differ from the
    // round before.
    model.tidyChapterNames(id);
    model.revertChapterName(0, id);
    expectCountsOfTheRows();
    // The list a view keeps is the model's own while the chapters and import stay.
    EXPECT_EQ(model.chapterList(item(id)), list);
    model.importChapters(chapterFile("four.xml"), id);
    // Compares pointers, not contents: a view that kept the old list has to fetch the new one
    // after an import.
    EXPECT_NE(model.chapterList(item(id)), list);
}

// A list read back after a save is compared with the file's list before it
// where it is made, and the answer is kept; lists made apart are compared in full.
TEST(ChapterListComparison, AListReadBackKeepsItsComparisonWithTheOneBefore) {
    // Builds a file in memory with one edition and chapters one second apart. Equal positions get
    // equal start times, so the files differ only in names and length.
    const auto file = [](std::vector<std::string> names) {
        MatroskaFile made;
        ChapterEdition edition;
        for (std::size_t index = 0; index < names.size(); ++index) {
            edition.atoms.push_back(ChapterAtom{.startNs = index * 1'000'000'000, .name = names[index]});
        }
        made.chapters.editions.push_back(std::move(edition));
        return made;
    };
    // The second argument is the file as it was before the save. Lists made with it have their
    // comparison with that one ready; apart and longer are made without it and need the full
    // comparison.
    const SharedMatroskaFile before = withChapterList(file({"Arrival", "Finale"}));
    const SharedMatroskaFile same = withChapterList(file({"Arrival", "Finale"}), before);
    const SharedMatroskaFile renamed = withChapterList(file({"Arrival", "Last"}), before);
    const SharedMatroskaFile apart = withChapterList(file({"Arrival", "Finale"}));
    const SharedMatroskaFile longer = withChapterList(file({"Arrival", "Finale", "Credits"}));
    // Holds references, so the files above must outlive the cases, as they do within this test.
    struct Case {
        const char* name;
        const SharedMatroskaFile& one;
        const SharedMatroskaFile& other;
        bool same;
    };
    for (const Case& each : {Case{"read back unchanged", same, before, true},
                             Case{"read back renamed", renamed, before, false},
                             Case{"renamed against the unchanged one", renamed, same, false},
                             Case{"made apart, equal", apart, before, true},
                             Case{"made apart, longer", longer, before, false}}) {
        SCOPED_TRACE(each.name);
        // Asked from both sides, since at most one of the two was made with the other at hand, and
        // the answer must not depend on which side is asked.
        EXPECT_EQ(each.one.chapters()->sameChapters(*each.other.chapters()), each.same);
        EXPECT_EQ(each.other.chapters()->sameChapters(*each.one.chapters()), each.same);
        EXPECT_EQ(*each.one.chapters() == *each.other.chapters(), each.same);
    }
}

TEST_F(ChapterModel, OnlyTheOperationsThatChangeWhatASaveWritesReadyAFinishedFile) {
    struct Row {
        std::string operation;
        std::function<void(TessaryModel&, const UUID&)> run;
        bool readies;
    };
    // Each operation starts from the flat sample with four-utf8.txt imported for its names and no
    // name typed. So the revert finds nothing to forget, and index 9 lies beyond the four
    // chapters.
    const std::vector<Row> rows{
        {"import", [](TessaryModel& m, const UUID& id) { m.importChapters(chapterFile("four.xml"), id); }, true},
        {"failing import",
         [](TessaryModel& m, const UUID& id) { m.importChapters(chapterFile("no-chapters.txt"), id); }, false},
        {"switch mode", [](TessaryModel& m, const UUID& id) { m.setChapterImportReplaces(true, id); }, true},
        {"clear import", [](TessaryModel& m, const UUID& id) { m.clearChapterImport(id); }, false},
        {"name", [](TessaryModel& m, const UUID& id) { m.setChapterName("New", 1, id); }, true},
        {"name out of range", [](TessaryModel& m, const UUID& id) { m.setChapterName("New", 9, id); }, false},
        {"revert", [](TessaryModel& m, const UUID& id) { m.revertChapterName(0, id); }, false},
        // The import's names are all good: nothing to tidy, and still ready.
        {"tidy", [](TessaryModel& m, const UUID& id) { m.tidyChapterNames(id); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        // A new file for each operation, so none sees what another left behind.
        const UUID id = add(folder / "Film.mkv", "chapters-flat.mkv");
        model.importChapters(chapterFile("four-utf8.txt"), id);
        // Must come after the import, which itself makes a file ready. The error texts are set as
        // well, because readying a file clears them and an operation without effect has to keep
        // them.
        model.modifyItem(id, [](QueuedFileItem& file) {
            file.status = QueuedFileStatus::finished;
            file.errorTitle = "Title";
            file.errorMessage = "Message";
        });
        row.run(model, id);
        EXPECT_EQ(item(id).status, row.readies ? QueuedFileStatus::ready : QueuedFileStatus::finished);
        EXPECT_EQ(item(id).errorTitle.has_value(), !row.readies);
    }
    // An id that is not queued changes nothing and sets no text.
    model.setChapterImportProblem(std::nullopt);
    // For a queued file this import would set a problem text, so its absence shows that the
    // unknown id stopped the call.
    model.importChapters(chapterFile("no-chapters.txt"), UUID::random());
    EXPECT_EQ(model.chapterImportProblem(), std::nullopt);
}

} // namespace
} // namespace tessary
