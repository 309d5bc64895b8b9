#include "ModelTestSupport.hpp"
#include "SavingTestSupport.hpp"
#include "ScriptedLookupEngine.hpp"

#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/MKVFileDiscovery.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileIdentity.hpp"
#include "model/ChapterList.hpp"
#include "model/MainThreadSlices.hpp"
#include "model/MetadataEdit.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/ExternalTool.hpp"
#include "support/MatroskaSplice.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <QTimer>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

// Dropped files and folders becoming queued files, read one at a time.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using namespace std::chrono_literals;
using testing::ScratchFolder;

// A copy of the sample MKV at the path, whose tags hold that synopsis.
std::filesystem::path taggedSample(const std::filesystem::path& path, const std::string& synopsis) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
    const std::filesystem::path tags = path.string() + ".xml";
    std::ofstream(tags) << R"(<?xml version="1.0"?>
<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>
<Simple><Name>SUMMARY</Name><String>)" << synopsis << "</String></Simple></Tag></Tags>";
    const auto tagged = ExternalTool::run("mkvpropedit", {path.string(), "--tags", "global:" + tags.string()});
    EXPECT_EQ(tagged.exitStatus, 0) << tagged.output << tagged.errors;
    std::filesystem::remove(tags);
    return path;
}

// A film folder of real MKV files: the film (tagged by mkvpropedit with a
// synopsis), a trailer, a file that is not Matroska and a text file.
class Intake : public ::testing::Test {
protected:
    void SetUp() override {
        film = copySample("Films/The Matrix (1999)/The Matrix (1999).mkv");
        trailer = copySample("Films/The Matrix (1999)/The Matrix (1999)-trailer.mkv");
        corrupt = folder.write("Films/The Matrix (1999)/Broken.mkv", "this is not a Matroska file");
        notes = folder.write("Films/The Matrix (1999)/notes.txt", "notes");
        filmFolder = film.parent_path();
        const auto tags = folder.write("tags.xml", R"(<?xml version="1.0"?>
<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>
<Simple><Name>SUMMARY</Name><String>Saved synopsis.</String></Simple></Tag></Tags>)");
        const auto tagged = ExternalTool::run("mkvpropedit", {film.string(), "--tags", "global:" + tags.string()});
        ASSERT_EQ(tagged.exitStatus, 0) << tagged.output << tagged.errors;
    }

    std::filesystem::path copySample(const std::filesystem::path& relative) {
        const auto path = folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
        return path;
    }

    std::unique_ptr<TessaryModel> makeModel(bool lookupOnAdd, std::shared_ptr<LookupEngine> engine = nullptr,
                                            IntakePace pace = {}) {
        TessaryModelSetup setup = setupIn(folder);
        setup.builtInKey = TMDBKey::parse(validKey);
        setup.lookupEngine = std::move(engine);
        setup.intakePace = pace;
        auto model = std::make_unique<TessaryModel>(setup);
        model->settings().setLookupOnAdd(lookupOnAdd);
        EXPECT_TRUE(settled(*model));
        return model;
    }

    static const QueuedFileItem& item(const TessaryModel& model, const std::filesystem::path& url) {
        const auto found = std::ranges::find(model.items(), url, &QueuedFileItem::url);
        EXPECT_NE(found, model.items().end()) << url;
        return *found;
    }

    ScratchFolder folder;
    std::filesystem::path film, trailer, corrupt, notes, filmFolder;
};

TEST_F(Intake, AFolderIsQueuedAndReadOneFileAtATimeInOrder) {
    auto model = makeModel(false);
    // The order in which files leave the reading state.
    std::vector<std::filesystem::path> readOrder;
    // The trailer as first queued, taken when it comes: the worker may read it
    // before a wait here sees the queue.
    std::optional<MatchStatus> trailerBeforeRead;
    QObject::connect(model.get(), &TessaryModel::itemsChanged, [&] {
        for (const auto& queued : model->items()) {
            if (queued.url == trailer && queued.status == QueuedFileStatus::reading && !trailerBeforeRead) {
                trailerBeforeRead = queued.matchStatus;
            }
            if (queued.status != QueuedFileStatus::reading && std::ranges::find(readOrder, queued.url) == readOrder.end()) {
                readOrder.push_back(queued.url);
            }
        }
    });
    model->addURLs({filmFolder});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 3; }));
    // Before its read, the trailer is an extra of no known category or parent.
    EXPECT_EQ(trailerBeforeRead, MatchStatus::extra(ExtraMatchInfo{.category = ExtraCategory::other}));
    ASSERT_TRUE(settled(*model));

    const auto discovered = MKVFileDiscovery::discoverMKVFiles({filmFolder});
    std::vector<std::filesystem::path> queuedOrder;
    for (const auto& queued : model->items()) queuedOrder.push_back(queued.url);
    EXPECT_EQ(queuedOrder, discovered);
    EXPECT_EQ(readOrder, discovered);
    EXPECT_EQ(model->selectedID(), model->items().front().id);
    EXPECT_EQ(model->dropNotice(), std::nullopt);

    const auto& read = item(*model, film);
    EXPECT_EQ(read.status, QueuedFileStatus::ready);
    ASSERT_TRUE(read.parsedMKV.has_value());
    EXPECT_EQ(read.metadata.item.summary, "Saved synopsis.");
    EXPECT_EQ(read.originalMetadata, read.metadata);
    // With the preference off nothing is looked up.
    EXPECT_EQ(read.matchStatus, MatchStatus::notLookedUp());

    const auto* extra = item(*model, trailer).metadata.kind.asExtra();
    ASSERT_NE(extra, nullptr);
    ASSERT_TRUE(extra->parentRef.has_value());
    EXPECT_EQ(item(*model, trailer).matchStatus,
              MatchStatus::extra(ExtraMatchInfo{.parentTitle = extra->parentRef->title,
                                                .parentYear = extra->parentRef->year,
                                                .category = extra->category}));
    EXPECT_EQ(extra->category, ExtraCategory::trailer);
    EXPECT_EQ(extra->parentRef->title, "The Matrix");
}

TEST_F(Intake, AReadFilesChapterListAndRenamesAreMadeWhereItIsRead) {
    // Named "Chapter 01" and "00:00:01.000" (generic names a tidy renames), "Arrival" and "Finale".
    const auto chaptered = folder / "Chaptered" / "Chaptered (2001).mkv";
    std::filesystem::create_directories(chaptered.parent_path());
    std::filesystem::copy_file(TestData::path("chapters-flat.mkv"), chaptered);
    auto model = makeModel(false);
    model->addURLs({chaptered});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 1; }));
    ASSERT_TRUE(settled(*model));
    const auto& read = item(*model, chaptered);
    ASSERT_EQ(read.status, QueuedFileStatus::ready);
    // Showing the file takes the list made with its structure instead of working through its chapters.
    ASSERT_NE(read.parsedMKV.chapters(), nullptr);
    EXPECT_EQ(model->chapterList(read), read.parsedMKV.chapters());
    EXPECT_EQ(model->chapterList(read)->size(), 4u);
    EXPECT_EQ(model->chapterList(read)->placesToTidy({}), (std::vector<std::int64_t>{0, 2}));
    // Without an import or typed names a save renames nothing, counted before the file is shown.
    EXPECT_EQ(read.plannedChapterRenames, std::optional<std::size_t>(0));
}

TEST_F(Intake, AFileThatIsNotMatroskaFailsWithItsDetailsAndKeepsItsGuess) {
    auto model = makeModel(false);
    model->addURLs({corrupt, film});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 2; }));
    ASSERT_TRUE(settled(*model));
    std::string details;
    try {
        (void)MatroskaParser::parse(corrupt, ClusterScan::automatic);
    } catch (const MatroskaError& error) {
        details = error.technicalDetails();
    }
    ASSERT_FALSE(details.empty());
    const auto& failed = item(*model, corrupt);
    EXPECT_EQ(failed.status, QueuedFileStatus::failed);
    EXPECT_EQ(failed.errorTitle, "Couldn't read this file");
    EXPECT_EQ(failed.errorMessage, "Tessary could not read this MKV file. Your file has not been changed.");
    EXPECT_EQ(failed.errorTechnicalDetails, details);
    EXPECT_FALSE(failed.fileWasRestored);
    EXPECT_FALSE(failed.parsedMKV.has_value());
    EXPECT_EQ(failed.metadata, PlexNameParser::parse(corrupt));
    // The other file of the drop is still read.
    EXPECT_EQ(item(*model, film).status, QueuedFileStatus::ready);
}

// A sound file whose chapters would take more memory than the program allows
// fails to read with that cause in the window's words, not as a broken file.
// The bound is passed in, so a few hundred chapters show it.
TEST_F(Intake, AFileWhoseMetadataIsTooLargeToReadSaysSo) {
    constexpr std::uint64_t bound = 50'000;
    const auto path = filmFolder / "Many Chapters.mkv";
    // Empty atoms, twice the bound's worth of them.
    const EBMLTestWriter::Bytes atoms = [] {
        EBMLTestWriter::Bytes bytes;
        for (std::size_t i = 0; i < 2 * bound / sizeof(ChapterAtom); ++i) bytes.insert(bytes.end(), {0xB6, 0x80});
        return bytes;
    }();
    MatroskaSplice::replaceTopLevelElement(
        film, path, MatroskaID::chapters,
        EBMLTestWriter::build({EBMLTestWriter::master(MatroskaID::editionEntry, {EBMLTestWriter::raw(atoms)})}));

    TessaryModelSetup setup = setupIn(folder);
    setup.builtInKey = TMDBKey::parse(validKey);
    setup.decodedMemoryBound = bound;
    TessaryModel model(setup);
    model.settings().setLookupOnAdd(false);
    model.addURLs({path, film});
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 2; }));
    ASSERT_TRUE(settled(model));
    const auto& failed = item(model, path);
    EXPECT_EQ(failed.status, QueuedFileStatus::failed);
    EXPECT_EQ(failed.errorTitle, "Couldn't read this file");
    EXPECT_EQ(failed.errorMessage, "This file's chapters would take more memory to read than Tessary allows for one "
                                   "file. Your file has not been changed.");
    ASSERT_TRUE(failed.errorTechnicalDetails.has_value());
    EXPECT_TRUE(failed.errorTechnicalDetails->starts_with("Chapters element at offset "))
        << *failed.errorTechnicalDetails;
    // The same bound reads the film itself.
    EXPECT_EQ(item(model, film).status, QueuedFileStatus::ready);
}

TEST_F(Intake, ADropThatAddsNothingSaysWhy) {
    const auto empty = folder.folder("Empty");
    struct Case {
        std::string name;
        std::vector<std::filesystem::path> dropped;
        std::optional<std::string> notice;
        std::size_t queued; // after the drop; the film is queued before each
    };
    const std::vector<Case> cases{
        {"folder without MKVs", {empty}, "There are no MKV files in \u201C" "Empty\u201D.", 1},
        {"one other file", {notes}, "\u201Cnotes.txt\u201D isn't an MKV file. Tessary works with MKV files only.", 1},
        {"several other items", {notes, empty},
         "Nothing was added: Tessary works with MKV files, and there were none in what you dropped.", 1},
        {"a queued file", {film}, "That file is already in the list.", 1},
        {"a queued file twice in one drop", {film, film}, "That file is already in the list.", 1},
        {"a new file twice in one drop", {trailer, trailer}, std::nullopt, 2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto model = makeModel(false);
        model->addURLs({film});
        ASSERT_TRUE(waitUntil([&] { return model->items().size() == 1; }));
        ASSERT_TRUE(settled(*model));
        model->setDropNotice("an earlier notice");
        model->addURLs(testCase.dropped);
        ASSERT_TRUE(waitUntil([&] { return model->dropNotice() != "an earlier notice"; }));
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->dropNotice(), testCase.notice);
        EXPECT_EQ(model->items().size(), testCase.queued);
    }

    // All of a folder already queued: counted, and the selection comes back.
    auto model = makeModel(false);
    model->addURLs({filmFolder});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 3; }));
    ASSERT_TRUE(settled(*model));
    model->setSelectedID(std::nullopt);
    model->addURLs({filmFolder});
    ASSERT_TRUE(waitUntil([&] { return model->dropNotice().has_value(); }));
    EXPECT_EQ(model->dropNotice(), "Those 3 files are already in the list.");
    EXPECT_EQ(model->selectedID(), model->items().front().id);
}

// Whichever way files arrive, an add that queues files but leaves items out says so.
TEST_F(Intake, AnAddThatAddsFilesSaysWhatItLeftOut) {
    const auto empty = folder.folder("Empty");
    const auto gone = folder / "Gone (2001).mkv";
    struct Case {
        std::string name;
        std::vector<std::filesystem::path> added;
        std::optional<std::string> notice;
    };
    const std::vector<Case> cases{
        {"nothing left out", {film, filmFolder}, std::nullopt},
        {"a text file", {film, notes}, "\u201Cnotes.txt\u201D isn't an MKV file. Tessary works with MKV files only."},
        {"a folder without MKVs", {empty, film}, "There are no MKV files in \u201C" "Empty\u201D."},
        {"a missing path", {film, gone}, "Tessary couldn't find \u201CGone (2001).mkv\u201D."},
        {"one item twice", {film, notes, notes}, "\u201Cnotes.txt\u201D isn't an MKV file. Tessary works with MKV files only."},
        {"several", {notes, film, empty, gone},
         "3 of the items weren't added: Tessary works with MKV files, and there were none in them. Tessary couldn't "
         "find one of them."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto model = makeModel(false);
        model->setDropNotice("an earlier notice");
        model->addURLs(testCase.added);
        ASSERT_TRUE(waitUntil([&] { return model->dropNotice() != "an earlier notice"; }));
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->dropNotice(), testCase.notice);
        EXPECT_FALSE(model->items().empty());
    }
    // Nothing at all there: nothing is said of what kind of file it is.
    auto model = makeModel(false);
    model->addURLs({gone});
    ASSERT_TRUE(waitUntil([&] { return model->dropNotice().has_value(); }));
    EXPECT_EQ(model->dropNotice(), "Tessary couldn't find \u201CGone (2001).mkv\u201D.");
}

TEST_F(Intake, FilesRemovedWhileTheirDropIsReadAreLeftOut) {
    auto model = makeModel(false);
    ASSERT_EQ(model->addDiscoveredMKVs({film, trailer, corrupt}), 3u);
    // The film is being read now; the corrupt file waits its turn.
    model->removeItem(model->items()[0].id);
    model->removeItem(model->items()[1].id);
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(model->items().size(), 1u);
    EXPECT_EQ(model->items()[0].url, trailer);
    EXPECT_EQ(model->items()[0].status, QueuedFileStatus::ready);
}

// A drop larger than a slice joins the queue a slice at a time, each file once
// and in the order found; files handed over while the rest wait follow it with
// only the files that neither queues. Slices of no time take one file each, so
// that the drop is larger than a slice on any machine.
TEST_F(Intake, ALargeDropIsQueuedInSlicesEachFileOnceInOrder) {
    auto model = makeModel(false, nullptr, {.slice = 0ms, .firstSlice = 0ms});
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 40; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Film %04d (2001).mkv", i);
        files.push_back(folder.write(std::filesystem::path("Many") / name, "not Matroska"));
    }
    std::vector<std::filesystem::path> second(files.end() - 10, files.end());
    second.push_back(folder / "Another (2002).mkv");
    second.push_back(files.front());
    std::vector<std::size_t> sizes; // the queue's size at each change
    std::optional<std::size_t> secondAdded;
    QObject::connect(model.get(), &TessaryModel::itemsChanged, [&] {
        sizes.push_back(model->items().size());
        // Handed over while the drop is still being queued.
        if (!secondAdded && model->items().size() < files.size()) secondAdded = model->addDiscoveredMKVs(second);
    });

    model->addURLs({folder / "Many"});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == files.size() + 1; }));
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(secondAdded, 1u);
    EXPECT_LT(sizes.front(), files.size()) << "the drop was queued in one turn";
    EXPECT_EQ(model->selectedID(), model->items().front().id);
    std::vector<std::filesystem::path> queued;
    for (const auto& file : model->items()) queued.push_back(file.url);
    std::vector<std::filesystem::path> expected = files;
    expected.push_back(second[10]);
    EXPECT_EQ(queued, expected);
    EXPECT_TRUE(std::ranges::none_of(model->items(), [](const QueuedFileItem& file) {
        return file.status == QueuedFileStatus::reading;
    }));
}

// Clearing the list while a large drop is still joining it leaves it empty: the
// files not queued yet do not arrive afterwards.
TEST_F(Intake, ClearingTheListDuringALargeDropLeavesItEmpty) {
    auto model = makeModel(false, nullptr, {.slice = 0ms, .firstSlice = 0ms});
    for (int i = 0; i < 30; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Film %04d (2001).mkv", i);
        folder.write(std::filesystem::path("Many") / name, "not Matroska");
    }
    bool cleared = false;
    QObject::connect(model.get(), &TessaryModel::itemsChanged, [&] {
        if (!cleared && !model->items().empty()) {
            cleared = true;
            model->clearQueue();
        }
    });
    model->addURLs({folder / "Many"});
    ASSERT_TRUE(waitUntil([&] { return cleared; }));
    ASSERT_TRUE(settled(*model));
    EXPECT_TRUE(model->items().empty());
    EXPECT_EQ(model->selectedID(), std::nullopt);
}

// Each slice of a drop has a turn of the event loop to itself, among the other
// slicings of the thread: the walk's files taken (with its left-out notice), each
// slice of files queued, each slice of reads applied. Another slicing asks for a
// slice on every turn throughout, so a slice run outside the turns (the walk's
// files taken as they arrive, the first files queued from inside the slice that
// took them) shares a turn with another slice.
TEST_F(Intake, EverySliceOfADropTakesATurnOfItsOwn) {
    auto model = makeModel(false, nullptr, {.slice = 0ms, .firstSlice = 0ms, .readBeat = 0ms});
    int turn = 0;
    QTimer counter;
    counter.setInterval(0);
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turn; });
    counter.start();
    // What each slice showed, with its turn.
    std::vector<std::pair<std::string, int>> slices;
    MainThreadSlices other(0ms, {.step = [&] {
                                     slices.emplace_back("another slicing's slice", turn);
                                     return SliceStep::endSlice;
                                 }});
    QObject::connect(model.get(), &TessaryModel::noticesChanged,
                     [&] { slices.emplace_back("the slice that took the walk", turn); });
    QObject::connect(model.get(), &TessaryModel::itemsChanged,
                     [&] { slices.emplace_back("a slice of files queued or read", turn); });
    other.wake();
    model->addURLs({filmFolder, notes});
    ASSERT_TRUE(waitUntil([&] {
        return model->items().size() == 3 && std::ranges::none_of(model->items(), [](const QueuedFileItem& file) {
                   return file.status == QueuedFileStatus::reading;
               });
    }));
    other.stop();
    ASSERT_TRUE(settled(*model));
    ASSERT_TRUE(model->dropNotice().has_value());
    for (std::size_t i = 1; i < slices.size(); ++i) {
        EXPECT_GT(slices[i].second, slices[i - 1].second)
            << slices[i].first << " shared a turn with " << slices[i - 1].first;
    }
}

// However a path reaches a file (a link to its folder, a link to the file), the
// file is queued once, and an add of nothing else says it is in the list.
TEST_F(Intake, OneFileIsQueuedOnceWhateverPathReachesIt) {
    const auto ronin = copySample("Real/Ronin (1998).mkv");
    const auto real = ronin.parent_path();
    const auto linked = folder / "Linked";
    std::filesystem::create_directory_symlink(real, linked);
    const auto fileLink = folder / "Links" / "Ronin (1998).mkv";
    std::filesystem::create_directories(fileLink.parent_path());
    std::filesystem::create_symlink(ronin, fileLink);
    const std::optional<std::string> inTheList = "That file is already in the list.";
    struct Case {
        std::string name;
        std::vector<std::filesystem::path> first, then;
        bool settledBetween;                // else both adds are under way at once
        std::optional<std::string> notice; // of the second add, when settled between
    };
    const std::vector<Case> cases{
        {"a folder and a link to it in one add", {}, {real, linked}, true, std::nullopt},
        {"the folder, then a link to it", {real}, {linked}, true, inTheList},
        {"the file, then through a link to its folder", {ronin}, {linked / "Ronin (1998).mkv"}, true, inTheList},
        {"the folder, then a folder holding a link to the file", {real}, {fileLink.parent_path()}, true, inTheList},
        {"both paths, then both again: one file, named once", {real, linked}, {linked, real}, true, inTheList},
        {"the folder and a link to it, added at once", {real}, {linked}, false, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto model = makeModel(false);
        model->addURLs(testCase.first);
        if (testCase.settledBetween) {
            ASSERT_TRUE(waitUntil([&] { return model->items().size() == (testCase.first.empty() ? 0U : 1U); }));
            ASSERT_TRUE(settled(*model));
            model->setDropNotice("an earlier notice");
        }
        model->addURLs(testCase.then);
        ASSERT_TRUE(waitUntil([&] { return !model->items().empty(); }));
        ASSERT_TRUE(settled(*model));
        ASSERT_EQ(model->items().size(), 1U);
        EXPECT_EQ(model->items()[0].status, QueuedFileStatus::ready);
        if (testCase.settledBetween) {
            EXPECT_EQ(model->dropNotice(), testCase.notice);
        }
    }
}

// Two files in one folder whose names differ only in Unicode form (precomposed
// and decomposed: two files on Linux) are two rows however they arrive, neither
// refused as the other; two such names of one file (a hard link) are one row.
TEST_F(Intake, NamesThatDifferOnlyInUnicodeFormAreTwoFilesUnlessOneFileHasBoth) {
    const auto composed = copySample("Twins/Caf\u00e9 (2001).mkv");
    const auto decomposed = copySample("Twins/Cafe\u0301 (2001).mkv");
    const auto twins = composed.parent_path();
    ASSERT_NE(FileIdentity::nodeNow(composed), FileIdentity::nodeNow(decomposed)) << "the file system kept two files";
    const auto linked = copySample("Linked/Caf\u00e9 (2001).mkv");
    const auto linkedAgain = linked.parent_path() / "Cafe\u0301 (2001).mkv";
    std::filesystem::create_hard_link(linked, linkedAgain);
    const std::optional<std::string> inTheList = "That file is already in the list.";
    struct Case {
        std::string name;
        std::vector<std::filesystem::path> first, then;
        std::set<std::filesystem::path> queued;
        std::optional<std::string> notice; // of the second add
    };
    const std::vector<Case> cases{
        {"their folder", {}, {twins}, {composed, decomposed}, std::nullopt},
        {"both files in one drop", {}, {composed, decomposed}, {composed, decomposed}, std::nullopt},
        {"one, then the other", {composed}, {decomposed}, {composed, decomposed}, std::nullopt},
        {"one, then their folder", {decomposed}, {twins}, {composed, decomposed}, std::nullopt},
        {"their folder twice", {twins}, {twins}, {composed, decomposed}, "Those 2 files are already in the list."},
        {"one name of a file, then the other", {linked}, {linkedAgain}, {linked}, inTheList},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto model = makeModel(false);
        model->addURLs(testCase.first);
        ASSERT_TRUE(settled(*model));
        model->setDropNotice("an earlier notice");
        model->addURLs(testCase.then);
        ASSERT_TRUE(waitUntil([&] { return model->dropNotice() != "an earlier notice"; }));
        ASSERT_TRUE(settled(*model));
        std::set<std::filesystem::path> queued;
        for (const auto& file : model->items()) {
            queued.insert(file.url);
            EXPECT_EQ(file.status, QueuedFileStatus::ready) << file.url;
        }
        EXPECT_EQ(queued, testCase.queued);
        EXPECT_EQ(model->items().size(), testCase.queued.size());
        EXPECT_EQ(model->dropNotice(), testCase.notice);
    }
}

// The intake on a fresh ext4 volume (TESSARY_TEST_EXT4_VOLUME), which gives a
// deleted file's node number to the next file made at once. CTest's
// AppModelOnExt4 runs these through on-ext4-volume; elsewhere they skip.
class IntakeOnExt4 : public Intake {
protected:
    void SetUp() override {
        const char* volume = std::getenv("TESSARY_TEST_EXT4_VOLUME");
        if (volume == nullptr) {
            GTEST_SKIP() << "needs an ext4 volume: CTest's AppModelOnExt4 runs it on one (tests/app/model/on-ext4-volume)";
        }
        struct statfs facts {};
        ASSERT_EQ(::statfs(volume, &facts), 0) << volume;
        ASSERT_EQ(facts.f_type, EXT4_SUPER_MAGIC) << volume << " is not an ext4 volume";
        films = std::filesystem::path(volume) / ("Films " + std::to_string(::getpid()));
        std::filesystem::create_directories(films);
        Intake::SetUp();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!films.empty()) std::filesystem::remove_all(films, ignored);
    }

    std::filesystem::path films;
};

// A queued file deleted outside, then a new file made beside it that ext4 gives
// the deleted file's node: the new file is a new row, whether it is dropped or
// its folder is, and no notice calls it a file in the list.
TEST_F(IntakeOnExt4, ANewFileGivenADeletedQueuedFilesNodeIsANewRow) {
    for (const bool byFolder : {false, true}) {
        SCOPED_TRACE(byFolder ? "its folder dropped" : "the file dropped");
        const auto place = films / (byFolder ? "By folder" : "By file");
        std::filesystem::create_directories(place);
        const auto old = place / "Old Film (1990).mkv";
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), old);
        auto model = makeModel(false);
        model->addURLs({old});
        ASSERT_TRUE(waitUntil([&] { return model->items().size() == 1; }));
        ASSERT_TRUE(settled(*model));
        const auto oldNode = FileIdentity::nodeNow(old);
        ASSERT_TRUE(oldNode.has_value());
        ASSERT_EQ(model->items()[0].node, oldNode);

        std::filesystem::remove(old);
        const auto fresh = place / "New Film (2020).mkv";
        std::filesystem::copy_file(TestData::path("ffmpeg-cues.mkv"), fresh);
        ASSERT_EQ(FileIdentity::nodeNow(fresh), oldNode) << "ext4 gave the deleted file's node to the new file";
        model->setDropNotice("an earlier notice");
        model->addURLs({byFolder ? place : fresh});
        ASSERT_TRUE(waitUntil([&] { return model->dropNotice() != "an earlier notice"; }));
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->dropNotice(), std::nullopt);
        ASSERT_EQ(model->items().size(), 2U);
        EXPECT_EQ(model->items()[0].url, old);
        EXPECT_EQ(model->items()[1].url, fresh);
        EXPECT_EQ(model->items()[1].status, QueuedFileStatus::ready);
    }
}

// A queued file replaced under its name by another file moved over it (as a
// download manager upgrading a release does), even by one of the same size and
// date: a drop of its path, by whichever spelling reaches it, reads the new file
// into its row, in its place and with nothing edited for the old file, and says
// so. The new file, dropped again, is the one in the list.
TEST_F(Intake, AQueuedFileReplacedUnderItsNameIsReadAgainInItsRow) {
    enum class Spelling { asQueued, throughDotDot, throughLinkToItsFolder, linkToItsFolderDropped };
    struct Case {
        std::string name;
        bool sameSizeAndDate;
        Spelling spelling;
    };
    const std::vector<Case> cases{
        {"another size and date", false, Spelling::asQueued},
        {"the same size and date", true, Spelling::asQueued},
        {"its path through ..", false, Spelling::throughDotDot},
        {"its path through a symbolic link to its folder", false, Spelling::throughLinkToItsFolder},
        {"the same size and date, through a link to its folder", true, Spelling::throughLinkToItsFolder},
        {"a symbolic link to its folder dropped", false, Spelling::linkToItsFolderDropped},
    };
    int made = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto place = folder / ("Films " + std::to_string(++made));
        const auto old = taggedSample(place / "Film (2001).mkv", "Old synopsis.");
        copySample(place.filename() / "Alpha (2001).mkv");
        copySample(place.filename() / "Omega (2001).mkv");
        const auto incoming = taggedSample(folder / "Incoming" / place.filename() / "Film (2001).mkv",
                                           testCase.sameSizeAndDate ? "New synopsis." : "A longer new synopsis.");
        const auto link = folder / ("Link to " + place.filename().string());
        std::filesystem::create_directory_symlink(place, link);
        auto model = makeModel(false);
        model->addURLs({place});
        ASSERT_TRUE(waitUntil([&] { return model->items().size() == 3; }));
        ASSERT_TRUE(settled(*model));
        ASSERT_EQ(model->items()[1].url, old);
        const UUID replaced = model->items()[1].id;
        const std::vector<UUID> neighbours{model->items()[0].id, model->items()[2].id};
        model->updateMetadata(replaced, MetadataEdits::title("Edited for the old file"));
        model->setSelectedID(replaced);

        if (testCase.sameSizeAndDate) {
            ASSERT_EQ(std::filesystem::file_size(incoming), std::filesystem::file_size(old));
            std::filesystem::last_write_time(incoming, std::filesystem::last_write_time(old));
        }
        std::filesystem::rename(incoming, old);
        std::filesystem::path dropped = old;
        std::filesystem::path readFrom = old;
        switch (testCase.spelling) {
        case Spelling::asQueued: break;
        case Spelling::throughDotDot: dropped = readFrom = place / ".." / place.filename() / old.filename(); break;
        case Spelling::throughLinkToItsFolder: dropped = readFrom = link / old.filename(); break;
        case Spelling::linkToItsFolderDropped:
            dropped = link;
            readFrom = link / old.filename();
            break;
        }
        model->setDropNotice("an earlier notice");
        model->addURLs({dropped});
        ASSERT_TRUE(waitUntil([&] { return model->dropNotice() != "an earlier notice"; }));
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->dropNotice(), "\u201C" "Film (2001).mkv\u201D was replaced by another file since Tessary "
                                       "read it, so it was read again. Changes not saved to the old file were "
                                       "discarded.");
        ASSERT_EQ(model->items().size(), 3U);
        const QueuedFileItem& row = model->items()[1];
        EXPECT_EQ(row.url, readFrom);
        EXPECT_NE(row.id, replaced);
        EXPECT_EQ((std::vector<UUID>{model->items()[0].id, model->items()[2].id}), neighbours);
        EXPECT_EQ(row.node, FileIdentity::nodeNow(old));
        EXPECT_EQ(row.status, QueuedFileStatus::ready);
        EXPECT_EQ(row.metadata.item.summary, testCase.sameSizeAndDate ? "New synopsis." : "A longer new synopsis.");
        EXPECT_EQ(row.metadata.item.title, "Film");
        EXPECT_TRUE(row.editedFields.empty());
        EXPECT_EQ(model->selectedID(), row.id);

        const UUID readAgain = row.id;
        model->setDropNotice("an earlier notice");
        model->addURLs({old});
        ASSERT_TRUE(waitUntil([&] { return model->dropNotice() != "an earlier notice"; }));
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->dropNotice(), "That file is already in the list.");
        ASSERT_EQ(model->items().size(), 3U);
        EXPECT_EQ(model->items()[1].id, readAgain);
    }
}

// A queued file replaced while it is being saved is not read under its save:
// the drop says so and leaves the file to its save. Once the save has ended, a
// drop reads the new file.
TEST(IntakeWhileSaving, AFileReplacedWhileItIsSavedIsReadAgainOnlyAfterItsSave) {
    SavingTestSupport::SavingHarness harness;
    TessaryModel& model = *harness.model;
    const auto film = taggedSample(harness.folder / "Films" / "Film (2001).mkv", "Old synopsis.");
    const auto incoming = taggedSample(harness.folder / "Incoming" / "Film (2001).mkv", "New synopsis.");
    model.addURLs({film});
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 1; }));
    ASSERT_TRUE(settled(model));
    const UUID saved = model.items()[0].id;
    harness.services->script(SavingTestSupport::succeeding());
    harness.services->writeGate.close();
    model.tagItem(saved);
    ASSERT_TRUE(waitUntil([&] { return harness.services->writeGate.waiting() == 1; }));

    std::filesystem::rename(incoming, film);
    model.setDropNotice("an earlier notice");
    model.addURLs({film});
    ASSERT_TRUE(waitUntil([&] { return model.dropNotice() != "an earlier notice"; }));
    EXPECT_EQ(model.dropNotice(), "\u201C" "Film (2001).mkv\u201D was replaced by another file since Tessary read "
                                  "it, but it is being saved now. Add it again once the save has ended.");
    ASSERT_EQ(model.items().size(), 1U);
    EXPECT_EQ(model.items()[0].id, saved);
    EXPECT_EQ(model.items()[0].status, QueuedFileStatus::writing);
    harness.services->writeGate.open();
    ASSERT_TRUE(harness.batchEnds());

    model.setDropNotice("an earlier notice");
    model.addURLs({film});
    ASSERT_TRUE(waitUntil([&] { return model.dropNotice() != "an earlier notice"; }));
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(model.items().size(), 1U);
    EXPECT_NE(model.items()[0].id, saved);
    EXPECT_EQ(model.items()[0].metadata.item.summary, "New synopsis.");
}

// Clearing the list while a drop's folders are still being walked: none of their
// files ever arrives, and only the walks running at the clear are ended.
TEST_F(Intake, AClearEndsTheFolderWalksStillRunning) {
    auto model = makeModel(false);
    const std::vector<std::filesystem::path> folders{folder / "One", folder / "Two"};
    for (int i = 0; i < 2500; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Film %04d (2001).mkv", i);
        folder.write(folders[i % 2] / name, "not Matroska");
    }
    std::size_t mostQueued = 0;
    QObject::connect(model.get(), &TessaryModel::itemsChanged,
                     [&] { mostQueued = std::max(mostQueued, model->items().size()); });
    bool appended = false;
    model->addURLs(folders, [&] { appended = true; });
    // What the walk finds comes back by a call this thread has not taken yet.
    ASSERT_EQ(model->runningWorkCount(), 1U);
    model->clearQueue();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(mostQueued, 0U);
    EXPECT_TRUE(appended) << "an add that brings nothing is done all the same";
    EXPECT_EQ(model->dropNotice(), std::nullopt);

    model->addURLs({folders[0]});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 1250; }));
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->items().size(), 1250U);
}

// A file removed while a drop that holds it is still being walked does not come
// back with that drop, whatever path the drop reaches it by; the drop's other
// files arrive, and the drop does not call it a file in the list.
TEST_F(Intake, AFileRemovedWhileADropIsWalkedDoesNotComeBackWithIt) {
    const auto ronin = copySample("Real/Ronin (1998).mkv");
    const auto heat = copySample("Real/Heat (1995).mkv");
    const auto linked = folder / "Linked";
    std::filesystem::create_directory_symlink(ronin.parent_path(), linked);
    struct Case {
        std::string name;
        std::vector<std::filesystem::path> dropped;
        std::vector<std::filesystem::path> queued; // once the drop has settled
    };
    const std::vector<Case> cases{
        {"its folder", {ronin.parent_path()}, {heat}},
        {"a link to its folder", {linked}, {linked / "Heat (1995).mkv"}},
        {"the file alone", {ronin}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto model = makeModel(false);
        model->addURLs({ronin});
        ASSERT_TRUE(waitUntil([&] { return model->items().size() == 1; }));
        ASSERT_TRUE(settled(*model));
        model->setDropNotice("an earlier notice");
        model->addURLs(testCase.dropped);
        ASSERT_EQ(model->runningWorkCount(), 1U) << "the drop is still being walked";
        model->removeItem(model->items()[0].id);
        ASSERT_TRUE(settled(*model));
        std::vector<std::filesystem::path> queued;
        for (const auto& file : model->items()) queued.push_back(file.url);
        EXPECT_EQ(queued, testCase.queued);
        EXPECT_EQ(model->dropNotice(), std::nullopt);
    }
}

// A slice tells the files it queued or read as it goes, in groups of 16 at most,
// each read group as one change naming exactly its rows, so that the window
// re-applies those rows alone and what the views do for them counts in the slice.
TEST_F(Intake, ASliceTellsItsFilesInGroupsNamingTheirRows) {
    struct Change {
        std::size_t filesRead = 0;
        std::set<UUID> named;
    };
    std::vector<std::filesystem::path> many;
    for (int i = 0; i < 40; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Film %04d (2001).mkv", i);
        many.push_back(folder.write(std::filesystem::path("Many") / name, "not Matroska"));
    }
    const std::vector<std::vector<std::filesystem::path>> drops{{film}, {film, trailer, corrupt}, many};
    for (const auto& files : drops) {
        SCOPED_TRACE(files.size());
        // One slice queues the drop. The reads wait for the beat, or the run's end,
        // but a slice that runs anyway (the one after the walk's) takes those read
        // by then: the reads may come in more than one slice.
        auto model = makeModel(false, nullptr, {.slice = 1h, .firstSlice = 1h, .readBeat = 1h});
        std::vector<std::size_t> inserted; // the rows of each insertion
        QObject::connect(&model->queue(), &FileQueue::rowsInserted,
                         [&](const QModelIndex&, int first, int last) { inserted.push_back(last - first + 1); });
        // Each queue change that took files out of the reading state, with the rows it told changed.
        std::vector<Change> changes;
        std::set<UUID> named;
        std::size_t readSoFar = 0;
        QObject::connect(&model->queue(), &FileQueue::dataChanged, [&](const QModelIndex& top, const QModelIndex& bottom) {
            for (int row = top.row(); row <= bottom.row(); ++row) {
                named.insert(model->items()[static_cast<std::size_t>(row)].id);
            }
        });
        QObject::connect(model.get(), &TessaryModel::itemsChanged, [&] {
            const auto read = static_cast<std::size_t>(std::ranges::count_if(
                model->items(), [](const QueuedFileItem& file) { return file.status != QueuedFileStatus::reading; }));
            if (read != readSoFar) changes.push_back({.filesRead = read - readSoFar, .named = named});
            named.clear();
            readSoFar = read;
        });
        model->addURLs(files);
        ASSERT_TRUE(waitUntil([&] { return model->items().size() == files.size() && readSoFar == files.size(); }));
        ASSERT_TRUE(settled(*model));
        std::vector<std::size_t> groups;
        for (std::size_t left = files.size(); left > 0; left -= std::min<std::size_t>(left, 16)) {
            groups.push_back(std::min<std::size_t>(left, 16));
        }
        EXPECT_EQ(inserted, groups);
        ASSERT_GE(changes.size(), groups.size());
        std::set<UUID> queued;
        for (const auto& file : model->items()) queued.insert(file.id);
        std::set<UUID> told;
        for (const Change& change : changes) {
            EXPECT_LE(change.filesRead, 16u);
            EXPECT_EQ(change.named.size(), change.filesRead)
                << "a change tells the rows of the files it read, and only those";
            told.insert(change.named.begin(), change.named.end());
        }
        EXPECT_EQ(told, queued);
    }
}

TEST_F(Intake, OneAutomaticLookupGetsTheDropWithWhatTheTagsSaved) {
    auto engine = std::make_shared<ScriptedLookupEngine>();
    auto model = makeModel(true, engine);
    model->addURLs({filmFolder});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 3; }));
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(engine->batches().size(), 1u);
    std::vector<UUID> queued;
    for (const auto& file : model->items()) queued.push_back(file.id);
    // The failed file is looked up too; the lookup decides who takes part.
    EXPECT_EQ(engine->batches()[0], queued);
    for (const auto& input : engine->lastBatchInputs()) {
        SCOPED_TRACE(input.url.string());
        if (input.url == film) {
            EXPECT_TRUE(input.savedFields.contains(MetadataFieldKey::summary));
            EXPECT_NE(input.existingMKV, nullptr);
        } else {
            EXPECT_TRUE(input.savedFields.empty());
        }
    }
    EXPECT_TRUE(item(*model, film).matchStatus.isMatched());
    EXPECT_FALSE(model->isLookingUp());

    // Without a usable key the files end ready and nothing is looked up.
    model->settings().setUseOwnTMDBKey(true);
    model->addURLs({copySample("Other/Other (2001).mkv")});
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 4; }));
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(engine->batches().size(), 1u);
    EXPECT_EQ(model->items().back().status, QueuedFileStatus::ready);
}

} // namespace
} // namespace tessary
