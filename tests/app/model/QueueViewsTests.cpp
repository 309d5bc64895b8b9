#include "ModelTestSupport.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Model/ByteCountText.hpp"
#include "Tagging/SidecarWriteReport.hpp"
#include "support/BareMetadata.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

// The queue as the windows show it: badges, sections, status lines, removal.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::film;
using testing::ScratchFolder;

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

MediaMetadata extra(ExtraScope scope, ExtraCategory category, std::optional<std::string> parent) {
    MediaMetadata metadata;
    std::optional<ParentRef> reference;
    if (parent) {
        reference = ParentRef{.title = *parent};
    }
    metadata.kind = MediaKind::extra(scope, category, reference);
    return metadata;
}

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
    alternate.kind = MediaKind::tvAlternateCut("Extended");
    struct Row {
        MediaMetadata metadata;
        std::string badge, key, title;
    };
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
        const QueuedFileItem queued = item("file.mkv", row.metadata);
        EXPECT_EQ(queued.badgeText(), row.badge) << row.key;
        EXPECT_EQ(queued.groupKey(), row.key);
        EXPECT_EQ(queued.groupDisplayTitle(), row.title) << row.key;
    }
}

TEST(QueuedFileTexts, AnExtraStartsAsAnExtraOfNoParent) {
    const QueuedFileItem queued = item("trailer.mkv", extra(ExtraScope::film, ExtraCategory::trailer, "Zorro"));
    EXPECT_EQ(queued.matchStatus, MatchStatus::extra(ExtraMatchInfo{.category = ExtraCategory::other}));
    EXPECT_EQ(item("film.mkv", film("Zorro")).matchStatus, MatchStatus::notLookedUp());
}

TEST(QueuedFileTexts, EveryStatusHasItsSummary) {
    MatroskaFile sized;
    sized.fileSize = 1'234'567;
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
    const std::vector<Row> rows{
        {filmItem, options(false, false, false), "Reading file details…"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::writing; }), {}, "Writing details and verifying…"},
        {with(filmItem, [](auto& q) { q.status = QueuedFileStatus::writing; q.writeStageText = "Hashing…"; }), {},
         "Hashing…"},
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
    queued.chapterImport = ChapterImport{.chapters = {{.startNs = 0, .name = "Opening"},
                                                      {.startNs = 1'000'000'000, .name = "Finale"}},
                                         .sourceFileName = "chapters.txt",
                                         .mode = ChapterImportMode::namesOnly};
    EXPECT_EQ(queued.oneLineSummary(options(false, false, false)),
              ByteCountText::fileStyle(queued.parsedMKV->fileSize) + " · 1 chapter renamed");
    queued.chapterNameEdits = {{0, "Start"}};
    queued.matchStatus = MatchStatus::needsMatch({.reason = "No match."});
    EXPECT_EQ(queued.oneLineSummary({}), "No match. · 2 chapters renamed");
    // A lookup under way never shows the renames.
    queued.matchStatus = MatchStatus::lookingUp();
    EXPECT_EQ(queued.oneLineSummary({}), "Looking up on TMDB…");
}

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
    EXPECT_EQ(keys, (std::vector<std::string>{"FILM|Zorro", "FILM|alpha", "TV|Show|000|Specials",
                                              "TV|Show|001|Season 1"}));
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"Zorro.mkv", "zorro-dc.mkv", "Zorro trailer.mkv"}));
    EXPECT_EQ(names(groups[3]), (std::vector<std::string>{"Episode 2.mkv", "Episode 10.mkv"}));
    EXPECT_EQ(groups[3].title, "Show · Season 1");
}

TEST_F(QueueViews, RemovalKeepsOrMovesTheSelection) {
    EXPECT_FALSE(model.selectedItem());
    EXPECT_TRUE(model.groupedItems().empty());
    queue({item("a.mkv", film("A")), item("b.mkv", film("B")), item("c.mkv", film("C"))});
    const UUID a = model.items()[0].id, b = model.items()[1].id, c = model.items()[2].id;
    model.modifyItem(b, [](QueuedFileItem& q) { q.status = QueuedFileStatus::ready; });
    EXPECT_EQ(model.readyItems().size(), 1u);
    EXPECT_EQ(model.selectedItem()->id, a); // no selection shows the first file

    model.setSelectedID(c);
    model.removeItem(a);
    EXPECT_EQ(model.selectedID(), c);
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
    model.setLookupProblem(LookupBannerProblem{.id = UUID::random(), .message = "No key."});
    model.setWritingBatch(true);
    model.clearQueue();
    EXPECT_EQ(model.items().size(), 1u);
    model.clearFinished();
    EXPECT_TRUE(model.finished().empty());
    model.setWritingBatch(false);
    model.clearQueue();
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.lookupProblem(), std::nullopt);
}

} // namespace
} // namespace tessary
