// Reading the NFO files of a lookup batch: 200 episodes in 10 season folders of
// one show, each with its own NFO, a season.nfo per folder and the show's
// tvshow.nfo, as the sidecar writer leaves them. The batch's find and apply is
// measured against pugixml parsing the same 211 documents once each, from
// memory and read from their files, the least any reading of them costs.
#include "Model/LocalFolderCache.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Sidecars/LocalNFOSynopses.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "Sidecars/SidecarMark.hpp"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tessary;

CastMember actor(int show, int index, bool withPicture) {
    CastMember member{.actor = "Actor " + std::to_string(show) + "-" + std::to_string(index),
                      .character = "Character " + std::to_string(index)};
    if (withPicture) {
        member.thumbURL = "https://image.tmdb.org/t/p/original/p" + std::to_string(index) + "abcdefghijkl.jpg";
        member.photo = ArtworkAsset{.data = Bytes(64, static_cast<std::uint8_t>(index)), .mimeType = "image/jpeg"};
    }
    return member;
}

MediaMetadata episodeMetadata(std::int64_t season, std::int64_t number, bool fromTMDB) {
    MediaMetadata metadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false, .title = "The Long Road"},
        .season = SeasonMetadata{.number = season, .title = "Season " + std::to_string(season)},
        .item = ItemMetadata{.title = "Episode " + std::to_string(number), .episodeNumber = number},
    };
    metadata.item.summary = "Somebody goes somewhere and something happens on the way, as it does in every episode.";
    metadata.item.directors = {"A Director"};
    metadata.item.writers = {"A Writer", "Another Writer"};
    // The NFO holds the cast in the order arranged by hand; the lookup left TMDB's order.
    for (int i = 0; i < 15; ++i) metadata.item.cast.push_back(actor(1, fromTMDB ? i : 14 - i, fromTMDB));
    metadata.item.castArranged = fromTMDB ? std::nullopt : std::optional<bool>(number % 2 == 0);
    for (int i = 0; i < 20; ++i) metadata.collection->cast.push_back(actor(0, i, fromTMDB));
    return metadata;
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    const Bytes marked = SidecarMark::markNFO(Bytes(text.begin(), text.end()));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
    std::fwrite(marked.data(), 1, marked.size(), file);
    std::fclose(file);
}

struct Batch {
    fs::path root;
    std::vector<fs::path> videos;
    std::vector<MediaMetadata> looked; // per video, as the TMDB writes left it
    std::vector<fs::path> nfoFiles;

    Batch() : root(fs::temp_directory_path() / ("tessary-nfo-bench-" + std::to_string(::getpid()))) {
        const fs::path show = root / "The Long Road (2019)";
        CollectionMetadata series = *episodeMetadata(1, 1, false).collection;
        series.summary = "A show about a long road.";
        series.castArranged = true;
        std::map<std::int64_t, std::string> plots;
        for (int season = 1; season <= 10; ++season) plots[season] = "The season in which things happen again.";
        writeFile(show / "tvshow.nfo", NFOWriter::tvShowNFOXML(series, {}, plots, {}));
        nfoFiles.push_back(show / "tvshow.nfo");

        for (int season = 1; season <= 10; ++season) {
            char folder[16];
            std::snprintf(folder, sizeof folder, "Season %02d", season);
            const fs::path seasonFolder = show / folder;
            writeFile(seasonFolder / "season.nfo",
                      NFOWriter::seasonNFOXML(SeasonMetadata{.number = season, .title = "Part " + std::to_string(season),
                                                             .summary = "What this season is about."}));
            nfoFiles.push_back(seasonFolder / "season.nfo");
            for (int number = 1; number <= 20; ++number) {
                char stem[48];
                std::snprintf(stem, sizeof stem, "The Long Road - S%02dE%02d", season, number);
                const fs::path video = seasonFolder / (std::string(stem) + ".mkv");
                writeFile(seasonFolder / (std::string(stem) + ".nfo"),
                          NFOWriter::episodeNFOXML(episodeMetadata(season, number, false)));
                nfoFiles.push_back(seasonFolder / (std::string(stem) + ".nfo"));
                std::fclose(std::fopen(video.c_str(), "wb"));
                videos.push_back(video);
                looked.push_back(episodeMetadata(season, number, true));
            }
        }
    }
    ~Batch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

const Batch& batch() {
    static const Batch made;
    return made;
}

void reportDocuments(benchmark::State& state, std::size_t documents) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * documents));
    state.SetLabel("items = NFO documents");
}

// One lookup batch: a new folder cache, then find and apply for every episode.
void nfoBatchFindAndApply(benchmark::State& state) {
    const Batch& files = batch();
    const auto gateway = std::make_shared<LocalFileAccessGateway>();
    for (auto _ : state) {
        // The batch holds its files' metadata already; only the reading is measured.
        state.PauseTiming();
        std::vector<MediaMetadata> metadata = files.looked;
        state.ResumeTiming();
        LocalFolderCache folders(gateway);
        for (std::size_t i = 0; i < files.videos.size(); ++i) {
            LocalNFOSynopses::find(files.videos[i], metadata[i], gateway, &folders).apply(metadata[i], {}, std::nullopt);
        }
        benchmark::DoNotOptimize(metadata);
        state.PauseTiming();
        metadata.clear();
        state.ResumeTiming();
    }
    reportDocuments(state, files.nfoFiles.size());
}
BENCHMARK(nfoBatchFindAndApply)->Unit(benchmark::kMillisecond);

void parse(const Bytes& bytes) {
    pugi::xml_document document;
    const auto result = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments);
    if (!result) throw std::runtime_error("the benchmark's NFO does not parse");
    benchmark::DoNotOptimize(document.first_child());
}

// The same documents parsed once each with pugixml, held in memory.
void nfoBatchParseOnly(benchmark::State& state) {
    const Batch& files = batch();
    std::vector<Bytes> documents;
    for (const auto& file : files.nfoFiles) documents.push_back(LocalFileAccessGateway().readData(file));
    for (auto _ : state) {
        for (const auto& bytes : documents) parse(bytes);
    }
    reportDocuments(state, documents.size());
}
BENCHMARK(nfoBatchParseOnly)->Unit(benchmark::kMillisecond);

// The same documents read from their files and parsed once each with pugixml.
void nfoBatchReadAndParse(benchmark::State& state) {
    const Batch& files = batch();
    const LocalFileAccessGateway gateway;
    for (auto _ : state) {
        for (const auto& file : files.nfoFiles) parse(gateway.readData(file));
    }
    reportDocuments(state, files.nfoFiles.size());
}
BENCHMARK(nfoBatchReadAndParse)->Unit(benchmark::kMillisecond);

} // namespace
