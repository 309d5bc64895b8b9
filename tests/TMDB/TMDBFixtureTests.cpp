/*
 * Decodes stored TMDB answers from disk into records and checks them at two depths. The first test
 * walks the data folder, picks a record type from each file name and asks only that decoding does
 * not throw. The others take one film, one series and one season, write out the complete expected
 * record and compare it with the decoded one. A new answer file joins the walk by itself, but its
 * name must fit one of the naming rules, or the walk stops there.
 */
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBFilmRecords.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"
#include "TMDB/TMDBSharedRecords.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessary {
namespace {

// The recorded answers of tests/data/tmdb, named as the fixture transport reads them.
Bytes answer(const std::string& name) { return TestData::read("tmdb/" + name); }

// Throws the decoded record away, since the folder walk only asks whether decoding throws. The
// instantiations share one signature, so unrelated record types fit into the same std::function
// type.
template <typename Answer>
void decodeAs(const Bytes& body) {
    (void)TMDBClient::decode<Answer>(body);
}

// Which record each recorded answer is, by its file name.
std::function<void(const Bytes&)> decoderFor(const std::string& name) {
    const auto starts = [&](const char* prefix) { return name.starts_with(prefix); };
    const auto ends = [&](const char* suffix) { return name.ends_with(suffix); };
    // The narrowest rule has to come first. A name such as tv_1_season_2_episode_3_images.json
    // also ends with _images.json, contains _season_ and starts with tv_, so three later rules
    // could claim it and decode it as a different record.
    if (starts("tv_") && name.find("_episode_") != std::string::npos && ends("_images.json")) {
        return decodeAs<TMDBEpisodeImagesResponse>;
    }
    // Stands before the movie_ and tv_ rules for the same reason: movie_603_images.json would
    // otherwise be taken for a film detail.
    if (ends("_images.json")) return decodeAs<TMDBImagesBlock>;
    if (starts("movie_")) return decodeAs<TMDBMovieDetail>;
    if (starts("collection_")) return decodeAs<TMDBCollectionDetail>;
    // Has to precede the plain tv_ rule. tv_1399_season_1.json passes both tests, while
    // tv_1399.json lacks _season_ and falls through to the series detail.
    if (starts("tv_") && name.find("_season_") != std::string::npos) return decodeAs<TMDBSeasonDetail>;
    if (starts("tv_")) return decodeAs<TMDBSeriesDetail>;
    if (starts("search_movie__")) return decodeAs<TMDBMovieSearchResponse>;
    if (starts("search_tv__")) return decodeAs<TMDBTVSearchResponse>;
    if (starts("find_")) return decodeAs<TMDBFindResponse>;
    // A null pointer becomes an empty std::function, which tests false. The caller must check for
    // that, because invoking an empty one throws std::bad_function_call.
    return nullptr;
}

TEST(TMDBFixtures, EveryRecordedAnswerDecodes) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestData::path("tmdb"))) {
        const std::string name = entry.path().filename().string();
        // Adds the file name to the failures of this round, as the decoding check below does not
        // name the file itself.
        SCOPED_TRACE(name);
        const auto decode = decoderFor(name);
        // ASSERT leaves the test at the first unknown name, so an empty function is never called,
        // but the files after it stay unchecked.
        ASSERT_TRUE(decode) << "no record is known for this file name";
        // The file is read inside the macro as well, so an exception from reading is reported like
        // one from decoding, and the loop goes on to the next file.
        EXPECT_NO_THROW(decode(answer(name)));
        ++count;
    }
    // Without this lower bound an empty folder would pass, as the loop body would never run.
    // Adding answers needs no change here.
    EXPECT_GE(count, 13);
}

// Takes width before height, while the initialisers inside put height first, because C++20
// designated initialisers must follow the order in which the members are declared. The country
// code has no parameter and stays at its default.
TMDBImageItem picture(std::string path, double ratio, std::int64_t width, std::int64_t height,
                      std::optional<std::string> language, double voteAverage, std::int64_t voteCount) {
    return {.aspectRatio = ratio, .height = height, .width = width, .iso639_1 = std::move(language),
            .filePath = std::move(path), .voteAverage = voteAverage, .voteCount = voteCount};
}

TEST(TMDBFixtures, FilmDetailEqualsTheRecordItDescribes) {
    // Made apart from the lists below because it is the one picture with a country code, which
    // picture() does not set.
    auto poster1 = picture("/fxPoster1.jpg", 0.667, 2000, 3000, "en", 5.8, 20);
    poster1.iso3166_1 = "US";
    // Members left out here keep their defaults, and the decoded record has to match those too:
    // the second cast member has only an id and a name. Blank texts are expected unchanged, as
    // with the empty certification of the first US release date, so skipping blanks is left to the
    // mapper.
    const TMDBMovieDetail expected{
        .id = 603,
        .title = "The Matrix",
        .originalTitle = "The Matrix",
        .overview = "A programmer learns that the world around him is a simulation and joins the few who fight it.",
        .tagline = "Nothing is what it seems.",
        .releaseDate = "1999-03-30",
        .posterPath = "/fxPosterMain.jpg",
        .backdropPath = "/fxBackdropMain.jpg",
        .imdbID = "tt0133093",
        .voteAverage = 8.2,
        .voteCount = 25104,
        .popularity = 81.5,
        .genres = std::vector<TMDBGenre>{{28, "Action"}, {878, "Science Fiction"}},
        .productionCompanies = std::vector<TMDBProductionCompany>{{79, "Sample Pictures", "US"},
                                                                  {372, "Hypothetical Films", std::nullopt}},
        .productionCountries = std::vector<TMDBProductionCountry>{{"US", "United States of America"}},
        .belongsToCollection =
            TMDBCollectionRef{.id = 2344, .name = "The Matrix Collection", .posterPath = "/fxCollectionPoster.jpg"},
        .credits =
            TMDBCredits{
                .cast = std::vector<TMDBCastItem>{{.id = 6384,
                                                   .name = "Avery Stone",
                                                   .character = "Neo",
                                                   .profilePath = "/fxPersonA.jpg",
                                                   .order = 0},
                                                  {.id = 530, .name = "Zo\u00eb Marin"}},
                .crew = std::vector<TMDBCrewItem>{{.id = 9340,
                                                   .name = "Robin Vale",
                                                   .job = "Director",
                                                   .department = "Directing",
                                                   .profilePath = "/fxPersonB.jpg"},
                                                  {.id = 9341, .name = "Kit Ashdown", .job = "Screenplay",
                                                   .department = "Writing"}},
            },
        .releaseDates =
            TMDBReleaseDatesBlock{
                .results = {{.iso3166_1 = "GB",
                             .releaseDates = {{.certification = "15",
                                               .type = 3,
                                               .releaseDate = "1999-06-11T00:00:00.000Z"}}},
                            {.iso3166_1 = "US",
                             .releaseDates = {{.certification = "", .type = 1, .releaseDate = "1999-03-24T00:00:00.000Z"},
                                              {.certification = "R",
                                               .type = 3,
                                               .releaseDate = "1999-03-31T00:00:00.000Z"}}}}},
        .externalIDs = TMDBExternalIDs{.imdbID = "tt0133093"},
        .images =
            TMDBImagesBlock{
                .backdrops = std::vector{picture("/fxBackdrop1.jpg", 1.778, 1920, 1080, std::nullopt, 5.6, 12)},
                .posters = std::vector{poster1, picture("/fxPoster2.jpg", 0.667, 1000, 1500, "en", 5.2, 4)},
                .logos = std::vector{picture("/fxLogo1.png", 4.5, 900, 200, "en", 5.3, 3)},
            },
        .originalLanguage = "en",
    };
    // One equality covers the nested lists as well, and vectors compare position by position, so
    // genre 28 must come before 878.
    EXPECT_EQ(TMDBClient::decode<TMDBMovieDetail>(answer("movie_603.json")), expected);
}

TEST(TMDBFixtures, SeriesDetailEqualsTheRecordItDescribes) {
    // Person 22970 is expected in two shapes: this cast item with a single character, and an
    // aggregate item below whose role list pairs the character with 11 episodes.
    const TMDBCastItem lordStark{
        .id = 22970, .name = "Morgan Hale", .character = "Lord Stark", .profilePath = "/fxSeriesPersonA.jpg", .order = 0};
    // Sparse entries are part of the check. Season 9 has just a number and an empty name, the role
    // after The Queen has no values at all, and the BR rating is an empty text; each must keep its
    // place in its list.
    const TMDBSeriesDetail expected{
        .id = 1399,
        .name = "Game of Thrones",
        .originalName = "Game of Thrones",
        .overview = "Noble houses fight for a throne while an old threat wakes in the north.",
        .firstAirDate = "2011-04-17",
        .status = "Ended",
        .numberOfSeasons = 8,
        .numberOfEpisodes = 73,
        .posterPath = "/fxSeriesPosterMain.jpg",
        .backdropPath = "/fxSeriesBackdropMain.jpg",
        .voteAverage = 8.4,
        .voteCount = 22000,
        .popularity = 350.25,
        .genres = std::vector<TMDBGenre>{{10765, "Sci-Fi & Fantasy"}, {18, "Drama"}},
        .networks = std::vector<TMDBNetwork>{{49, "Sample Network", "US"}, {50, "Other Channel", std::nullopt}},
        .seasons =
            std::vector<TMDBSeasonSummary>{
                {.id = 3627,
                 .seasonNumber = 0,
                 .name = "Specials",
                 .overview = "",
                 .airDate = "2010-12-05",
                 .episodeCount = 14,
                 .posterPath = "/fxSpecialsPoster.jpg"},
                {.id = 3624,
                 .seasonNumber = 1,
                 .name = "Season 1",
                 .overview = "The first season.",
                 .airDate = "2011-04-17",
                 .episodeCount = 10,
                 .posterPath = "/fxSeason1Poster.jpg"},
                {.seasonNumber = 9, .name = ""},
            },
        .credits = TMDBCredits{.cast = std::vector{lordStark}, .crew = std::vector<TMDBCrewItem>{}},
        .contentRatings = TMDBContentRatingsBlock{{{"US", "TV-MA"}, {"DE", "16"}, {"BR", ""}}},
        .externalIDs = TMDBExternalIDs{.imdbID = "tt0944947", .tvdbID = 121361},
        .images =
            TMDBImagesBlock{
                .backdrops = std::vector{picture("/fxSeriesBackdrop1.jpg", 1.778, 1920, 1080, std::nullopt, 5.9, 30)},
                .posters = std::vector{picture("/fxSeriesPoster1.jpg", 0.667, 2000, 3000, "en", 6.1, 40)},
                .logos = std::vector<TMDBImageItem>{},
            },
        .aggregateCredits =
            TMDBAggregateCredits{
                .cast =
                    std::vector<TMDBAggregateCastItem>{
                        {.id = 22970,
                         .name = "Morgan Hale",
                         .profilePath = "/fxSeriesPersonA.jpg",
                         .roles = std::vector<TMDBAggregateCastItem::Role>{{"Lord Stark", 11}},
                         .totalEpisodeCount = 11,
                         .order = 0},
                        {.id = 1223786,
                         .name = "Sasha Beaumont",
                         .roles = std::vector<TMDBAggregateCastItem::Role>{{"The Queen", 62}, {}},
                         .totalEpisodeCount = 62,
                         .order = 1},
                    },
            },
        .originalLanguage = "en",
    };
    const auto decoded = TMDBClient::decode<TMDBSeriesDetail>(answer("tv_1399.json"));
    EXPECT_EQ(decoded, expected);
    // Asked of the decoded record, whose status is the text Ended, so the method is tied to the
    // wording found in the answer.
    EXPECT_TRUE(decoded.isEndedOrCancelled());
}

TEST(TMDBFixtures, SeasonDetailEqualsTheRecordItDescribes) {
    // Person 9813 is listed twice with different jobs, as Writer of the first episode and as
    // Executive Producer in the season's credits, so the two crew lists must stay separate. The
    // second episode has no still picture, and its overview, crew and guest list are empty.
    const TMDBSeasonDetail expected{
        .id = 3624,
        .seasonNumber = 1,
        .name = "Season 1",
        .overview = "The first season of the series.",
        .airDate = "2011-04-17",
        .posterPath = "/fxSeason1Poster.jpg",
        .episodes =
            std::vector<TMDBEpisodeDetail>{
                {.id = 63056,
                 .name = "Winter Is Coming",
                 .overview = "A lord is asked to serve the king far from home.",
                 .airDate = "2011-04-17",
                 .episodeNumber = 1,
                 .seasonNumber = 1,
                 .stillPath = "/fxStill101.jpg",
                 .voteAverage = 7.9,
                 .voteCount = 300,
                 .crew = std::vector<TMDBCrewItem>{{.id = 44797,
                                                    .name = "Ellis Harrow",
                                                    .job = "Director",
                                                    .department = "Directing"},
                                                   {.id = 9813,
                                                    .name = "Dana Whitlock",
                                                    .job = "Writer",
                                                    .department = "Writing",
                                                    .profilePath = "/fxWriter.jpg"}},
                 .guestStars = std::vector<TMDBCastItem>{{.id = 117642,
                                                          .name = "Jude Penrose",
                                                          .character = "Ser Guard",
                                                          .profilePath = "/fxGuest.jpg",
                                                          .order = 62}}},
                {.id = 63057,
                 .name = "The Kingsroad",
                 .overview = "",
                 .airDate = "2011-04-24",
                 .episodeNumber = 2,
                 .seasonNumber = 1,
                 .voteAverage = 7.8,
                 .voteCount = 250,
                 .crew = std::vector<TMDBCrewItem>{},
                 .guestStars = std::vector<TMDBCastItem>{}},
            },
        .credits =
            TMDBCredits{
                .cast = std::vector<TMDBCastItem>{{.id = 22970,
                                                   .name = "Morgan Hale",
                                                   .character = "Lord Stark",
                                                   .profilePath = "/fxSeriesPersonA.jpg",
                                                   .order = 0}},
                .crew = std::vector<TMDBCrewItem>{{.id = 9813,
                                                   .name = "Dana Whitlock",
                                                   .job = "Executive Producer",
                                                   .department = "Production",
                                                   .profilePath = "/fxWriter.jpg"}},
            },
        .images = TMDBImagesBlock{.posters = std::vector{picture("/fxSeason1Poster.jpg", 0.667, 1000, 1500, "en", 5.5, 4)}},
    };
    // The folder walk decodes the same file with the same record type, so a change to this record
    // can fail both tests.
    EXPECT_EQ(TMDBClient::decode<TMDBSeasonDetail>(answer("tv_1399_season_1.json")), expected);
}

} // namespace
} // namespace tessary
