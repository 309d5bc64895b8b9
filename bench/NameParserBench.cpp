/*
 * Times PlexNameParser::parse over 10,000 invented library paths. libraryPaths builds them from a
 * fixed seed before the timed loop starts, and parseLibraryPaths then gives each one to the parser
 * along with a folder cache that is made anew per iteration, so no iteration profits from what an
 * earlier one stored. The paths are text only; no file is created for them.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Parsing/PlexNameParser.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A library of the usual shapes: films in their own folders (some with editions,
// versions and extras), shows with season folders, specials, episode extras and
// extras folders. Deterministic, so runs compare.
std::vector<std::filesystem::path> libraryPaths(std::size_t count) {
    // Some titles contain a hyphen, a dot or an ampersand, one is four digits that read like a
    // year, and two have letters outside ASCII.
    const std::vector<std::string> titles{
        "The Long Road", "Am\u00E9lie", "Night Train", "Blue Harbour", "X-Men Origins", "Star.Fall",
        "Der Himmel \u00FCber Berlin", "1917", "A Quiet Place", "Le Fabuleux Destin", "Shadows & Fog", "Tokyo Story"};
    // The switch below indexes this list with pick(4), so it must keep at least four entries, and
    // a fifth would not be drawn.
    const std::vector<std::string> extrasFolders{"Featurettes", "Trailers", "Behind The Scenes", "Extras"};
    std::mt19937 random(20240601);
    // n must not be zero. The C++ standard fixes the engine's sequence but not that of the
    // library's distributions, so a plain remainder repeats across standard libraries.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    std::vector<std::filesystem::path> paths;
    paths.reserve(count);
    while (paths.size() < count) {
        const std::string& title = titles[pick(titles.size())];
        const std::string year = std::to_string(1950 + pick(70));
        const std::string id = std::to_string(100 + pick(900000));
        // Eight equal chances: 4 and 5 share a branch, so ordinary episodes make up about a
        // quarter of the list.
        switch (pick(8)) {
        case 0:
            paths.emplace_back("/srv/media/Movies/" + title + " (" + year + ") {tmdb-" + id + "}/" + title + " (" +
                               year + ").mkv");
            break;
        case 1:
            paths.emplace_back("/srv/media/Movies/" + title + " (" + year + ")/" + title + " (" + year +
                               ") {edition-Director's Cut} - Remaster.mkv");
            break;
        case 2:
            paths.emplace_back("/srv/media/Movies/" + title + " (" + year + ")/" + title + " (" + year +
                               ") - Making Of-featurette.mkv");
            break;
        case 3:
            paths.emplace_back("/srv/media/Movies/" + title + " (" + year + ")/" + extrasFolders[pick(4)] +
                               "/Interview " + std::to_string(pick(9)) + ".mkv");
            break;
        case 4:
        case 5: {
            char code[16];
            std::snprintf(code, sizeof code, "S%02zuE%02zu", 1 + pick(9), 1 + pick(24));
            paths.emplace_back("/srv/media/TV Shows/" + title + " (" + year + ") {tvdb-" + id + "}/Season " +
                               std::to_string(1 + pick(9)) + "/" + title + " - " + code + " - Episode Title.mkv");
            break;
        }
        case 6:
            paths.emplace_back("/srv/media/TV Shows/" + title + "/Specials/" + title + " - S00E0" +
                               std::to_string(1 + pick(9)) + " - Pilot - Extended Cut-other.mkv");
            break;
        // This shape has only 12 titles times 4 folders, 48 different paths, for about 1,250 of
        // the 10,000 draws, so the list holds duplicates.
        default:
            paths.emplace_back("/srv/media/TV Shows/" + title + "/Season 1/" + extrasFolders[pick(4)] + "/" + title +
                               " - S01E01 - Gag Reel.mkv");
            break;
        }
    }
    return paths;
}

// One batch of added files: one folder cache for all of them, as the application
// makes it. The folders do not exist, so the show-folder test costs one failed
// listing per film folder.
void parseLibraryPaths(benchmark::State& state) {
    const auto paths = libraryPaths(10'000);
    for (auto _ : state) {
        tessary::LocalFolderCache cache(std::make_shared<tessary::LocalFileAccessGateway>());
        for (const auto& path : paths) benchmark::DoNotOptimize(tessary::PlexNameParser::parse(path, &cache));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.size()));
    state.SetLabel("items = library paths");
}
BENCHMARK(parseLibraryPaths)->Unit(benchmark::kMillisecond);

} // namespace
