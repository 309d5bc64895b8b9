/*
 * Checks how synopses, season names and casts kept in NFO files beside a video are found and laid
 * over the metadata of a lookup. find picks and reads the files that apply to the video, through a
 * gateway and a folder cache, and apply then puts the findings into the metadata, holding back
 * where the user edited a field. A cast comes in two strengths: an NFO with the marker comment in
 * its root replaces the cast, while one without it merely gives an order of names. The fixture
 * counts reads and listings, so the tests also settle which files stay untouched. Findings are
 * mostly compared as a whole, so a part picked up by mistake fails a test too.
 */
#include "Model/LocalFolderCache.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Sidecars/LocalNFOSynopses.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "support/BareMetadata.hpp"
#include "support/CountingFileGateway.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using testing::CountingFileGateway;
using testing::film;
using testing::ScratchFolder;

// Built from the writer's own constant, so reader and writer are held to the same words. The case
// with the marker in other letter case spells the words out and would lose its point if the
// constant changed.
const std::string marker = "<!-- " + std::string(NFOWriter::castArrangedMarker) + " -->";

// A folder tree of videos and NFO files, read through a counting gateway and one
// folder cache, as a lookup batch reads it.
struct Library {
    ScratchFolder scratch;
    std::shared_ptr<CountingFileGateway> gateway =
        std::make_shared<CountingFileGateway>(std::make_shared<LocalFileAccessGateway>());
    // Built from gateway and so declared after it. All finds of one library share it, which is
    // what lets the batch test expect a single listing for each folder.
    LocalFolderCache folders{gateway};

    fs::path write(const fs::path& relative, std::string_view text = {}) const { return scratch.write(relative, text); }
    // Takes the path relative to the scratch folder, as write and reads do, so one spelling serves
    // for creating a file, finding it and counting its reads.
    [[nodiscard]] LocalNFOSynopses find(const fs::path& video, const MediaMetadata& metadata) {
        return LocalNFOSynopses::find(scratch / video, metadata, gateway, &folders);
    }
    [[nodiscard]] std::size_t reads(const fs::path& relative) const { return gateway->reads(scratch / relative); }
};

// The name goes in without escaping, so a name holding "&" or "<" would make the document
// ill-formed.
std::string actorXML(std::string_view name) { return "<actor><name>" + std::string(name) + "</name></actor>"; }

// A document of the root holding the actors, marked as arranged by hand or not.
std::string castNFO(std::string_view root, std::initializer_list<std::string_view> actors, bool arranged = false) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(root) + ">";
    // The marker goes directly into the root, the one place where the reader is expected to heed
    // it.
    if (arranged) xml += marker;
    for (const auto actor : actors) xml += actorXML(actor);
    return xml + "</" + std::string(root) + ">\n";
}

// The season starts with its default title, "Season 1" for 1, so that a test can see whether a
// better name took its place.
MediaMetadata episode(std::string show = "Show", std::int64_t season = 1) {
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false, .title = std::move(show)},
        .season = SeasonMetadata{.number = season, .title = PlexNameParser::seasonName(season)},
        .item = ItemMetadata{.title = "Pilot", .episodeNumber = 1},
    };
}

// Gives no value for a document that is not marked, an empty list for a marked one without actors,
// and the single name "unreadable" for text that does not parse. The last keeps a mistyped test
// document from passing as an unmarked one.
std::optional<std::vector<std::string>> arrangedActors(std::string_view xml, std::string_view root) {
    const auto document = XMLDocument::parse(Bytes(xml.begin(), xml.end()));
    if (!document) return std::vector<std::string>{"unreadable"};
    const auto cast = LocalNFOSynopses::arrangedCast(*document, root);
    if (!cast) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& member : *cast) names.push_back(member.actor);
    return names;
}

TEST(LocalNFOSynopses, AHandArrangedCastIsMarkedByACommentDirectlyInTheRoot) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string label, root, xml;
        std::optional<Names> cast;
    };
    // An empty list and no value must stay apart: a marked root without actors empties the cast,
    // while an unmarked one has no say in who belongs to it. The marker counts before or after the
    // actors and among other words, but not outside the root, in a nested element or in other
    // letter case. The movie document read as "/tvshow" shows that the root asked for has to match
    // too.
    const std::vector<Case> cases{
        {"marker in the root", "/movie", "<movie>" + marker + actorXML("A") + actorXML("B") + "</movie>", Names{"A", "B"}},
        {"marker after the actors", "/tvshow", "<tvshow>" + actorXML("A") + marker + "</tvshow>", Names{"A"}},
        {"marker among other words", "/episodedetails",
         "<episodedetails><!--note: " + std::string(NFOWriter::castArrangedMarker) + "!-->" + actorXML("A") +
             "</episodedetails>",
         Names{"A"}},
        {"marker alone empties the cast", "/movie", "<movie>" + marker + "</movie>", Names{}},
        {"marker before the root", "/movie", marker + "<movie>" + actorXML("A") + "</movie>", std::nullopt},
        {"marker in a nested element", "/movie", "<movie><set>" + marker + "</set>" + actorXML("A") + "</movie>",
         std::nullopt},
        {"marker in other letter case", "/movie", "<movie><!-- tessary: CAST ARRANGED BY HAND, kept as it is --></movie>",
         std::nullopt},
        {"marker under another root", "/tvshow", "<movie>" + marker + actorXML("A") + "</movie>", std::nullopt},
        {"no comment", "/movie", "<movie>" + actorXML("A") + "</movie>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(arrangedActors(c.xml, c.root), c.cast) << c.label;
}

TEST(LocalNFOSynopses, ArrangedActorsNeedANameAndTakeOnlyNonBlankRolesAndPictures) {
    // The first actor has blanks around the values and a blank role, the next two have no usable
    // name, and the last has a name split by an inner element, an empty thumb and a second name.
    const std::string xml = "<movie>" + marker +
                            "<actor><name> Anna\n</name><role> </role><thumb> https://x/anna.jpg </thumb></actor>"
                            "<actor><role>Nobody</role></actor>"
                            "<actor><name> </name><role>Blank</role></actor>"
                            "<actor><name>Bo<i>b</i></name><role>King</role><thumb/><name>Second</name></actor>"
                            "</movie>";
    const auto document = XMLDocument::parse(Bytes(xml.begin(), xml.end()));
    ASSERT_TRUE(document);
    // Values are trimmed and blank ones dropped, so Anna has an address but no character. The text
    // of inner elements is joined, which makes "Bo" and "b" into Bob, and a member takes the first
    // of its names.
    EXPECT_EQ(LocalNFOSynopses::arrangedCast(*document, "/movie"),
              (std::vector<CastMember>{CastMember{.actor = "Anna", .thumbURL = "https://x/anna.jpg"},
                                       CastMember{.actor = "Bob", .character = "King"}}));
    // Read in one walk, as a batch reads its files, every name of every actor
    // counts for the order while the arranged cast keeps the same members.
    const auto both = LocalNFOSynopses::readCast(*document, "/movie", LocalNFOSynopses::CastParts::both);
    // The order of names keeps "Second", which the arranged cast passes over, so the two lists
    // need not have the same length.
    EXPECT_EQ(both.names, (std::vector<std::string>{"Anna", "Bob", "Second"}));
    EXPECT_EQ(both.names, LocalNFOSynopses::actorNames(*document, "/movie"));
    EXPECT_EQ(both.arranged, LocalNFOSynopses::arrangedCast(*document, "/movie"));

    // A blank role in the NFO leaves the member without a character even where
    // the current cast has one; the picture still comes over.
    const LocalNFOSynopses found{.arrangedItemCast = LocalNFOSynopses::arrangedCast(*document, "/movie")};
    MediaMetadata metadata = film("Heat");
    const ArtworkAsset photo{.data = Bytes{1}, .mimeType = "image/jpeg"};
    metadata.item.cast = {CastMember{.actor = "Anna", .character = "Queen", .thumbURL = "https://tmdb/a.jpg", .photo = photo},
                          CastMember{.actor = "Carl"}};
    // Nothing is marked as edited, so the cast may be replaced: Carl, who is not in the NFO, goes,
    // and Bob, whom the current cast lacks, comes in without a picture.
    found.apply(metadata, {}, std::nullopt);
    EXPECT_EQ(metadata.item.cast,
              (std::vector<CastMember>{CastMember{.actor = "Anna", .thumbURL = "https://x/anna.jpg", .photo = photo},
                                       CastMember{.actor = "Bob", .character = "King"}}));
    // The flag goes over with the cast, so that a later save can mark the NFO again.
    EXPECT_EQ(metadata.item.castArranged, true);
}

TEST(LocalNFOSynopses, SeasonNumbersAreASignAndASCIIDigitsWithin64Bits) {
    // The limits are those of a signed 64-bit number, and one step past either end gives no value
    // instead of wrapping round. The negative side reaches one further than the positive, so
    // reading the digits as a positive number and negating it afterwards would fail for the lowest
    // value. Blanks are not trimmed: " 2" is no number.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"2", 2},
        {"+02", 2},
        {"-1", -1},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"2a", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-2", std::nullopt},
        {"\xEF\xBC\x92", std::nullopt}, // a full-width two
        {"0x10", std::nullopt},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(LocalNFOSynopses::seasonNumber(text), number) << text;
}

TEST(LocalNFOSynopses, SeriesNFOGivesTheFirstPlotAndSeasonEntriesByUsableNumbers) {
    Library library;
    // The entries come in groups: two plots with the first one blank, a season given twice,
    // numbers that cannot be used, a blank text, a signed number with a leading zero, and season
    // names of which some merely repeat the default.
    library.write("Show/tvshow.nfo", "<tvshow><plot> \n </plot><plot>Second plot</plot>"
                                     "<seasonplot number=\"1\">Early</seasonplot>"
                                     "<seasonplot number=\"1\"> Late </seasonplot>"
                                     "<seasonplot number=\" 2\">Blank before</seasonplot>"
                                     "<seasonplot number=\"2a\">Letter after</seasonplot>"
                                     "<seasonplot>No number</seasonplot>"
                                     "<seasonplot number=\"3\"> </seasonplot>"
                                     "<seasonplot number=\"+04\">Signed <b>and</b> padded</seasonplot>"
                                     "<namedseason number=\"1\">season 1</namedseason>"
                                     "<namedseason number=\"0\">SPECIALS</namedseason>"
                                     "<namedseason number=\"2\"> </namedseason>"
                                     "<namedseason number=\"3\">The Return</namedseason>"
                                     "<namedseason number=\"3\">Season 3</namedseason>"
                                     "<namedseason number=\"4\">Season 44</namedseason>"
                                     "</tvshow>");
    library.write("Show/Season 01/Show - S01E01.mkv");
    const auto found = library.find("Show/Season 01/Show - S01E01.mkv", episode());
    // The first plot alone is looked at, so the blank one leaves the series without a synopsis
    // although a second follows. The later entry for season 1 wins, "+04" is season 4, and the
    // unusable numbers and the blank text are dropped. Default names are skipped in whatever
    // letter case, so "Season 3" does not push out "The Return", whereas "Season 44" is a real
    // name for season 4.
    EXPECT_EQ(found, (LocalNFOSynopses{.seasonPlots = {{1, "Late"}, {4, "Signed and padded"}},
                                       .showSeasonNames = {{3, "The Return"}, {4, "Season 44"}}}));
}

TEST(LocalNFOSynopses, FilmNFOIsTheFirstPresentCandidate) {
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, std::string>> files; // besides the video
        std::string folder, video;
        std::vector<std::string> cast;
        // Files that must not even be opened, because an earlier candidate already served or
        // because they do not apply to this film.
        std::vector<std::string> unread;
    };
    const std::string movie = castNFO("movie", {"From movie.nfo"});
    const std::string named = castNFO("movie", {"From the video's NFO"});
    // The closing tag "actr" does not match "actor", so the document fails to parse and the search
    // has to go on to the next candidate.
    const std::string illFormed = "<movie><actor><name>Broken</name></actr></movie>";
    // A film alone in its own folder reads movie.nfo first, then the NFO with the video's name,
    // then those of stranded stems in order. With another film beside it, or in a folder that is
    // not its own, movie.nfo could belong to something else and is left unread.
    const std::vector<Case> cases{
        {"alone in its own folder", {{"movie.nfo", movie}, {"Heat (1995).nfo", named}}, "Heat (1995)", "Heat (1995).mkv",
         {"From movie.nfo"}, {"Heat (1995).nfo"}},
        {"another film beside it", {{"movie.nfo", movie}, {"Heat (1995).nfo", named}, {"Ronin (1998).mkv", ""}},
         "Heat (1995)", "Heat (1995).mkv", {"From the video's NFO"}, {"movie.nfo"}},
        {"not its own folder", {{"movie.nfo", movie}, {"Heat (1995).nfo", named}}, "Films", "Heat (1995).mkv",
         {"From the video's NFO"}, {"movie.nfo"}},
        {"ill-formed movie.nfo", {{"movie.nfo", illFormed}, {"Heat (1995).nfo", named}}, "Heat (1995)",
         "Heat (1995).mkv", {"From the video's NFO"}, {}},
        {"stranded stems in order, an ill-formed one passed over",
         {{"Heat 1995 a.nfo", illFormed}, {"Heat 1995 b.nfo", castNFO("movie", {"Stranded"})},
          {"Heat 1995 c.nfo", castNFO("movie", {"Later stranded"})}},
         "Heat (1995)", "Heat (1995).mkv", {"Stranded"}, {"Heat 1995 c.nfo"}},
        {"movie.nfo in capitals", {{"Movie.NFO", movie}}, "Heat (1995)", "Heat (1995).mkv", {"From movie.nfo"}, {}},
        {"no NFO", {{"notes.txt", "x"}}, "Heat (1995)", "Heat (1995).mkv", {}, {}},
    };
    for (const auto& c : cases) {
        // Each case gets a new library, so neither cached listings nor read counts carry over from
        // the one before.
        Library library;
        library.write(fs::path(c.folder) / c.video);
        for (const auto& [name, text] : c.files) library.write(fs::path(c.folder) / name, text);
        const auto found = library.find(fs::path(c.folder) / c.video, film("Heat"));
        // An unmarked film NFO gives an order of names and nothing else; without an NFO that order
        // is empty, which equals a default-made result.
        EXPECT_EQ(found, LocalNFOSynopses{.itemCastOrder = c.cast}) << c.label;
        for (const auto& name : c.unread) EXPECT_EQ(library.reads(fs::path(c.folder) / name), 0u) << c.label << ": " << name;
    }
}

TEST(LocalNFOSynopses, NFOFilesAreReadUnderTheNamesTheFolderLists) {
    Library library;
    // The three NFO files differ in letter case from the usual names. On a case-sensitive file
    // system they open only under the spelling found in the listing.
    library.write("Show/TVShow.nfo", castNFO("tvshow", {"Series lead"}, true));
    library.write("Show/Season 01/Season.NFO", "<season><title>First</title><plot>Folder plot</plot></season>");
    library.write("Show/Season 01/Show - S01E01.NFO", castNFO("episodedetails", {"Guest"}));
    library.write("Show/Season 01/Show - S01E01.mkv");
    const auto found = library.find("Show/Season 01/Show - S01E01.mkv", episode());
    // The marked series cast appears twice, as an order of names and as an arranged cast, whereas
    // the unmarked guest appears in the order alone. The season's title is filed under 1 although
    // season.nfo itself holds no number.
    EXPECT_EQ(found, (LocalNFOSynopses{.season = "Folder plot",
                                       .folderSeasonNames = {{1, "First"}},
                                       .seriesCastOrder = {"Series lead"},
                                       .itemCastOrder = {"Guest"},
                                       .arrangedSeriesCast = std::vector<CastMember>{{.actor = "Series lead"}}}));
    // A single read has to serve both the names and the marked cast.
    EXPECT_EQ(library.reads("Show/TVShow.nfo"), 1u);
    EXPECT_EQ(library.reads("Show/Season 01/Season.NFO"), 1u);
}

// Earlier saves wrote a date known only to its year or month into premiered and
// aired; such files lying in a library read as before.
TEST(LocalNFOSynopses, NFOFilesHoldingAPartialDateReadWhole) {
    Library library;
    library.write("Show/tvshow.nfo", "<tvshow><title>Show</title><plot>Series plot</plot>"
                                     "<premiered>2005</premiered><year>2005</year>"
                                     "<namedseason number=\"1\">Opening</namedseason>" +
                                         actorXML("Series lead") + "</tvshow>");
    library.write("Show/Season 01/season.nfo", "<season><seasonnumber>1</seasonnumber><plot>Folder plot</plot>"
                                               "<premiered>2005-06</premiered><year>2005</year></season>");
    library.write("Show/Season 01/Show - S01E01.nfo",
                  "<episodedetails><title>Pilot</title><aired>2019</aired>" + actorXML("Guest") + "</episodedetails>");
    library.write("Show/Season 01/Show - S01E01.mkv");
    // The incomplete dates "2005", "2005-06" and "2019" must not cost the plots, season names and
    // casts that stand beside them. The season folder's NFO has no title, so "Opening" from the
    // series NFO is the one season name found.
    EXPECT_EQ(library.find("Show/Season 01/Show - S01E01.mkv", episode()),
              (LocalNFOSynopses{.series = "Series plot",
                                .season = "Folder plot",
                                .showSeasonNames = {{1, "Opening"}},
                                .seriesCastOrder = {"Series lead"},
                                .itemCastOrder = {"Guest"}}));

    library.write("Heat (1995)/movie.nfo",
                  "<movie><title>Heat</title><premiered>2005</premiered><year>2005</year>" + actorXML("Lead") + "</movie>");
    library.write("Heat (1995)/Heat (1995).mkv");
    EXPECT_EQ(library.find("Heat (1995)/Heat (1995).mkv", film("Heat")), LocalNFOSynopses{.itemCastOrder = {"Lead"}});
}

TEST(LocalNFOSynopses, SeasonTitleComesFromTheSeasonFolderThenTheFileThenTheSeries) {
    struct Case {
        std::string label;
        bool seasonNFO;
        // The season name from the file's own tags, which is handed to apply rather than found in
        // an NFO.
        std::optional<std::string> fileSeasonName;
        std::set<MetadataFieldKey> edited;
        std::string title;
        std::optional<std::string> named; // in the series' namedSeasons
    };
    // The order of preference is the season folder's NFO, the file's tags, the series NFO. "
    // SEASON 1 " is the default name once blanks and letter case are set aside, so it counts as no
    // name and "Show Name" wins. An edited title keeps the season's own title, but the series'
    // list of season names still takes "Folder Name".
    const std::vector<Case> cases{
        {"season folder's NFO", true, "Tag Name", {}, "Folder Name", "Folder Name"},
        {"the file's own tags", false, "Tag Name", {}, "Tag Name", "Tag Name"},
        {"the file's default name", false, " SEASON 1 ", {}, "Show Name", "Show Name"},
        {"the series NFO", false, std::nullopt, {}, "Show Name", "Show Name"},
        {"title edited", true, "Tag Name", {MetadataFieldKey::seasonTitle}, "Season 1", "Folder Name"},
    };
    for (const auto& c : cases) {
        Library library;
        library.write("Show/tvshow.nfo", "<tvshow><namedseason number=\"1\">Show Name</namedseason></tvshow>");
        if (c.seasonNFO) library.write("Show/Season 1/season.nfo", "<season><title>Folder Name</title></season>");
        library.write("Show/Season 1/Show - S01E01.mkv");
        MediaMetadata metadata = episode();
        // The same metadata first guides the search and then receives its result, so it has to be
        // the unchanged episode when find is called.
        library.find("Show/Season 1/Show - S01E01.mkv", metadata).apply(metadata, c.edited, c.fileSeasonName);
        EXPECT_EQ(metadata.season->title, c.title) << c.label;
        EXPECT_EQ(metadata.collection->namedSeasons, (std::map<std::int64_t, std::string>{{1, *c.named}})) << c.label;
    }
}

TEST(LocalNFOSynopses, SeasonFolderPlotIsTheSeasonsWhileTheSeriesKeepsItsOwnPlots) {
    Library library;
    library.write("Show/tvshow.nfo", "<tvshow><plot>Series plot</plot>"
                                     "<seasonplot number=\"1\">Series says</seasonplot>"
                                     "<seasonplot number=\"2\">Second season</seasonplot></tvshow>");
    library.write("Show/Season 01/season.nfo", "<season><plot>Folder says</plot></season>");
    library.write("Show/Season 01/Show - S01E01.mkv");
    const auto found = library.find("Show/Season 01/Show - S01E01.mkv", episode());

    MediaMetadata metadata = episode();
    metadata.collection->summary = "From TMDB";
    // Season 1 is in both the lookup and the series NFO, season 2 only in the NFO and season 3
    // only in the lookup, so replacing, adding and keeping can be told apart.
    metadata.collection->seasonSummaries = {{1, "TMDB one"}, {3, "TMDB three"}};
    metadata.season->summary = "TMDB season";
    found.apply(metadata, {}, std::nullopt);
    EXPECT_EQ(metadata.collection->summary, "Series plot");
    // The entries are merged by number instead of replacing the map, so season 3 keeps its text.
    // Season 1 takes the series NFO's words, not those of the season folder.
    EXPECT_EQ(metadata.collection->seasonSummaries,
              (std::map<std::int64_t, std::string>{{1, "Series says"}, {2, "Second season"}, {3, "TMDB three"}}));
    // For the season itself the order is the other way round: the season folder's plot goes before
    // the series' entry.
    EXPECT_EQ(metadata.season->summary, "Folder says");

    // Hand edits guard the series synopsis and the season synopsis only.
    MediaMetadata edited = episode();
    edited.collection->summary = "Mine";
    edited.season->summary = "My season";
    // The same findings are applied again to other metadata, so the first call must not have used
    // them up.
    found.apply(edited, {MetadataFieldKey::seriesSummary, MetadataFieldKey::seasonSummary}, "The Start");
    EXPECT_EQ(edited.collection->summary, "Mine");
    EXPECT_EQ(edited.season->summary, "My season");
    // The map of season synopses is still filled although the season's own synopsis was edited,
    // since that edit guards the season alone.
    EXPECT_EQ(edited.collection->seasonSummaries,
              (std::map<std::int64_t, std::string>{{1, "Series says"}, {2, "Second season"}}));
    // No NFO names season 1 here, so the name from the file's tags goes into the series' list.
    EXPECT_EQ(edited.collection->namedSeasons, (std::map<std::int64_t, std::string>{{1, "The Start"}}));

    // Without a season folder plot the series' entry for the season stands in.
    MediaMetadata second = episode("Show", 2);
    // With nothing but the plots from the series NFO, the entry is chosen by the season of the
    // metadata: 2 gives "Second season".
    LocalNFOSynopses{.seasonPlots = found.seasonPlots}.apply(second, {}, std::nullopt);
    EXPECT_EQ(second.season->summary, "Second season");
}

TEST(LocalNFOSynopses, EpisodeInTheShowFolderReadsTheSeriesButNoSeasonNFO) {
    Library library;
    library.write("Show/tvshow.nfo", "<tvshow><seasonplot number=\"1\">Series says</seasonplot></tvshow>");
    // Lies beside the episode, but in the show's folder and not in a season's, so it must not be
    // taken for season 1.
    library.write("Show/season.nfo", "<season><plot>Never read</plot></season>");
    library.write("Show/Show - S01E02.mkv");
    MediaMetadata metadata = episode();
    const auto found = library.find("Show/Show - S01E02.mkv", metadata);
    EXPECT_EQ(found, (LocalNFOSynopses{.seasonPlots = {{1, "Series says"}}}));
    // The count shows that the file is never opened, which the comparison above could not tell
    // from its being read and thrown away.
    EXPECT_EQ(library.reads("Show/season.nfo"), 0u);
    // With no plot from a season folder, the series' entry for season 1 becomes the season's
    // synopsis.
    found.apply(metadata, {}, std::nullopt);
    EXPECT_EQ(metadata.season->summary, "Series says");
}

TEST(LocalNFOSynopses, EpisodeUnderAGenericRootReadsOnlyItsOwnNFO) {
    Library library;
    // "TV Shows" counts as a general library root and not as the folder of a show, so the
    // tvshow.nfo in it is not taken for this series. The season.nfo below it is left aside as
    // well, although its folder is named like a season.
    library.write("TV Shows/tvshow.nfo", "<tvshow><plot>Not this</plot></tvshow>");
    library.write("TV Shows/Season 01/season.nfo", "<season><plot>Nor this</plot></season>");
    library.write("TV Shows/Season 01/Show - S01E01.nfo", castNFO("episodedetails", {"Guest"}));
    library.write("TV Shows/Season 01/Show - S01E01.mkv");
    EXPECT_EQ(library.find("TV Shows/Season 01/Show - S01E01.mkv", episode()),
              LocalNFOSynopses{.itemCastOrder = {"Guest"}});
    // The one read is the episode's own NFO, which belongs to the video by name whatever the
    // folder above is called.
    EXPECT_EQ(library.gateway->allReads().size(), 1u);
    EXPECT_EQ(library.gateway->totalSubfolderListings(), 0u);
}

TEST(LocalNFOSynopses, ExtrasAndAlternateCutsReadNothingYetKeepTheirOwnSeasonTitle) {
    Library library;
    library.write("Show/tvshow.nfo", "<tvshow><plot>Series plot</plot></tvshow>");
    // The NFO carries the video's exact name and would be the episode's own for an ordinary
    // episode, so the kind alone must keep it from being read.
    library.write("Show/Season 01/Show - S01E01 - Extended-other.nfo", castNFO("episodedetails", {"Guest"}));
    MediaMetadata cut = episode();
    cut.kind = MediaKind::tvAlternateCut("Extended");
    MediaMetadata extra = episode();
    extra.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::featurette);
    for (const auto& metadata : {cut, extra}) {
        EXPECT_EQ(library.find("Show/Season 01/Show - S01E01 - Extended-other.mkv", metadata), LocalNFOSynopses{});
    }
    EXPECT_TRUE(library.gateway->allReads().empty());
    // Not even a folder is listed, so the kind has to be looked at before anything touches the
    // disk.
    EXPECT_EQ(library.gateway->totalListings(), 0u);

    struct Case {
        std::optional<std::string> fileSeasonName;
        std::set<MetadataFieldKey> edited;
        std::string title;
        std::map<std::int64_t, std::string> named;
    };
    // A real name from the tags reaches both the season's title and the series' list, while the
    // default "Season 1" reaches neither. An edited title holds the file's name back from the list
    // as well, unlike a name found in the season folder's NFO.
    const std::vector<Case> cases{
        {"The Beginning", {}, "The Beginning", {{1, "The Beginning"}}},
        {"Season 1", {}, "Season 1", {}},
        {"The Beginning", {MetadataFieldKey::seasonTitle}, "Season 1", {}},
        {std::nullopt, {}, "Season 1", {}},
    };
    for (const auto& c : cases) {
        MediaMetadata metadata = cut;
        // Applying empty findings still has an effect: the season name from the tags is taken up
        // here and not in find, so apply has to be called even when nothing was read.
        LocalNFOSynopses{}.apply(metadata, c.edited, c.fileSeasonName);
        EXPECT_EQ(metadata.season->title, c.title) << c.fileSeasonName.value_or("none");
        EXPECT_EQ(metadata.collection->namedSeasons, c.named) << c.fileSeasonName.value_or("none");
    }
}

TEST(LocalNFOSynopses, OversizedNFOFilesAreAbsent) {
    Library library;
    const std::string head = "<episodedetails>" + actorXML("Guest") + "<!--";
    const std::string tail = "--></episodedetails>";
    // The filler makes the file exactly one byte longer than the limit. It sits inside a comment,
    // so the document is otherwise well-formed and its size alone can be the reason for turning it
    // away.
    library.write("Show/Season 01/Show - S01E01.nfo",
                  head + std::string(XMLDocument::maximumSize + 1 - head.size() - tail.size(), 'x') + tail);
    library.write("Show/Season 01/Show - S01E01.mkv");
    EXPECT_EQ(library.find("Show/Season 01/Show - S01E01.mkv", episode()), LocalNFOSynopses{});
    // The file is opened once and then treated as absent, so the guest named in it does not reach
    // the result.
    EXPECT_EQ(library.reads("Show/Season 01/Show - S01E01.nfo"), 1u);
}

// The series, season and episode documents as the sidecar writer leaves them:
// the writer's own text with the ownership mark put in.
void writeAsSidecar(const Library& library, const fs::path& relative, const std::string& xml) {
    library.scratch.write(relative, SidecarMark::markNFO(Bytes(xml.begin(), xml.end())));
}

// The shade goes into both the address and the picture, so either one tells which looked-up member
// it came from: shade 4 gives "4.jpg" and a picture of the single byte 4.
CastMember fromTMDB(std::string actor, std::string character, std::uint8_t shade) {
    return CastMember{.actor = std::move(actor),
                      .character = std::move(character),
                      .thumbURL = "https://tmdb.example/" + std::to_string(shade) + ".jpg",
                      .photo = ArtworkAsset{.data = Bytes{shade}, .mimeType = "image/jpeg"}};
}

TEST(LocalNFOSynopses, AHandArrangedCastSurvivesALookupThroughTheWritersNFO) {
    Library library;
    MediaMetadata saved = episode();
    saved.collection->summary = "The series.";
    saved.collection->cast = {CastMember{.actor = "Zoe", .character = "Lead"}, CastMember{.actor = "Yann"}};
    saved.collection->castArranged = true;
    saved.season->title = "The Beginning";
    saved.season->summary = "First season.";
    // Anna alone has an address of her own, and Bob has no role, so the test can see what the NFO
    // decides and what is filled in from the lookup.
    saved.item.cast = {CastMember{.actor = "Carl", .character = "Butler"},
                       CastMember{.actor = "Anna", .character = "Queen", .thumbURL = "https://mine.example/anna.jpg"},
                       CastMember{.actor = "Bob"}};
    saved.item.castArranged = true;
    writeAsSidecar(library, "Show/tvshow.nfo", NFOWriter::tvShowNFOXML(*saved.collection, {}, {}, {}));
    writeAsSidecar(library, "Show/Season 01/season.nfo", NFOWriter::seasonNFOXML(*saved.season));
    writeAsSidecar(library, "Show/Season 01/Show - S01E01.nfo", NFOWriter::episodeNFOXML(saved));
    library.write("Show/Season 01/Show - S01E01.mkv");

    // A later lookup left TMDB's cast and order.
    MediaMetadata looked = episode();
    // "carl" is in small letters on purpose: he must be matched to the saved "Carl" by name key.
    // Dora is not in the saved cast and has to disappear.
    looked.item.cast = {fromTMDB("Anna", "Queen", 1), fromTMDB("Bob", "King", 2), fromTMDB("Dora", "Maid", 3),
                        fromTMDB("carl", "Butler", 4)};
    looked.collection->cast = {fromTMDB("Yann", "Second", 5), fromTMDB("Zoe", "Lead", 6), fromTMDB("Xavier", "", 7)};
    const auto found = library.find("Show/Season 01/Show - S01E01.mkv", looked);
    found.apply(looked, {}, std::nullopt);

    // Who is in the cast, the order, the spelling and the roles come from the NFO, so Bob does not
    // get King back. The pictures come from the lookup, and so do the addresses where the NFO has
    // none; Anna keeps her own address beside the looked-up picture.
    EXPECT_EQ(looked.item.cast,
              (std::vector<CastMember>{
                  CastMember{.actor = "Carl", .character = "Butler", .thumbURL = "https://tmdb.example/4.jpg",
                             .photo = fromTMDB("", "", 4).photo},
                  CastMember{.actor = "Anna", .character = "Queen", .thumbURL = "https://mine.example/anna.jpg",
                             .photo = fromTMDB("", "", 1).photo},
                  CastMember{.actor = "Bob", .thumbURL = "https://tmdb.example/2.jpg", .photo = fromTMDB("", "", 2).photo},
              }));
    EXPECT_EQ(looked.item.castArranged, true);
    // The series' cast follows the same rules on its own: Yann loses the looked-up role, Xavier
    // goes, and both remaining members get their pictures.
    EXPECT_EQ(looked.collection->cast,
              (std::vector<CastMember>{
                  CastMember{.actor = "Zoe", .character = "Lead", .thumbURL = "https://tmdb.example/6.jpg",
                             .photo = fromTMDB("", "", 6).photo},
                  CastMember{.actor = "Yann", .thumbURL = "https://tmdb.example/5.jpg", .photo = fromTMDB("", "", 5).photo},
              }));
    EXPECT_EQ(looked.collection->castArranged, true);
    EXPECT_EQ(looked.collection->summary, "The series.");
    EXPECT_EQ(looked.season->title, "The Beginning");
    EXPECT_EQ(looked.season->summary, "First season.");

    // The next save writes the marker again.
    EXPECT_NE(NFOWriter::episodeNFOXML(looked).find(marker), std::string::npos);

    // Hand edits of the casts keep them as they are.
    MediaMetadata edited = episode();
    edited.item.cast = {fromTMDB("Anna", "Queen", 1)};
    edited.collection->cast = {fromTMDB("Yann", "Second", 5)};
    found.apply(edited, {MetadataFieldKey::cast, MetadataFieldKey::seriesCast}, std::nullopt);
    EXPECT_EQ(edited.item.cast, std::vector<CastMember>{fromTMDB("Anna", "Queen", 1)});
    // The flag stays without a value too. Setting it would mark the edited cast as the arrangement
    // found in the NFO.
    EXPECT_EQ(edited.item.castArranged, std::nullopt);
    EXPECT_EQ(edited.collection->cast, std::vector<CastMember>{fromTMDB("Yann", "Second", 5)});
}

TEST(LocalNFOSynopses, AnUnmarkedNFOOnlyReordersTheCast) {
    Library library;
    MediaMetadata saved = episode();
    // castArranged is left unset, so the writer puts in no marker and the same kind of list has a
    // weaker meaning than in the test above.
    saved.item.cast = {CastMember{.actor = "Carl"}, CastMember{.actor = "Anna"}, CastMember{.actor = "Newcomer"}};
    writeAsSidecar(library, "Show/Season 01/Show - S01E01.nfo", NFOWriter::episodeNFOXML(saved));
    library.write("Show/Season 01/Show - S01E01.mkv");

    MediaMetadata looked = episode();
    looked.item.cast = {fromTMDB("Anna", "Queen", 1), fromTMDB("Bob", "King", 2), fromTMDB("Carl", "Butler", 4)};
    library.find("Show/Season 01/Show - S01E01.mkv", looked).apply(looked, {}, std::nullopt);
    // Carl and Anna are named and hold places 0 and 2, so they change places while Bob stays in
    // the middle. Newcomer is not added, and the members keep their roles and pictures from the
    // lookup.
    EXPECT_EQ(looked.item.cast,
              (std::vector<CastMember>{fromTMDB("Carl", "Butler", 4), fromTMDB("Bob", "King", 2),
                                       fromTMDB("Anna", "Queen", 1)}));
    EXPECT_EQ(looked.item.castArranged, std::nullopt);
}

TEST(LocalNFOSynopses, ABatchReadsEachNFOOnceAndListsEachFolderOnce) {
    Library library;
    library.write("Show/tvshow.nfo", castNFO("tvshow", {"Lead", "Second"}));
    std::vector<fs::path> videos;
    for (int season = 1; season <= 10; ++season) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "Show/Season %02d", season);
        // One season NFO is ill-formed: its absence is remembered too.
        library.write(fs::path(folder) / "season.nfo",
                      season == 3 ? "<season><title>Three</titel></season>"
                                  : "<season><title>Part " + std::to_string(season) + "</title><plot>Plot " +
                                        std::to_string(season) + "</plot></season>");
        for (int number = 1; number <= 20; ++number) {
            char name[48];
            std::snprintf(name, sizeof name, "Show - S%02dE%02d", season, number);
            library.write(fs::path(folder) / (std::string(name) + ".mkv"));
            // All episode NFOs list Guest before Lead, the reverse of the cast set up below, so
            // each of the 200 files has to be read for its episode to come out right.
            library.write(fs::path(folder) / (std::string(name) + ".nfo"), castNFO("episodedetails", {"Guest", "Lead"}));
            videos.push_back(fs::path(folder) / (std::string(name) + ".mkv"));
        }
    }

    for (const auto& video : videos) {
        // Takes the season from the folder's name: in "Season 07" the first seven characters are
        // "Season ", and stoi reads the remaining "07" as decimal 7.
        MediaMetadata metadata = episode("Show", std::stoi(video.parent_path().filename().string().substr(7)));
        metadata.item.cast = {CastMember{.actor = "Lead"}, CastMember{.actor = "Guest"}};
        const auto found = library.find(video, metadata);
        found.apply(metadata, {}, std::nullopt);
        ASSERT_EQ(metadata.item.cast, (std::vector<CastMember>{{.actor = "Guest"}, {.actor = "Lead"}})) << video;
        // Season 3 is left out because its NFO does not parse and so gives neither title nor plot;
        // the order of its episodes' casts is still checked above.
        if (metadata.season->number != 3) {
            ASSERT_EQ(metadata.season->title, "Part " + std::to_string(metadata.season->number)) << video;
            ASSERT_EQ(metadata.season->summary, "Plot " + std::to_string(metadata.season->number)) << video;
        }
    }

    const auto reads = library.gateway->allReads();
    // One series NFO, 10 season NFOs and 10 times 20 episode NFOs make 211.
    EXPECT_EQ(reads.size(), 211u);
    // This takes in the ill-formed season.nfo of season 3: the failure has to be remembered, or
    // its 20 episodes would read the file 20 times.
    for (const auto& [path, count] : reads) EXPECT_EQ(count, 1u) << path;
    // The show's folder and its 10 season folders; the 200 videos share these listings through the
    // library's cache.
    EXPECT_EQ(library.gateway->totalListings(), 11u);
    EXPECT_EQ(library.gateway->listings(library.scratch / "Show"), 1u);
    EXPECT_EQ(library.gateway->listings(library.scratch / "Show/Season 03"), 1u);
    EXPECT_EQ(library.gateway->totalSubfolderListings(), 1u);
    // Whether an NFO is present is told from the listings alone, without asking the file system
    // about single paths.
    EXPECT_EQ(library.gateway->existenceTests(), 0u);
}

} // namespace
} // namespace tessary
