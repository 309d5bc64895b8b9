/*
 * Checks what is concluded from the names in a film's folder: whether the folder is the film's
 * own, whether the film is alone there, whether its sidecars take folder-wide names, and which
 * sidecar stems a renamed video left behind. Most tests write files into a scratch folder and
 * examine one video among them through the local file gateway, so a real listing is part of the
 * check. The answers depend on one another: folder-wide names need an own folder, a lone film and
 * the folder scheme, and leftovers are sought only in an own folder. One more file in a case can
 * therefore change several answers.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Sidecars/FilmFolderLayout.hpp"
#include "support/BareMetadata.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using testing::film;
using testing::ScratchFolder;

struct Folder {
    // Must stay above dir, which is initialised from it: members are built in the order of their
    // declaration, whatever the constructor's list says.
    ScratchFolder scratch;
    fs::path dir;

    Folder(const std::string& name, std::initializer_list<std::string> files) : dir(scratch.folder(name)) {
        for (const auto& file : files) scratch.write(fs::path(name) / file);
    }
    [[nodiscard]] FilmFolderLayout examine(const std::string& video, const MediaMetadata& metadata,
                                           FilmSidecarNaming naming = FilmSidecarNaming::folder) const {
        return FilmFolderLayout::examine(dir / video, metadata, naming, LocalFileAccessGateway());
    }
};

TEST(FilmFolderLayout, OwnFolderAloneTakesFolderNamesOnlyUnderTheFolderScheme) {
    // The name starting with "._" ends in .nfo like a sidecar, yet it is expected neither among
    // the file names nor among the stranded stems.
    const Folder folder("Heat (1995)", {"Heat (1995).mkv", "Movie.NFO", "._Heat 1995.nfo"});
    const auto layout = folder.examine("Heat (1995).mkv", film("Heat"));
    EXPECT_TRUE(layout.ownFolder);
    EXPECT_TRUE(layout.onlyFilm);
    EXPECT_TRUE(layout.usesFolderNames);
    EXPECT_TRUE(layout.strandedStems.empty());
    // Keys are lower-cased and values keep the listed spelling. A lookup of "movie.nfo" can thus
    // give the path "Movie.NFO", which opens on a case-sensitive file system as well.
    EXPECT_EQ(layout.fileNames, (std::map<std::string, std::string>{{"heat (1995).mkv", "Heat (1995).mkv"},
                                                                     {"movie.nfo", "Movie.NFO"}}));
    EXPECT_EQ(layout.existing("movie.nfo", folder.dir), folder.dir / "Movie.NFO");
    EXPECT_EQ(layout.existing("poster.jpg", folder.dir), std::nullopt);

    // The facts about the folder do not depend on the naming scheme; it changes only the choice of
    // names.
    const auto video = folder.examine("Heat (1995).mkv", film("Heat"), FilmSidecarNaming::video);
    EXPECT_TRUE(video.ownFolder);
    EXPECT_TRUE(video.onlyFilm);
    EXPECT_FALSE(video.usesFolderNames);
}

TEST(FilmFolderLayout, OwnFolderIsJudgedByTitleThenByTheCleanedStem) {
    struct Case {
        std::string folder, stem, title;
        bool own;
    };
    // Tags in brackets do not count, and a stem without a year still fits "Heat (1995)", but
    // another year, 1986, does not. A name of dashes alone is no match even though folder, stem
    // and title are all equal.
    const std::vector<Case> cases{
        {"Heat (1995)", "Heat (1995)", "Heat", true},
        {"Heat (1995)", "Heat (1995) [Remux]-GROUP", "Another Title", true},
        {"Heat (1995)", "Heat [1080p] [x265]", "Another Title", true},
        {"Heat (1995)", "Heat (1986)", "Another Title", false},
        {"Heat (1995)", "Heat (1986)", "Heat", true}, // the title decides first
        {"Heat (1995)", "Heat", "Another Title", true},
        {"Heat (1995)", "Ronin (1998)", "Ronin", false},
        {"---", "---", "---", false},
        {"Films", "Heat (1995)", "Heat", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilmFolderLayout::isOwnFolder(fs::path("/media") / c.folder, c.stem, c.title), c.own)
            << c.folder << " / " << c.stem << " / " << c.title;
    }
    // A path with a trailing slash has an empty filename(), so the folder's name has to be taken
    // from the part before it. The stem "x" matches nothing, which leaves the decision to the
    // title.
    EXPECT_TRUE(FilmFolderLayout::isOwnFolder("/media/Heat (1995)/", "x", "Heat"));
}

TEST(FilmFolderLayout, OnlyOtherFilmsCountAgainstBeingTheOnlyFilm) {
    const MediaMetadata heat = film("Heat");
    // Extras, episodes, the same stem under another extension or case: still alone.
    const Folder notFilms("Heat (1995)", {"Heat (1995).mkv", "Heat (1995).mp4", "HEAT (1995).avi",
                                          "Heat (1995)-trailer.mkv", "Show S01E02.mkv", "notes.txt"});
    const auto alone = notFilms.examine("Heat (1995).mkv", heat);
    EXPECT_TRUE(alone.onlyFilm);
    EXPECT_TRUE(alone.usesFolderNames);

    const Folder shared("Heat (1995)", {"Heat (1995).mkv", "Ronin (1998).avi"});
    // Owning the folder and being alone in it are separate answers: the title still matches, but
    // with Ronin beside it a folder-wide name no longer points to one film.
    const auto layout = shared.examine("Heat (1995).mkv", heat);
    EXPECT_TRUE(layout.ownFolder);
    EXPECT_FALSE(layout.onlyFilm);
    EXPECT_FALSE(layout.usesFolderNames);
}

TEST(FilmFolderLayout, StrandedStemsAreLeftoversOfRenamedVideos) {
    const Folder folder("Heat (1995)", {"Heat (1995).mkv", "Heat 1995.nfo", "Heat 1995-poster.jpg", "movie.nfo",
                                        "season01-poster.jpg", "Older Name-FANART.JPG", "-poster.jpg",
                                        "Heat (1995).nfo"});
    // The .nfo and the poster of "Heat 1995" give one stem, not two. "-FANART.JPG" is recognised
    // in capitals while the stem keeps its spelling. Left out are the names tied to no video stem,
    // movie.nfo and season01-poster.jpg, then "-poster.jpg" with nothing before its suffix, and
    // the present video's own NFO.
    EXPECT_EQ(folder.examine("Heat (1995).mkv", film("Heat")).strandedStems,
              (std::vector<std::string>{"Heat 1995", "Older Name"}));
    // Not the film's own folder: nothing counts as left behind.
    const Folder shared("Films", {"Heat (1995).mkv", "Heat 1995.nfo"});
    EXPECT_TRUE(shared.examine("Heat (1995).mkv", film("Heat")).strandedStems.empty());
}

TEST(FilmFolderLayout, WithOtherFilmsAnEditionOrTheOneStemWithoutSidecarsClaimsLeftovers) {
    const std::string cut = "Heat (1995) {edition-Director's Cut}.mkv";
    const Folder editions("Heat (1995)", {cut, "Heat (1995).mkv", "Heat (1995) {edition-director's cut} old.nfo",
                                          "Heat old.nfo"});
    // The edition is compared without surrounding blanks and letter case, so " Director's Cut "
    // claims the leftover tagged "director's cut". "Heat old" has no edition and is not claimed.
    EXPECT_EQ(editions.examine(cut, film("Heat", " Director's Cut ")).strandedStems,
              (std::vector<std::string>{"Heat (1995) {edition-director's cut} old"}));

    // Both films of the same edition: the edition says nothing, and two leftovers remain.
    const Folder sameEdition("Heat (1995)", {cut, "Heat (1995) {edition-Director's Cut} [4K].mkv",
                                             "Heat (1995) {edition-director's cut} old.nfo", "Heat old.nfo"});
    EXPECT_TRUE(sameEdition.examine(cut, film("Heat", "Director's Cut")).strandedStems.empty());

    // This film alone lacks sidecars and one leftover remains: it is this film's.
    const Folder oneLeft("Heat (1995)", {"Heat (1995).mkv", "Heat (1995) {edition-Extended}.mkv",
                                         "Heat (1995) {edition-Extended}.nfo", "Heat old.nfo"});
    // Heat (1995) {edition-Extended} already has its NFO, so "Heat old" can belong only to the
    // film that has none.
    EXPECT_EQ(oneLeft.examine("Heat (1995).mkv", film("Heat")).strandedStems, (std::vector<std::string>{"Heat old"}));
    // The other film also lacks sidecars: nobody can tell whose it is.
    const Folder neither("Heat (1995)", {"Heat (1995).mkv", "Heat (1995) {edition-Extended}.mkv", "Heat old.nfo"});
    EXPECT_TRUE(neither.examine("Heat (1995).mkv", film("Heat")).strandedStems.empty());
    // The other film's sidecars are seen whatever case its name is in, even a
    // final capital sigma, which lower-cases differently at the end of a stem.
    const Folder greek("Heat (1995)", {"Heat (1995).mkv", "\u0397\u03a1\u03a9\u0391\u03a3.mkv",
                                       "\u0397\u03a1\u03a9\u0391\u03a3.nfo", "Heat old.nfo"});
    EXPECT_EQ(greek.examine("Heat (1995).mkv", film("Heat")).strandedStems, (std::vector<std::string>{"Heat old"}));
    // Two leftovers: nothing.
    const Folder twoLeft("Heat (1995)", {"Heat (1995).mkv", "Heat (1995) {edition-Extended}.mkv",
                                         "Heat (1995) {edition-Extended}-fanart.jpg", "Heat old.nfo", "Heat 2.nfo"});
    // A fanart picture is enough for the other film to count as having sidecars, so the test
    // differs from the single-leftover one only in having both "Heat old" and "Heat 2".
    EXPECT_TRUE(twoLeft.examine("Heat (1995).mkv", film("Heat")).strandedStems.empty());
}

TEST(FilmFolderLayout, AFolderThatCannotBeListedStillJudgesOwnershipByName) {
    ScratchFolder scratch;
    // The film's folder is never created below the scratch folder, so there is nothing to list.
    const auto layout = FilmFolderLayout::examine(scratch / "Heat (1995)" / "Heat (1995).mkv", film("Heat"),
                                                  FilmSidecarNaming::folder, LocalFileAccessGateway());
    // Ownership needs just the path, while being the only film needs the listing and so is denied
    // without one. That in turn rules out folder-wide names, even under the folder scheme.
    EXPECT_EQ(layout, (FilmFolderLayout{.ownFolder = true,
                                        .onlyFilm = false,
                                        .usesFolderNames = false,
                                        .strandedStems = {},
                                        .fileNames = {}}));
}

} // namespace
} // namespace tessary
