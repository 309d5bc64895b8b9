#include "BenchFiles.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Tagging/SidecarWriter.hpp"
#include "Tagging/TaggingService.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace tessary;
namespace fs = std::filesystem;

ArtworkAsset picture(int width, int height, std::uint8_t shade) {
    return ArtworkAsset{.data = BenchFiles::coverPicture(width, height, shade), .mimeType = "image/jpeg"};
}

// A film with all seven pictures, each larger than every form it is written in,
// one photographed cast member and one whose photo a save fetches first.
const MediaMetadata& film() {
    static const MediaMetadata metadata = [] {
        MediaMetadata made{.kind = MediaKind::film(),
                           .collection = CollectionMetadata{.isFilmCollection = true, .title = "Heat Collection"},
                           .item = ItemMetadata{.title = "Heat", .summary = "A thief and a detective.",
                                                .genres = {"Crime", "Drama"}}};
        made.item.cast = {CastMember{.actor = "Al Pacino", .character = "Hanna", .photo = picture(600, 900, 10)},
                          CastMember{.actor = "Val Kilmer", .thumbURL = "https://image.tmdb.org/t/p/original/v.jpg"}};
        auto& art = made.artwork;
        art.poster = picture(2200, 3300, 20);
        art.fanart = picture(4000, 2250, 30);
        art.landscape = picture(2560, 1440, 40);
        art.clearlogo = picture(1600, 800, 50);
        art.banner = picture(2000, 500, 60);
        art.discArt = picture(1500, 1500, 70);
        art.square = picture(2400, 2400, 80);
        return made;
    }();
    return metadata;
}

// A film alone in its own, otherwise empty folder: every sidecar file is created.
struct Scene {
    fs::path video;
    MatroskaFile parsed;
};

const Scene& scene() {
    // Never destroyed, so that the clean-up at exit can still read it.
    static const fs::path* const root = [] {
        std::string pattern = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        std::atexit([] { fs::remove_all(*root); });
        return new fs::path(pattern);
    }();
    static const Scene made = [] {
        const fs::path video = *root / "Heat (1995)" / "Heat (1995).mkv";
        fs::create_directories(video.parent_path());
        BenchFiles::makeFileApart(video, BenchFiles::coverPicture(300, 450, 90), {.targetSize = 16'000'000});
        return Scene{.video = video, .parsed = MatroskaParser::parse(video, ClusterScan::automatic)};
    }();
    return made;
}

TagWriteOptions everything() {
    return TagWriteOptions{.writeEmbeddedTags = true,
                           .writeEmbeddedArtwork = true,
                           .writeKodiMetadataAttachment = true,
                           .writeSidecarNFO = true,
                           .writeSidecarArtwork = true,
                           .writeOptionalFolderAndSquareArt = true,
                           .saveMode = SaveMode::inPlace,
                           .overwriteExistingSidecars = false,
                           .filmSidecarNaming = FilmSidecarNaming::folder,
                           .writeSkipMarkers = false};
}

// The whole preview: the embedded half from the save's decisions (nothing
// rendered, nothing read from the MKV), the sidecar plan, the fetched cast photos.
void previewFilmWithEveryPicture(benchmark::State& state) {
    const TaggingService service(fs::temp_directory_path() / "tessary-bench-journal-unused",
                                 std::make_shared<LocalFileAccessGateway>());
    const Scene& files = scene();
    std::size_t planned = 0;
    for (auto _ : state) {
        auto preview = service.buildPreview(film(), &files.parsed, files.video, everything());
        planned = preview.nfoFiles.size() + preview.artworkFiles.size();
        benchmark::DoNotOptimize(preview);
    }
    state.counters["files"] = static_cast<double>(planned);
}
BENCHMARK(previewFilmWithEveryPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// The peer: the sidecar plan alone, which the preview cannot do without. Goal:
// the preview takes at most 1.1 × this.
void planFilmSidecarsAlone(benchmark::State& state) {
    const SidecarWriter writer(std::make_shared<LocalFileAccessGateway>());
    const Scene& files = scene();
    std::size_t planned = 0;
    for (auto _ : state) {
        auto plan = writer.planSidecars(film(), files.video, everything(), std::nullopt);
        planned = plan.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["files"] = static_cast<double>(planned);
}
BENCHMARK(planFilmSidecarsAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

} // namespace
