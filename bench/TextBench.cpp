#include "Platform/Text.hpp"

#include <benchmark/benchmark.h>

#include <string>

// Every file and folder name is normalised as it enters the core; names are
// usually already NFC, so that path must stay cheap.
static void normaliseComposedName(benchmark::State& state) {
    const std::string name = "Am\xC3\xA9lie (2001) {tmdb-194} - Director\xE2\x80\x99s Cut.mkv";
    for (auto _ : state) benchmark::DoNotOptimize(tessary::Text::nfc(name));
}
BENCHMARK(normaliseComposedName);

static void normaliseDecomposedName(benchmark::State& state) {
    const std::string name = "Ame\xCC\x81lie (2001) {tmdb-194} - Director\xE2\x80\x99s Cut.mkv";
    for (auto _ : state) benchmark::DoNotOptimize(tessary::Text::nfc(name));
}
BENCHMARK(normaliseDecomposedName);
