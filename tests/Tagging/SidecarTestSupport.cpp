/*
 * Supplies the sidecar tests with sample metadata, options and pictures, and turns a plan into
 * rows that are easy to compare. It also registers a global environment that points the Trash into
 * a scratch folder before the first test runs. The sample builders share no state, so a test may
 * change what it gets; only the Trash folder is shared by the whole program.
 */
#include "SidecarTestSupport.hpp"

#include "support/ScratchFolder.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tessary::testing {

namespace {

// GoogleTest calls SetUp once before all tests and TearDown once after them, so the environment
// variables are in place before any test body can trash a file.
class TrashSandbox : public ::testing::Environment {
public:
    // The final 1 makes setenv replace values that are already set. XDG_DATA_HOME needs setting as
    // well as HOME, since an inherited value would otherwise decide where the Trash lies.
    void SetUp() override {
        root_ = std::make_unique<ScratchFolder>();
        ::setenv("HOME", root_->folder("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", root_->folder("home/.local/share").c_str(), 1);
    }
    void TearDown() override { root_.reset(); }
    // Only valid between SetUp and TearDown, because root_ is null outside that time.
    static std::filesystem::path trash() { return root_->path() / "home/.local/share/Trash"; }

private:
    // Static, so that trash() can reach the folder without a pointer to the registered
    // environment.
    static inline std::unique_ptr<ScratchFolder> root_;
};
// The initialiser runs before main, which registers the environment in time. GoogleTest takes
// ownership of the object, so nothing here may delete it.
[[maybe_unused]] const auto* const trashSandbox = ::testing::AddGlobalTestEnvironment(new TrashSandbox);

CastMember photographedMember(std::string actor, ArtworkAsset photo) {
    return CastMember{
        .actor = std::move(actor), .character = "Lead", .thumbURL = std::nullopt, .photo = std::move(photo)};
}

} // namespace

std::filesystem::path sandboxedTrash() { return TrashSandbox::trash(); }

// The suffix and the MIME type have to name the same format.
ArtworkAsset jpegPicture(int width, int height) {
    return ArtworkAsset{.data = TestPictures::make(width, height, ".jpg"), .mimeType = "image/jpeg"};
}

ArtworkAsset pngPicture(int width, int height) {
    return ArtworkAsset{.data = TestPictures::make(width, height, ".png"), .mimeType = "image/png"};
}

// The designated initialisers have to follow the order in which TagWriteOptions declares its
// fields.
TagWriteOptions sidecarOptions(bool overwrite, FilmSidecarNaming naming, bool optionalFolderAndSquare) {
    return TagWriteOptions{.writeEmbeddedTags = false,
                           .writeEmbeddedArtwork = false,
                           .writeKodiMetadataAttachment = false,
                           .writeSidecarNFO = true,
                           .writeSidecarArtwork = true,
                           .writeOptionalFolderAndSquareArt = optionalFolderAndSquare,
                           .saveMode = SaveMode::inPlace,
                           .overwriteExistingSidecars = overwrite,
                           .filmSidecarNaming = naming,
                           .writeSkipMarkers = false};
}

// Only the number follows the argument: with 0 or 3 the season is still titled "Season 1", and the
// episode number stays 1.
MediaMetadata episodeWithEveryPicture(std::int64_t seasonNumber) {
    MediaMetadata metadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"},
        .season = SeasonMetadata{.number = seasonNumber, .title = "Season 1", .summary = "The first season."},
        .item = ItemMetadata{.title = "Pilot", .episodeNumber = 1},
    };
    metadata.item.cast = {photographedMember("Ann Lee", jpegPicture(30, 45))};
    auto& art = metadata.artwork;
    // In an episode the landscape is the still. From here on each picture has a size of its own,
    // so bytes taken from the wrong source show up in a comparison. Shapes stay typical: 40 × 60
    // and 42 × 63 are both 2:3, 80 × 20 and 84 × 21 both 4:1.
    art.landscape = jpegPicture(64, 36);
    art.episodeBackdrop = jpegPicture(80, 45);
    art.poster = jpegPicture(40, 60);
    art.fanart = jpegPicture(96, 54);
    art.clearlogo = pngPicture(60, 30);
    art.banner = jpegPicture(80, 20);
    art.square = jpegPicture(50, 50);
    // The season bundle has no logo and no square, in line with the rows expected for a season.
    art.seasonArt = FolderArtworkBundle{.poster = jpegPicture(42, 63),
                                        .fanart = jpegPicture(112, 63),
                                        .banner = jpegPicture(84, 21),
                                        .landscape = jpegPicture(48, 27)};
    art.seriesArt = FolderArtworkBundle{.poster = jpegPicture(44, 66),
                                        .fanart = jpegPicture(128, 72),
                                        .banner = jpegPicture(88, 22),
                                        .landscape = jpegPicture(32, 18),
                                        .clearlogo = pngPicture(64, 32),
                                        .square = jpegPicture(52, 52)};
    return metadata;
}

MediaMetadata filmWithEveryPicture() {
    MediaMetadata metadata{.kind = MediaKind::film(), .item = ItemMetadata{.title = "Heat"}};
    metadata.item.cast = {photographedMember("Al Pacino", jpegPicture(30, 45))};
    auto& art = metadata.artwork;
    art.poster = jpegPicture(40, 60);
    art.fanart = jpegPicture(96, 54);
    art.landscape = jpegPicture(64, 36);
    art.clearlogo = pngPicture(60, 30);
    // Set although the film plans expect no banner row, so a plan that began to write one would be
    // noticed.
    art.banner = jpegPicture(80, 20);
    art.discArt = pngPicture(40, 40);
    art.square = jpegPicture(50, 50);
    return metadata;
}

// Keeps the order of the plan, so an index into the rows is also an index into the plan. The data
// is left out; tests that care about bytes need the plan itself.
std::vector<PlanRow> rows(const std::vector<PlannedSidecarFile>& plan) {
    std::vector<PlanRow> out;
    for (const auto& entry : plan) {
        out.emplace_back(entry.relativeLabel(), entry.roleDescription, std::string(rawValue(entry.kind)),
                         std::string(rawValue(entry.action)));
    }
    return out;
}

} // namespace tessary::testing
