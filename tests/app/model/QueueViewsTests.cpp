/*
 * Checks what the queue shows and what it reports when it changes. The first tests build queued
 * files by hand and compare their badges, section keys and one-line summaries with fixed texts.
 * The QueueViews tests go through the model, covering grouping, selection, clearing and the count
 * of chapter renames. The last ones record the row signals of the queue and compare its path index
 * with a plain search through its files, after each kind of change. Signals are collected in
 * order, because that order is part of what is checked.
 */
#include "ModelTestSupport.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/ByteCountText.hpp"
#include "Tagging/SidecarWriteReport.hpp"
#include "support/BareMetadata.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The queue as the windows show it: badges, sections, status lines, removal.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::film;
using testing::ScratchFolder;

// Season, number and year stay unset when not given, so a row can test what the texts fall back
// to. The collection is set in every case, even with an empty title.
MediaMetadata episodeOf(std::string series, std::optional<std::int64_t> season, std::optional<std::int64_t> number,
                        std::optional<std::int64_t> year = std::nullopt) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::episode();
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = std::move(series)};
    if (year) {
        metadata.collection->releaseDate = PartialDate{.year = *year};
    }
    if (season) {
        metadata.season = SeasonMetadata{.number = *season, .title = {}};
    }
    metadata.item.episodeNumber = number;
    return metadata;
}

// No parent and an empty parent title are different inputs: the first leaves the reference unset,
// the second makes a reference with an empty title. The badge table expects the section Films for
// both.
MediaMetadata extra(ExtraScope scope, ExtraCategory category, std::optional<std::string> parent) {
    MediaMetadata metadata;
    std::optional<ParentRef> reference;
    if (parent) {
        reference = ParentRef{.title = *parent};
    }
    metadata.kind = MediaKind::extra(scope, category, reference);
    return metadata;
}

// The path is only a name to build texts from; the tests put no file there.
QueuedFileItem item(std::string name, MediaMetadata metadata) {
    return QueuedFileItem::added("/media/" + name, std::move(metadata));
}

TagWriteOptions options(bool embedded, bool nfo, bool art) {
    TagWriteOptions result{};
    result.writeEmbeddedTags = embedded;
    result.writeSidecarNFO = nfo;
    result.writeSidecarArtwork = art;
    return result;
}

TEST(QueuedFileTexts, BadgesKeysAndTitlesFollowTheKind) {
    MediaMetadata alternate = episodeOf("Show", 1, 1);
    // Only the kind is replaced. Collection and season stay, so the alternate cut keeps the
    // section of its show while its badge changes.
    alternate.kind = MediaKind::tvAlternateCut("Extended");
    struct Row {
        MediaMetadata metadata;
        std::string badge, key, title;
    };
    // Keys pad the season to three digits, so they sort as text: season 3 gives 003 and season 12
    // gives 012. Season 0 reads as Specials, and a missing season counts as season 1. The SxxExx
    // badge needs both numbers; without either it is plain Episode. An extra takes the key of its
    // parent film, so the trailer lands in the section of Zorro. An empty series title becomes TV
    // Show.
    const std::vector<Row> rows{
        {film("Zorro"), "Film", "FILM|Zorro", "Film · Zorro"},
        {film("Zorro", "Director's Cut"), "Director's Cut", "FILM|Zorro", "Film · Zorro"},
        {film(""), "Film", "FILM|file.mkv", "Film · file.mkv"},
        {episodeOf("Show", 3, 12, 2019), "S03E12", "TV|Show (2019)|003|Season 3", "Show (2019) · Season 3"},
        {episodeOf("Show", 1, std::nullopt), "Episode", "TV|Show|001|Season 1", "Show · Season 1"},
        {episodeOf("", 0, 1, 2019), "S00E01", "TV|TV Show (2019)|000|Specials", "TV Show (2019) · Specials"},
        {episodeOf("Show", std::nullopt, 2), "Episode", "TV|Show|001|Season 1", "Show · Season 1"},
        {episodeOf("Show", 12, 1), "S12E01", "TV|Show|012|Season 12", "Show · Season 12"},
        {alternate, "Alternative version", "TV|Show|001|Season 1", "Show · Season 1"},
        {extra(ExtraScope::film, ExtraCategory::trailer, "Zorro"), "Trailer", "FILM|Zorro", "Film · Zorro"},
        {extra(ExtraScope::film, ExtraCategory::other, ""), "Extra", "FILM|Films", "Film · Films"},
        {extra(ExtraScope::film, ExtraCategory::behindTheScenes, std::nullopt), "Behind the Scenes", "FILM|Films",
         "Film · Films"},
    };
    for (const auto& row : rows) {
        // Every row has the same file name, which is what the film with an empty title falls back
        // to.
        const QueuedFileItem queued = item("file.mkv", row.metadata);
        EXPECT_EQ(queued.badgeText(), row.badge) << row.key;
        EXPECT_EQ(queued.groupKey(), row.key);
        EXPECT_EQ(queued.groupDisplayTitle(), row.title) << row.key;
    }
}

TEST(QueuedFileTexts, AnExtraStartsAsAnExtraOfNoParent) {
    const QueuedFileItem queued = item("trailer.mkv", extra(ExtraScope::film, ExtraCategory::trailer, "Zorro"));
    // The trailer category and the parent Zorro are in the metadata, yet the match status starts
    // with category other and no parent title. A film starts as not looked up instead.
    EXPECT_EQ(queued.matchStatus, MatchStatus::extra(ExtraMatchInfo{.category = ExtraCategory::other}));
    EXPECT_EQ(item("film.mkv", film("Zorro")).matchStatus, MatchStatus::notLookedUp());
}

TEST(QueuedFileTexts, EveryStatusHasItsSummary) {
    MatroskaFile sized;
    sized.fileSize = 1'234'567;
    // Takes the file by value and returns the changed copy, so the shared film and extra stay as
    // they were for the later rows.
    auto with = [](QueuedFileItem queued, auto change) {
        change(queued);
        return queued;
    };
    const QueuedFileItem filmItem = item("film.mkv", film("Zorro"));
    const QueuedFileItem extraItem = item("x.mkv", extra(ExtraScope::film, ExtraCategory::trailer, "Zorro"));
    struct Row {
        QueuedFileItem queued;
        TagWriteOptions options;
        std::string summary;
    };
    // The file's status is what picks the text first. Writing shows its stage and byte counts if
    // there are any, failed shows its own error title before the general text, and finished adds
    // the time, 2.345 seconds reading as 2.3 s, and the sidecars. Only the ready rows depend on
    // the match status and the write options: a match, a missing match or a running lookup takes
    // the line, otherwise it lists size and targets. 1,234,567 bytes read as 1.2 MB, and an extra
    // not looked up says no NFO where a film says NFO.
    const std::vector<Row> rows{
        {filmItem, options(false, false, false), "Reading file details…"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::writing; }), {}, "Writing details and verifying…"},
        {with(filmItem,
              [](auto& q) {
                  q.status = QueuedFileStatus::writing;
                  q.writeStage = WriteStageText{.stage = "Checking before writing", .byteCounts = "25 of 50 MB"};
              }),
         {}, "Checking before writing \u00B7 25 of 50 MB"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::failed; }), {},
         "Writing stopped — original restored"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::failed; q.errorTitle = "Couldn't read"; }), {},
         "Couldn't read"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::finished; }), {}, "Saved · verified"},
        {with(filmItem,
              [](auto& q) {
                  q.status = QueuedFileStatus::finished;
                  q.writeDuration = 2.345;
                  q.writtenSidecarCount = 2;
              }),
         {}, "Saved in 2.3 s · " + SidecarWriteReport::outcomeSummary(2, 0).value()},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::ready; }), options(false, false, false), "MKV"},
        {with(filmItem, [&](auto& q) { q.status = QueuedFileStatus::ready; q.parsedMKV = sized; }),
         options(true, true, false), "1.2 MB · In file · NFO"},
        {with(extraItem,
              [&](auto& q) {
                  q.status = QueuedFileStatus::ready;
                  q.parsedMKV = sized;
                  q.matchStatus = MatchStatus::notLookedUp();
              }),
         options(true, true, false), "1.2 MB · In file · no NFO"},
        {with(extraItem, [](auto& q) { q.status = QueuedFileStatus::ready; }), {}, "Extra for Extra"},
        {with(filmItem,
              [](auto& q) {
                  q.status = QueuedFileStatus::ready;
                  q.matchStatus = MatchStatus::extra({.parentTitle = "Zorro", .category = ExtraCategory::trailer});
              }),
         {}, "Extra for Zorro"},
        {with(filmItem,
              [](auto& q) {
                  q.status = QueuedFileStatus::ready;
                  q.matchStatus = MatchStatus::needsMatch({.reason = "No film called that."});
              }),
         {}, "No film called that."},
        {with(filmItem,
              [](auto& q) {
                  q.status = QueuedFileStatus::ready;
                  q.matchStatus = MatchStatus::matched(
                      {.method = MatchMethod::bySearch, .isFilm = true, .tmdbID = 9, .title = "Zorro", .year = 1998});
              }),
         {}, "Zorro (1998)"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::ready; q.matchStatus = MatchStatus::lookingUp(); }),
         {}, "Looking up on TMDB…"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.queued.oneLineSummary(row.options), row.summary);
    }
}

TEST(QueuedFileTexts, SummariesCountTheChapterRenamesOfARealFile) {
    QueuedFileItem queued = item("ffmpeg-chapters.mkv", film("Zorro"));
    queued.status = QueuedFileStatus::ready;
    queued.parsedMKV = MatroskaParser::parse(TestData::path("ffmpeg-chapters.mkv"), ClusterScan::automatic);
    // The import offers two names, but only one counts as a rename. The test sets no planned count
    // itself, so the summary has to arrive at the number from the import and the parsed chapters.
    queued.chapterImport = ChapterImport{.chapters = {{.startNs = 0, .name = "Opening"},
                                                      {.startNs = 1'000'000'000, .name = "Finale"}},
                                         .sourceFileName = "chapters.txt",
                                         .mode = ChapterImportMode::namesOnly};
    EXPECT_EQ(queued.oneLineSummary(options(false, false, false)),
              ByteCountText::fileStyle(queued.parsedMKV->fileSize) + " · 1 chapter renamed");
    // An edit by hand at index 0 adds to the import, and the count goes from 1 to 2. The text for
    // a missing match then takes the place of the size, with the renames still after it.
    queued.chapterNameEdits = {{0, "Start"}};
    queued.matchStatus = MatchStatus::needsMatch({.reason = "No match."});
    EXPECT_EQ(queued.oneLineSummary({}), "No match. · 2 chapters renamed");
    // A lookup under way never shows the renames.
    queued.matchStatus = MatchStatus::lookingUp();
    EXPECT_EQ(queued.oneLineSummary({}), "Looking up on TMDB…");
}

// Units are decimal, so 1,000 bytes make a kilobyte. Kilobytes show no decimals, megabytes one and
// gigabytes two: 3,456,000,000 bytes read as 3.46 GB. Rounding may move up a unit, as 999,999
// bytes read as 1.0 MB and not as 1000 KB.
TEST(ByteCounts, ReadAsAFileManagerShowsThem) {
    EXPECT_EQ(ByteCountText::fileStyle(1), "1 byte");
    EXPECT_EQ(ByteCountText::fileStyle(999), "999 bytes");
    EXPECT_EQ(ByteCountText::fileStyle(532'400), "532 KB");
    EXPECT_EQ(ByteCountText::fileStyle(999'999), "1.0 MB");
    EXPECT_EQ(ByteCountText::fileStyle(3'456'000'000), "3.46 GB");
}

class QueueViews : public ::testing::Test {
protected:
    void queue(std::vector<QueuedFileItem> items) { model.setItems(std::move(items)); }
    std::vector<std::string> names(const FileGroup& group) {
        std::vector<std::string> result;
        for (const auto& queued : group.items) {
            result.push_back(queued->url.filename().string());
        }
        return result;
    }

    // Declared before the model, which is set up from it. Members are built in this order and
    // destroyed in reverse, so the folder outlives the model.
    ScratchFolder folder;
    TessaryModel model{setupIn(folder)};
};

TEST_F(QueueViews, GroupsSortByKeyAndFilesByKindThenName) {
    queue({item("Episode 10.mkv", episodeOf("Show", 1, 10)), item("alpha.mkv", film("alpha")),
           item("Zorro trailer.mkv", extra(ExtraScope::film, ExtraCategory::trailer, "Zorro")),
           item("Zorro.mkv", film("Zorro")), item("Episode 2.mkv", episodeOf("Show", 1, 2)),
           item("Special.mkv", episodeOf("Show", 0, 1)), item("zorro-dc.mkv", film("Zorro", "DC"))});
    const auto groups = model.groupedItems();
    std::vector<std::string> keys;
    for (const auto& group : groups) {
        keys.push_back(group.id);
    }
    // Keys compare by character code, so the capital Z of Zorro comes before the small a of alpha.
    // The padded 000 puts Specials ahead of Season 1.
    EXPECT_EQ(keys, (std::vector<std::string>{"FILM|Zorro", "FILM|alpha", "TV|Show|000|Specials",
                                              "TV|Show|001|Season 1"}));
    // The extra comes after both cuts of its film, whatever its name.
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"Zorro.mkv", "zorro-dc.mkv", "Zorro trailer.mkv"}));
    // Numbers in names compare by value: 2 comes before 10, where plain text order would put 10
    // first.
    EXPECT_EQ(names(groups[3]), (std::vector<std::string>{"Episode 2.mkv", "Episode 10.mkv"}));
    EXPECT_EQ(groups[3].title, "Show · Season 1");
}

TEST_F(QueueViews, RemovalKeepsOrMovesTheSelection) {
    // An empty queue has neither a selected file nor any section.
    EXPECT_FALSE(model.selectedItem());
    EXPECT_TRUE(model.groupedItems().empty());
    queue({item("a.mkv", film("A")), item("b.mkv", film("B")), item("c.mkv", film("C"))});
    // The ids are taken before any removal, because positions in the list shift as files leave.
    const UUID a = model.items()[0].id, b = model.items()[1].id, c = model.items()[2].id;
    model.modifyItem(b, [](QueuedFileItem& q) { q.status = QueuedFileStatus::ready; });
    EXPECT_EQ(model.readyItems().size(), 1u);
    EXPECT_EQ(model.selectedItem()->id, a); // no selection shows the first file

    model.setSelectedID(c);
    // Removing a file that is not selected leaves the selection alone, even though the selected
    // file moves up a row.
    model.removeItem(a);
    EXPECT_EQ(model.selectedID(), c);
    // Now the selected file itself goes, and the selection moves to the one file left. Once that
    // is removed too, no id stays selected.
    model.removeItem(c);
    EXPECT_EQ(model.selectedID(), b);
    EXPECT_EQ(model.selectedItem()->id, b);
    model.removeItem(b);
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_TRUE(model.items().empty());
    // A result for a removed file finds nothing.
    EXPECT_FALSE(model.modifyItem(b, [](QueuedFileItem& q) { q.status = QueuedFileStatus::failed; }));
}

TEST_F(QueueViews, ClearingTheQueueWaitsForTheBatchButTheSavedListDoesNot) {
    queue({item("a.mkv", film("A"))});
    model.setFinished({FinishedTagRecord{.id = UUID::random(), .fileName = "a.mkv", .outputURL = "/media/a.mkv", .summary = "A"}});
    // Set so that the last check has something to clear: clearing the queue also takes away the
    // lookup banner.
    model.setLookupProblem(LookupBannerProblem{.id = UUID::random(), .message = "No key."});
    model.setWritingBatch(true);
    // While a batch is writing, this call leaves the queue as it is; the same call after the batch
    // empties it.
    model.clearQueue();
    EXPECT_EQ(model.items().size(), 1u);
    model.clearFinished();
    EXPECT_TRUE(model.finished().empty());
    model.setWritingBatch(false);
    model.clearQueue();
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.lookupProblem(), std::nullopt);
}


// The count of the renames a save would make is kept with the file through every
// change of its chapters, from its read on; the status line reads that count.
TEST_F(QueueViews, TheStatusLineKeepsCountOfChapterRenamesThroughEveryChange) {
    const auto path = folder / "Film.mkv";
    std::filesystem::copy_file(TestData::path("chapters-flat.mkv"), path);
    // The file is read in the background, so the test waits until it is ready before touching its
    // chapters.
    model.addURLs({path});
    ASSERT_TRUE(waitUntil(
        [&] { return !model.items().empty() && model.items().front().status == QueuedFileStatus::ready; }));
    const UUID id = model.items().front().id;
    // A fixed match status pins the first half of the line, so only the part about renames varies
    // below.
    model.modifyItem(id, [](QueuedFileItem& q) { q.matchStatus = MatchStatus::needsMatch({.reason = "No match."}); });
    // Looks the file up anew at each call instead of holding a reference, which a change to the
    // queue could leave stale. The file must still be queued, as the result of the search is
    // dereferenced unchecked.
    const auto current = [&]() -> const QueuedFileItem& {
        return *std::ranges::find(model.items(), id, &QueuedFileItem::id);
    };
    // The kept count, which must be what listing the renames finds.
    const auto kept = [&]() -> std::size_t {
        const QueuedFileItem& now = current();
        // The planner takes edits as an optional, so an empty set of edits is passed as none.
        const auto edits = now.chapterNameEdits.empty() ? std::nullopt : std::optional(now.chapterNameEdits);
        const auto listed = ChapterImporter::plannedRenames(now.chapterImport, edits, now.parsedMKV->chapters.editions);
        EXPECT_EQ(now.plannedChapterRenames, listed.size());
        // A missing count turns into 99, which no expectation below accepts, so it can't pass for
        // a count of zero.
        return now.plannedChapterRenames.value_or(99);
    };
    const auto summary = [&] { return current().oneLineSummary({}); };

    EXPECT_EQ(kept(), 0u);
    EXPECT_EQ(summary(), "No match.");
    model.importChapters(TestData::path("chapters/four-utf8.txt"), id);
    EXPECT_EQ(kept(), 4u);
    EXPECT_EQ(summary(), "No match. · 4 chapters renamed");
    model.setChapterName("Arrival", 1, id); // the file's own name, over the imported one
    EXPECT_EQ(kept(), 3u);
    EXPECT_EQ(summary(), "No match. · 3 chapters renamed");
    // Without the edit the imported name applies again, and the count returns from 3 to 4.
    model.revertChapterName(1, id);
    EXPECT_EQ(kept(), 4u);
    // Replacing the chapters instead of only naming them leaves the count at 4 for this import.
    model.setChapterImportReplaces(true, id);
    EXPECT_EQ(kept(), 4u);
    model.clearChapterImport(id);
    EXPECT_EQ(kept(), 0u);
    EXPECT_EQ(summary(), "No match.");
    // An edit with no import counts as well, and the line uses the singular for one chapter.
    model.setChapterName("Opening", 0, id);
    EXPECT_EQ(kept(), 1u);
    EXPECT_EQ(summary(), "No match. · 1 chapter renamed");
    model.tidyChapterNames(id);
    // Only a lower bound is set for tidying, but the helper still demands that the kept count
    // equals the listed renames.
    EXPECT_GE(kept(), 1u);

    // The line tells the kept count, whatever the chapters hold.
    QueuedFileItem counted = current();
    counted.plannedChapterRenames = 7;
    EXPECT_EQ(counted.oneLineSummary({}), "No match. · 7 chapters renamed");
}

// What the queue told, one row signal a line: its kind and the rows it names.
struct Told {
    std::string kind;
    // Stays at -1 for reset and done, which name no rows.
    int first = -1;
    int last = -1;
    bool operator==(const Told&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Told.
// Failed comparisons then print lines such as changed 0-2 instead of raw bytes.
void PrintTo(const Told& told, std::ostream* out) { *out << told.kind << " " << told.first << "-" << told.last; }

// Turns the signals of the queue, and the model's own itemsChanged as done, into one list in the
// order they arrive. The connections capture this object's address, so it must stay where it was
// built; its QObject member already rules out copying.
class QueueRecorder {
public:
    explicit QueueRecorder(const TessaryModel& model) {
        const FileQueue* queue = &model.queue();
        QObject::connect(queue, &FileQueue::dataChanged, &context_, [this](const QModelIndex& a, const QModelIndex& b) {
            told_.push_back({"changed", a.row(), b.row()});
        });
        QObject::connect(queue, &FileQueue::rowsInserted, &context_,
                         [this](const QModelIndex&, int a, int b) { told_.push_back({"inserted", a, b}); });
        QObject::connect(queue, &FileQueue::rowsRemoved, &context_,
                         [this](const QModelIndex&, int a, int b) { told_.push_back({"removed", a, b}); });
        QObject::connect(queue, &FileQueue::modelReset, &context_, [this] { told_.push_back({"reset"}); });
        // One signal can carry several files, and each becomes an entry of its own with a single
        // row.
        QObject::connect(queue, &FileQueue::filesReplaced, &context_, [this](const std::vector<ReplacedFile>& files) {
            for (const auto& file : files) {
                const int row = static_cast<int>(file.row);
                told_.push_back({"replaced", row, row});
            }
        });
        QObject::connect(&model, &TessaryModel::itemsChanged, &context_, [this] { told_.push_back({"done"}); });
    }
    // Hands over the list and leaves it empty, so each check sees only what was told since the one
    // before.
    std::vector<Told> take() { return std::exchange(told_, {}); }

private:
    // The receiver of every connection: Qt drops them when it is destroyed, so no signal reaches a
    // recorder that is gone.
    QObject context_;
    std::vector<Told> told_;
};

// Every change of the queue is told as the rows it touched, then once as done;
// no other file's row is told, and the counts by status follow.
TEST_F(QueueViews, ChangesAreToldAsTheRowsTheyTouch) {
    QueueRecorder recorder(model);
    // Compares the count the queue keeps for each status with a fresh count over the files, and
    // the row it gives for each id with the real position.
    const auto countsAgree = [&] {
        for (const auto status : {QueuedFileStatus::reading, QueuedFileStatus::ready, QueuedFileStatus::writing,
                                  QueuedFileStatus::finished, QueuedFileStatus::failed}) {
            EXPECT_EQ(model.queue().count(status),
                      static_cast<std::size_t>(std::ranges::count(model.items(), status, &QueuedFileItem::status)));
        }
        for (std::size_t row = 0; row < model.items().size(); ++row) {
            EXPECT_EQ(model.queue().rowOf(model.items()[row].id), row);
        }
    };
    using T = std::vector<Told>;
    queue({item("a.mkv", film("A")), item("b.mkv", film("B")), item("c.mkv", film("C"))});
    EXPECT_EQ(recorder.take(), (T{{"inserted", 0, 2}, {"done"}}));
    const UUID a = model.items()[0].id;
    const UUID b = model.items()[1].id;
    const UUID c = model.items()[2].id;

    model.modifyItem(b, [](QueuedFileItem& q) { q.status = QueuedFileStatus::writing; });
    EXPECT_EQ(recorder.take(), (T{{"changed", 1, 1}, {"done"}}));
    countsAgree();
    model.updateMetadata(a, MetadataFieldKey::title, [](MediaMetadata& metadata) { metadata.item.title = "Another"; });
    EXPECT_EQ(recorder.take(), (T{{"changed", 0, 0}, {"done"}}));
    // An id that is not queued returns false and tells nothing, not even done.
    EXPECT_FALSE(model.modifyItem(UUID::random(), [](QueuedFileItem&) {}));
    EXPECT_TRUE(recorder.take().empty());

    // The same files again are told changed; one gone and one new as exactly that.
    auto same = model.items();
    model.setItems(same);
    EXPECT_EQ(recorder.take(), (T{{"changed", 0, 2}, {"done"}}));
    same.erase(same.begin() + 1);
    same.push_back(item("d.mkv", film("D")));
    model.setItems(same);
    // Rows are numbered as they stand at each signal. B leaves row 1 first, then A and C are told
    // changed at their new rows 0 and 1, and D comes in at row 2.
    EXPECT_EQ(recorder.take(), (T{{"removed", 1, 1}, {"changed", 0, 1}, {"inserted", 2, 2}, {"done"}}));
    countsAgree();
    // Another order is a reset.
    std::ranges::reverse(same);
    model.setItems(same);
    EXPECT_EQ(recorder.take(), (T{{"reset"}, {"done"}}));
    countsAgree();

    // After the reversal the order is D, C, A, so C leaves from row 1.
    model.removeItem(c);
    EXPECT_EQ(recorder.take(), (T{{"removed", 1, 1}, {"done"}}));
    countsAgree();
    // B left through setItems and C through removeItem; neither id may still be found.
    EXPECT_EQ(model.queue().find(b), nullptr);
    EXPECT_EQ(model.queue().find(c), nullptr);

    // A drop and its read: the new file's row alone.
    model.settings().setLookupOnAdd(false);
    const auto path = folder / "Dropped.mkv";
    std::filesystem::copy_file(TestData::path("chapters-flat.mkv"), path);
    model.addURLs({path});
    ASSERT_TRUE(waitUntil(
        [&] { return model.items().size() == 3 && model.items().back().status == QueuedFileStatus::ready; }));
    // Waits for the remaining work before the signals are taken, so late ones are checked here and
    // don't spill into the next step.
    ASSERT_TRUE(settled(model));
    for (const Told& told : recorder.take()) {
        // Done has no rows, so its -1 would fail the check for row 2. D and A hold rows 0 and 1,
        // which makes 2 the only row the new file may touch.
        if (told.kind == "done") continue;
        EXPECT_EQ(told.first, 2) << told.kind;
        EXPECT_EQ(told.last, 2) << told.kind;
    }
    countsAgree();
    // Its file replaced under its name and dropped again: another file in its
    // row, told as that row's file replaced and the row changed, then read there.
    const auto replacement = folder / "Replacement.mkv";
    std::filesystem::copy_file(TestData::path("chapters-flat.mkv"), replacement);
    // Renaming over the old file keeps the path but puts a different file behind it.
    std::filesystem::rename(replacement, path);
    model.addURLs({path});
    ASSERT_TRUE(waitUntil([&] { return model.dropNotice().has_value(); }));
    ASSERT_TRUE(settled(model));
    const std::vector<Told> again = recorder.take();
    // Three signals for the replacement and at least one for the read after it. The assertion also
    // keeps the range of three taken below inside the list.
    ASSERT_GE(again.size(), 4U);
    // Only the opening three are fixed in order; how many signals the read sends is left open, as
    // long as they name row 2.
    EXPECT_EQ((T(again.begin(), again.begin() + 3)), (T{{"replaced", 2, 2}, {"changed", 2, 2}, {"done"}}));
    for (const Told& told : again) {
        if (told.kind == "done") continue;
        EXPECT_EQ(told.first, 2) << told.kind;
        EXPECT_EQ(told.last, 2) << told.kind;
    }
    EXPECT_EQ(model.items().back().status, QueuedFileStatus::ready);
    countsAgree();
    model.clearQueue();
    // Clearing tells one removed run over all three rows, not one signal for each file.
    EXPECT_EQ(recorder.take(), (T{{"removed", 0, 2}, {"done"}}));
    countsAgree();
}

// Several files changed at once are told as runs of neighbouring rows, each file
// once.
TEST(FileQueueRows, SeveralRowsAreToldAsRuns) {
    FileQueue queue;
    std::vector<Told> told;
    QObject::connect(&queue, &FileQueue::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { told.push_back({"changed", a.row(), b.row()}); });
    std::vector<QueuedFileItem> files(7);
    for (std::size_t k = 0; k < files.size(); ++k) files[k].url = "/f/" + std::to_string(k) + ".mkv";
    queue.append(files);
    // Rows may come unsorted and repeated: 5, 1, 2, 5, 6 is told as the runs 1-2 and 5-6, with row
    // 5 only once.
    queue.changed({5, 1, 2, 5, 6});
    EXPECT_EQ(told, (std::vector<Told>{{"changed", 1, 2}, {"changed", 5, 6}}));
    told.clear();
    // The callback returns whether it changed the file. File 3 returns false, so it is not told
    // and splits the rows into 0-2 and 4-6.
    queue.changeEach([](QueuedFileItem& file) {
        if (file.url.stem() == "3") return false;
        file.status = QueuedFileStatus::ready;
        return true;
    });
    EXPECT_EQ(told, (std::vector<Told>{{"changed", 0, 2}, {"changed", 4, 6}}));
    EXPECT_EQ(queue.count(QueuedFileStatus::ready), 6u);
    // The skipped file keeps the status a new item starts with.
    EXPECT_EQ(queue.count(QueuedFileStatus::reading), 1u);
}

// The queue's index by lexical path, node and name follows every kind of change:
// after each, every key ever used finds exactly the queued files that have it.
TEST(FileQueuePaths, TheIndexFollowsEveryChange) {
    using FileIdentity::FileNode;
    FileQueue queue;
    // These sets only grow. A path or node that no queued file has any more is still looked up
    // after each later step, and must then find nothing.
    std::set<std::string> paths;
    std::set<FileNode> nodes;
    // Without an inode the file gets no node. The device is the same for all, so the inode alone
    // tells the nodes apart.
    const auto file = [&](const std::string& path, std::optional<std::uint64_t> inode) {
        QueuedFileItem made = QueuedFileItem::added(path, {});
        if (inode) made.node = FileNode{.device = 1, .inode = *inode};
        return made;
    };
    // Adds the current keys to the sets, then compares each answer of the index with a plain
    // search through all queued files. The step name is attached to any failure.
    const auto agrees = [&](const std::string& step) {
        SCOPED_TRACE(step);
        for (const auto& item : queue.items()) {
            paths.insert(FileIdentity::lexicalPath(item.url));
            if (item.node) nodes.insert(*item.node);
        }
        EXPECT_EQ(queue.paths().size(), queue.size());
        // Both sides are sorted by id, so the order in which the index returns its matches doesn't
        // matter.
        const auto sorted = [](std::vector<UUID> ids) {
            std::ranges::sort(ids);
            return ids;
        };
        const auto having = [&](const auto& has) {
            std::vector<UUID> ids;
            for (const auto& item : queue.items()) {
                if (has(item)) ids.push_back(item.id);
            }
            return sorted(ids);
        };
        for (const std::string& path : paths) {
            const std::string_view name = QueuedPaths::lastName(path);
            EXPECT_EQ(sorted(queue.paths().withLexicalPath(path)),
                      having([&](const auto& item) { return FileIdentity::lexicalPath(item.url) == path; }))
                << path;
            EXPECT_EQ(sorted(queue.paths().withName(name)), having([&](const auto& item) {
                          return QueuedPaths::lastName(FileIdentity::lexicalPath(item.url)) == name;
                      })) << path;
        }
        for (const FileNode& node : nodes) {
            EXPECT_EQ(sorted(queue.paths().withNode(node)), having([&](const auto& item) { return item.node == node; }))
                << node.inode;
        }
        for (const auto& item : queue.items()) {
            EXPECT_EQ(queue.paths().lexicalPathOf(item.id), FileIdentity::lexicalPath(item.url));
        }
    };

    // Two files share the name a.mkv in different folders, so a lookup by name has to return both.
    // The others bring in a path with a dot part and a file with no node.
    queue.append({file("/m/a.mkv", 1), file("/m/./b.mkv", 2), file("/n/a.mkv", std::nullopt)});
    agrees("appended");
    queue.stage(file("/m/c.mkv", 3));
    EXPECT_TRUE(queue.paths().withLexicalPath("/m/c.mkv").empty()); // not told yet
    // A staged file can be found by its path only after this call.
    queue.tellStaged();
    agrees("staged and told");
    queue.storage()[1].url = "/m/renamed.mkv";
    queue.storage()[1].node = FileNode{.device = 1, .inode = 4};
    // Writing through storage() goes past the index; this call for the row is what brings the new
    // path and node into it. The old path and inode 2 must then find nothing.
    queue.changed(1);
    agrees("a path and a node changed in place");
    // Reaches both files named a.mkv. One loses inode 1 and the other had no node to begin with,
    // so a change that alters no key is covered too.
    queue.changeEach([](QueuedFileItem& item) {
        if (item.url.filename() != "a.mkv") return false;
        item.node = std::nullopt;
        return true;
    });
    agrees("nodes forgotten in place");
    const UUID first = queue.items()[0].id;
    std::vector<std::pair<UUID, QueuedFileItem>> replacing;
    // The pair names the queued file to replace by its old id, and the new file carries inode 5
    // under the same path.
    replacing.emplace_back(first, file("/m/a.mkv", 5));
    replacing.emplace_back(UUID::random(), file("/m/never.mkv", 6)); // not queued: left out
    queue.replace(std::move(replacing));
    agrees("replaced in its row");
    // Row 2 holds /n/a.mkv, so the name a.mkv must now find only the file in /m.
    queue.remove(queue.items()[2].id);
    agrees("removed");
    // Kept files (one of them now at another path), one gone, one new: told row by row.
    QueuedFiles next = queue.items();
    // The queue holds a, renamed and c here. Dropping the middle one, moving the first and adding
    // d leaves the kept files in their old order.
    next.erase(next.begin() + 1);
    next[0].url = "/m/moved.mkv";
    next.push_back(file("/o/d.mkv", 7));
    queue.assign(next);
    agrees("assigned, kept in order");
    std::ranges::reverse(next);
    // The files and keys are the same and only the order differs, so every lookup must give the
    // same answer as before.
    queue.assign(next);
    agrees("assigned in another order");
    // With no files left, every path, name and node gathered so far must find nothing.
    queue.assign({});
    agrees("emptied");
}

} // namespace
} // namespace tessary
