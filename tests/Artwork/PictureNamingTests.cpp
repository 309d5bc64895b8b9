/*
 * These tests pin down the exact picture names and their order for films, episodes, extras and
 * alternate cuts, both for looking pictures up and for writing them. Paths and metadata go in and
 * lists of slots or files come out, which the two describe functions flatten to one line of text
 * each, so that a whole list is compared at once. The paths are made up, and the film layout is
 * passed in ready made instead of being taken from a folder. The last tests cover where cast
 * photos are kept and how an actor's name becomes a file name.
 */
#include "Artwork/ActorPhotos.hpp"
#include "Artwork/PictureNaming.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using PictureNaming::Level;
using Slot = ArtworkSlotKind;

// The default title equals the folder name in the /tv paths, while the /downloads paths have no
// such folder above the video. That difference separates the cases with series pictures from those
// without.
MediaMetadata episodeInSeason(std::optional<std::int64_t> season, std::string series = "Show Name") {
    MediaMetadata metadata{.kind = MediaKind::episode(),
                           .collection = CollectionMetadata{.isFilmCollection = false, .title = std::move(series)},
                           .item = ItemMetadata{.title = "Pilot"}};
    // Tests whether a number is present, not its value, so season 0 (the specials) still gets a
    // season block.
    if (season) metadata.season = SeasonMetadata{.number = *season, .title = "Season"};
    return metadata;
}

// The flags are, in order: the film has its own folder, it is the only film there, and plain
// folder names are in use. Stranded stems are further stems whose pictures are still looked up.
// The file list stays empty.
FilmFolderLayout layout(bool own, bool only, bool folderNames, std::vector<std::string> stranded = {}) {
    return FilmFolderLayout{.ownFolder = own,
                            .onlyFilm = only,
                            .usesFolderNames = folderNames,
                            .strandedStems = std::move(stranded),
                            .fileNames = {}};
}

// "slot: a, b, c" per read slot, with paths shown as given.
std::vector<std::string> describe(const std::vector<PictureNaming::ReadSlot>& slots) {
    // The level is part of the text, with nothing in front of item slots, because the same slot
    // can occur at several levels. The bases carry no extension, and their order is the order of
    // preference.
    std::vector<std::string> out;
    for (const auto& slot : slots) {
        std::string line = std::string(slot.level == Level::item ? "" : slot.level == Level::series ? "series " : "season ") +
                           std::string(rawValue(slot.slot)) + ":";
        for (const auto& base : slot.bases) line += " " + base.string();
        out.push_back(line);
    }
    return out;
}

// Gives "path <- sources" for each file. The level is not shown, so the tests that care about it
// check it separately.
std::vector<std::string> describe(const std::vector<PictureNaming::WrittenPicture>& pictures) {
    std::vector<std::string> out;
    for (const auto& picture : pictures) {
        std::string line = picture.url.string() + " <-";
        for (auto slot : picture.sources) line += " " + std::string(rawValue(slot));
        out.push_back(line);
    }
    return out;
}

TEST(PictureNaming, SeasonPrefixesAndSeasonFolderPosters) {
    // Numbers are padded to two digits and longer ones kept whole: 1 gives "season01", 123 gives
    // "season123". Season 0 differs between the two names: the prefix is spelled
    // "season-specials", but the poster inside the season folder stays numeric as "Season00".
    const std::vector<std::tuple<std::int64_t, std::string, std::string>> cases{
        {0, "season-specials", "Season00"}, {1, "season01", "Season01"},
        {12, "season12", "Season12"},       {123, "season123", "Season123"}};
    for (const auto& [number, prefix, posterName] : cases) {
        EXPECT_EQ(PictureNaming::seasonPrefix(number), prefix);
        EXPECT_EQ(PictureNaming::seasonFolderPosterName(number), posterName);
    }
    // Only the last extension is cut off, so dots inside a release name stay part of the stem.
    EXPECT_EQ(PictureNaming::stem("/m/Show S01E02.mkv"), "Show S01E02");
    EXPECT_EQ(PictureNaming::stem("/m/Heat.1995.1080p.mkv"), "Heat.1995.1080p");
}

// Names on the film's own stem come first, then those on each stranded stem, then the plain folder
// names. For the poster that makes two, two and four names, eight in all. Square has plain names
// only, so it disappears altogether when the folder is shared.
TEST(PictureNaming, FilmReadNamesFollowTheLayout) {
    const fs::path video = "/m/Heat (1995)/Heat (1995).mkv";
    // Neighbouring string literals without a comma between them join into one, so the expected
    // list has six entries, one per slot, although it covers more lines.
    EXPECT_EQ(describe(PictureNaming::filmReadSlots(video, layout(true, true, true, {"Heat 1995"}))),
              (std::vector<std::string>{
                  "poster: /m/Heat (1995)/Heat (1995)-poster /m/Heat (1995)/Heat (1995) /m/Heat (1995)/Heat 1995-poster "
                  "/m/Heat (1995)/Heat 1995 /m/Heat (1995)/poster /m/Heat (1995)/folder /m/Heat (1995)/movie "
                  "/m/Heat (1995)/cover",
                  "fanart: /m/Heat (1995)/Heat (1995)-fanart /m/Heat (1995)/Heat 1995-fanart /m/Heat (1995)/fanart "
                  "/m/Heat (1995)/backdrop /m/Heat (1995)/background /m/Heat (1995)/art",
                  "landscape: /m/Heat (1995)/Heat (1995)-landscape /m/Heat (1995)/Heat 1995-landscape "
                  "/m/Heat (1995)/landscape /m/Heat (1995)/thumb",
                  "clearlogo: /m/Heat (1995)/Heat (1995)-clearlogo /m/Heat (1995)/Heat 1995-clearlogo "
                  "/m/Heat (1995)/clearlogo /m/Heat (1995)/logo",
                  "discArt: /m/Heat (1995)/Heat (1995)-discart /m/Heat (1995)/Heat 1995-discart /m/Heat (1995)/disc "
                  "/m/Heat (1995)/discart",
                  "square: /m/Heat (1995)/square /m/Heat (1995)/squareArt /m/Heat (1995)/backgroundSquare",
              }));
    // Sharing the folder: only names built on the stem, no square.
    EXPECT_EQ(describe(PictureNaming::filmReadSlots("/m/Films/Heat.mkv", layout(true, false, false))),
              (std::vector<std::string>{"poster: /m/Films/Heat-poster /m/Films/Heat", "fanart: /m/Films/Heat-fanart",
                                        "landscape: /m/Films/Heat-landscape", "clearlogo: /m/Films/Heat-clearlogo",
                                        "discArt: /m/Films/Heat-discart"}));
}

// The layout's last flag chooses between plain names and names on the stem; the final argument is
// the option, which adds "folder.jpg" and lets the square file be made from fanart.
TEST(PictureNaming, FilmWriteNamesFollowTheNamingSchemeAndTheOption) {
    const fs::path video = "/m/Heat/Heat.mkv";
    // "square fanart" means that the one file has two possible sources. With the option off, the
    // same file lists square alone.
    EXPECT_EQ(describe(PictureNaming::filmWrittenPictures(video, layout(true, true, true), true)),
              (std::vector<std::string>{"/m/Heat/poster.jpg <- poster", "/m/Heat/folder.jpg <- poster",
                                        "/m/Heat/fanart.jpg <- fanart", "/m/Heat/clearlogo.png <- clearlogo",
                                        "/m/Heat/landscape.jpg <- landscape", "/m/Heat/discart.png <- discArt",
                                        "/m/Heat/disc.png <- discArt", "/m/Heat/square.jpg <- square fanart"}));
    // With names on the stem, a film in its own folder still gets plain "fanart.jpg", "disc.png"
    // and "square.jpg" as well. The case at the end, where the folder is not its own, loses
    // exactly those three.
    EXPECT_EQ(describe(PictureNaming::filmWrittenPictures(video, layout(true, true, false), false)),
              (std::vector<std::string>{"/m/Heat/Heat.jpg <- poster", "/m/Heat/Heat-poster.jpg <- poster",
                                        "/m/Heat/Heat-fanart.jpg <- fanart", "/m/Heat/fanart.jpg <- fanart",
                                        "/m/Heat/Heat-clearlogo.png <- clearlogo",
                                        "/m/Heat/Heat-landscape.jpg <- landscape",
                                        "/m/Heat/Heat-discart.png <- discArt", "/m/Heat/disc.png <- discArt",
                                        "/m/Heat/square.jpg <- square"}));
    // Folder names without the option: no "folder.jpg", and the square file only from a square picture.
    EXPECT_EQ(describe(PictureNaming::filmWrittenPictures(video, layout(true, true, true), false)),
              (std::vector<std::string>{"/m/Heat/poster.jpg <- poster", "/m/Heat/fanart.jpg <- fanart",
                                        "/m/Heat/clearlogo.png <- clearlogo", "/m/Heat/landscape.jpg <- landscape",
                                        "/m/Heat/discart.png <- discArt", "/m/Heat/disc.png <- discArt",
                                        "/m/Heat/square.jpg <- square"}));
    // Not alone: the option adds nothing.
    EXPECT_EQ(describe(PictureNaming::filmWrittenPictures(video, layout(false, true, false), true)),
              (std::vector<std::string>{"/m/Heat/Heat.jpg <- poster", "/m/Heat/Heat-poster.jpg <- poster",
                                        "/m/Heat/Heat-fanart.jpg <- fanart",
                                        "/m/Heat/Heat-clearlogo.png <- clearlogo",
                                        "/m/Heat/Heat-landscape.jpg <- landscape",
                                        "/m/Heat/Heat-discart.png <- discArt"}));
}

// Item slots come first. When reading, the series slots follow and the season slots come last, but
// when writing, the season files come before the series files. Tests that pick entries by index
// depend on this order.
TEST(PictureNaming, EpisodeInASeasonFolderReadsAndWritesEveryLevel) {
    const fs::path video = "/tv/Show Name/Season 1/Show S01E02.mkv";
    // For the season poster, the prefixed name in the series folder is tried before the names
    // inside the season folder. The other season slots have prefixed names only.
    EXPECT_EQ(describe(PictureNaming::episodeReadSlots(video, episodeInSeason(1))),
              (std::vector<std::string>{
                  "landscape: /tv/Show Name/Season 1/Show S01E02-thumb /tv/Show Name/Season 1/Show S01E02",
                  "episodeBackdrop: /tv/Show Name/Season 1/Show S01E02-fanart",
                  "series poster: /tv/Show Name/poster /tv/Show Name/folder /tv/Show Name/show",
                  "series fanart: /tv/Show Name/fanart /tv/Show Name/backdrop /tv/Show Name/background "
                  "/tv/Show Name/art",
                  "series clearlogo: /tv/Show Name/clearlogo /tv/Show Name/logo",
                  "series banner: /tv/Show Name/banner",
                  "series landscape: /tv/Show Name/landscape",
                  "series square: /tv/Show Name/square /tv/Show Name/squareArt /tv/Show Name/backgroundSquare",
                  "season poster: /tv/Show Name/season01-poster /tv/Show Name/Season 1/Season01 "
                  "/tv/Show Name/Season 1/poster /tv/Show Name/Season 1/folder",
                  "season fanart: /tv/Show Name/season01-fanart /tv/Show Name/season01-background",
                  "season banner: /tv/Show Name/season01-banner",
                  "season landscape: /tv/Show Name/season01-landscape",
              }));
    // Season 0 shows both spellings side by side: "season-specials-poster.jpg" in the series
    // folder and "Season00.jpg" in the season's own folder. A series poster is also written as
    // "season-all-poster.jpg".
    EXPECT_EQ(describe(PictureNaming::episodeWrittenPictures("/tv/Show Name/Specials/Show S00E01.mkv",
                                                             episodeInSeason(0))),
              (std::vector<std::string>{
                  "/tv/Show Name/Specials/Show S00E01.jpg <- landscape",
                  "/tv/Show Name/Specials/Show S00E01-thumb.jpg <- landscape",
                  "/tv/Show Name/Specials/Show S00E01-fanart.jpg <- episodeBackdrop",
                  "/tv/Show Name/season-specials-poster.jpg <- poster",
                  "/tv/Show Name/Specials/Season00.jpg <- poster",
                  "/tv/Show Name/season-specials-fanart.jpg <- fanart",
                  "/tv/Show Name/season-specials-banner.jpg <- banner",
                  "/tv/Show Name/season-specials-landscape.jpg <- landscape",
                  "/tv/Show Name/poster.jpg <- poster",
                  "/tv/Show Name/season-all-poster.jpg <- poster",
                  "/tv/Show Name/fanart.jpg <- fanart",
                  "/tv/Show Name/clearlogo.png <- clearlogo",
                  "/tv/Show Name/banner.jpg <- banner",
                  "/tv/Show Name/landscape.jpg <- landscape",
                  "/tv/Show Name/square.jpg <- square fanart",
              }));
    const auto written = PictureNaming::episodeWrittenPictures(video, episodeInSeason(1));
    // Index 3 is the first file after the three item files (two stills and a backdrop). The level
    // has to be checked here because a season and a series file can both show "poster" as their
    // source.
    EXPECT_EQ(written[3].level, Level::season);
    EXPECT_EQ(written.back().level, Level::series);
}

TEST(PictureNaming, EpisodeInItsSeriesFolderOrWithoutOneOrWithoutSeason) {
    // Directly in the series folder: the season poster only as the prefixed name.
    const auto direct = describe(PictureNaming::episodeReadSlots("/tv/Show Name/Show S02E01.mkv", episodeInSeason(2)));
    // Two item slots and six series slots come before it, so index 8 is the season poster. Plain
    // "poster" and "folder" are missing because in this folder they name the series poster.
    EXPECT_EQ(direct[8], "season poster: /tv/Show Name/season02-poster");
    const auto directWritten =
        describe(PictureNaming::episodeWrittenPictures("/tv/Show Name/Show S02E01.mkv", episodeInSeason(2)));
    // The fanart directly after the poster proves that no "Season02.jpg" is written; for an
    // episode in a season folder, index 4 would be that file.
    EXPECT_EQ(directWritten[3], "/tv/Show Name/season02-poster.jpg <- poster");
    EXPECT_EQ(directWritten[4], "/tv/Show Name/season02-fanart.jpg <- fanart");

    // No series folder: the still and the backdrop only.
    const fs::path lost = "/downloads/Show S01E02.mkv";
    // The season number is known here, yet no season slot is offered: season pictures are named
    // relative to the series folder, and there is none.
    EXPECT_EQ(PictureNaming::episodeReadSlots(lost, episodeInSeason(1)).size(), 2u);
    EXPECT_EQ(describe(PictureNaming::episodeWrittenPictures(lost, episodeInSeason(1))),
              (std::vector<std::string>{"/downloads/Show S01E02.jpg <- landscape",
                                        "/downloads/Show S01E02-thumb.jpg <- landscape",
                                        "/downloads/Show S01E02-fanart.jpg <- episodeBackdrop"}));

    // No season metadata: series pictures but no season ones.
    const fs::path video = "/tv/Show Name/Season 1/Show S01E02.mkv";
    // Only the levels are checked, since the exact names are covered by the tests above.
    for (const auto& slot : PictureNaming::episodeReadSlots(video, episodeInSeason(std::nullopt))) {
        EXPECT_NE(slot.level, Level::season);
    }
    for (const auto& picture : PictureNaming::episodeWrittenPictures(video, episodeInSeason(std::nullopt))) {
        EXPECT_NE(picture.level, Level::season) << picture.url;
    }
}

// An extra or alternate cut has one name for reading and the same one for writing: the bare stem.
// The "-thumb" name, which an episode tries first, is not used.
TEST(PictureNaming, ExtrasAndAlternateCutsHaveOnlyAStill) {
    const fs::path video = "/m/Heat/Featurettes/Making Of.mkv";
    EXPECT_EQ(describe(PictureNaming::stillReadSlots(video)),
              (std::vector<std::string>{"landscape: /m/Heat/Featurettes/Making Of"}));
    EXPECT_EQ(describe(PictureNaming::stillWrittenPictures(video)),
              (std::vector<std::string>{"/m/Heat/Featurettes/Making Of.jpg <- landscape"}));
}

TEST(PictureNaming, PlexSendLooksForTheBackdropStillAndThumbBesideTheVideo) {
    // Expands one stem to its three file names; .jpg comes before .jpeg and .png, and the
    // comparison below depends on that order.
    const auto extension = [](std::string stem) {
        return std::vector<std::string>{stem + ".jpg", stem + ".jpeg", stem + ".png"};
    };
    // Joins the groups in the order given, so the order of the arguments is the order of search
    // expected.
    const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // An episode has three stems with three extensions each, nine names in all. Extras and cuts
    // lack the backdrop and have six, and a film has none. The bare stem comes before "-thumb"
    // here, the reverse of the order in which an episode's still is read.
    const std::vector<std::pair<MediaKind, std::vector<std::string>>> cases{
        {MediaKind::episode(), joined({extension("S01E02-fanart"), extension("S01E02"), extension("S01E02-thumb")})},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), joined({extension("S01E02"), extension("S01E02-thumb")})},
        {MediaKind::tvAlternateCut("Extended"), joined({extension("S01E02"), extension("S01E02-thumb")})},
        {MediaKind::film(), {}},
    };
    for (const auto& [kind, names] : cases) {
        EXPECT_EQ(PictureNaming::plexSendPictureNames("S01E02", kind), names);
    }
    EXPECT_EQ(PictureNaming::plexSendPictureNames("S01E02", MediaKind::episode()).size(), 9u);
}

TEST(ActorPhotos, CastFoldersByKind) {
    MediaMetadata film{.kind = MediaKind::film(), .item = ItemMetadata{.title = "Heat"}};
    EXPECT_EQ(ActorPhotos::writeFolder("/m/Heat/Heat.mkv", film), fs::path("/m/Heat/.actors"));
    EXPECT_EQ(ActorPhotos::readFolders("/m/Heat/Heat.mkv", film), (std::vector<fs::path>{"/m/Heat/.actors"}));

    // Photos are written to the series folder only but read from the season folder too. The series
    // folder stands first, so its photo is preferred when both hold one.
    const fs::path inSeason = "/tv/Show Name/Season 1/Show S01E02.mkv";
    EXPECT_EQ(ActorPhotos::writeFolder(inSeason, episodeInSeason(1)), fs::path("/tv/Show Name/.actors"));
    EXPECT_EQ(ActorPhotos::readFolders(inSeason, episodeInSeason(1)),
              (std::vector<fs::path>{"/tv/Show Name/.actors", "/tv/Show Name/Season 1/.actors"}));
    // The video lies directly in the series folder, so both candidates are the same folder, which
    // must be listed once.
    EXPECT_EQ(ActorPhotos::readFolders("/tv/Show Name/Show S01E02.mkv", episodeInSeason(1)),
              (std::vector<fs::path>{"/tv/Show Name/.actors"}));
    // Without a series folder there is no place to write to, and reading finds no folders instead
    // of falling back to the one beside the video.
    EXPECT_EQ(ActorPhotos::writeFolder("/downloads/Show S01E02.mkv", episodeInSeason(1)), std::nullopt);
    EXPECT_TRUE(ActorPhotos::readFolders("/downloads/Show S01E02.mkv", episodeInSeason(1)).empty());

    MediaMetadata extra{.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer),
                        .item = ItemMetadata{.title = "Trailer"}};
    EXPECT_EQ(ActorPhotos::writeFolder("/m/Heat/Trailers/Trailer.mkv", extra), std::nullopt);
    // The metadata and path are those of a normal episode, so the kind alone must switch the cast
    // folders off.
    MediaMetadata cut = episodeInSeason(1);
    cut.kind = MediaKind::tvAlternateCut("Extended");
    EXPECT_TRUE(ActorPhotos::readFolders(inSeason, cut).empty());
}

TEST(ActorPhotos, FileStemsAreSafeFileNames) {
    // Spaces and characters such as slash, colon and quotes each become one underscore, so ": " in
    // "Jo/Ann: Two" gives two. Surrounding white space and trailing dots are removed first, not
    // replaced, which can leave an empty stem, as for "...". Letters beyond ASCII keep their UTF-8
    // bytes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Ann Lee", "Ann_Lee"},
        {"  Ann Lee \n", "Ann_Lee"},
        {"Jo/Ann: Two", "Jo_Ann__Two"},
        {"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"Max K.", "Max_K"},
        {"Robert Downey Jr...", "Robert_Downey_Jr"},
        {"...", ""},
        {"   ", ""},
        {"Zo\xC3\xAB Kravitz", "Zo\xC3\xAB_Kravitz"},
    };
    for (const auto& [actor, stem] : cases) EXPECT_EQ(ActorPhotos::fileStem(actor), stem) << actor;
}

} // namespace
} // namespace tessary
