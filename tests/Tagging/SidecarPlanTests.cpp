/*
 * Checks which sidecar files the writer plans for a video: their paths, order, roles and what is
 * to happen to each. A test puts a video into a scratch folder, hands the writer metadata from the
 * support functions and compares the resulting rows in order. Planning leaves the disk alone, so
 * several plans made in one scratch folder still read "Create"; only the two tests that call
 * writePlanned change files through the writer. Where rows cannot tell two outcomes apart, the
 * bytes of the plan are compared as well.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/SidecarWriter.hpp"
#include "SidecarTestSupport.hpp"
#include "support/ExternalTool.hpp"
#include "support/ScratchFolder.hpp"
#include "support/ScriptableFileGateway.hpp"
#include "support/XMLCheck.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using testing::PlanRow;
using testing::ScratchFolder;
using testing::ScriptableFileGateway;

// GoogleTest builds a new fixture for each test, so a test begins with its own scratch folder and
// gateway. The order of the members matters: writer is initialised from gateway and has to stay
// below it, because members are built in the order they are declared.
class SidecarPlanTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Held as the scriptable type, not as its interface, so that a test can ask the gateway itself
    // what a folder contains.
    std::shared_ptr<ScriptableFileGateway> gateway =
        std::make_shared<ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
    SidecarWriter writer{gateway};

    // Creates the video first, because the plan depends on the folder it lies in and on its
    // neighbours there. The nullopt means there is no old attachment to compare with; the test
    // that has one calls planSidecars itself. Videos from earlier calls in the same test stay in
    // scratch.
    std::vector<PlanRow> planRows(const MediaMetadata& metadata, const std::string& video,
                                  const TagWriteOptions& options = testing::sidecarOptions()) {
        return testing::rows(writer.planSidecars(metadata, scratch.write(video), options, std::nullopt));
    }
};

// The episode's own files, its season's and its series', in plan order.
std::vector<PlanRow> episodeRows(const std::string& dir, const std::string& stem, const std::string& seasonStem,
                                 const std::optional<std::string>& plexSeasonPoster, const std::string& show = "Show") {
    // plexSeasonPoster decides two rows at once. A value means the episode lies in a season
    // folder, which adds both season.nfo and the Plex poster and gives 19 rows; nullopt means it
    // lies directly in the show folder and leaves 17.
    std::vector<PlanRow> rows{
        {dir + "/" + stem + ".nfo", "Episode NFO", "nfo", "Create"},
    };
    if (plexSeasonPoster) rows.push_back({dir + "/season.nfo", "Season NFO", "nfo", "Create"});
    // Callers compare with ElementsAreArray, so moving a row here fails them. A label holds only
    // the last folder and the file name, which is why the cast photo starts with ".actors" and
    // does not show the series folder.
    rows.insert(
        rows.end(),
        {
            {show + "/tvshow.nfo", "Series NFO", "nfo", "Create"},
            {dir + "/" + stem + ".jpg", "Episode still (Plex, Infuse, Jellyfin)", "artwork", "Create"},
            {dir + "/" + stem + "-thumb.jpg", "Episode still (Kodi, Jellyfin, Emby)", "artwork", "Create"},
            {dir + "/" + stem + "-fanart.jpg", "Episode backdrop (sent to Plex)", "artwork", "Create"},
            {show + "/" + seasonStem + "-poster.jpg", "Season poster (Kodi, Jellyfin, Emby)", "artwork", "Create"},
        });
    // This row comes directly after the other season poster, which is why the remaining rows are
    // inserted in a second batch behind it.
    if (plexSeasonPoster) rows.push_back({dir + "/" + *plexSeasonPoster, "Season poster (Plex)", "artwork", "Create"});
    rows.insert(rows.end(),
                {
                    {show + "/" + seasonStem + "-fanart.jpg", "Season backdrop", "artwork", "Create"},
                    {show + "/" + seasonStem + "-banner.jpg", "Season banner", "artwork", "Create"},
                    {show + "/" + seasonStem + "-landscape.jpg", "Season landscape", "artwork", "Create"},
                    {show + "/poster.jpg", "Series poster", "artwork", "Create"},
                    {show + "/season-all-poster.jpg", "All-seasons poster", "artwork", "Create"},
                    {show + "/fanart.jpg", "Series backdrop", "artwork", "Create"},
                    {show + "/clearlogo.png", "Series clear logo", "artwork", "Create"},
                    {show + "/banner.jpg", "Series banner", "artwork", "Create"},
                    {show + "/landscape.jpg", "Series landscape", "artwork", "Create"},
                    {show + "/square.jpg", "Series square background (Plex phones and tablets)", "artwork", "Create"},
                    {".actors/Ann_Lee.jpg", "Cast photo (Kodi)", "artwork", "Create"},
                });
    return rows;
}

TEST_F(SidecarPlanTest, PlansAnEpisodeByTheFolderItLiesIn) {
    // Season 1 is spelled in two ways: "season01" in front of the names in the show folder, and
    // "Season01.jpg" inside the season folder.
    EXPECT_THAT(planRows(testing::episodeWithEveryPicture(), "TV/Show/Season 01/Show - S01E01.mkv"),
                ElementsAreArray(episodeRows("Season 01", "Show - S01E01", "season01", "Season01.jpg")));
    // Season 0 is the special case: names in the show folder use "season-specials" and not
    // "season00", while the Plex poster keeps the number as Season00.jpg. The Season 01 video of
    // the call above is still on disk and must not change anything.
    EXPECT_THAT(planRows(testing::episodeWithEveryPicture(0), "TV/Show/Specials/Show - S00E01.mkv"),
                ElementsAreArray(episodeRows("Specials", "Show - S00E01", "season-specials", "Season00.jpg")));
    // Directly in the show folder: no season NFO and no Plex season poster.
    EXPECT_THAT(planRows(testing::episodeWithEveryPicture(3), "TV/Show/Show - S03E01.mkv"),
                ElementsAreArray(episodeRows("Show", "Show - S03E01", "season03", std::nullopt)));
}

// The series level can fall away because the folders offer no place for it or because the metadata
// lacks what it needs. In the first case all season and series pictures are set, yet none is
// planned, not even the Plex poster that would lie in the season folder. The season NFO stays.
TEST_F(SidecarPlanTest, AnEpisodeWithoutASeriesFolderGetsOnlyItsOwnFiles) {
    // A season folder directly inside a generic library folder has no series folder, hence no cast folder.
    EXPECT_THAT(planRows(testing::episodeWithEveryPicture(), "Library/TV/Season 01/Show - S01E01.mkv"),
                ElementsAreArray(std::vector<PlanRow>{
                    {"Season 01/Show - S01E01.nfo", "Episode NFO", "nfo", "Create"},
                    {"Season 01/season.nfo", "Season NFO", "nfo", "Create"},
                    {"Season 01/Show - S01E01.jpg", "Episode still (Plex, Infuse, Jellyfin)", "artwork", "Create"},
                    {"Season 01/Show - S01E01-thumb.jpg", "Episode still (Kodi, Jellyfin, Emby)", "artwork", "Create"},
                    {"Season 01/Show - S01E01-fanart.jpg", "Episode backdrop (sent to Plex)", "artwork", "Create"},
                }));
    // No series title: no series NFO; without a season, no season NFO.
    auto untitled = testing::episodeWithEveryPicture();
    // The collection itself stays; its empty title is enough to suppress tvshow.nfo, although
    // TV/Show is a proper series folder.
    untitled.collection->title = "";
    untitled.season.reset();
    // Clears every picture except the cast photo, which belongs to item.cast. That one is still
    // planned, because this time there is a series folder to hold .actors.
    untitled.artwork = {};
    EXPECT_THAT(planRows(untitled, "TV/Show/Season 01/Show - S01E02.mkv"),
                ElementsAreArray(std::vector<PlanRow>{
                    {"Season 01/Show - S01E02.nfo", "Episode NFO", "nfo", "Create"},
                    {".actors/Ann_Lee.jpg", "Cast photo (Kodi)", "artwork", "Create"},
                }));
}

// Two rows compete for one path. The video is called poster.mkv and lies in the show folder, so
// its still becomes Show/poster.jpg, the very name the series poster would take. The still keeps
// the name and the "Series poster" row is dropped, while the all-seasons poster has a name of its
// own and stays.
TEST_F(SidecarPlanTest, AnEpisodeStemmedPosterTakesThePosterNameFirst) {
    auto metadata = testing::episodeWithEveryPicture();
    // Without a season the season pictures are not planned either, although seasonArt is still
    // set.
    metadata.season.reset();
    // With the series bundle gone, the series rows have to be filled from the episode's own
    // poster, backdrop, logo, banner and square. The landscape is not lent in this way: it is the
    // episode's still, and no "Series landscape" row is expected.
    metadata.artwork.seriesArt.reset();
    metadata.artwork.episodeBackdrop.reset();
    // The plan itself is kept and not only its rows, because rows carry no data and the bytes are
    // compared below.
    const auto plan =
        writer.planSidecars(metadata, scratch.write("TV/Show/poster.mkv"), testing::sidecarOptions(), std::nullopt);
    EXPECT_THAT(testing::rows(plan),
                ElementsAreArray(std::vector<PlanRow>{
                    {"Show/poster.nfo", "Episode NFO", "nfo", "Create"},
                    {"Show/tvshow.nfo", "Series NFO", "nfo", "Create"},
                    {"Show/poster.jpg", "Episode still (Plex, Infuse, Jellyfin)", "artwork", "Create"},
                    {"Show/poster-thumb.jpg", "Episode still (Kodi, Jellyfin, Emby)", "artwork", "Create"},
                    {"Show/season-all-poster.jpg", "All-seasons poster", "artwork", "Create"},
                    {"Show/fanart.jpg", "Series backdrop", "artwork", "Create"},
                    {"Show/clearlogo.png", "Series clear logo", "artwork", "Create"},
                    {"Show/banner.jpg", "Series banner", "artwork", "Create"},
                    {"Show/square.jpg", "Series square background (Plex phones and tablets)", "artwork", "Create"},
                    {".actors/Ann_Lee.jpg", "Cast photo (Kodi)", "artwork", "Create"},
                }));
    // The same rendered bytes under both names, the still's under its own.
    EXPECT_EQ(plan[2].data, plan[3].data);
    // plan[4] is the all-seasons poster, so different bytes show that poster.jpg holds the still
    // and not a poster picture.
    EXPECT_NE(plan[2].data, plan[4].data);
}

// Three things decide a film's names and are varied here in turn: the naming option, the switch
// for optional art, and whether another film lies in the same folder.
TEST_F(SidecarPlanTest, PlansAFilmByItsFolderAndNaming) {
    const auto metadata = testing::filmWithEveryPicture();
    // These folder-wide names are possible because the video is the only film in its folder. The
    // one disc picture is planned twice, as discart.png and as disc.png.
    const std::vector<PlanRow> folderNamed{
        {"Heat (1995)/movie.nfo", "Film NFO", "nfo", "Create"},
        {"Heat (1995)/poster.jpg", "Film poster", "artwork", "Create"},
        {"Heat (1995)/folder.jpg", "Folder tile", "artwork", "Create"},
        {"Heat (1995)/fanart.jpg", "Film backdrop", "artwork", "Create"},
        {"Heat (1995)/clearlogo.png", "Film clear logo", "artwork", "Create"},
        {"Heat (1995)/landscape.jpg", "Film landscape", "artwork", "Create"},
        {"Heat (1995)/discart.png", "Disc art (Kodi)", "artwork", "Create"},
        {"Heat (1995)/disc.png", "Disc art", "artwork", "Create"},
        {"Heat (1995)/square.jpg", "Square background (Plex phones and tablets)", "artwork", "Create"},
        {".actors/Al_Pacino.jpg", "Cast photo (Kodi)", "artwork", "Create"},
    };
    EXPECT_THAT(planRows(metadata, "Heat (1995)/Heat (1995).mkv",
                         testing::sidecarOptions(false, FilmSidecarNaming::folder, true)),
                ElementsAreArray(folderNamed));
    // Index 2 is folder.jpg, so a row inserted above it would make this erase the wrong one. With
    // the optional switch off only the tile disappears; square.jpg is still planned.
    std::vector<PlanRow> withoutTile = folderNamed;
    withoutTile.erase(withoutTile.begin() + 2);
    EXPECT_THAT(planRows(metadata, "Heat (1995)/Heat (1995).mkv"), ElementsAreArray(withoutTile));

    // Video naming puts the stem in front, except for fanart.jpg, disc.png and square.jpg, which
    // keep their fixed names. Poster and backdrop each come out twice, because the players listed
    // in the roles look for different names.
    const std::string stem = "Heat (1995)/Heat (1995)";
    EXPECT_THAT(
        planRows(metadata, "Heat (1995)/Heat (1995).mkv", testing::sidecarOptions(false, FilmSidecarNaming::video)),
        ElementsAreArray(std::vector<PlanRow>{
            {stem + ".nfo", "Film NFO", "nfo", "Create"},
            {stem + ".jpg", "Film poster (Plex, Infuse, Jellyfin, Emby)", "artwork", "Create"},
            {stem + "-poster.jpg", "Film poster (Kodi)", "artwork", "Create"},
            {stem + "-fanart.jpg", "Film backdrop (Plex, Kodi, Infuse, Jellyfin)", "artwork", "Create"},
            {"Heat (1995)/fanart.jpg", "Film backdrop (Emby)", "artwork", "Create"},
            {stem + "-clearlogo.png", "Film clear logo", "artwork", "Create"},
            {stem + "-landscape.jpg", "Film landscape", "artwork", "Create"},
            {stem + "-discart.png", "Disc art (Kodi, Jellyfin, Emby)", "artwork", "Create"},
            {"Heat (1995)/disc.png", "Disc art", "artwork", "Create"},
            {"Heat (1995)/square.jpg", "Square background (Plex phones and tablets)", "artwork", "Create"},
            {".actors/Al_Pacino.jpg", "Cast photo (Kodi)", "artwork", "Create"},
        }));

    // Sharing its folder with another film: only names built from its stem.
    scratch.write("Films/Alien (1979).mkv");
    // The landscape is unset, yet a landscape row is expected below, so the plan has to fill it
    // from another picture of the film.
    auto shared = metadata;
    shared.artwork.landscape.reset();
    shared.artwork.square.reset();
    // Folder naming is asked for and overruled, since a movie.nfo or poster.jpg could belong to
    // either film. For the same reason folder.jpg, fanart.jpg and disc.png are absent, even with
    // the optional switch on.
    EXPECT_THAT(
        planRows(shared, "Films/Heat (1995).mkv", testing::sidecarOptions(false, FilmSidecarNaming::folder, true)),
        ElementsAreArray(std::vector<PlanRow>{
            {"Films/Heat (1995).nfo", "Film NFO", "nfo", "Create"},
            {"Films/Heat (1995).jpg", "Film poster (Plex, Infuse, Jellyfin, Emby)", "artwork", "Create"},
            {"Films/Heat (1995)-poster.jpg", "Film poster (Kodi)", "artwork", "Create"},
            {"Films/Heat (1995)-fanart.jpg", "Film backdrop (Plex, Kodi, Infuse, Jellyfin)", "artwork", "Create"},
            {"Films/Heat (1995)-clearlogo.png", "Film clear logo", "artwork", "Create"},
            {"Films/Heat (1995)-landscape.jpg", "Film landscape", "artwork", "Create"},
            {"Films/Heat (1995)-discart.png", "Disc art (Kodi, Jellyfin, Emby)", "artwork", "Create"},
            {".actors/Al_Pacino.jpg", "Cast photo (Kodi)", "artwork", "Create"},
        }));
}

// A leftover is a sidecar that a planned file replaces under another name. Its bytes decide
// whether it goes: an intact mark, or equality with the old attachment, shows that it is ours.
TEST_F(SidecarPlanTest, LeftoversOfARenamedVideoGoOnlyWhenTheyAreOurs) {
    const auto metadata = testing::filmWithEveryPicture();
    auto options = testing::sidecarOptions();
    // Leaves only NFO rows, so the lists below show nothing but the new file and the leftovers.
    options.writeSidecarArtwork = false;
    // Returns the document without a mark, so that each use can decide: markNFO makes it ours,
    // while the attachment case further down needs it bare.
    const auto nfo = [&](const std::string& title) {
        const std::string text = NFOWriter::movieNFOXML(metadata, title);
        return Bytes(text.begin(), text.end());
    };
    // Marked leftovers go; edited ones stay.
    scratch.write("Heat (1995)/Heat.1995.nfo", SidecarMark::markNFO(nfo("Old")));
    // One byte changed after marking is enough for the mark to vouch for the file no longer. The
    // plan then lists it as skipped instead of moving it to the Trash.
    Bytes edited = SidecarMark::markNFO(nfo("Older"));
    edited[edited.size() - 12] = 'X';
    scratch.write("Heat (1995)/Heat.1995.Extended.nfo", edited);
    EXPECT_THAT(planRows(metadata, "Heat (1995)/Heat (1995).mkv", options),
                ElementsAreArray(std::vector<PlanRow>{
                    {"Heat (1995)/movie.nfo", "Film NFO", "nfo", "Create"},
                    {"Heat (1995)/Heat.1995.nfo", "Film sidecar left by a rename (movie.nfo replaces it)", "nfo",
                     "Move to Trash"},
                    {"Heat (1995)/Heat.1995.Extended.nfo", "Film sidecar left by a rename (movie.nfo replaces it)",
                     "nfo", "Skip (already exists)"},
                }));

    // With both switches off nothing is planned, so no leftover is replaced by anything.
    options.writeSidecarNFO = false;
    EXPECT_TRUE(planRows(metadata, "Heat (1995)/Heat (1995).mkv", options).empty());
    // The lambda further down copies options, so the NFO switch has to be on again before it runs.
    options.writeSidecarNFO = true;

    // With the video's name, an unmarked movie.nfo equal to the old attachment goes.
    ScratchFolder other;
    // The same bytes become the file on disk and the last argument of planSidecars. The second
    // scratch folder keeps the leftovers from above out of this plan.
    const Bytes attachment = nfo("Attachment");
    other.write("Heat (1995)/movie.nfo", attachment);
    const auto plan = writer.planSidecars(
        metadata, other.write("Heat (1995)/Heat (1995).mkv"),
        [&] {
            auto videoNamed = options;
            // Video naming is what makes movie.nfo superfluous; under folder naming it would be
            // the planned file itself.
            videoNamed.filmSidecarNaming = FilmSidecarNaming::video;
            return videoNamed;
        }(),
        attachment);
    EXPECT_THAT(testing::rows(plan),
                ElementsAreArray(std::vector<PlanRow>{
                    {"Heat (1995)/Heat (1995).nfo", "Film NFO", "nfo", "Create"},
                    {"Heat (1995)/movie.nfo", "Folder NFO (Heat (1995).nfo replaces it)", "nfo", "Move to Trash"},
                }));
}

// Part of the plan once an old sidecar of the video's name is the file a planned
// folder name lands on: it is replaced in place and never removed as a leftover.
TEST_F(SidecarPlanTest, ALeftoverThatIsAPlannedFileInAnotherCaseStays) {
    auto metadata = testing::filmWithEveryPicture();
    metadata.item.title = "Movie";
    auto options = testing::sidecarOptions();
    options.writeSidecarArtwork = false;
    const std::string old = NFOWriter::movieNFOXML(metadata, "Old");
    // Folder naming asks for movie.nfo and finds Movie.nfo, which has to count as the same file.
    // Overwriting is off in these options, yet the marked file is planned as "Replace existing",
    // and the row shows the spelling found on disk.
    scratch.write("Movie/Movie.nfo", SidecarMark::markNFO(Bytes(old.begin(), old.end())));
    const auto plan = writer.planSidecars(metadata, scratch.write("Movie/Movie.mkv"), options, std::nullopt);
    EXPECT_THAT(testing::rows(plan), ElementsAreArray(std::vector<PlanRow>{
                                         {"Movie/Movie.nfo", "Film NFO", "nfo", "Replace existing"},
                                     }));
    // Carries the plan out to show that a single NFO is left, still spelled Movie.nfo. On a
    // case-sensitive file system a separate movie.nfo would appear in this listing as a third
    // name.
    writer.writePlanned(plan);
    EXPECT_THAT(*gateway->names(scratch / "Movie"), ::testing::UnorderedElementsAre("Movie.mkv", "Movie.nfo"));
}

// The metadata has a poster, a cast photo and all else a film's plan would use, and both sidecar
// switches are on. The kind alone cuts the plan down to one picture named after the video.
TEST_F(SidecarPlanTest, ExtrasAndAlternateCutsGetOnlyTheirStill) {
    auto metadata = testing::filmWithEveryPicture();
    metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, std::nullopt);
    EXPECT_THAT(
        planRows(metadata, "Heat (1995)/Trailers/Heat Trailer.mkv"),
        ElementsAreArray(std::vector<PlanRow>{{"Trailers/Heat Trailer.jpg", "Extra still", "artwork", "Create"}}));
    metadata.kind = MediaKind::tvAlternateCut("Extended");
    // Without a landscape the still has to come from the backdrop, which the byte comparison at
    // the end confirms.
    metadata.artwork.landscape.reset();
    const auto plan = writer.planSidecars(metadata, scratch.write("TV/Show/Season 01/Show - S01E01 - Extended.mkv"),
                                          testing::sidecarOptions(), std::nullopt);
    EXPECT_THAT(testing::rows(plan), ElementsAreArray(std::vector<PlanRow>{{"Season 01/Show - S01E01 - Extended.jpg",
                                                                            "Extra still", "artwork", "Create"}}));
    // From the backdrop, at its own shape: 96 × 54 fits, so it passes through.
    EXPECT_EQ(SidecarMark::ownership(plan.front().data, SidecarKind::artwork), SidecarOwnership::ours);
    // The planned bytes already carry the mark, so it has to come off before they can equal the
    // source picture.
    EXPECT_EQ(SidecarMark::removingMark(plan.front().data), metadata.artwork.fanart->data);
}

// A photo's file name is built from the actor's name, so two members can end up with the same one;
// the first in the cast keeps it. "Jo/Ann" and "Jo:Ann" both become Jo_Ann. "Ann Lee" and "ANN
// LEE" differ only in case and count as the same name.
TEST_F(SidecarPlanTest, CastPhotosOfCollidingStemsAreOneFile) {
    auto metadata = testing::filmWithEveryPicture();
    metadata.artwork = {};
    // Kept in a variable so that the planned Jo_Ann.jpg can be traced to the first member; the
    // second has a picture of another size.
    const auto first = testing::jpegPicture(30, 45);
    // The last two members are edge cases. Bo's photo is planned as .jpg despite its WebP type,
    // and " ..." leaves no usable file name, so that member gets no row and causes no error.
    metadata.item.cast = {
        CastMember{.actor = "Jo/Ann", .photo = first},
        CastMember{.actor = "Jo:Ann", .photo = testing::jpegPicture(32, 48)},
        CastMember{.actor = "Ann Lee", .photo = testing::pngPicture(20, 30)},
        CastMember{.actor = "ANN LEE", .photo = testing::pngPicture(22, 33)},
        CastMember{.actor = "Bo", .photo = ArtworkAsset{.data = {1, 2, 3}, .mimeType = "image/webp"}},
        CastMember{.actor = " ...", .photo = first},
    };
    const auto plan = writer.planSidecars(metadata, scratch.write("Heat (1995)/Heat (1995).mkv"),
                                          testing::sidecarOptions(), std::nullopt);
    EXPECT_THAT(testing::rows(plan), ElementsAreArray(std::vector<PlanRow>{
                                         {"Heat (1995)/movie.nfo", "Film NFO", "nfo", "Create"},
                                         {".actors/Jo_Ann.jpg", "Cast photo (Kodi)", "artwork", "Create"},
                                         {".actors/Ann_Lee.png", "Cast photo (Kodi)", "artwork", "Create"},
                                         {".actors/Bo.jpg", "Cast photo (Kodi)", "artwork", "Create"},
                                     }));
    EXPECT_EQ(SidecarMark::removingMark(plan[1].data), first.data);
    // Bo's three bytes come through exactly as given, neither converted nor marked.
    EXPECT_EQ(plan[3].data, Bytes({1, 2, 3}));
}

// The removal flag plans the removal of an earlier backdrop file, but a backdrop that is set
// outranks the flag.
TEST_F(SidecarPlanTest, ARemovedEpisodeBackdropGoesOnlyWhileNoneIsSet) {
    auto metadata = testing::episodeWithEveryPicture();
    metadata.artwork = {.landscape = testing::jpegPicture(64, 36), .episodeBackdropRemoved = true};
    auto options = testing::sidecarOptions();
    // Without NFO rows the still is at index 0, its -thumb copy at 1 and the backdrop at 2, which
    // the checks below rely on.
    options.writeSidecarNFO = false;
    const auto video = scratch.write("TV/Show/Season 01/Show - S01E01.mkv");
    // The file is written with our mark, so the plan may move it to the Trash and need not skip
    // it.
    scratch.write("TV/Show/Season 01/Show - S01E01-fanart.jpg",
                  SidecarMark::markJPEG(testing::jpegPicture(80, 45).data));
    const auto rows = testing::rows(writer.planSidecars(metadata, video, options, std::nullopt));
    EXPECT_EQ(rows[2], (PlanRow{"Season 01/Show - S01E01-fanart.jpg", "Episode backdrop (removed: the still is used)",
                                "artwork", "Move to Trash"}));
    // The flag is still true here; only the picture is new.
    metadata.artwork.episodeBackdrop = testing::jpegPicture(80, 45);
    const auto withBackdrop = testing::rows(writer.planSidecars(metadata, video, options, std::nullopt));
    // Compares the role alone, because the fanart file from above is still on disk and would
    // influence the action.
    EXPECT_EQ(std::get<1>(withBackdrop[2]), "Episode backdrop (sent to Plex)");
}

TEST_F(SidecarPlanTest, ABrokenPictureFailsThePlan) {
    auto metadata = testing::episodeWithEveryPicture();
    // Four bytes labelled as JPEG hold no picture to make the still from. The error has to come
    // out of planSidecars, before any file is written; a plan that silently left the picture out
    // would fail this test. The exception's type is left open.
    metadata.artwork.landscape = ArtworkAsset{.data = {0xFF, 0xD8, 0xFF, 0x00}, .mimeType = "image/jpeg"};
    EXPECT_ANY_THROW((void)writer.planSidecars(metadata, scratch.write("TV/Show/Season 01/Show - S01E01.mkv"),
                                               testing::sidecarOptions(), std::nullopt));
}

// Goes through the whole cycle: plan, write, inspect the files on disk, and plan again from the
// same metadata. The second plan can only be all "unchanged" if rendering and marking give the
// same bytes each time.
TEST_F(SidecarPlanTest, WrittenFilesAreValidOursAndUpToDateWhenPlannedAgain) {
    const auto video = scratch.write("TV/Show/Season 01/Show - S01E01.mkv");
    const auto metadata = testing::episodeWithEveryPicture();
    const auto plan = writer.planSidecars(metadata, video, testing::sidecarOptions(), std::nullopt);
    const auto report = writer.writePlanned(plan);
    // In a fresh folder each entry is a creation, so nothing may be skipped. The plan has 19
    // entries, which makes the summary "19 sidecar files saved".
    ASSERT_EQ(report.writtenURLs.size(), plan.size());
    EXPECT_EQ(report.outcomeSummary(), std::to_string(plan.size()) + " sidecar files saved");

    for (const auto& entry : plan) {
        SCOPED_TRACE(entry.relativeLabel());
        // Reads the file back instead of using entry.data, so that the checks judge what reached
        // the disk.
        const Bytes written = testing::readFile(entry.url);
        EXPECT_EQ(SidecarMark::ownership(written, entry.kind), SidecarOwnership::ours);
        const std::string path = entry.url.native();
        // Picks a checker by format. pngcheck and djpeg are external programs and have to be
        // installed. The last branch takes anything that is neither NFO nor .png for a JPEG, which
        // holds for this episode's files.
        if (entry.kind == SidecarKind::nfo) {
            EXPECT_TRUE(XMLCheck::parse(std::string(written.begin(), written.end())).wellFormed());
        } else if (path.ends_with(".png")) {
            EXPECT_EQ(ExternalTool::run("pngcheck", {"-q", path}).exitStatus, 0);
        } else {
            EXPECT_EQ(ExternalTool::run("djpeg", {"-outfile", "/dev/null", path}).exitStatus, 0);
        }
    }

    // A new gateway starts counting at zero, so listings made by the first plan and by the writing
    // do not mix in.
    const auto counting = std::make_shared<ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
    const auto again = SidecarWriter(counting).planSidecars(metadata, video, testing::sidecarOptions(), std::nullopt);
    ASSERT_EQ(again.size(), plan.size());
    for (const auto& entry : again)
        EXPECT_EQ(entry.action, SidecarFileAction::unchanged) << entry.relativeLabel();
    // The 19 files lie in three folders, twelve of them in TV/Show alone, so listing a folder per
    // file would give far higher counts. The maps are compared as a whole, so listing a further
    // folder such as TV fails too.
    const std::map<std::string, std::size_t> oncePerFolder{{(scratch / "TV/Show").native(), 1},
                                                           {(scratch / "TV/Show/.actors").native(), 1},
                                                           {(scratch / "TV/Show/Season 01").native(), 1}};
    EXPECT_EQ(counting->nameListings(), oncePerFolder);
    EXPECT_EQ(counting->sizeListings(), oncePerFolder);
}

} // namespace
} // namespace tessary
