/*
 * Runs whole batches of episode files against one fake series and checks status, metadata,
 * pictures and requests together. Files are written under a folder whose name carries the TMDB id,
 * which settles the series without a search; season and episode come from the code in the file
 * name. Files that share a folder share one series lookup, and files of one season share its
 * answer. Results come back in the order of the inputs, so the tests pair them by index. Several
 * tests also queue metadata left by an earlier match, to see what a new match keeps.
 */
#include "BatchHarness.hpp"
#include "LookupTestSupport.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;

// An episode file of the show, under its folder, in the season folder its code names.
std::filesystem::path episodeFile(BatchHarness& h, const std::string& name, const std::string& root = "TV") {
    // The code is only searched for as text: S00 gives Specials, S02 gives Season 2, and anything
    // else falls back to Season 1. A test for season 3 would need a case of its own here.
    const auto code = name.find("S00") != std::string::npos ? std::string("Specials") : std::string("Season 1");
    const auto season = name.find("S02") != std::string::npos ? std::string("Season 2") : code;
    // Doubled braces print as single ones, so the folder is named "Show {tmdb-77}". For example,
    // "Show - S02E03.mkv" goes to TV/Show {tmdb-77}/Season 2.
    return h.scratch.write(fmt::format("{}/Show {{tmdb-77}}/{}/{}", root, season, name));
}

// A different root gives the same show a second folder, and so a second series group.
LookupFileInput episodeAt(BatchHarness& h, const std::string& name, const std::string& root = "TV") {
    return queued(episodeFile(h, name, root));
}

// The lifetimes in the headers of the stored answers.
std::vector<double> storedLifetimes(const TMDBCache& cache) {
    // The directory is read in no fixed order, so callers may compare the values but not their
    // positions.
    std::vector<double> lifetimes;
    for (const auto& entry : std::filesystem::directory_iterator(cache.responsesDirectory())) {
        const Bytes bytes = readFile(entry.path());
        std::uint64_t bits = 0;
        // Bytes 12 to 19 hold the lifetime with the most significant byte first. Each step shifts
        // the earlier bytes up by eight bits and adds the next; at() throws if the file is too
        // short.
        for (std::size_t i = 12; i < 20; ++i) bits = (bits << 8) | bytes.at(i);
        // The 64 bits are taken over as a double, not converted as a number: 0x3FF0000000000000
        // becomes 1.0.
        lifetimes.push_back(std::bit_cast<double>(bits));
    }
    return lifetimes;
}

// Three files over two seasons need three requests in all: one for the series and one for each
// season.
TEST(EpisodeBatch, OneResolutionPerSeriesOneRequestPerSeason) {
    BatchHarness h;
    h.show(show);
    h.season(77, 1, numbered(3));
    h.season(77, 2, numbered(3));
    const std::vector inputs{episodeAt(h, "Show - S01E01.mkv"), episodeAt(h, "Show - S01E02.mkv"),
                             episodeAt(h, "Show - S02E03.mkv")};
    // Fetched afresh, so every request shows in the server's log.
    const auto results = h.run(inputs, false, {}, true);
    EXPECT_EQ(h.count("tv/77"), 1U);
    EXPECT_EQ(h.count("tv/77/season/1"), 1U);
    EXPECT_EQ(h.count("tv/77/season/2"), 1U);
    // Season and episode expected for each input, in the same order as the inputs.
    const std::vector<std::pair<std::int64_t, std::int64_t>> places{{1, 1}, {1, 2}, {2, 3}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(results[i].status.asMatched(), nullptr) << ::testing::PrintToString(results[i].status);
        const auto& info = matchInfo(results[i]);
        const auto [season, episode] = places[i];
        // The whole struct is compared, so a field set by mistake also fails. The method is byID
        // because of the id in the folder name, and 2008 comes from the first air date.
        EXPECT_EQ(info, (MatchInfo{.method = MatchMethod::byID, .isFilm = false, .tmdbID = 77, .title = "Show",
                                   .year = 2008, .seasonNumber = season, .episodeNumber = episode,
                                   .episodeTitle = fmt::format("Episode {}", episode),
                                   .episodeTMDBID = episodeID(77, season, episode)}));
        EXPECT_EQ(results[i].metadata.item.summary, fmt::format("Plot of Episode {}", episode));
        EXPECT_EQ(results[i].metadata.season->title, fmt::format("Season {}", season));
        // The candidates are listed even though no picture is downloaded: they come from the paths
        // in the JSON answers.
        const auto& bundle = results[i].artworkCandidates;
        ASSERT_EQ(bundle.filmOrEpisodeCandidates.at(ArtworkSlotKind::landscape).size(), 1U);
        EXPECT_EQ(bundle.seasonCandidates.at(ArtworkSlotKind::poster).size(), 1U);
    }
    // Confirms that turning off picture bytes stops each download, not just the storing of its
    // result.
    EXPECT_TRUE(h.pictureRequests().empty());
}

// Two folders make two series groups, yet both use the one season; a TV extra
// in each folder finds the series under its own group's key.
TEST(EpisodeBatch, OneShowInTwoFoldersSharesItsSeasons) {
    BatchHarness h;
    h.show(show);
    h.season(77, 1, numbered(2));
    const auto extraIn = [&](const std::string& root) {
        const auto video = h.scratch.write(root + "/Show {tmdb-77}/Season 1/Making Of-behindthescenes.mkv");
        auto metadata = PlexNameParser::parse(video);
        // Replaces the kind the parser chose with an extra of season 1. The parent title is blank,
        // so the season number and the folder are what lead to the parent.
        metadata.kind = MediaKind::extra(ExtraScope::season, ExtraCategory::behindTheScenes,
                                         ParentRef{.title = "", .seasonNumber = 1});
        return queuedWith(video, metadata);
    };
    // The extras are queued ahead of the episodes, which shows that they don't depend on their
    // parents coming earlier in the list.
    const std::vector inputs{extraIn("A"), extraIn("B"), episodeAt(h, "Show - S01E01.mkv", "A"),
                             episodeAt(h, "Show - S01E02.mkv", "B")};
    const auto results = h.run(inputs, false, {}, true);
    // One request for each folder's group, while the season below is asked for once across both.
    // Bypassing the cache is what lets the second series request reach the server.
    EXPECT_EQ(h.count("tv/77"), 2U);
    EXPECT_EQ(h.count("tv/77/season/1"), 1U);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(results[i].status.asExtra(), nullptr) << i;
        EXPECT_EQ(results[i].status.asExtra()->parentTMDBID, 77) << i;
        ASSERT_TRUE(results[i].metadata.season) << i;
        EXPECT_EQ(results[i].metadata.season->title, "Season 1") << i;
        // The episodes follow the two extras, so index i + 2 is episode i + 1 in the matching
        // folder.
        EXPECT_EQ(matchInfo(results[i + 2]).episodeNumber, static_cast<std::int64_t>(i + 1));
    }
}

// The server has no tv/999, so the series can't be settled. Both files get the same status from
// that one failure and keep their metadata as queued.
TEST(EpisodeBatch, UnsettledSeriesGivesEveryFileItsReasonAndNoSeasonRequest) {
    BatchHarness h;
    const auto first = queued(h.scratch.write("TV/Lost {tmdb-999}/Season 1/Lost - S01E01.mkv"));
    const auto second = queued(h.scratch.write("TV/Lost {tmdb-999}/Season 2/Lost - S02E01.mkv"));
    const auto results = h.run({first, second});
    ASSERT_NE(results[0].status.asNeedsMatch(), nullptr);
    EXPECT_EQ(results[1].status, results[0].status);
    // The list is exact: neither season is tried, and there is no second attempt at the series for
    // the other file.
    EXPECT_EQ(h.apiRequests(), (std::vector<std::string>{"tv/999"}));
    EXPECT_EQ(results[0].metadata, first.metadata);
    EXPECT_EQ(results[1].metadata, second.metadata);
    EXPECT_EQ(results[0].artworkCandidates, LookupArtworkBundle{});
}

// The series' status sets the lifetime of its season answers too, and letter case makes no
// difference, hence "cAnCeLeD".
TEST(EpisodeBatch, SeasonsOfAnEndedSeriesAreKeptAWeek) {
    const struct {
        std::string status;
        double lifetime;
    } rows[] = {{"cAnCeLeD", TMDBCache::stableTTL}, {"Ended", TMDBCache::stableTTL},
                {"Returning Series", TMDBCache::ongoingTTL}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Each row has its own harness, so the cache holds only the answers of that row's run.
        BatchHarness h;
        h.show({.id = 77, .name = "Show", .status = row.status});
        h.season(77, 1, numbered(1));
        // The cache is not bypassed here, since the stored answers are what the test reads.
        ASSERT_TRUE(h.run({episodeAt(h, "Show - S01E01.mkv")}, false)[0].status.isMatched());
        ASSERT_EQ(h.count("tv/77/season/1"), 1U);
        // The series, its season and (where TMDB had them) their picture lists.
        const auto lifetimes = storedLifetimes(h.cache);
        // Without this minimum, the loop after it would pass on an empty cache.
        EXPECT_GE(lifetimes.size(), 2U);
        for (const double lifetime : lifetimes) EXPECT_EQ(lifetime, row.lifetime);
    }
}

TEST(EpisodeBatch, TVAlternateCutStaysACut) {
    BatchHarness h;
    h.show(show);
    h.season(77, 1, numbered(2));
    const auto video = episodeFile(h, "Show - S01E02.mkv");
    auto metadata = PlexNameParser::parse(video);
    // The kind is set by hand after parsing. The lookup still uses the season and episode in the
    // name, giving id 770102, and must hand the kind back unchanged.
    metadata.kind = MediaKind::tvAlternateCut("Extended");
    const auto results = h.run({queuedWith(video, metadata)}, false);
    ASSERT_NE(results[0].status.asMatched(), nullptr) << ::testing::PrintToString(results[0].status);
    EXPECT_EQ(matchInfo(results[0]).episodeTMDBID, episodeID(77, 1, 2));
    EXPECT_EQ(results[0].metadata.kind, MediaKind::tvAlternateCut("Extended"));
}

// The episode title in the file name against TMDB's for its number.
TEST(EpisodeBatch, TitleCheck) {
    BatchHarness h;
    h.show(show);
    h.season(77, 1, {{3, "The long night!"}, {5, "Homecoming (Part 2)"}, {7, "The Return"}});
    h.season(77, 0, {{1, "Pilot Special"}});
    // A row without a reason expects a plain match, and its suggestion fields are not read.
    struct Row {
        std::string file;
        std::optional<std::string> reason; // none: matched
        std::int64_t suggestedEpisode = 0;
        std::string suggestedTitle;
    };
    // In the first row only case and punctuation differ: "The Long Night" agrees with "The long
    // night!" and so matches.
    const std::vector<Row> rows{
        {"Show - S01E03 - The Long Night.mkv", std::nullopt},
        {"Show - S01E05 - Homecoming.mkv", std::nullopt},
        {"Show - S01E05 - Homecoming (Part 1).mkv",
         "The file name says \u2018Homecoming (Part 1)\u2019, but TMDB's Season 1 episode 5 is "
         "\u2018Homecoming, Episode Two\u2019",
         5, "Homecoming, Episode Two"},
        // Another episode of the season has the name's title: it is proposed, while
        // the reason still quotes the numbered one.
        {"Show - S01E05 - The Return.mkv",
         "The file name says \u2018The Return\u2019, but TMDB's Season 1 episode 5 is \u2018Homecoming, Episode Two\u2019",
         7, "The Return"},
        {"Show - S00E01 - Wrong Title.mkv",
         "The file name says \u2018Wrong Title\u2019, but TMDB's Specials episode 1 is \u2018Pilot Special\u2019", 1,
         "Pilot Special"},
    };
    std::vector<LookupFileInput> inputs;
    for (const auto& row : rows) inputs.push_back(episodeAt(h, row.file));
    // Picture bytes are fetched, by default, because the check on the stills at the end reads the
    // picture requests.
    const auto results = h.run(inputs);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].file);
        if (!rows[i].reason) {
            EXPECT_TRUE(results[i].status.isMatched()) << ::testing::PrintToString(results[i].status);
            continue;
        }
        const auto* check = results[i].status.asCheckMatch();
        ASSERT_NE(check, nullptr) << ::testing::PrintToString(results[i].status);
        EXPECT_EQ(check->reason, *rows[i].reason);
        // Row 4 is the Specials file. The index is tied to the table's order, so a row added
        // before it means changing this number.
        const auto season = i == 4 ? 0 : 1;
        EXPECT_EQ(check->suggestedSeasonNumber, season);
        EXPECT_EQ(check->suggestedEpisodeNumber, rows[i].suggestedEpisode);
        EXPECT_EQ(check->suggestedEpisodeTitle, rows[i].suggestedTitle);
        ASSERT_TRUE(check->previewEpisode);
        // The preview is the proposed episode, not necessarily the numbered one: for "The Return"
        // it is episode 7, id 770107.
        EXPECT_EQ(check->previewEpisode->id, episodeID(77, season, rows[i].suggestedEpisode));
        EXPECT_EQ(check->suggestedOverview, check->previewEpisode->overview);
        EXPECT_EQ(check->suggestedTMDBID, 77);
        EXPECT_EQ(check->suggestedYear, 2008);
        EXPECT_EQ(check->previewSeason->seasonNumber, season);
        // A file that needs checking gets its proposal only in the status; metadata and artwork
        // candidates are left as if nothing had been found.
        EXPECT_EQ(results[i].metadata, inputs[i].metadata);
        EXPECT_EQ(results[i].artworkCandidates, LookupArtworkBundle{});
    }
    // Only the matched files resolved stills, episode 5's once for its one file.
    std::vector<std::string> stills;
    for (const auto& name : h.pictureRequests()) {
        // The prefix tells stills from the other pictures, whose names start with "sp", "sb" or
        // "pp".
        if (name.starts_with("st")) stills.push_back(name);
    }
    EXPECT_EQ(stills, (std::vector<std::string>{fmt::format("st{}.jpg", episodeID(77, 1, 3)),
                                                fmt::format("st{}.jpg", episodeID(77, 1, 5))}));
}

// Which TMDB pictures an earlier match leaves behind: the series' (item and
// folder), the season's poster and the episode's still.
TEST(EpisodeBatch, EarlierMatchFlagsClearTheirLevels) {
    // The three flags at the end say which of the old pictures should survive: the series poster,
    // the season poster and the episode still.
    struct Row {
        std::string name;
        std::optional<std::string> seriesID; // none: no collection level
        std::optional<std::string> episodeTMDB;
        bool seasonLevel;
        std::set<ArtworkSlotKind> edited;
        bool posterKept, seasonPosterKept, stillKept;
    };
    // This is "770101", the id of the one episode all rows are matched to.
    const auto same = std::to_string(episodeID(77, 1, 1));
    // A different episode drops the still, and with no season level also the season poster. A
    // different series drops all three, even when the episode id agrees. Marking the poster slot
    // as edited keeps both posters but not the still. Without stored ids there is nothing to
    // contradict the match, so everything stays.
    const std::vector<Row> rows{
        {"same series and episode", "77", same, true, {}, true, true, true},
        {"other episode, same season", "77", "123", true, {}, true, true, false},
        {"other episode, no season level", "77", "123", false, {}, true, false, false},
        {"other series", "88", same, true, {}, false, false, false},
        {"other series, poster edited", "tv/88", same, true, {ArtworkSlotKind::poster}, true, true, false},
        {"no identifiers", std::nullopt, std::nullopt, true, {}, true, true, true},
    };
    BatchHarness h;
    h.show(show);
    h.season(77, 1, numbered(1));
    std::vector<LookupFileInput> inputs;
    for (const auto& row : rows) {
        // The row's name is part of the path, so each file has a folder and a series group of its
        // own.
        const auto video = h.scratch.write(fmt::format("F/{}/Show {{tmdb-77}}/Season 1/Show - S01E01.mkv", row.name));
        auto metadata = PlexNameParser::parse(video);
        metadata.collection = CollectionMetadata{.title = "Show"};
        metadata.externalIDs.tmdb = row.episodeTMDB;
        metadata.collection->externalIDs.tmdb = row.seriesID;
        // Must come after the parse, which may have filled the season from the file name.
        if (!row.seasonLevel) metadata.season.reset();
        // The label marks the picture as one taken from TMDB, as an earlier match would leave it.
        metadata.artwork.poster = labelled("TMDB");
        metadata.artwork.landscape = labelled("TMDB", 32, 18);
        metadata.artwork.seasonArt = FolderArtworkBundle{.poster = labelled("TMDB")};
        metadata.artwork.banner = labelled("TMDB");
        inputs.push_back(LookupFileInput{.id = UUID::random(), .url = video, .metadata = metadata,
                                         .editedArtworkSlots = row.edited});
    }
    // No new pictures are downloaded, so a picture that is still there was kept, not replaced.
    const auto results = h.run(inputs, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(results[i].status.isMatched()) << ::testing::PrintToString(results[i].status);
        const auto& artwork = results[i].metadata.artwork;
        EXPECT_EQ(artwork.poster.has_value(), rows[i].posterKept);
        EXPECT_EQ(artwork.seasonArt->poster.has_value(), rows[i].seasonPosterKept);
        EXPECT_EQ(artwork.landscape.has_value(), rows[i].stillKept);
        // The banner carries the same label but stays in every row, even for a different series.
        EXPECT_TRUE(artwork.banner);
    }
}

// Saved series-level tags, as a tagging program writes them: another series'
// identifiers protect nothing and count as a change; the show's own do.
TEST(EpisodeBatch, SavedSeriesTagsOnRealFiles) {
    BatchHarness h;
    // The series needs an IMDb id here, or the rows that have only an IMDb tag would have nothing
    // to be compared with.
    h.show({.id = 77, .name = "Show", .status = std::nullopt, .imdb = "tt0000077"});
    h.season(77, 1, numbered(1));
    // The title and the poster are both queued as saved. The expectations tell whether that
    // protection held or the saved tags cancelled it.
    struct Row {
        std::string name;
        std::vector<SimpleValue> tags;
        bool collectionLevel;
        std::string expectedTitle;
        bool posterKept;
        std::optional<std::string> expectedSeriesID;
    };
    // "88" and "tv/88" both name another series than 77, so the saved title gives way to "Episode
    // 1". Of these rows, only those with a collection level lose the poster too. An IMDb id that
    // differs has the same effect as a TMDB one, but case doesn't count: "TT0000077" is the show's
    // own.
    const std::vector<Row> rows{
        {"other series", {{"TMDB", "tv/88"}}, true, "Episode 1", false, "77"},
        {"other series, no collection", {{"TMDB", "88"}}, false, "Episode 1", true, "77"},
        {"other imdb only", {{"IMDB", "tt0000001"}}, true, "Episode 1", false, "77"},
        {"same imdb, other case", {{"IMDB", "TT0000077"}}, true, "Saved Title", true, "77"},
        // A film's identifier at the film level says nothing of the series.
        {"film-level id", {}, true, "Saved Title", true, "77"},
    };
    std::vector<LookupFileInput> inputs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The index gives each row its own folder; copying onto an existing file would throw.
        const auto video = h.scratch / fmt::format("S{}/Show {{tmdb-77}}/Season 1/Show - S01E01.mkv", i);
        // A row without tags stands for the film-level case: id 88 is written at level 50. The
        // other rows write their tags at 70, the series level.
        auto file = rows[i].tags.empty() ? taggedCopy(h.scratch, video, {{"TMDB", "88"}}, 50)
                                         : taggedCopy(h.scratch, video, rows[i].tags, 70);
        auto metadata = PlexNameParser::parse(video);
        if (rows[i].collectionLevel) {
            // The parser is expected to find the series in the path. If it didn't, the row would
            // test the case without a collection instead, so the test ends here.
            ASSERT_TRUE(metadata.collection);
        } else {
            metadata.collection.reset();
        }
        metadata.item.title = "Saved Title";
        metadata.artwork.poster = labelled("TMDB");
        inputs.push_back(LookupFileInput{.id = UUID::random(), .url = video, .metadata = metadata,
                                         .existingMKV = std::move(file), .savedFields = {MetadataFieldKey::title},
                                         .savedArtworkSlots = {ArtworkSlotKind::poster}});
    }
    const auto results = h.run(inputs, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(results[i].status.isMatched()) << ::testing::PrintToString(results[i].status);
        EXPECT_EQ(results[i].metadata.item.title, rows[i].expectedTitle);
        EXPECT_EQ(results[i].metadata.artwork.poster.has_value(), rows[i].posterKept);
        // The collection is expected even where it was removed before the run: the match creates
        // it and writes the id 77.
        EXPECT_EQ(results[i].metadata.collection->externalIDs.tmdb, rows[i].expectedSeriesID);
    }
}

// A TV extra takes the season and the still its episode file left in the batch.
TEST(EpisodeBatch, TVExtrasBesideMatchedEpisodes) {
    BatchHarness h;
    h.show(show);
    h.season(77, 1, numbered(2));
    // A series id stands for an earlier match and brings an old TMDB still with it; without one
    // the extra starts with neither. The saved slots decide whether that still is protected.
    const auto extra = [&](const std::string& name, std::optional<std::string> seriesID,
                           std::set<ArtworkSlotKind> saved = {}) {
        const auto video = h.scratch.write("TV/Show {tmdb-77}/Season 1/" + name + "-behindthescenes.mkv");
        auto metadata = PlexNameParser::parse(video);
        // The parent is given by number only, season 1 episode 2, so its title has to come from
        // the lookup.
        metadata.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::behindTheScenes,
                                         ParentRef{.title = "", .seasonNumber = 1, .episodeNumber = 2});
        if (seriesID) {
            // The parser may have left no collection, and the id on the next line needs one to be
            // written to.
            if (!metadata.collection) metadata.collection = CollectionMetadata{.title = "Show"};
            metadata.collection->externalIDs.tmdb = seriesID;
            metadata.artwork.landscape = labelled("TMDB", 32, 18);
        }
        return LookupFileInput{.id = UUID::random(), .url = video, .metadata = metadata,
                               .savedArtworkSlots = std::move(saved)};
    };
    const auto episode = episodeAt(h, "Show - S01E02.mkv");
    // The extra is queued before its episode, yet takes over what the episode's match produced.
    const auto withBytes = h.run({extra("Plain", std::nullopt), episode});
    const auto& taken = withBytes[0];
    ASSERT_NE(taken.status.asExtra(), nullptr);
    // The parent title is TMDB's "Episode 2", although the reference held a blank one.
    EXPECT_EQ(*taken.status.asExtra(), (ExtraMatchInfo{.parentTitle = "Episode 2", .parentYear = 2008,
                                                       .parentTMDBID = 77,
                                                       .category = ExtraCategory::behindTheScenes}));
    EXPECT_EQ(taken.metadata.season->summary, "Season plot");
    ASSERT_TRUE(taken.metadata.artwork.landscape);
    // The extra has the very picture its episode received, not merely one from the same source.
    EXPECT_EQ(taken.metadata.artwork.landscape, withBytes[1].metadata.artwork.landscape);
    EXPECT_EQ(taken.metadata.artwork.landscape->sourceLabel, "TMDB");

    // With no bytes fetched there is no new still to take, so only the old ones matter. "Other"
    // loses its still because series 88 is not 77; "Kept" has the same mismatch, but its slot is
    // marked as saved.
    const auto withoutBytes = h.run({extra("Plain", std::nullopt), extra("Other", "88"),
                                     extra("Kept", "88", {ArtworkSlotKind::landscape}), episode},
                                    false);
    EXPECT_EQ(withoutBytes[0].metadata.season->summary, "Season plot");
    EXPECT_FALSE(withoutBytes[0].metadata.artwork.landscape);
    EXPECT_FALSE(withoutBytes[1].metadata.artwork.landscape);
    EXPECT_TRUE(withoutBytes[2].metadata.artwork.landscape);
}

} // namespace
} // namespace tessary
