/*
 * Checks how paths are mapped between a folder on this computer and the folder a Plex server sees,
 * how a local folder is guessed from a server folder, and how server lists are stored as JSON.
 * Most mapping cases start from tvLinkAt, which links a local TV folder to its server counterpart,
 * and use paths that needn't exist. Guessing and the stored-folder round trip need real folders,
 * made inside a ScratchFolder. Paths that don't map give nullopt, while malformed stored text
 * throws KeyedCodingError.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Plex/PlexPaths.hpp"
#include "support/CountingFileGateway.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using std::filesystem::path;
using testing::ScratchFolder;

// Both folder paths end in a slash, so the mapping tests also prove that it is dropped before the
// rest of a path is joined on. Pass nullopt for a link without a local folder.
PlexFolderLink tvLinkAt(std::optional<std::string> localPath = "/Volumes/Media/TV/") {
    return PlexFolderLink{.libraryKey = "2",
                          .libraryTitle = "TV Shows",
                          .libraryType = "show",
                          .serverPath = "/data/tv/",
                          .localPath = std::move(localPath)};
}

// The root keeps its single slash, while the three at the end of /Media/TV/// all go. Inner double
// slashes and "." pieces stay, and an e followed by U+0301 becomes the one code point U+00E9.
TEST(PlexPaths, CleanComposesAndDropsTrailingSlashesOnly) {
    const struct {
        std::string given;
        std::string cleaned;
    } cases[] = {
        {"/", "/"},
        {"/Media/TV///", "/Media/TV"},
        {"", ""},
        {"/a/./b", "/a/./b"},
        {"/a//b c/", "/a//b c"},
        {"/Films/Ame\u0301lie/", "/Films/Am\u00e9lie"},
        // A name that is not UTF-8 keeps its bytes; the pieces around it compose.
        {"/Disk \xE9/Ame\u0301lie/", "/Disk \xE9/Am\u00e9lie"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlexPaths::clean(c.given), c.cleaned) << c.given;
}

// A folder on a disk named on another system: the files inside map to the
// server and back to the very folder on this computer.
TEST(PlexPaths, AFolderWhoseNameIsNotUTF8MapsBothWays) {
    const auto link = tvLinkAt("/media/Caf\xE9/TV");
    EXPECT_EQ(PlexPaths::serverPath(path("/media/Caf\xE9/TV/Show/e.mkv"), link), "/data/tv/Show/e.mkv");
    // The bytes 0xEB and 0xE9 are both invalid UTF-8 here and must still count as different.
    // Turning each into the same substitute character would match the wrong folder.
    EXPECT_EQ(PlexPaths::serverPath(path("/media/Caf\xEB/TV/Show/e.mkv"), link), std::nullopt);
    EXPECT_EQ(PlexPaths::localPath("/data/tv/Show", link), "/media/Caf\xE9/TV/Show");
}

TEST(PlexPaths, LocalFilesMapToTheServerOnlyFromInsideTheLinkedFolder) {
    const auto link = tvLinkAt();
    EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/TV/Show/S01E01.mkv"), link), "/data/tv/Show/S01E01.mkv");
    // Lexical first: "." and ".." in the local path, a decomposed accent.
    EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/TV/Show/./x/../Ame\u0301lie.mkv"), link),
              "/data/tv/Show/Am\u00e9lie.mkv");
    // Whole path pieces are compared, not characters: "TV Shows" starts with "TV" but is another
    // folder.
    EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/TV Shows/x.mkv"), link), std::nullopt);
    EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/TV"), link), std::nullopt);
    EXPECT_EQ(PlexPaths::serverPath(path("/volumes/media/tv/Show/e.mkv"), link), std::nullopt);
    // An absent and an empty local path both mean that the link has no folder here; an empty one
    // must not be taken as a prefix of every file.
    for (const auto& local : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/TV/Show/e.mkv"), tvLinkAt(local)), std::nullopt);
    }
}

TEST(PlexPaths, AServerTakesTheFirstLinkThatHoldsTheFile) {
    // This folder contains the TV link's folder too, so a TV file lies inside both links and the
    // order in the list decides. With films first, it would map to /data/films/TV/Show/e.mkv.
    PlexFolderLink films{.libraryKey = "1",
                         .libraryTitle = "Films",
                         .libraryType = "movie",
                         .serverPath = "/data/films",
                         .localPath = "/Volumes/Media"};
    const PlexServerConfig server{.id = "m", .name = "Den", .address = "10.0.0.5", .folders = {tvLinkAt(), films}};
    // The outer parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces.
    EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/TV/Show/e.mkv"), server),
              (PlexPaths::ServerLocation{.link = tvLinkAt(), .path = "/data/tv/Show/e.mkv"}));
    EXPECT_EQ(PlexPaths::serverPath(path("/Volumes/Media/Alien/Alien.mkv"), server),
              (PlexPaths::ServerLocation{.link = films, .path = "/data/films/Alien/Alien.mkv"}));
    EXPECT_EQ(PlexPaths::serverPath(path("/elsewhere/e.mkv"), server), std::nullopt);
}

TEST(PlexPaths, ServerPathsMapBackFromInsideTheServerFolder) {
    const auto link = tvLinkAt();
    EXPECT_EQ(PlexPaths::localPath("/data/tv/Show", link), "/Volumes/Media/TV/Show");
    // Unlike the local side, the server path isn't resolved: "." and ".." pass through and only
    // the trailing slash goes.
    EXPECT_EQ(PlexPaths::localPath("/data/tv/Show/./../x/", link), "/Volumes/Media/TV/Show/./../x");
    EXPECT_EQ(PlexPaths::localPath("/data/tv", link), std::nullopt);
    EXPECT_EQ(PlexPaths::localPath("/data/tvx/Show", link), std::nullopt);
    EXPECT_EQ(PlexPaths::localPath("/data/tv/Show", tvLinkAt(std::nullopt)), std::nullopt);
    EXPECT_EQ(PlexPaths::localPath("/data/tv/Show", tvLinkAt("")), std::nullopt);
}

TEST(PlexPaths, OwnerFolderIsTheFolderDirectlyInsideTheLibrary) {
    const auto link = tvLinkAt(std::nullopt);
    EXPECT_EQ(PlexPaths::ownerFolder("/data/tv/Show/Season 1/e.mkv", link), "/data/tv/Show");
    EXPECT_EQ(PlexPaths::ownerFolder("/data/tv//Show//e.mkv", link), "/data/tv/Show");
    // A file lying directly in the library has no folder of its own, so there is no owner to name.
    EXPECT_EQ(PlexPaths::ownerFolder("/data/tv/e.mkv", link), std::nullopt);
    EXPECT_EQ(PlexPaths::ownerFolder("/data/tvx/Show/e.mkv", link), std::nullopt);
    EXPECT_EQ(PlexPaths::ownerFolder("/data/tv", link), std::nullopt);
}

// Only four digits in parentheses count as a year: "(2017)" goes, while the bare 2049 and
// "(12345)" stay. The blanks around a removed part are kept, so "A (2000) B" ends up with two, and
// only the ends are trimmed. A brace that isn't closed is ordinary text.
TEST(PlexPaths, FolderTitleDropsTagsAndYears) {
    const struct {
        std::string given;
        std::string title;
    } cases[] = {
        {"Alien (1979) {tmdb-348}", "Alien"},
        {"Blade Runner 2049 (2017)", "Blade Runner 2049"},
        {"Show (12345)", "Show (12345)"},
        {"A (2000) B", "A  B"},
        {"{edition-Director's Cut} Heat\t", "Heat"},
        {"Heat {unclosed", "Heat {unclosed"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlexPaths::folderTitle(c.given), c.title) << c.given;
}

TEST(PlexPaths, GuessTriesTheLongestTailOnEveryVolumeFirst) {
    ScratchFolder scratch;
    const path media = scratch.folder("media/me");
    const path mnt = scratch.folder("mnt");
    // The server paths below must not exist on the machine that runs the test, as a server folder
    // found here is returned before the volumes are considered.
    const LocalFileAccessGateway gateway;
    const std::vector<path> roots{media, mnt};

    // Both volumes hold the three-piece tail: the volume whose path sorts first wins.
    scratch.folder("media/me/B/Media/Movies");
    // The whole volume path is sorted, not its last name: media/me/B comes before mnt/A because
    // "media" sorts before "mnt".
    scratch.folder("mnt/A/Media/Movies");
    EXPECT_EQ(PlexPaths::guessLocalFolder("/share/Media/Movies/", roots, gateway),
              (media / "B/Media/Movies").native());
    scratch.folder("media/me/A/Media/Movies");
    EXPECT_EQ(PlexPaths::guessLocalFolder("/share/Media/Movies", roots, gateway),
              (media / "A/Media/Movies").native());

    // A three-piece tail on a later volume beats a one-piece tail on the first.
    EXPECT_EQ(PlexPaths::guessLocalFolder("/srv/share/Media/TV", roots, gateway), std::nullopt);
    scratch.folder("media/me/A/TV");
    scratch.folder("mnt/Z/share/Media/TV");
    // One tail is tried on the volumes before the next shorter one: share/Media/TV is found on Z
    // before the bare TV that A holds gets a turn.
    EXPECT_EQ(PlexPaths::guessLocalFolder("/srv/share/Media/TV", roots, gateway), (mnt / "Z/share/Media/TV").native());

    // Code points, not the locale: uppercase before lowercase.
    scratch.folder("media/me/a/Docs");
    // "C" is 0x43 and "a" is 0x61, so C wins, where many locales would put a first. The case needs
    // a file system that keeps a apart from the A made above.
    scratch.folder("media/me/C/Docs");
    EXPECT_EQ(PlexPaths::guessLocalFolder("/x/Docs", roots, gateway), (media / "C/Docs").native());
}

TEST(PlexPaths, GuessReturnsAServerFolderThatIsHereWithoutLookingAtVolumes) {
    ScratchFolder scratch;
    const path here = scratch.folder("library/Movies");
    scratch.write("file.mkv");
    const testing::CountingFileGateway gateway(std::make_shared<LocalFileAccessGateway>());
    EXPECT_EQ(PlexPaths::guessLocalFolder(here.native() + "//", {scratch.path()}, gateway), here.native());
    EXPECT_EQ(gateway.totalListings(), 0U);

    // A file is no folder; nothing listed, nothing guessed; no pieces at all.
    EXPECT_EQ(PlexPaths::guessLocalFolder((scratch / "file.mkv").native(), {scratch / "missing"}, gateway), std::nullopt);
    EXPECT_EQ(PlexPaths::guessLocalFolder("", {scratch.path()}, gateway), std::nullopt);
}

TEST(PlexServerConfig, TheStoredListRoundTripsAndLeavesAbsentFoldersOut) {
    const std::vector<PlexServerConfig> servers{
        {.id = "abc", .name = "Den", .address = "10.0.0.5", .folders = {tvLinkAt(), tvLinkAt(std::nullopt)}},
        {.id = "def", .name = "Attic", .address = "https://attic:443", .folders = {}},
    };
    const std::string text = PlexServerConfig::encodeList(servers);
    EXPECT_EQ(PlexServerConfig::decodeList(text), servers);
    // The first and last match being the same means the key is written once for two folders: a
    // missing local path leaves no key behind, not a null. The closing quote keeps localPathBytes
    // from matching.
    EXPECT_EQ(text.find("\"localPath\""), text.rfind("\"localPath\"")) << text;
    EXPECT_EQ(tvLinkAt().id(), "2|/data/tv/");
}

// A folder guessed or chosen on a disk named on another system is stored
// byte for byte beside the rest, and lists stored before still read.
TEST(PlexServerConfig, AFolderWhoseNameIsNotUTF8IsStoredAsItsBytes) {
    // The first and third paths aren't valid UTF-8. The second spells the first one's name in
    // UTF-8, and the two must stay distinct after the round trip.
    const std::vector<PlexServerConfig> servers{
        {.id = "abc", .name = "Den", .address = "10.0.0.5",
         .folders = {tvLinkAt("/media/Caf\xE9/TV"), tvLinkAt("/media/Caf\xC3\xA9/TV"), tvLinkAt("/media/\xFF")}},
    };
    const std::string text = PlexServerConfig::encodeList(servers);
    EXPECT_EQ(PlexServerConfig::decodeList(text), servers);
    // Only the paths that JSON text cannot hold are bytes.
    EXPECT_NE(text.find(R"("localPath":"/media/Café/TV")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("localPathBytes":"L21lZGlhL0NhZukvVFY=")"), std::string::npos) << text;

    const std::string folder =
        R"("libraryKey":"1","libraryTitle":"Films","libraryType":"movie","serverPath":"/data/films")";
    const auto localPathOf = [&](const std::string& keys) {
        return PlexServerConfig::decodeList(R"([{"id":"a","name":"N","address":"h","folders":[{)" + folder + keys +
                                            "}]}]")
            .at(0)
            .folders.at(0)
            .localPath;
    };
    EXPECT_EQ(localPathOf(R"(,"localPath":"/mnt/films")"), "/mnt/films");
    // When both keys are present, the bytes win over the text.
    EXPECT_EQ(localPathOf(R"(,"localPath":"/mnt/films","localPathBytes":"L21lZGlhL0NhZukvVFY=")"), "/media/Caf\xE9/TV");
    // Null counts as absent, but a value that can't be read as bytes throws instead of quietly
    // leaving the folder without a local path.
    EXPECT_EQ(localPathOf(R"(,"localPathBytes":null)"), std::nullopt);
    EXPECT_THROW((void)localPathOf(R"(,"localPathBytes":"not base64")"), KeyedCodingError);
    EXPECT_THROW((void)localPathOf(R"(,"localPathBytes":5)"), KeyedCodingError);
}

// A library folder chosen on disk, stored, read back and mapped: every server
// file maps to a path that exists, whatever form the folder's name has on disk.
TEST(PlexServerConfig, AStoredFolderMapsServerFilesToPathsThatExist) {
    const struct {
        const char* form;
        std::string name;
    } rows[] = {
        {"decomposed", "Cafe\u0301 Films"},
        {"composed", "Caf\u00e9 Films"},
        {"Latin-1", "Caf\xE9 Films"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.form);
        const ScratchFolder scratch;
        const path library = scratch.folder(row.name);
        const path film = scratch.write(path(row.name) / "Amelie (2001)" / "Amelie (2001).mkv");
        PlexFolderLink link = tvLinkAt(library.native());
        link.serverPath = "/data/films";
        const std::vector<PlexServerConfig> stored{{.id = "abc", .name = "Den", .address = "h", .folders = {link}}};
        const auto read = PlexServerConfig::decodeList(PlexServerConfig::encodeList(stored));
        EXPECT_EQ(read, stored);

        const PlexFolderLink& readLink = read.at(0).folders.at(0);
        const auto local = PlexPaths::localPath("/data/films/Amelie (2001)/Amelie (2001).mkv", readLink);
        ASSERT_TRUE(local.has_value());
        // The answer must carry the folder's name byte for byte. On a disk that compares names by
        // bytes, composing the decomposed name would give a path that isn't there.
        EXPECT_EQ(*local, film.native());
        EXPECT_TRUE(std::filesystem::exists(*local)) << *local;
        // Server paths still match canonically: the file maps to the server from its folder in either form.
        EXPECT_EQ(PlexPaths::serverPath(film, readLink), "/data/films/Amelie (2001)/Amelie (2001).mkv");
        // Cleaning changes the path only in the decomposed row, so there the file and the link
        // spell the folder differently and must still match.
        EXPECT_EQ(PlexPaths::serverPath(path(PlexPaths::clean(film.native())), readLink),
                  "/data/films/Amelie (2001)/Amelie (2001).mkv");
    }
}

TEST(PlexServerConfig, DecodingFailsAsAWholeOnAnyMalformedRequiredKey) {
    const std::string folder =
        R"("libraryKey":"1","libraryTitle":"Films","libraryType":"movie","serverPath":"/data/films")";
    // The first server is sound and only the second holds the folder under test, so a throw shows
    // that one bad entry rejects the list instead of being skipped.
    const auto list = [&](const std::string& folderBody) {
        return R"([{"id":"a","name":"Den","address":"h","folders":[]},{"id":"b","name":"N","address":"h","folders":[{)" +
               folderBody + "}]}]";
    };
    const auto decoded = PlexServerConfig::decodeList(list(folder + R"(,"localPath":null,"extra":7)"));
    ASSERT_EQ(decoded.size(), 2U);
    EXPECT_EQ(decoded[1].folders.at(0).localPath, std::nullopt);

    // In turn: a missing type, a null type, a number as key, a number as the optional path, no
    // folders, an object instead of an array, and text that isn't JSON. An optional key may be
    // absent or null, but not of the wrong type.
    const std::string broken[] = {
        list(R"("libraryKey":"1","libraryTitle":"Films","serverPath":"/data/films")"),
        list(R"("libraryKey":"1","libraryTitle":"Films","libraryType":null,"serverPath":"/d")"),
        list(R"("libraryKey":1,"libraryTitle":"Films","libraryType":"movie","serverPath":"/d")"),
        list(folder + R"(,"localPath":5)"),
        R"([{"id":"a","name":"Den","address":"h"}])",
        R"({"id":"a"})",
        "not json",
    };
    for (const auto& text : broken) {
        EXPECT_THROW((void)PlexServerConfig::decodeList(text), KeyedCodingError) << text;
    }
}

} // namespace
} // namespace tessary
