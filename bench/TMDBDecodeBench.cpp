/*
 * Builds one large JSON text in memory and times two ways of reading it: into a typed record
 * through the client, and into a plain JSON tree. Small functions format the single pictures and
 * cast members, seriesAnswer() joins them into a whole answer, and answer() keeps that text for
 * both benchmarks. Since both read the same bytes, their throughputs can be set against each
 * other.
 */
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBSeriesRecords.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>

// The strict decoding of an answer against the bare parse of the same bytes
// (the goal: at most twice the parse). A long-running series: 300 aggregate cast
// members and 1,000 pictures, shaped and sized like TMDB's answers, a tenth of
// the names not ASCII.
namespace {

// Doubled braces come out as single ones. Picture 7 of kind "poster" gets height 727, width 1287,
// language "en", vote average 7.0 and vote count 21; each third one, from 0 on, has a null
// language, so that optional values are read too.
std::string picture(int i, const char* kind) {
    return fmt::format(R"({{"aspect_ratio": 1.778, "height": {}, "iso_639_1": {}, "iso_3166_1": null,)"
                       R"( "file_path": "/{}{:06}abcdefghijklmnop.jpg", "vote_average": {}.{}, "vote_count": {},)"
                       R"( "width": {}}})",
                       720 + i, i % 3 == 0 ? "null" : "\"en\"", kind, i, i % 10, i % 7, i * 3, 1280 + i);
}

// The total is the sum of the two roles' episodes: member 75 has 75 % 70 + 1 = 6 in the first and
// 1 in the second, and 5 + 2 = 7 in all.
std::string castMember(int i) {
    const char* name = i % 10 == 0 ? "Ren\u00e9e Fran\u00e7ois" : "Avery Stone";
    return fmt::format(
        R"({{"adult": false, "gender": {}, "id": {}, "known_for_department": "Acting", "name": "{} {}",)"
        R"( "original_name": "{} {}", "popularity": {}.5, "profile_path": "/person{:06}abcdef.jpg",)"
        R"( "roles": [{{"credit_id": "5256c8ad19c2956ff60478a{}", "character": "Character {}", "episode_count": {}}},)"
        R"( {{"credit_id": "5256c8ad19c2956ff60478b{}", "character": "Voice {}", "episode_count": 1}}],)"
        R"( "total_episode_count": {}, "order": {}}})",
        i % 3, 10000 + i, name, i, name, i, i % 50, i, i % 10, i, i % 70 + 1, i % 10, i, i % 70 + 2, i);
}

std::string seriesAnswer() {
    std::string cast;
    // The separator goes before each element but the first, since JSON allows no trailing comma.
    for (int i = 0; i < 300; ++i) cast += (i ? ", " : "") + castMember(i);
    std::string backdrops, posters, logos;
    for (int i = 0; i < 400; ++i) backdrops += (i ? ", " : "") + picture(i, "backdrop");
    for (int i = 0; i < 400; ++i) posters += (i ? ", " : "") + picture(i, "poster");
    for (int i = 0; i < 200; ++i) logos += (i ? ", " : "") + picture(i, "logo");
    // The joined lists go in as arguments, which fmt copies without reading them as format text,
    // so their single braces need no doubling.
    return fmt::format(
        R"({{"id": 1399, "name": "A Long Series", "original_name": "A Long Series", "overview": "{}",)"
        R"( "first_air_date": "2011-04-17", "status": "Ended", "number_of_seasons": 8, "number_of_episodes": 73,)"
        R"( "poster_path": "/poster.jpg", "backdrop_path": "/backdrop.jpg", "vote_average": 8.4, "vote_count": 22000,)"
        R"( "popularity": 350.25, "genres": [{{"id": 18, "name": "Drama"}}], "networks": [{{"id": 49, "name": "N",)"
        R"( "origin_country": "US"}}], "seasons": [{{"id": 1, "season_number": 1, "name": "Season 1"}}],)"
        R"( "aggregate_credits": {{"cast": [{}], "crew": []}},)"
        R"( "images": {{"backdrops": [{}], "posters": [{}], "logos": [{}]}}, "original_language": "en"}})",
        std::string(600, 'x'), cast, backdrops, posters, logos);
}

const std::string& answer() {
    static const std::string text = seriesAnswer();
    return text;
}

void decodeSeriesAnswer(benchmark::State& state) {
    // The copy into Bytes is made ahead of the loop and is not timed.
    const tessary::Bytes body(answer().begin(), answer().end());
    for (auto _ : state) benchmark::DoNotOptimize(tessary::TMDBClient::decode<tessary::TMDBSeriesDetail>(body));
    // Reported as bytes per second: taking at most twice as long as the parse means reaching at
    // least half its rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(decodeSeriesAnswer);

void parseSeriesAnswerOnly(benchmark::State& state) {
    const std::string& body = answer();
    // parse throws on malformed text, so a mistake in the formatted answer ends the run instead of
    // giving a false time.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(parseSeriesAnswerOnly);

} // namespace
