/*
 * Checks how missing synopses are filled with TMDB's English texts when the lookup language is
 * another one. Each test scripts the English answers, calls the matcher's fill step on metadata
 * without summaries, and then compares both the texts and the number of requests. A memo is passed
 * from call to call and carries answers and failures between files, so whether a test reuses one
 * or starts afresh is part of what it proves.
 */
#include "PictureHarness.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace tessary::testing;
using Memo = TMDBMatcherInternal::EnglishSynopsisMemo;

// It has no overview, so the series text counts as missing too and tv/1 is asked for beside the
// season. The id 1 is also what the request paths and memo keys below are built from.
const TMDBSeriesDetail seriesDetail{.id = 1, .name = "Show", .status = "Returning Series"};

// Carries no overview, which is what makes the English text wanted. The season is the one TMDB
// lists the episode in, which may differ from the file's.
TMDBEpisodeDetail episodeDetail(std::int64_t id, std::int64_t number, std::int64_t season = 1) {
    return TMDBEpisodeDetail{.id = id, .name = "Episode", .episodeNumber = number, .seasonNumber = season};
}

// The summaries of series, season and episode all start empty, so a text found later came from the
// fill. The season number is the file's own place.
MediaMetadata episodeFile(std::int64_t seasonNumber = 1) {
    return MediaMetadata{.kind = MediaKind::episode(),
                         .collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"},
                         .season = SeasonMetadata{.number = seasonNumber, .title = "Season"},
                         .item = ItemMetadata{.title = "Episode"}};
}

// An English season whose episodes (id, number) have the overview "English <id>".
std::string seasonJSON(std::int64_t number, const std::vector<std::pair<std::int64_t, std::int64_t>>& episodes,
                       const std::string& overview) {
    // An empty episode list gives a valid season that has a text of its own but no episodes.
    std::string json = fmt::format(R"({{"season_number":{},"overview":"{}","episodes":[)", number, overview);
    for (std::size_t i = 0; i < episodes.size(); ++i) {
        json += fmt::format(R"({}{{"id":{},"name":"E","episode_number":{},"season_number":{},"overview":"English {}"}})",
                            i ? "," : "", episodes[i].first, episodes[i].second, number, episodes[i].first);
    }
    return json + "]}";
}

// The season is the one the episode came from, while placeSeason is the season the file is kept
// in, needed only when the two differ. The defaults describe the plain case: German, nothing
// edited, season 1 without a text, no stop.
void fillEpisode(PictureHarness& harness, MediaMetadata& into, const TMDBEpisodeDetail& episode, Memo& memo,
                 std::string_view language = "de-DE", std::set<MetadataFieldKey> edited = {},
                 TMDBSeasonDetail season = TMDBSeasonDetail{.seasonNumber = 1},
                 std::optional<TMDBSeasonDetail> placeSeason = std::nullopt, std::stop_token stop = {}) {
    Matcher::fillEnglishEpisodeSynopses(harness.matcher, into, edited, seriesDetail, season, episode, placeSeason,
                                        language, false, memo, std::move(stop));
}

// The language is compared without regard to surrounding spaces, letter case or the kind of
// separator, so " EN_us " counts as English. The three-letter "eng" does not, and leads to a
// request like German.
TEST(EnglishEpisodeSynopses, OnlyForLanguagesThatAreNotEnglish) {
    for (const auto& [language, asked] : std::vector<std::pair<std::string, bool>>{
             {"en-GB", false}, {" EN_us ", false}, {"eng", true}, {"de-DE", true}}) {
        SCOPED_TRACE(language);
        PictureHarness harness;
        harness.answer("tv/1/season/1", seasonJSON(1, {{77, 2}}, "Season text"));
        MediaMetadata metadata = episodeFile();
        const MediaMetadata before = metadata;
        Memo memo;
        fillEpisode(harness, metadata, episodeDetail(77, 2), memo, language);
        EXPECT_EQ(harness.count("tv/1/season/1"), asked ? 1U : 0U);
        if (!asked) {
            // For English the step returns before it touches anything: the metadata equals its
            // copy and the memo has no entry, not even one for a failure.
            EXPECT_EQ(metadata, before);
            EXPECT_EQ(memo, Memo{});
            continue;
        }
        EXPECT_EQ(metadata.item.summary, "English 77");
        EXPECT_EQ(metadata.season->summary, "Season text");
        // The request is sent in en-US although the lookup language is another one.
        const auto sent = harness.firstRequest("/3/tv/1/season/1");
        EXPECT_EQ(sent->queryValue("language"), "en-US");
        EXPECT_EQ(sent->queryValue("include_image_language"), "en,null");
    }
}

// One English season answer serves every episode of the season and the season
// itself; the series is asked for once.
TEST(EnglishEpisodeSynopses, TenEpisodesOfASeasonShareOneRequest) {
    PictureHarness harness;
    std::vector<std::pair<std::int64_t, std::int64_t>> episodes;
    // The ids run from 101 to 110 for the numbers 1 to 10, so an id mistaken for a number would
    // show in the texts.
    for (std::int64_t number = 1; number <= 10; ++number) episodes.emplace_back(100 + number, number);
    harness.answer("tv/1/season/1", seasonJSON(1, episodes, "Season text"));
    harness.answer("tv/1", R"({"id":1,"name":"Show","overview":"Series text"})");
    Memo memo;
    // Each pass has new metadata but the same memo, as files of one batch would. The counts after
    // the loop therefore cover all ten fills.
    for (const auto& [id, number] : episodes) {
        MediaMetadata metadata = episodeFile();
        fillEpisode(harness, metadata, episodeDetail(id, number), memo);
        EXPECT_EQ(metadata.item.summary, fmt::format("English {}", id));
        EXPECT_EQ(metadata.season->summary, "Season text");
        EXPECT_EQ(metadata.collection->summary, "Series text");
        // The filled text is also recorded as the active choice, with TMDB as its source.
        EXPECT_EQ(metadata.synopsisState.activeSelection, SynopsisChoice::source("tmdb"));
    }
    EXPECT_EQ(harness.count("tv/1/season/1"), 1U);
    EXPECT_EQ(harness.count("tv/1"), 1U);
}

// A failed request, a stop included, is remembered and never thrown.
TEST(EnglishEpisodeSynopses, FailuresAreRememberedNotThrown) {
    PictureHarness harness; // no English season, no series: TMDB says not found
    Memo memo;
    MediaMetadata metadata = episodeFile();
    fillEpisode(harness, metadata, episodeDetail(77, 2), memo);
    // A second episode of the same season and series, with the same memo: the counts below stay at
    // 1 because the failures are not tried again.
    fillEpisode(harness, metadata, episodeDetail(78, 3), memo);
    EXPECT_FALSE(metadata.item.summary);
    EXPECT_EQ(harness.count("tv/1/season/1"), 1U);
    EXPECT_EQ(harness.count("tv/1"), 1U);
    // A key with an empty value means asked and failed, while a key that is absent means not asked
    // yet. Using at() checks the first, since it throws for an absent key.
    EXPECT_EQ(memo.seasons.at("1#1"), std::nullopt);
    EXPECT_EQ(memo.texts.at("series#1"), std::nullopt);

    // This server does have the season, so an empty summary can only come from the stop.
    PictureHarness stopped;
    stopped.answer("tv/1/season/1", seasonJSON(1, {{77, 2}}, "Season text"));
    std::stop_source stop;
    stop.request_stop();
    Memo stoppedMemo;
    MediaMetadata other = episodeFile();
    fillEpisode(stopped, other, episodeDetail(77, 2), stoppedMemo, "de-DE", {}, {.seasonNumber = 1}, std::nullopt,
                stop.get_token());
    // The same memo without a stop still sends nothing, because the stopped attempt was stored as
    // a failure. A memo from a stopped run thus keeps its gaps; a new attempt needs a new memo.
    fillEpisode(stopped, other, episodeDetail(77, 2), stoppedMemo);
    EXPECT_FALSE(other.item.summary);
    EXPECT_TRUE(stopped.server.requests().empty());
    EXPECT_TRUE(stoppedMemo.seasons.contains("1#1"));
}

// The English season lists id 77 as number 5. A file whose episode is id 77, number 2 gets the
// text, while id 99, number 5 gets none although the number fits. The season text needs no episode
// match and arrives in both cases.
TEST(EnglishEpisodeSynopses, TheEpisodeIsFoundByItsID) {
    PictureHarness harness;
    harness.answer("tv/1/season/1", seasonJSON(1, {{77, 5}}, "Season text"));
    Memo memo;
    MediaMetadata found = episodeFile();
    fillEpisode(harness, found, episodeDetail(77, 2), memo);
    EXPECT_EQ(found.item.summary, "English 77");
    MediaMetadata missing = episodeFile();
    fillEpisode(harness, missing, episodeDetail(99, 5), memo);
    EXPECT_FALSE(missing.item.summary);
    EXPECT_EQ(missing.season->summary, "Season text");
}

// A file kept in season 2 while its episode came from the Specials: the season
// text is season 2's, the episode text the Specials'.
TEST(EnglishEpisodeSynopses, TheSeasonTextFollowsTheFilesPlace) {
    PictureHarness harness;
    harness.answer("tv/1/season/0", seasonJSON(0, {{77, 1}}, "Specials text"));
    harness.answer("tv/1/season/2", seasonJSON(2, {}, "Second season text"));
    Memo memo;
    // The file says season 2, the episode says season 0, and the place season is 2, so both
    // seasons are requested, each for one of the texts.
    MediaMetadata metadata = episodeFile(2);
    fillEpisode(harness, metadata, episodeDetail(77, 1, 0), memo, "de-DE", {}, {.seasonNumber = 0},
                TMDBSeasonDetail{.seasonNumber = 2});
    EXPECT_EQ(metadata.item.summary, "English 77");
    EXPECT_EQ(metadata.season->summary, "Second season text");

    // Here the file says season 3 but the place season is 2. As they disagree, the season text
    // stays empty and season 3 is not requested. The new memo keeps the first half's answers out
    // of it.
    MediaMetadata elsewhere = episodeFile(3);
    Memo fresh;
    fillEpisode(harness, elsewhere, episodeDetail(77, 1, 0), fresh, "de-DE", {}, {.seasonNumber = 0},
                TMDBSeasonDetail{.seasonNumber = 2});
    EXPECT_FALSE(elsewhere.season->summary);
    EXPECT_EQ(harness.count("tv/1/season/3"), 0U);
}

// Film and collection are judged separately, each by whether its own text in the language is
// missing.
TEST(EnglishFilmSynopses, OnlyWhereTMDBHasNoTextInTheLanguage) {
    PictureHarness harness;
    harness.answer("movie/5", R"({"id":5,"title":"Film","overview":"English film"})");
    harness.answer("collection/9", R"({"id":9,"name":"Saga","overview":"English saga"})");
    // An overview of one space counts as no text. The collection is known only by reference here,
    // so its text counts as missing as well.
    const TMDBMovieDetail blank{.id = 5, .title = "Film", .overview = " ",
                                .belongsToCollection = TMDBCollectionRef{.id = 9, .name = "Saga"}};
    const auto film = [] {
        return MediaMetadata{.kind = MediaKind::film(),
                             .collection = CollectionMetadata{.isFilmCollection = true, .title = "Saga"},
                             .item = ItemMetadata{.title = "Film"}};
    };
    Memo memo;
    auto metadata = film();
    // No collection detail is passed; the id 9 for the collection request comes from the film's
    // reference.
    Matcher::fillEnglishFilmSynopses(harness.matcher, metadata, {}, blank, std::nullopt, "fr-FR", false, memo);
    EXPECT_EQ(metadata.item.summary, "English film");
    EXPECT_EQ(metadata.collection->summary, "English saga");

    // TMDB's own texts in the language, or a hand-edited synopsis: no request.
    PictureHarness quiet;
    auto withText = blank;
    withText.overview = "Texte";
    Memo other;
    auto second = film();
    // The French texts prevent the request but are not copied: this step writes English texts
    // only, so the summary is still empty afterwards.
    Matcher::fillEnglishFilmSynopses(quiet.matcher, second, {}, withText,
                                     TMDBCollectionDetail{.id = 9, .name = "Saga", .overview = "Saga texte"}, "fr-FR",
                                     false, other);
    // The film has no text, yet the edited summary field rules out its request, and without a
    // collection reference there is nothing else to ask for.
    auto third = film();
    Matcher::fillEnglishFilmSynopses(quiet.matcher, third, {MetadataFieldKey::summary},
                                     TMDBMovieDetail{.id = 5, .title = "Film"}, std::nullopt, "fr-FR", false, other);
    // This server has no answers, but it would still log a request, so the empty log covers both
    // calls.
    EXPECT_TRUE(quiet.server.requests().empty());
    EXPECT_FALSE(second.item.summary || third.item.summary);
}

} // namespace
} // namespace tessary
