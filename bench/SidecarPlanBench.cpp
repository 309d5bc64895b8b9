/*
 * Times the planning of sidecar files for one made-up episode, and beside it the bare picture
 * rendering, so that one time can be divided by the other. Both benchmarks draw on the same static
 * episode, built on first use; the peer's list of renderings holds pointers into it. The planning
 * also needs a video path in an empty show folder and options with just NFO and artwork switched
 * on. Pictures, paths and lists are prepared ahead of the timed loops; the options are made anew
 * in each pass.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "BenchFiles.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Tagging/SidecarWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace tessary;
namespace fs = std::filesystem;
using Format = ArtworkProcessor::OutputFormat;

ArtworkAsset jpeg(int width, int height, std::uint8_t shade) {
    return ArtworkAsset{.data = BenchFiles::coverPicture(width, height, shade), .mimeType = "image/jpeg"};
}

ArtworkAsset png(int width, int height, std::uint8_t shade) {
    const Bytes source = BenchFiles::coverPicture(width, height, shade);
    // The crop rectangle covers the full picture, so this call changes the encoding and not the
    // size: png(1600, 800, 60) still yields 1600 × 800.
    return ArtworkAsset{.data = ArtworkProcessor::crop(source, {0, 0, width, height}, Format::png()).data,
                        .mimeType = "image/png"};
}

// An episode with every picture, each source larger than every sidecar form, so
// that every one is decoded, scaled and encoded.
const MediaMetadata& episode() {
    // Built by the first call and shared by later ones. The benchmark library may run a function
    // several times to settle on an iteration count, and encoding these pictures again each time
    // would be slow.
    static const MediaMetadata metadata = [] {
        MediaMetadata made{
            .kind = MediaKind::episode(),
            .collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"},
            .season = SeasonMetadata{.number = 1, .title = "Season 1", .summary = "The first season."},
            .item = ItemMetadata{.title = "Pilot", .episodeNumber = 1},
        };
        made.item.cast = {CastMember{.actor = "Ann Lee", .character = "Lead", .photo = jpeg(600, 900, 10)}};
        auto& art = made.artwork;
        // No two pictures share a size or a shade, so none repeats another: the season poster is
        // 2100 × 3150, the series poster 2300 × 3450. When changing a size, keep it above the
        // bounds in distinctRenderings().
        art.landscape = jpeg(2560, 1440, 20);
        art.episodeBackdrop = jpeg(2600, 1462, 30);
        art.poster = jpeg(2200, 3300, 40);
        art.fanart = jpeg(4000, 2250, 50);
        art.clearlogo = png(1600, 800, 60);
        art.banner = jpeg(2000, 500, 70);
        art.square = jpeg(2400, 2400, 80);
        art.seasonArt = FolderArtworkBundle{.poster = jpeg(2100, 3150, 90),
                                            .fanart = jpeg(4096, 2304, 100),
                                            .banner = jpeg(2100, 525, 110),
                                            .landscape = jpeg(2400, 1350, 120)};
        art.seriesArt = FolderArtworkBundle{.poster = jpeg(2300, 3450, 130),
                                            .fanart = jpeg(4200, 2362, 140),
                                            .banner = jpeg(2200, 550, 150),
                                            .landscape = jpeg(2480, 1395, 160),
                                            .clearlogo = png(1700, 850, 170),
                                            .square = jpeg(2500, 2500, 180)};
        return made;
    }();
    return metadata;
}

// The arguments of one ArtworkProcessor::render call. The source is borrowed, not owned: it points
// into the static metadata of episode(), which outlives the list.
struct Rendering {
    const ArtworkAsset* source;
    std::int64_t maxWidth;
    std::int64_t maxHeight;
    Format format;
    std::optional<ArtworkShape> shape;
    bool crop;
};

// Each distinct source in each form the plan needs it in, once.
std::vector<Rendering> distinctRenderings() {
    const auto& art = episode().artwork;
    // Both bundles, and each picture dereferenced below, must be set in episode(); dereferencing
    // an empty optional is undefined behaviour.
    const auto& season = *art.seasonArt;
    const auto& series = *art.seriesArt;
    const Format jpeg = Format::jpeg(0.9);
    // Twelve entries. The bounds follow the source's proportions: the season fanart, 4096 × 2304,
    // meets 3840 × 2160 at a factor of 0.9375 on both sides. Banners and the clearlogo name no
    // shape, and the series square alone sets crop. The episode's own poster, fanart, clearlogo,
    // banner and square, and the cast photo, have no entry, so the peer does no work for them.
    return {
        {&*art.landscape, 1920, 1080, jpeg, ArtworkShape::widescreen16x9, false},
        {&*art.episodeBackdrop, 1920, 1080, jpeg, ArtworkShape::widescreen16x9, false},
        {&*season.poster, 2000, 3000, jpeg, ArtworkShape::poster2x3, false},
        {&*season.fanart, 3840, 2160, jpeg, ArtworkShape::widescreen16x9, false},
        {&*season.banner, 1600, 400, jpeg, std::nullopt, false},
        {&*season.landscape, 1920, 1080, jpeg, ArtworkShape::widescreen16x9, false},
        {&*series.poster, 2000, 3000, jpeg, ArtworkShape::poster2x3, false},
        {&*series.fanart, 3840, 2160, jpeg, ArtworkShape::widescreen16x9, false},
        {&*series.clearlogo, 1200, 600, Format::png(), std::nullopt, false},
        {&*series.banner, 1600, 400, jpeg, std::nullopt, false},
        {&*series.landscape, 1920, 1080, jpeg, ArtworkShape::widescreen16x9, false},
        {&*series.square, 2000, 2000, jpeg, ArtworkShape::square1x1, true},
    };
}

// A show folder of its own for the planning to look at: empty, so every file is created.
fs::path videoInEmptyShow() {
    static const fs::path video = [] {
        std::string pattern = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
        // mkdtemp writes the real name over the six X's, so it needs a writable buffer, and
        // pattern holds the created folder from here on.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        const fs::path season = fs::path(pattern) / "Show/Season 01";
        fs::create_directories(season);
        std::atexit([] { fs::remove_all(video.parent_path().parent_path().parent_path()); });
        // Just a path: the folders exist, but no video file is made.
        return season / "Show - S01E01.mkv";
    }();
    return video;
}

TagWriteOptions sidecarOptions() {
    return TagWriteOptions{.writeEmbeddedTags = false,
                           .writeEmbeddedArtwork = false,
                           .writeKodiMetadataAttachment = false,
                           .writeSidecarNFO = true,
                           .writeSidecarArtwork = true,
                           .writeOptionalFolderAndSquareArt = false,
                           .saveMode = SaveMode::inPlace,
                           .overwriteExistingSidecars = false,
                           .filmSidecarNaming = FilmSidecarNaming::folder,
                           .writeSkipMarkers = false};
}

// The whole plan: every picture rendered and marked, NFO documents, cast photo, decisions.
void planEpisodeWithEveryPicture(benchmark::State& state) {
    const SidecarWriter writer(std::make_shared<LocalFileAccessGateway>());
    const auto& metadata = episode();
    const fs::path video = videoInEmptyShow();
    std::size_t files = 0;
    for (auto _ : state) {
        // The folder is shared by all passes, so each one meets the same empty show only as long
        // as nothing writes there.
        auto plan = writer.planSidecars(metadata, video, sidecarOptions(), std::nullopt);
        // Replaced in each pass: the counter reports the size of the last plan, not a sum.
        files = plan.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["files"] = static_cast<double>(files);
}
// Wall time also covers work done on other threads, which the main thread's CPU time would miss.
// The peer has the same settings, so the two results can be compared directly.
BENCHMARK(planEpisodeWithEveryPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// The peer: only the rendering the plan cannot do without. Goal: the plan takes at most 1.1 × this.
void renderEachDistinctPictureOnce(benchmark::State& state) {
    // Made before the loop, which also builds the episode outside the measured time.
    const auto renderings = distinctRenderings();
    for (auto _ : state) {
        for (const auto& rendering : renderings) {
            auto out = ArtworkProcessor::render(rendering.source->data, rendering.maxWidth, rendering.maxHeight,
                                                rendering.format, rendering.shape, rendering.crop);
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["renders"] = static_cast<double>(renderings.size());
}
BENCHMARK(renderEachDistinctPictureOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

} // namespace
