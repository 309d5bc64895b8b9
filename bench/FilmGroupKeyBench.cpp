#include "Lookup/LookupFileInput.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Parsing/PlexNameParser.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessary;

// The film tags a tagged file usually carries: one whole-file tag at the film level.
std::shared_ptr<const MatroskaFile> taggedFile(const std::string& title, const std::string& year) {
    auto file = std::make_shared<MatroskaFile>();
    MatroskaTag tag;
    tag.targets.targetTypeValue = 50;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"TITLE", title}, {"DATE_RELEASED", year + "-05-04"},
                                                          {"GENRE", "Drama"}, {"IMDB", ""}}) {
        tag.simpleTags.push_back({.name = name, .stringValue = value, .binaryValue = std::nullopt,
                                  .language = std::nullopt, .languageBCP47 = std::nullopt, .isDefault = true,
                                  .nested = {}});
    }
    file->tags.push_back(std::move(tag));
    return file;
}

// A queue of films: most in folders of their own, some with identifiers in the
// name, half of them read with their tags. Deterministic, so runs compare.
std::vector<LookupFileInput> queuedFilms(std::size_t count) {
    const std::vector<std::string> titles{"The Long Road", "Am\u00E9lie",     "Night Train", "Blue Harbour",
                                          "X-Men Origins", "Shadows & Fog", "Tokyo Story", "1917"};
    std::mt19937 random(20241212);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<LookupFileInput> films;
    films.reserve(count);
    while (films.size() < count) {
        const std::string& title = titles[pick(titles.size())];
        const std::string year = std::to_string(1950 + pick(70));
        std::string name = title + " (" + year + ")";
        if (pick(4) == 0) name += " {tmdb-" + std::to_string(100 + pick(900000)) + "}";
        if (pick(4) == 1) name += " {imdb-tt0" + std::to_string(100000 + pick(800000)) + "}";
        const std::filesystem::path url = "/srv/media/Movies/" + title + " (" + year + ")/" + name + ".mkv";
        films.push_back(LookupFileInput{.id = UUID{},
                                        .url = url,
                                        .metadata = PlexNameParser::parse(url),
                                        .existingMKV = pick(2) == 0 ? taggedFile(title, year) : nullptr});
    }
    return films;
}

// The group key of every queued film, as a lookup batch forms them.
void filmGroupKeys(benchmark::State& state) {
    const auto films = queuedFilms(5'000);
    for (auto _ : state) {
        for (const auto& film : films) benchmark::DoNotOptimize(TMDBMatcher::filmGroupKey(film));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * films.size()));
    state.SetLabel("goal: at most 1.25 x parseQueuedFilmNames");
}
BENCHMARK(filmGroupKeys)->Unit(benchmark::kMillisecond);

// The name parse alone of the same addresses, which every key starts with.
void parseQueuedFilmNames(benchmark::State& state) {
    const auto films = queuedFilms(5'000);
    for (auto _ : state) {
        for (const auto& film : films) benchmark::DoNotOptimize(PlexNameParser::parse(film.url));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * films.size()));
}
BENCHMARK(parseQueuedFilmNames)->Unit(benchmark::kMillisecond);

} // namespace
