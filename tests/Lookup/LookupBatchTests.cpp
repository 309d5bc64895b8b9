/*
 * Runs whole lookup batches against a scripted server and files in a scratch folder, checking how
 * groups share requests, how local text and pictures merge with TMDB's, and when a failure or a
 * stop ends the batch. Tests script the answers they need first, then write and queue files, run
 * the batch and read the results by position, which relies on input order being kept. The server's
 * log serves as proof of what was or was not asked. That log runs on for the life of a harness, so
 * counts add up when it is used for more than one batch.
 */
#include "BatchHarness.hpp"
#include "LookupTestSupport.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Error.hpp"
#include "Plex/PlexPaths.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;

std::vector<std::string> castNames(const MediaMetadata& metadata) {
    std::vector<std::string> names;
    for (const auto& member : metadata.item.cast) names.push_back(member.actor);
    return names;
}

TEST(LookupBatch, EmptyBatchAsksNothing) {
    BatchHarness h;
    EXPECT_TRUE(h.run({}).empty());
    EXPECT_TRUE(h.server.requests().empty());
}

// One resolution per folder and identity; extras wait for the films yet come
// back in input order.
TEST(LookupBatch, FilmGroupsResolvedOncePerFolderAndIdentity) {
    BatchHarness h;
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15"});
    // Queued first although its parent comes from the films in A, so the check on result order
    // below is a real one.
    const auto extra = queued(h.scratch.write("A/Featurettes/Making Of-featurette.mkv"));
    const auto first = queued(h.scratch.write("A/Heat {tmdb-11}.mkv"));
    const auto second = queued(h.scratch.write("A/Heat Extended {tmdb-11}.mkv"));
    const auto elsewhere = queued(h.scratch.write("B/Heat {tmdb-11}.mkv"));
    ASSERT_TRUE(extra.metadata.isExtra());

    // Fetched afresh, so each resolution shows in the server's log.
    const auto results = h.run({extra, first, second, elsewhere}, false, {}, true);
    ASSERT_EQ(results.size(), 4U);
    EXPECT_EQ(results[0].id, extra.id);
    EXPECT_EQ(results[1].id, first.id);
    EXPECT_EQ(results[3].id, elsewhere.id);
    // The two files in A share one resolution and the copy in B needs its own, hence 2 for three
    // files.
    EXPECT_EQ(h.count("movie/11"), 2U);
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_NE(results[i].status.asMatched(), nullptr) << i;
        EXPECT_EQ(matchInfo(results[i]).tmdbID, 11);
        EXPECT_EQ(matchInfo(results[i]).year, 1995);
        EXPECT_EQ(results[i].artworkCandidates.filmOrEpisodeCandidates.at(ArtworkSlotKind::poster).size(), 1U);
    }
    EXPECT_TRUE(h.pictureRequests().empty()); // no bytes wanted
    ASSERT_NE(results[0].status.asExtra(), nullptr);
    EXPECT_EQ(results[0].status.asExtra()->parentTMDBID, 11);
}

// A film that needs a match keeps its metadata and gets the empty bundle, yet
// the merge still gives it the NFO's cast order and the poster beside it.
TEST(LookupBatch, NeedsMatchFilmStillTakesLocalTextAndPictures) {
    BatchHarness h;
    const auto video = h.scratch.write("C/Lost {tmdb-999}.mkv");
    (void)h.scratch.write("C/Lost {tmdb-999}.nfo",
                          "<movie><actor><name>B</name></actor><actor><name>A</name></actor></movie>");
    (void)h.scratch.write("C/Lost {tmdb-999}-poster.jpg", TestPictures::make(200, 300, ".jpg"));
    auto metadata = PlexNameParser::parse(video);
    // This order is the reverse of the NFO's, so a result of B, A can only come from the merge.
    metadata.item.cast = {{.actor = "A"}, {.actor = "B"}};
    const auto input = queuedWith(video, metadata);

    const auto results = h.run({input});
    ASSERT_NE(results[0].status.asNeedsMatch(), nullptr);
    EXPECT_EQ(results[0].artworkCandidates, LookupArtworkBundle{});
    EXPECT_EQ(castNames(results[0].metadata), (std::vector<std::string>{"B", "A"}));
    ASSERT_TRUE(results[0].metadata.artwork.poster);
    EXPECT_EQ(results[0].metadata.artwork.poster->sourceLabel, "In folder (Lost {tmdb-999}-poster.jpg)");
    // Film 999 was never registered; one request settles that it is unknown, and nothing else is
    // asked.
    EXPECT_EQ(h.apiRequests(), (std::vector<std::string>{"movie/999"}));
    EXPECT_TRUE(h.pictureRequests().empty());
}

TEST(LookupBatch, FolderStatesAndHandEditedTitle) {
    BatchHarness h;
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15", .collection = 5});
    h.answer("collection/5", R"({"id":5,"name":"Heat Saga"})");
    const auto matchedVideo = h.scratch.write("D/Heat {tmdb-11}.mkv");
    auto metadata = PlexNameParser::parse(matchedVideo);
    metadata.item.title = "My Heat";
    const LookupFileInput edited{.id = UUID::random(), .url = matchedVideo, .metadata = metadata,
                                 .editedFields = {MetadataFieldKey::title}};
    const auto lost = queued(h.scratch.write("D/Lost {tmdb-999}.mkv"));

    // Built directly and not through the harness's run, so that the batch's folder records can
    // still be read afterwards.
    TMDBMatcherBatch batch(h.matcher, {.language = "en-US", .ratingCountry = "US", .fetchArtworkBytes = false,
                                       .bypassCache = false},
                           {});
    const auto results = batch.run({edited, lost});
    EXPECT_EQ(matchInfo(results[0]).title, "My Heat");
    EXPECT_EQ(matchInfo(results[0]).collectionName, "Heat Saga");
    // The records are keyed by the lexical form of the folder path, so the lookup must use the
    // same form.
    const auto folder = PlexPaths::lexicalPath(matchedVideo.parent_path());
    // One folder can be in both records at once, here with film 11 resolved and film 999 not. The
    // choice of an extra's parent relies on that: a folder with an unmatched film cannot be taken
    // to hold just the film that was found.
    EXPECT_EQ(batch.resolvedFilmsByFolder.at(folder).size(), 1U);
    EXPECT_TRUE(batch.unmatchedFilmFolders.contains(folder));
}

// The local merge protects hand edits only: a slot or field that the file's
// saved tags filled gives way to what lies beside the video.
TEST(LookupBatch, LocalMergeProtectsHandEditsOnly) {
    BatchHarness h;
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15"});
    const std::string nfo = "<movie><actor><name>B</name></actor><actor><name>A</name></actor></movie>";
    struct Row {
        std::string name;
        std::set<MetadataFieldKey> editedFields;
        std::set<ArtworkSlotKind> editedSlots;
        std::set<ArtworkSlotKind> savedSlots;
        std::string expectedPosterLabel;
        std::vector<std::string> expectedCast;
    };
    // The plain and saved rows both end with the local poster, but by different ways: the plain
    // slot takes TMDB's picture first, while the saved slot keeps TMDB's out and still yields to
    // the folder. The hand-edited slot and cast yield to neither.
    const std::vector<Row> rows{
        {"plain", {}, {}, {}, "In folder (plain {tmdb-11}-poster.jpg)", {"B", "A"}},
        {"saved", {}, {}, {ArtworkSlotKind::poster}, "In folder (saved {tmdb-11}-poster.jpg)", {"B", "A"}},
        {"edited", {MetadataFieldKey::cast}, {ArtworkSlotKind::poster}, {}, "Mine", {"A", "B"}},
    };
    std::vector<LookupFileInput> inputs;
    for (const auto& row : rows) {
        const auto video = h.scratch.write("E/" + row.name + " {tmdb-11}.mkv");
        (void)h.scratch.write("E/" + row.name + " {tmdb-11}.nfo", nfo);
        (void)h.scratch.write("E/" + row.name + " {tmdb-11}-poster.jpg", TestPictures::make(200, 300, ".jpg"));
        auto metadata = PlexNameParser::parse(video);
        metadata.item.cast = {{.actor = "A"}, {.actor = "B"}};
        metadata.artwork.poster = labelled(row.editedSlots.empty() ? "Saved" : "Mine");
        inputs.push_back(LookupFileInput{.id = UUID::random(), .url = video, .metadata = metadata,
                                         .editedFields = row.editedFields, .editedArtworkSlots = row.editedSlots,
                                         .savedArtworkSlots = row.savedSlots});
    }
    const auto results = h.run(inputs);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(results[i].metadata.artwork.poster);
        EXPECT_EQ(results[i].metadata.artwork.poster->sourceLabel, rows[i].expectedPosterLabel);
        EXPECT_EQ(castNames(results[i].metadata), rows[i].expectedCast);
    }
    // Only the unprotected file downloaded the TMDB poster, which the local one then replaced.
    EXPECT_EQ(h.pictureRequests(), (std::vector<std::string>{"p11.jpg"}));
}

// A title's picture list that fails is asked for once per batch (one try and
// its two retries), however many groups or English texts fetch the title
// again; every file keeps the pictures appended to the detail. The next batch
// asks again.
TEST(LookupBatch, FailedPictureListIsAskedForOncePerBatch) {
    using Slots = LookupArtworkBundle::CandidatesBySlot LookupArtworkBundle::*;
    struct Row {
        std::string name;
        std::string detailPath;
        std::string detailJSON; // its one appended poster is "/appended.jpg"
        std::string language;
        std::vector<std::string> files;
        // Points at the candidate map to read, because a film's posters and a series' posters lie
        // in different members of the bundle.
        Slots slots;
    };
    // Only an inner piece of JSON: each row supplies the opening brace and the fields before it,
    // and the closing brace after it.
    const std::string appended = R"("images":{"posters":[{"file_path":"/appended.jpg","width":200,"height":300}]})";
    const std::vector<Row> rows{
        {"film in two folders", "movie/11", R"({"id":11,"title":"Heat","overview":"Plot",)" + appended + "}", "en-US",
         {"A/Heat {tmdb-11}.mkv", "B/Heat {tmdb-11}.mkv"}, &LookupArtworkBundle::filmOrEpisodeCandidates},
        // The English synopsis asks for the film again, in English.
        {"film and its English synopsis", "movie/11", R"({"id":11,"title":"Heat",)" + appended + "}", "fr-FR",
         {"A/Heat {tmdb-11}.mkv"}, &LookupArtworkBundle::filmOrEpisodeCandidates},
        {"series in two folders", "tv/77", R"({"id":77,"name":"Show","overview":"Plot",)" + appended + "}", "en-US",
         {"A/Show {tmdb-77}/Season 1/Show - S01E01.mkv", "B/Show {tmdb-77}/Season 1/Show - S01E02.mkv"},
         &LookupArtworkBundle::seriesCandidates},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchHarness h;
        h.answer(row.detailPath, row.detailJSON);
        h.season(77, 1, numbered(2));
        h.always("images", ScriptedAnswer{.status = 500});
        std::vector<LookupFileInput> inputs;
        for (const auto& file : row.files) inputs.push_back(queued(h.scratch.write(file)));
        const std::string followUp = row.detailPath + "/images";
        // Both passes use one harness, so the count runs on: 3 after the first batch and 6 after
        // the second. Staying at 3 would mean that the failure was remembered beyond its batch; a
        // higher count would mean that a second group or the English text had asked again.
        for (const std::size_t batch : {1U, 2U}) {
            SCOPED_TRACE(batch);
            const auto results = h.matcher.lookupBatch(inputs, row.language, "US", false, false);
            EXPECT_EQ(h.count(followUp), 3 * batch);
            for (const auto& result : results) {
                ASSERT_NE(result.status.asMatched(), nullptr) << ::testing::PrintToString(result.status);
                const auto& posters = (result.artworkCandidates.*row.slots).at(ArtworkSlotKind::poster);
                // The failed list must not take away what came with the detail: the one appended
                // poster remains.
                ASSERT_EQ(posters.size(), 1U);
                EXPECT_TRUE(posters[0].imageURL.ends_with("/appended.jpg")) << posters[0].imageURL;
            }
        }
    }
}

TEST(LookupBatch, StopDuringTheThirdOfFiveFilmsReturnsNothing) {
    BatchHarness h;
    std::vector<LookupFileInput> inputs;
    for (std::int64_t id = 101; id <= 105; ++id) {
        h.film({.id = id, .title = fmt::format("Film {}", id), .date = "2001-01-01"});
        // Argument 0 is used twice and doubled braces print as single ones, so 101 gives F101/Film
        // {tmdb-101}.mkv. A folder for each film makes five separate groups.
        inputs.push_back(queued(h.scratch.write(fmt::format("F{0}/Film {{tmdb-{0}}}.mkv", id))));
    }
    std::stop_source source;
    // The stop comes at the third film's picture, when two films are done and two have not begun.
    h.stopAtPicture("p103.jpg", source);
    // The two finished films are given up too: a stopped batch throws and returns no partial list.
    EXPECT_THROW((void)h.run(inputs, true, source.get_token()), Cancelled);
    EXPECT_EQ(h.count("movie/104"), 0U);
    EXPECT_EQ(h.count("movie/105"), 0U);
}

// The picture step swallows the stop; a batch whose last non-extra was
// stopped there must not come back as a success with that picture missing.
TEST(LookupBatch, StopDuringTheLastFilmsPicturesReturnsNothing) {
    BatchHarness h;
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15"});
    // No other film follows film 11, so no later film step could notice the stop; the batch has to
    // notice it before it returns its results.
    const auto extra = queued(h.scratch.write("G/Featurettes/Making Of-featurette.mkv"));
    const auto film = queued(h.scratch.write("G/Heat {tmdb-11}.mkv"));
    std::stop_source source;
    h.stopAtPicture("p11.jpg", source);
    EXPECT_THROW((void)h.run({film, extra}, true, source.get_token()), Cancelled);
}

TEST(LookupBatch, OfflineSeriesRequestEndsTheBatch) {
    BatchHarness h;
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15"});
    // The connection closes without an answer on every try, which leaves the series unknown, not
    // missing, so the batch must end with an error and not with a needs-match status.
    h.always("tv", ScriptedAnswer{.closeWithoutReply = true});
    const auto film = queued(h.scratch.write("H/Heat {tmdb-11}.mkv"));
    const auto episode = queued(h.scratch.write("TV/Some Show/Season 1/Some Show - S01E01.mkv"));
    // Confirms that the parser puts this file on the series path; otherwise the scripted failure
    // would not be met.
    ASSERT_FALSE(episode.metadata.isFilmFamily());
    try {
        (void)h.run({film, episode});
        FAIL() << "the batch returned";
    } catch (const TMDBError& error) {
        // Only the not-found kind is ruled out, since it would mean that the server had answered.
        EXPECT_NE(error.kind(), TMDBError::Kind::notFound);
    }
}

// An extra does not start a search for its show. With no matched episode in the batch it keeps its
// metadata, has no parent identifier and causes no request.
TEST(LookupBatch, TVExtraWithoutMatchedShowIsUnchanged) {
    BatchHarness h;
    const auto extra = queued(h.scratch.write("TV/Other Show/Season 1/Behind the Scenes-behindthescenes.mkv"));
    ASSERT_TRUE(extra.metadata.isExtra());
    const auto results = h.run({extra});
    ASSERT_NE(results[0].status.asExtra(), nullptr);
    EXPECT_EQ(results[0].status.asExtra()->parentTMDBID, std::nullopt);
    EXPECT_EQ(results[0].metadata, extra.metadata);
    EXPECT_TRUE(h.server.requests().empty());
}

} // namespace
} // namespace tessary
