/*
 * Puts copies of a sample MKV into a model without running the intake, then checks what a save
 * would name or write. The first test builds film previews through the tagging service, hands them
 * to the model and asks it how the film's pictures will be named. The second makes shared edits
 * through one episode, takes the ready items afterwards and runs the service on each, reading the
 * results back from disk. Both rely on readyFile for items that already hold a parsed structure.
 */
#include "EditingTestSupport.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Text.hpp"
#include "support/ExternalTool.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

// Edits as a save sees them: the film picture names a save will use, and shared
// edits written into a whole show.
namespace tessary {
namespace {

using namespace EditingTestSupport;
namespace fs = std::filesystem;

ArtworkAsset jpeg(int width, int height) {
    return ArtworkAsset{.data = TestPictures::make(width, height, ".jpg"), .mimeType = "image/jpeg",
                        .width = width, .height = height, .sourceLabel = std::nullopt};
}

// A queued file of a real MKV copied to the path, read as the queue reads it.
QueuedFileItem readyFile(const fs::path& path) {
    // copy_file makes no folders and throws when the target exists, so the folders come first and
    // each test uses a path once.
    fs::create_directories(path.parent_path());
    fs::copy_file(TestData::path("ffmpeg-cues.mkv"), path);
    const MatroskaFile parsed = MatroskaParser::parse(path, ClusterScan::automatic);
    QueuedFileItem file = QueuedFileItem::added(path, PlexNameParser::parse(path, parsed));
    file.parsedMKV = parsed;
    // Set by hand because no intake runs here; the show test later collects its files through
    // readyItems.
    file.status = QueuedFileStatus::ready;
    return file;
}

TEST(FilmSidecarNames, ThePlannedPicturesDecideElseThePreference) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    QueuedFileItem heat = readyFile(fixture.folder / "Films/Heat (1995)/Heat (1995).mkv");
    heat.metadata.artwork.poster = jpeg(400, 600);
    model.setItems({heat});

    // Builds a preview that differs from the model's own settings only in the naming and in
    // whether pictures are written.
    const auto previewNamed = [&](FilmSidecarNaming naming, bool pictures) {
        TagWriteOptions options = model.settings().writeOptions();
        options.filmSidecarNaming = naming;
        options.writeSidecarArtwork = pictures;
        return model.taggingService().buildPreview(heat.metadata, &*heat.parsedMKV, heat.url, options);
    };
    const TagWritePreview videoNamed = previewNamed(FilmSidecarNaming::video, true);
    const TagWritePreview folderNamed = previewNamed(FilmSidecarNaming::folder, true);
    const TagWritePreview noPictures = previewNamed(FilmSidecarNaming::video, false);
    // The rows below mean something only if these previews hold pictures, or none, as their names
    // say.
    ASSERT_FALSE(videoNamed.artworkFiles.empty());
    ASSERT_FALSE(folderNamed.artworkFiles.empty());
    ASSERT_TRUE(noPictures.artworkFiles.empty());
    EXPECT_TRUE(std::ranges::any_of(videoNamed.artworkFiles, [](const PlannedSidecarFile& picture) {
        return picture.url.filename() == "Heat (1995)-poster.jpg";
    }));

    struct Row {
        std::string name;
        std::optional<TagWritePreview> preview;
        bool preference;
        bool expected;
    };
    // Where pictures are planned, the preference is set the opposite way, so an answer taken from
    // the preference fails: folder-named pictures with the preference on must give false. The last
    // row has a preview with no pictures, and there the preference decides again.
    const std::vector<Row> rows{
        {"no preview yet, preference off", std::nullopt, false, false},
        {"no preview yet, preference on", std::nullopt, true, true},
        {"video-named pictures planned", videoNamed, false, true},
        {"folder-named pictures planned", folderNamed, true, false},
        {"no pictures planned", noPictures, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model.settings().setNameFilmSidecarsAfterVideo(row.preference);
        // Made anew for each row, so a row without a preview hands the model an empty map.
        std::map<UUID, TagWritePreview> previews;
        if (row.preview) {
            previews.emplace(heat.id, *row.preview);
        }
        model.setPreviews(previews);
        EXPECT_EQ(model.filmSidecarsAreVideoNamed(model.items()[0]), row.expected);
    }
}

// What mkvextract reads of the file's tags, as XML text.
std::string extractedTags(const fs::path& mkv, const fs::path& out) {
    const auto result = ExternalTool::run("mkvextract", {mkv.string(), "tags", out.string()});
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    const Bytes bytes = testing::readFile(out);
    return std::string(bytes.begin(), bytes.end());
}

// A series synopsis, a series cast member and a season poster chosen on one
// episode of season 2, then every ready file saved as the batch will save it.
TEST(EditingSave, SharedEditsAreWrittenIntoEveryEpisodeOfTheShow) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    const fs::path show = fixture.folder / "TV/Harbour Lights (2020)";
    model.setItems({
        readyFile(show / "Season 01/Harbour Lights (2020) - S01E01.mkv"),
        readyFile(show / "Season 01/Harbour Lights (2020) - S01E02.mkv"),
        readyFile(show / "Season 02/Harbour Lights (2020) - S02E01.mkv"),
        readyFile(show / "Season 02/Harbour Lights (2020) - S02E02.mkv"),
    });
    // Index 2 is S02E01, so the poster's season is season 2 while the series edits must also reach
    // season 1.
    const UUID chosenOn = model.items()[2].id;
    const std::string synopsis = "Life and crime in a small port town.";
    model.setSharedSummary(synopsis, TessaryModel::SharedSummaryLevel::series, chosenOn);
    model.addSeriesCast("Ann Quayle", "Harbourmaster", chosenOn);
    model.applyArtworkAsset(jpeg(400, 600), TessaryModel::ArtworkPickerTargetScope::season(ArtworkSlotKind::poster),
                            chosenOn);

    // Taken after the edits, so that the metadata given to each save holds them.
    const std::vector<QueuedFileItem> ready = model.readyItems();
    // With fewer files the loop would check less and could still pass.
    ASSERT_EQ(ready.size(), 4u);
    std::vector<std::string> written;
    std::optional<fs::path> seriesNFO;
    for (const QueuedFileItem& file : ready) {
        SCOPED_TRACE(file.url.filename().string());
        const TagExecutionResult result = model.taggingService().execute(
            file.metadata, file.url, model.settings().writeOptions(), std::nullopt,
            file.parsedMKV ? std::optional(*file.parsedMKV) : std::nullopt, WriteCheck::automatic);
        for (const fs::path& url : result.sidecarReport.writtenURLs) {
            // Lowercased so that the season counts below do not depend on the case of the written
            // names. Only the file name is kept, so a "Season 01" folder cannot count as a match.
            written.push_back(Text::lowercased(url.filename().string()));
            if (url.filename() == "tvshow.nfo") {
                seriesNFO = url;
            }
        }
        // Checked for all four files, although the synopsis was set through one.
        EXPECT_NE(extractedTags(file.url, fixture.folder / "tags.xml").find(synopsis), std::string::npos);
        // The file's tags carry its own cast; the series cast goes to the series' NFO.
        const auto& cast = file.metadata.collection->cast;
        ASSERT_EQ(cast.size(), 1u);
        EXPECT_EQ(cast[0].id(), "Ann Quayle|Harbourmaster");
    }
    // Stops here if no save reported the file, since the next line dereferences the path.
    ASSERT_TRUE(seriesNFO.has_value()) << ::testing::PrintToString(written);
    const Bytes nfo = testing::readFile(*seriesNFO);
    const std::string nfoText(nfo.begin(), nfo.end());
    EXPECT_NE(nfoText.find("Ann Quayle"), std::string::npos) << nfoText;
    EXPECT_NE(nfoText.find(synopsis), std::string::npos) << nfoText;
    // Counts reports, not distinct files: a picture reported by both season 2 saves counts twice,
    // hence at least 1 below. Season 1 must have exactly 0, or the poster has spread beyond its
    // season.
    const auto names = [&](const std::string& part) {
        return std::ranges::count_if(written, [&](const std::string& name) { return name.contains(part); });
    };
    EXPECT_GE(names("season02"), 1) << ::testing::PrintToString(written);
    EXPECT_EQ(names("season01"), 0) << ::testing::PrintToString(written);
}

} // namespace
} // namespace tessary
