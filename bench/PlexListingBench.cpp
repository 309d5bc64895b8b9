/*
 * Measures how much PlexAnswers::items adds to a plain JSON parse. film writes one entry, listing
 * joins 20,000 of them into a single answer that is built once and kept, and the two benchmarks
 * process that same text. Both report bytes processed, so their throughputs compare directly.
 */
#include "Plex/PlexAnswers.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>

// Decoding a section listing against the bare parse of the same bytes (the goal:
// at most twice the parse). 20,000 films shaped and sized like a server's
// "all" answer, a tenth of the titles not ASCII.
namespace {

// Argument 0 is the index, 1 the title, 2 a 300-letter summary, 3 the rating's decimal and 4 the
// year. film(1234) gets the rating 7.4, the year 1950 + 44 = 1994 and the IMDb id tt0001234.
// Doubled braces come out as single ones.
std::string film(int i) {
    const char* title = i % 10 == 0 ? "Am\u00e9lie et la f\u00eate" : "The Long Night";
    return fmt::format(
        R"({{"ratingKey": "{0}", "key": "/library/metadata/{0}", "guid": "plex://movie/5d776{0:06}", "type": "movie",)"
        R"( "title": "{1} {0}", "titleSort": "{1} {0}", "contentRating": "PG-13", "summary": "{2}",)"
        R"( "rating": 7.{3}, "year": {4}, "index": {0}, "thumb": "/library/metadata/{0}/thumb/1700000000",)"
        R"( "art": "/library/metadata/{0}/art/1700000000", "duration": 7260000, "originallyAvailableAt": "2001-04-25",)"
        R"( "addedAt": 1700000000, "updatedAt": 1700000001,)"
        R"( "Media": [{{"id": {0}, "duration": 7260000, "bitrate": 8000, "width": 1920, "height": 1080,)"
        R"( "videoCodec": "h264", "container": "mkv", "Part": [{{"id": {0}, "key": "/library/parts/{0}/file.mkv",)"
        R"( "duration": 7260000, "file": "/data/films/{1} ({4})/{1} ({4}).mkv", "size": 4294967296,)"
        R"( "container": "mkv"}}]}}],)"
        R"( "Genre": [{{"tag": "Drama"}}, {{"tag": "Comedy"}}], "Director": [{{"tag": "Someone Else"}}],)"
        R"( "Guid": [{{"id": "imdb://tt{0:07}"}}, {{"id": "tmdb://{0}"}}, {{"id": "tvdb://{0}"}}],)"
        R"( "Field": [{{"locked": true, "name": "thumb"}}, {{"locked": false, "name": "art"}}]}})",
        i, title, std::string(300, 's'), i % 10, 1950 + i % 70);
}

const std::string& listing() {
    static const std::string text = [] {
        std::string items;
        // The separator goes before each film but the first, as JSON allows no trailing comma. The
        // count must equal the "size" written below.
        for (int i = 0; i < 20'000; ++i) items += (i ? ", " : "") + film(i);
        return R"({"MediaContainer": {"size": 20000, "allowSync": true, "identifier": "com.plexapp.plugins.library",)"
               R"( "librarySectionID": 1, "librarySectionTitle": "Films", "viewGroup": "movie", "Metadata": [)" +
               items + "]}}";
    }();
    return text;
}

void decodeSectionListing(benchmark::State& state) {
    // Copied into Bytes ahead of the loop, so the conversion is not timed.
    const tessary::Bytes body(listing().begin(), listing().end());
    for (auto _ : state) benchmark::DoNotOptimize(tessary::PlexAnswers::items(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(decodeSectionListing)->Unit(benchmark::kMillisecond);

void parseSectionListingOnly(benchmark::State& state) {
    const std::string& body = listing();
    // The parsed value is destroyed within the iteration, so freeing the tree is part of the time.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(parseSectionListingOnly)->Unit(benchmark::kMillisecond);

} // namespace
