/*
 * Checks what becomes of a film file's own values when a match arrives, in a batch or chosen by
 * hand, and how an extra finds its parent film. Tests that run lookups register films with a
 * BatchHarness, queue files under its scratch folder and compare the results with the server's
 * request log. Films must be registered before the run, since an identifier the harness was not
 * given is answered as unknown. Two table tests call batch helpers directly and need no server.
 */
#include "Artwork/LocalArtworkFinder.hpp"
#include "BatchHarness.hpp"
#include "LookupTestSupport.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "TMDB/TMDBError.hpp"
#include "support/CountingFileGateway.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;
using Batch = TMDBMatcherBatch;

const Film heatFilm{.id = 11, .title = "Heat", .date = "1995-12-15", .collection = std::nullopt,
                    .originalTitle = std::nullopt, .imdb = "tt0113277"};

// A queued film whose saved tags filled its title and poster, the poster from TMDB.
LookupFileInput savedFilm(const std::filesystem::path& video, std::shared_ptr<const MatroskaFile> file,
                          std::set<MetadataFieldKey> edited = {}) {
    // Title and poster are overwritten after parsing, so a test can tell them apart: "Saved Title"
    // means protection held, "Heat" means the match was written.
    auto metadata = PlexNameParser::parse(video);
    metadata.item.title = "Saved Title";
    metadata.artwork.poster = labelled("TMDB");
    return LookupFileInput{.id = UUID::random(), .url = video, .metadata = metadata,
                           .existingMKV = std::move(file), .editedFields = std::move(edited),
                           .savedFields = {MetadataFieldKey::title},
                           .savedArtworkSlots = {ArtworkSlotKind::poster}};
}

// Saved tags that name another film protect nothing and make the match a
// change, so TMDB pictures go even with no bytes fetched; the bundle is still
// listed.
TEST(LookupBatchSavedTags, AnotherMatchUnprotectsAndClears) {
    BatchHarness h;
    h.film(heatFilm);
    struct Row {
        std::string name;
        std::vector<SimpleValue> tags;
        std::set<MetadataFieldKey> edited;
        std::string expectedTitle;
        bool posterKept;
    };
    // Each name carries {tmdb-11}, so the match is always film 11 and the tags and edits decide
    // protection. A TMDB tag outranks an IMDb one: 11 with tt0000001 still counts as the same
    // film. IMDb identifiers compare without regard to case, so TT0113277 agrees with tt0113277.
    const std::vector<Row> rows{
        {"other tmdb", {{"TMDB", "12"}}, {}, "Heat", false},
        {"other imdb only", {{"IMDB", "tt0000001"}}, {}, "Heat", false},
        // Nothing written, so the identifier held decides: no change, no clearing.
        {"ids hand-edited", {{"TMDB", "12"}}, {MetadataFieldKey::externalIDs}, "Heat", true},
        {"same tmdb other imdb", {{"TMDB", "11"}, {"IMDB", "tt0000001"}}, {}, "Saved Title", true},
        {"same imdb other case", {{"IMDB", "TT0113277"}}, {}, "Saved Title", true},
    };
    std::vector<LookupFileInput> inputs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto video = h.scratch / fmt::format("S/Heat {}{{tmdb-11}}.mkv", i);
        inputs.push_back(savedFilm(video, taggedCopy(h.scratch, video, rows[i].tags), rows[i].edited));
    }
    // With picture bytes turned off, an empty poster slot can only mean that the old picture was
    // cleared, and a filled one that it was kept.
    const auto results = h.run(inputs, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_NE(results[i].status.asMatched(), nullptr);
        EXPECT_EQ(results[i].metadata.item.title, rows[i].expectedTitle);
        EXPECT_EQ(results[i].metadata.artwork.poster.has_value(), rows[i].posterKept);
        EXPECT_FALSE(results[i].artworkCandidates.filmOrEpisodeCandidates.at(ArtworkSlotKind::poster).empty());
    }
    EXPECT_TRUE(h.pictureRequests().empty());
}

// The last argument of protectedSets is both read and written. It goes in as the identifier held,
// 11. A differing TMDB tag puts its own number there (movie/12 becomes 12), a differing IMDb tag
// alone puts in a marker text that cannot equal a TMDB number, and hand-edited identifiers or an
// agreeing TMDB tag leave it as it was.
TEST(LookupBatchSavedTags, IdentifierWrittenBeforeTheChangeTest) {
    struct Row {
        std::vector<SimpleValue> tags;
        std::set<MetadataFieldKey> edited;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows{
        {{{"TMDB", "movie/12"}}, {}, "12"},
        {{{"IMDB", "tt0000001"}}, {}, "saved-as-another-match"},
        {{{"TMDB", "12"}}, {MetadataFieldKey::externalIDs}, "11"},
        {{{"TMDB", "11"}, {"IMDB", "tt0000001"}}, {}, "11"},
    };
    for (const auto& row : rows) {
        const auto input = savedFilm("/films/Heat {tmdb-11}.mkv", mkv({tag(50, row.tags)}), row.edited);
        std::optional<std::string> into = "11";
        const auto sets = Batch::protectedSets(input, 50, 11, std::string("tt0113277"), std::nullopt, into);
        EXPECT_EQ(into, row.expected);
        // The title is protected only in the last row. The third row also ends at 11, but just
        // because its identifiers were edited by hand; its tag still names film 12, so the saved
        // title stays unprotected.
        EXPECT_EQ(sets.fields.contains(MetadataFieldKey::title), row.expected == "11" && row.edited.empty());
    }
}

// The parent of a film extra among the films a batch resolved.
TEST(ExtraParentFilm, Table) {
    using ResolvedFilm = TMDBMatcher::ResolvedFilm;
    const auto resolved = [](std::int64_t id, std::string title, std::string date,
                             std::optional<std::string> original = std::nullopt) {
        TMDBMovieDetail movie{.id = id, .title = std::move(title)};
        movie.releaseDate = std::move(date);
        movie.originalTitle = std::move(original);
        return ResolvedFilm{.movie = movie};
    };
    // Keyed by folder, then by film identifier. The upper folder /m holds Ronin, so a row that
    // climbs when it should not returns 20 and fails.
    const Batch::FilmsByFolder films{
        {"/m/A", {{11, resolved(11, "Heat", "1995-12-15")}}},
        {"/m/B", {{18, resolved(18, "Hitze", "1995-05-01", "Heat")}, {20, resolved(20, "Ronin", "1998-09-25")}}},
        {"/m/C", {{11, resolved(11, "Heat", "1995-12-15")}}},
        {"/m", {{20, resolved(20, "Ronin", "1998-09-25")}}},
    };
    const std::set<std::string> unmatched{"/m/C", "/m/D"};
    struct Row {
        std::string name;
        std::string direct;
        std::string grand;
        std::optional<ParentRef> parent;
        std::optional<std::int64_t> expected;
    };
    // The extra's own folder is tried before the one above. A lone settled film wins without
    // regard to the reference; with two films, or an unmatched neighbour, the reference must fit.
    // Title or original title may match, whatever the case, and a given year must agree: 1995
    // picks film 18, whose original title is Heat, and 1994 picks none.
    const std::vector<Row> rows{
        {"featurettes subfolder", "/m/A/Featurettes", "/m/A", std::nullopt, 11},
        {"only film beats its reference", "/m/A", "/m", ParentRef{.title = "Ronin"}, 11},
        {"two films, no reference", "/m/B", "/m", std::nullopt, std::nullopt},
        {"original title and year", "/m/B", "/m", ParentRef{.title = "Heat", .year = 1995}, 18},
        {"year mismatch", "/m/B", "/m", ParentRef{.title = "Heat", .year = 1994}, std::nullopt},
        {"beside an unsettled film, fits", "/m/C", "/m", ParentRef{.title = "heat"}, 11},
        {"beside an unsettled film, no fit", "/m/C", "/m", ParentRef{.title = "Ronin"}, std::nullopt},
        {"beside an unsettled film, no reference", "/m/C", "/m", std::nullopt, std::nullopt},
        {"unsettled folder blocks the one above", "/m/D", "/m", std::nullopt, std::nullopt},
        {"nothing resolved near", "/x/Y", "/x", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parent = TMDBMatcherBatch::resolveExtraParent(row.parent, row.direct, row.grand, films, unmatched);
        EXPECT_EQ(parent ? std::optional(parent->movie.id) : std::nullopt, row.expected);
    }
}

// Two matched films share the folder, so the extra's reference has to choose. Heat with 1994
// misses film 11 by one year, so no parent is taken, and the status repeats the reference's title
// and year without a TMDB identifier.
TEST(LookupBatchExtras, UnfoundParentEchoesItsReference) {
    BatchHarness h;
    h.film(heatFilm);
    h.film({.id = 20, .title = "Ronin", .date = "1998-09-25"});
    const auto video = h.scratch.write("X/Trailer-trailer.mkv");
    auto metadata = PlexNameParser::parse(video);
    metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Heat", .year = 1994});
    const auto extra = queuedWith(video, metadata);
    const auto results = h.run({extra, queued(h.scratch.write("X/Heat {tmdb-11}.mkv")),
                                queued(h.scratch.write("X/Ronin {tmdb-20}.mkv"))},
                               false);
    EXPECT_EQ(*results[0].status.asExtra(),
              (ExtraMatchInfo{.parentTitle = "Heat", .parentYear = 1994, .category = ExtraCategory::trailer}));
    EXPECT_EQ(results[0].metadata, metadata);
}

LookupFileResult manual(BatchHarness& h, std::int64_t id, const LookupFileInput& input,
                        LocalArtworkFinder* finder = nullptr) {
    return h.matcher.applyManualFilmMatch(id, input, "en-US", "US", true, finder);
}

TEST(ManualFilmMatch, CollectionFailureStillMatchesNamedFromTheReference) {
    BatchHarness h;
    h.film({.id = 11, .title = "Heat", .date = "1995-12-15", .collection = 5});
    // Fails on every try, so the collection's name and identifier can only come from the reference
    // inside the film's own detail.
    h.always("5", ScriptedAnswer{.status = 500});
    const auto result = manual(h, 11, queued(h.scratch.write("M/Heat.mkv")));
    const auto& info = matchInfo(result);
    EXPECT_EQ(info.method, MatchMethod::manual);
    EXPECT_EQ(info.collectionName, "Saga");
    EXPECT_EQ(info.collectionTMDBID, 5);
    EXPECT_EQ(h.pictureRequests(), (std::vector<std::string>{"p11.jpg"}));
}

TEST(ManualFilmMatch, UnknownFilmThrowsNotFoundAndAsksNothingElse) {
    BatchHarness h;
    try {
        (void)manual(h, 777, queued(h.scratch.write("M/Heat.mkv")));
        FAIL() << "matched";
    } catch (const TMDBError& error) {
        EXPECT_EQ(error.kind(), TMDBError::Kind::notFound);
    }
    // A single entry shows that a not-found answer is neither retried nor followed by other
    // requests.
    EXPECT_EQ(h.apiRequests(), (std::vector<std::string>{"movie/777"}));
    EXPECT_TRUE(h.pictureRequests().empty());
}

// Only hand edits are protected; one finder lists a folder once for all its files.
TEST(ManualFilmMatch, SavedValuesReplacedHandEditsKeptFinderShared) {
    BatchHarness h;
    h.film(heatFilm);
    auto saved = savedFilm(h.scratch.write("N/One.mkv"), mkv({tag(50, {{"TMDB", "12"}})}));
    auto editedMetadata = PlexNameParser::parse(h.scratch.write("N/Two.mkv"));
    editedMetadata.item.title = "Mine";
    const LookupFileInput edited{.id = UUID::random(), .url = h.scratch / "N/Two.mkv", .metadata = editedMetadata,
                                 .editedFields = {MetadataFieldKey::title}};
    const auto gateway = std::make_shared<CountingFileGateway>(std::make_shared<LocalFileAccessGateway>());
    LocalArtworkFinder finder(gateway);

    // The order matters: the first call fills the shared finder, and the reading taken after it is
    // the baseline for the second.
    const auto first = manual(h, 11, saved, &finder);
    const auto afterFirst = gateway->listings(h.scratch / "N");
    const auto second = manual(h, 11, edited, &finder);
    EXPECT_EQ(first.metadata.item.title, "Heat");
    EXPECT_EQ(second.metadata.item.title, "Mine");
    EXPECT_EQ(matchInfo(second).title, "Mine");
    // The shared finder lists the folder less for the second file than a new one does.
    const auto afterShared = gateway->listings(h.scratch / "N");
    LocalArtworkFinder own(gateway);
    (void)manual(h, 11, edited, &own);
    // Compares two differences, not totals, because the gateway's count runs on: readings of 2, 2
    // and 4, for example, would set 0 against 2.
    EXPECT_LT(afterShared - afterFirst, gateway->listings(h.scratch / "N") - afterShared);
}

} // namespace
} // namespace tessary
