/*
 * Checks the XML text that the NFOWriter functions build from metadata records for films,
 * episodes, series and seasons. Three fixtures return filled records by value, so a test can
 * overwrite single fields without touching another test, while tests on one rule start from an
 * empty record. Small inputs are compared with the whole expected document, full records with
 * golden files, and awkward text is parsed back through XMLCheck. Whole-document comparison also
 * fixes element order, indentation and the absence of extra elements. The one piece of
 * process-wide state is the numeric locale, which a single test changes and puts back.
 */
#include "Sidecars/NFOWriter.hpp"
#include "support/GoldenFile.hpp"
#include "support/Printers.hpp"
#include "support/XMLCheck.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace tessary {
namespace {

using NFOWriter::episodeNFOXML;
using NFOWriter::escapeXML;
using NFOWriter::movieNFOXML;
using NFOWriter::seasonNFOXML;
using NFOWriter::tvShowNFOXML;

// Ends in a line feed, so the root element or the provenance comment starts on the second line.
// Tests copy it into a std::string before joining, because operator+ between a string_view and a
// literal is not available.
constexpr std::string_view declarationLine = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Sets both things the provenance line depends on: a composed text and an active selection that
// points at it. The model ID is the caller's to choose because its hyphens and control characters
// are what the provenance tests vary.
SynopsisState composedSynopsis(std::string modelID) {
    return SynopsisState{
        .candidates = {},
        .composed = ComposedSynopsis{.text = "Composed.",
                                     .modelID = std::move(modelID),
                                     .sourceNames = {"TMDB", "Wikipedia"},
                                     .spelling = LibrarySpelling::british,
                                     .checksPassed = {true, true, true, true}},
        .activeSelection = SynopsisChoice::composed(),
    };
}

// Mixes ordinary values with ones the writer has to clean up or leave out: a summary with outer
// whitespace, a genre of only blanks, a cast member whose name is blank, and text holding quotes
// and an ampersand. The model ID has runs of two and three hyphens, which may not stand in an XML
// comment. Changing a value here changes the movie golden file, and the item-by-kind test relies
// on the cut name in the kind.
MediaMetadata fullFilm() {
    return MediaMetadata{
        .kind = MediaKind::film("Director's Cut"),
        .collection = CollectionMetadata{.isFilmCollection = true,
                                         .title = "The Matrix Collection",
                                         .summary = "Neo & friends.",
                                         .externalIDs = {.tmdb = "collection/2344"}},
        .item = ItemMetadata{
            .title = "The Matrix",
            .originalTitle = "The Matrix",
            .sortTitle = "Matrix",
            .tagline = "Welcome to the \"Real World\"",
            .releaseDate = PartialDate{.year = 1999, .month = 3, .day = 31},
            .summary = "  A hacker learns the truth.\n",
            .detailedSynopsis = "A computer hacker learns about the true nature of reality.",
            .genres = {"Action", " \t", "Science Fiction"},
            .countries = {"US", "AU"},
            .studio = "Warner Bros.",
            .contentRating = ContentRating{.code = "R", .country = "US"},
            .ratings = {MediaRating{.source = "tmdb", .value = 8.2, .max = 10, .votes = 25000, .isDefault = true},
                        MediaRating{.source = "imdb", .value = 8.46, .max = 10, .isDefault = false}},
            .versionNote = "never written",
            .directors = {"Lana Wachowski", "Lilly Wachowski"},
            .writers = {"Lana Wachowski"},
            .producers = {"Joel Silver"},
            .cast = {CastMember{.actor = "Keanu Reeves", .character = "Neo", .thumbURL = "https://img.example/k.jpg"},
                     CastMember{.actor = "  ", .character = "Nobody", .thumbURL = "https://img.example/x.jpg"},
                     CastMember{.actor = "Carrie-Anne Moss", .character = "Trinity"}},
            .castArranged = true,
        },
        .synopsisState = composedSynopsis("local--model---v2"),
        .externalIDs = {.tmdb = "movie/603", .imdb = "tt0133093", .other = {{"bbc", "p0000"}, {"other", "x"}}},
    };
}

// The episode carries the same IMDb ID as its series but its own TMDB and TVDB numbers, so the
// shared one counts as the series' and not the episode's. The identifier test also depends on the
// series IDs given here: 57243, tt0436992 and 78804.
MediaMetadata fullEpisode() {
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false,
                                         .title = "Doctor Who",
                                         .externalIDs = {.tmdb = "57243", .imdb = "tt0436992", .tvdb = "78804"}},
        .season = SeasonMetadata{.number = 1, .title = "Series 1"},
        .item = ItemMetadata{
            .title = "Rose",
            .episodeNumber = 1,
            .releaseDate = PartialDate{.year = 2005, .month = 3, .day = 26},
            .summary = "Rose meets the Doctor.",
            .genres = {"never written"},
            .studio = "never written",
            .contentRating = ContentRating{.code = "PG"},
            .ratings = {MediaRating{.source = "tmdb", .value = 7, .max = 10, .isDefault = false}},
            .directors = {"Keith Boak"},
            .writers = {"Russell T Davies"},
            .cast = {CastMember{.actor = "Billie Piper", .character = "Rose Tyler"}},
        },
        .synopsisState = {.candidates = {}, .composed = std::nullopt, .activeSelection = SynopsisChoice::manualEdit()},
        .externalIDs = {.tmdb = "1000", .imdb = "tt0436992", .tvdb = "300000", .other = {{"bbc", "b0074dlv"}}},
    };
}

// The cast is empty although marked as arranged, so the cast passed to tvShowNFOXML is used and no
// arranged marker goes with it. The date stops at the month, which yields a year and no premiered
// element. Seasons 1 and 2 have names and summaries here that differ from the lists the golden
// test passes, so that golden file pins down how the two sources combine.
CollectionMetadata fullSeries() {
    return CollectionMetadata{
        .isFilmCollection = false,
        .title = "Doctor Who",
        .originalTitle = "Doctor Who",
        .sortTitle = "Doctor Who (2005)",
        .summary = "The Doctor travels in time.",
        .genres = {"Drama", "Sci-Fi & Fantasy"},
        .releaseDate = PartialDate{.year = 2005, .month = 3},
        .studio = "BBC One",
        .status = "Ended",
        .contentRating = ContentRating{.code = "12", .country = "GB"},
        .namedSeasons = {{1, "Series One"}, {2, "Series Two"}},
        .seasonSummaries = {{1, "Old first text."}, {2, "Old second text."}},
        .cast = {},
        .castArranged = true,
        .externalIDs = {.tmdb = "tv/57243", .tvdb = "78804"},
    };
}

// Every document must be well-formed XML 1.0, whatever went into it.
void expectWellFormed(const std::string& document, std::string_view root) {
    // Uses EXPECT rather than ASSERT, so a broken document reports the parser's error and the root
    // mismatch together, with the full text printed to find the spot.
    const XMLCheck::Parsed parsed = XMLCheck::parse(document);
    EXPECT_TRUE(parsed.wellFormed()) << parsed.error << "\n" << document;
    EXPECT_EQ(parsed.rootName, root);
}

// Covers the full layout of each document type. The season lists are passed out of order (10, 2,
// 0) and with empty texts, so ordering and the handling of blanks are part of what the golden file
// holds.
TEST(NFOWriter, DocumentsMatchTheirGoldenFiles) {
    const struct {
        std::string name;
        std::string root;
        std::string document;
    } cases[] = {
        {"movie.nfo", "movie", movieNFOXML(fullFilm(), "Director's Cut")},
        {"episode.nfo", "episodedetails", episodeNFOXML(fullEpisode())},
        {"tvshow.nfo", "tvshow",
         tvShowNFOXML(fullSeries(), {{10, "Ten"}, {2, ""}, {0, "Specials"}}, {{2, ""}, {1, "  New first text. "}},
                      {CastMember{.actor = "David Tennant", .character = "The Doctor"},
                       CastMember{.actor = "Freema Agyeman"}})},
        {"season.nfo", "season",
         seasonNFOXML(SeasonMetadata{.number = 2,
                                     .title = "Series Two",
                                     .summary = "The Doctor & Rose.",
                                     .releaseDate = PartialDate{.year = 2006, .month = 4}})},
    };
    // The documents were already built when the table was initialised, so this loop only compares.
    for (const auto& c : cases) {
        // Failures inside the helpers point at the helper's own line; the trace adds which
        // document was being checked.
        SCOPED_TRACE(c.name);
        GoldenFile::check("nfo/" + c.name, c.document);
        // Needed besides the golden comparison: a golden file recorded from malformed output would
        // match that output again.
        expectWellFormed(c.document, c.root);
    }
}

// An absent or blank value leaves no empty element behind. The season number is the exception: 0
// is a real number, not a missing one, so it is written even when the title is blank.
TEST(NFOWriter, EmptyMetadataGivesOnlyTheRoot) {
    const MediaMetadata emptyFilm{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    const MediaMetadata emptyEpisode{.kind = MediaKind::episode(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    const std::string d(declarationLine);
    EXPECT_EQ(movieNFOXML(emptyFilm, std::nullopt), d + "<movie>\n</movie>\n");
    EXPECT_EQ(episodeNFOXML(emptyEpisode), d + "<episodedetails>\n</episodedetails>\n");
    EXPECT_EQ(tvShowNFOXML(CollectionMetadata{.isFilmCollection = false, .title = ""}, {}, {}, {}),
              d + "<tvshow>\n</tvshow>\n");
    EXPECT_EQ(seasonNFOXML(SeasonMetadata{.number = 0, .title = " "}),
              d + "<season>\n  <seasonnumber>0</seasonnumber>\n</season>\n");
}

// XML 1.0 allows tab, line feed, carriage return and everything from U+0020 up except surrogates,
// U+FFFE and U+FFFF. That is why U+007F and U+FFFD stay while U+0001 and U+001F go. A byte that is
// not valid UTF-8 is replaced by U+FFFD instead of being dropped.
TEST(NFOWriter, EscapesEachCodePointAndDropsWhatXMLForbids) {
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // without the break, the letter b after x01 would make the single character 0x1B. The NUL case
    // passes its length, 7, since construction from a plain literal would stop at the NUL and lose
    // the rest.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Tom & Jerry <\"2\"> 'n'", "Tom &amp; Jerry &lt;&quot;2&quot;&gt; &apos;n&apos;"},
        // A combining mark after "<" makes one user-perceived character; the "<" must still go.
        {"a<\u0301b&\u0308", "a&lt;\u0301b&amp;\u0308"},
        {"a\x01" "b\x1F" "c\td\ne\rf\x7F", "abc\td\ne\rf\x7F"},
        {"x\uFFFEy\uFFFFz\uFFFD", "xyz\uFFFD"},
        {std::string("nul\0end", 7), "nulend"},
        {"bad\xFF" "byte", "bad\uFFFDbyte"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeXML(c.in), c.out) << c.in;
}

TEST(NFOWriter, HostileTextStaysWellFormedAndReadsBack) {
    // Gathers what can break each context: a bracket followed by a combining mark, the CDATA end
    // sequence, a double hyphen for comments, an already escaped ampersand that must be escaped
    // again to read back unchanged, forbidden characters, and both quotes for attributes.
    const std::string hostile = "<\u0301]]>--&amp;\x01\x0B\uFFFE\"'\r";
    MediaMetadata film = fullFilm();
    film.item.title = hostile;
    film.item.genres = {hostile};
    // The rating source lands in an attribute, where a raw double quote would end the value early.
    film.item.ratings = {MediaRating{.source = hostile, .value = 1, .max = 5, .isDefault = true}};
    film.item.cast = {CastMember{.actor = hostile, .character = hostile}};
    film.collection->title = hostile;
    film.externalIDs.imdb = hostile;
    // Puts the same text into the provenance comment, where escaping is no help and the hyphen
    // pairs themselves have to go. The added hyphen makes the model ID end in one.
    film.synopsisState = composedSynopsis(hostile + "-");
    const std::string movie = movieNFOXML(film, hostile);
    expectWellFormed(movie, "movie");

    // What comes back is the text without the forbidden characters (the parser turns
    // the trailing CR, trimmed here anyway, into a line feed).
    const std::string expected = "<\u0301]]>--&amp;\"'";
    const XMLCheck::Parsed parsed = XMLCheck::parse(movie);
    EXPECT_EQ(parsed.texts("title"), (std::vector<std::string>{expected}));
    EXPECT_EQ(parsed.texts("edition"), (std::vector<std::string>{expected}));
    // Two name elements are expected: one for the film's set and one for the single cast member
    // left after the replacement above. The rating's name is an attribute and is not among them.
    EXPECT_EQ(parsed.texts("name"), (std::vector<std::string>{expected, expected}));

    MediaMetadata episode = fullEpisode();
    episode.item.title = hostile;
    episode.collection->title = hostile;
    expectWellFormed(episodeNFOXML(episode), "episodedetails");

    CollectionMetadata series = fullSeries();
    series.title = hostile;
    // The hostile text enters through the season name and season summary lists as well as the
    // title, since those arguments bypass the series record.
    expectWellFormed(tvShowNFOXML(series, {{3, hostile}}, {{4, hostile}}, {}), "tvshow");
    expectWellFormed(seasonNFOXML(SeasonMetadata{.number = 1, .title = hostile, .summary = hostile}), "season");
}

TEST(NFOWriter, BlankOrForbiddenOnlyTextsWriteNoElement) {
    MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    // U+3000 is the ideographic space, so trimming has to know Unicode whitespace and not just the
    // ASCII kind.
    film.item.title = " \n\t\u3000";
    film.item.tagline = "\x01\x02";
    // Once the forbidden U+001F is dropped, the second genre is a lone space. Blankness therefore
    // has to be judged on the cleaned text.
    film.item.genres = {"", "\x1F "};
    const std::string d(declarationLine);
    EXPECT_EQ(movieNFOXML(film, "  "), d + "<movie>\n</movie>\n");

    // A collection titled only with blanks still opens a set; an empty title does not.
    film.collection = CollectionMetadata{.isFilmCollection = true, .title = " \n", .summary = "Films."};
    // The set opens because the raw title is not empty, yet its name element is left out because
    // the trimmed title is. The summary becomes the overview.
    EXPECT_EQ(movieNFOXML(film, std::nullopt),
              d + "<movie>\n  <set>\n    <overview>Films.</overview>\n  </set>\n</movie>\n");
    film.collection->summary.reset();
    EXPECT_EQ(movieNFOXML(film, std::nullopt), d + "<movie>\n  <set>\n  </set>\n</movie>\n");
    // With an empty title the whole set disappears, and the summary with it.
    film.collection->title = "";
    film.collection->summary = "Films.";
    EXPECT_EQ(movieNFOXML(film, std::nullopt), d + "<movie>\n</movie>\n");
}

TEST(NFOWriter, DatesRatingsAndIdentifiers) {
    MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    film.item.releaseDate = PartialDate{.year = 2001, .month = 5};
    // A rating with an empty source is still written, with an empty name. The value has one
    // decimal (8.46 becomes 8.5) while the maximum appears as a whole number. Votes and the
    // default attribute show up only on the rating that has them.
    film.item.ratings = {MediaRating{.source = "", .value = 7, .max = 10, .isDefault = false},
                         MediaRating{.source = "x", .value = 8.46, .max = 100, .votes = 3, .isDefault = true}};
    // With no TMDB ID, the IMDb one comes first and takes the default mark; the TVDB one after it
    // gets none.
    film.externalIDs = {.imdb = "tt1", .tvdb = "5"};
    const std::string d(declarationLine);
    EXPECT_EQ(movieNFOXML(film, std::nullopt), d +
                                                   "<movie>\n"
                                                   "  <year>2001</year>\n"
                                                   "  <ratings>\n"
                                                   "    <rating name=\"\" max=\"10\">\n"
                                                   "      <value>7.0</value>\n"
                                                   "    </rating>\n"
                                                   "    <rating name=\"x\" max=\"100\" default=\"true\">\n"
                                                   "      <value>8.5</value>\n"
                                                   "      <votes>3</votes>\n"
                                                   "    </rating>\n"
                                                   "  </ratings>\n"
                                                   "  <uniqueid type=\"imdb\" default=\"true\">tt1</uniqueid>\n"
                                                   "  <uniqueid type=\"tvdb\">5</uniqueid>\n"
                                                   "</movie>\n");

    film.item.releaseDate = PartialDate{.year = 1999};
    film.item.ratings = {};
    // The TMDB value is a prefix with no number behind it, so it writes nothing and must not use
    // up the default mark either. The mark passes to the bbc entry, the first identifier really
    // written.
    film.externalIDs = {.tmdb = "tv/", .other = {{"bbc", "b1"}}};
    EXPECT_EQ(movieNFOXML(film, std::nullopt), d +
                                                   "<movie>\n"
                                                   "  <year>1999</year>\n"
                                                   "  <uniqueid type=\"bbc\" default=\"true\">b1</uniqueid>\n"
                                                   "</movie>\n");
}

// A player reads premiered and aired only as a whole date (Kodi shows a year
// alone, or a year and month, as 1970), while year stays for any date.
TEST(NFOWriter, OnlyADateKnownToTheDayIsWrittenAsPremieredOrAired) {
    enum class Kind { film, show, season, episode };
    // Builds a record that holds nothing but the date, plus the number a season needs, so the
    // expected body in the table is the complete content of the root. Each branch has to return
    // the same type for the lambda's return type to be deduced.
    const auto document = [](Kind kind, const PartialDate& date) {
        switch (kind) {
        case Kind::film: {
            MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
            film.item.releaseDate = date;
            return movieNFOXML(film, std::nullopt);
        }
        case Kind::show: {
            CollectionMetadata show{.isFilmCollection = false, .title = ""};
            show.releaseDate = date;
            return tvShowNFOXML(show, {}, {}, {});
        }
        case Kind::season: return seasonNFOXML(SeasonMetadata{.number = 1, .title = "", .releaseDate = date});
        case Kind::episode: {
            MediaMetadata episode{.kind = MediaKind::episode(), .item = {}, .synopsisState = {}, .externalIDs = {}};
            episode.item.releaseDate = date;
            return episodeNFOXML(episode);
        }
        }
        // Reached only for a value outside the four enumerators, as each case returns. It must be
        // a std::string and not a bare literal to agree with the other returns.
        return std::string();
    };
    const PartialDate year{.year = 2005};
    const PartialDate month{.year = 2005, .month = 6};
    // Single-digit month and day check the zero padding: 6 and 1 come out as 2005-06-01.
    const PartialDate day{.year = 2005, .month = 6, .day = 1};
    const struct {
        const char* name;
        Kind kind;
        PartialDate date;
        // Episodes write no year element, so a date without a day leaves their body empty, while
        // the other three kinds keep the year.
        std::string body; // between the root's tags
    } cases[] = {
        {"film, year", Kind::film, year, "  <year>2005</year>\n"},
        {"film, month", Kind::film, month, "  <year>2005</year>\n"},
        {"film, day", Kind::film, day, "  <premiered>2005-06-01</premiered>\n  <year>2005</year>\n"},
        {"show, year", Kind::show, year, "  <year>2005</year>\n"},
        {"show, month", Kind::show, month, "  <year>2005</year>\n"},
        {"show, day", Kind::show, day, "  <premiered>2005-06-01</premiered>\n  <year>2005</year>\n"},
        {"season, year", Kind::season, year, "  <seasonnumber>1</seasonnumber>\n  <year>2005</year>\n"},
        {"season, month", Kind::season, month, "  <seasonnumber>1</seasonnumber>\n  <year>2005</year>\n"},
        {"season, day", Kind::season, day,
         "  <seasonnumber>1</seasonnumber>\n  <premiered>2005-06-01</premiered>\n  <year>2005</year>\n"},
        {"episode, year", Kind::episode, year, ""},
        {"episode, month", Kind::episode, month, ""},
        {"episode, day", Kind::episode, day, "  <aired>2005-06-01</aired>\n"},
    };
    for (const auto& c : cases) {
        const std::string root = c.kind == Kind::film      ? "movie"
                                 : c.kind == Kind::show    ? "tvshow"
                                 : c.kind == Kind::season  ? "season"
                                                           : "episodedetails";
        EXPECT_EQ(document(c.kind, c.date),
                  std::string(declarationLine) + "<" + root + ">\n" + c.body + "</" + root + ">\n")
            << c.name;
    }
}

// A date whole in form but not a day of the calendar would read as 1970 in the
// player, so it keeps its year only, whether it was read from a tag or a
// lookup's text or given as a record with that day.
TEST(NFOWriter, ADayTheMonthDoesNotHaveIsNeverPremieredOrAired) {
    // The pairs follow the Gregorian leap rule: 2004 divides by 4 and has a 29 February, 1900
    // divides by 100 but not by 400 and has none, and 2000 divides by 400 and has one. April
    // covers the months with 30 days.
    const struct {
        const char* text;
        PartialDate record;
        // Must not be null, because the loop reads its first character to tell an empty
        // expectation from a date.
        const char* premiered; // empty when none is written
    } cases[] = {
        {"2005-02-30", {2005, 2, 30}, ""},          {"2005-02-29", {2005, 2, 29}, ""},
        {"2003-04-31", {2003, 4, 31}, ""},          {"1900-02-29", {1900, 2, 29}, ""},
        {"2004-02-29", {2004, 2, 29}, "2004-02-29"}, {"2000-02-29", {2000, 2, 29}, "2000-02-29"},
        {"2003-04-30", {2003, 4, 30}, "2003-04-30"},
    };
    const std::string d(declarationLine);
    for (const auto& c : cases) {
        const std::string premiered = *c.premiered ? std::string("  <premiered>") + c.premiered + "</premiered>\n" : "";
        const std::string aired = *c.premiered ? std::string("  <aired>") + c.premiered + "</aired>\n" : "";
        // Runs each date through both routes, parsed text and a ready record. The record is
        // wrapped in an optional because the elements of a braced list in a range-for must share
        // one type. Should the parser give no date at all for an impossible day, the film check
        // would fail, since the year is still expected.
        for (const std::optional<PartialDate>& date : {PartialDate::fromISOString(c.text), std::optional(c.record)}) {
            MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
            film.item.releaseDate = date;
            // The first four characters of the text are the year, which the film keeps even when
            // the day is impossible.
            EXPECT_EQ(movieNFOXML(film, std::nullopt),
                      d + "<movie>\n" + premiered + "  <year>" + std::string(c.text, 4) + "</year>\n</movie>\n")
                << c.text;
            MediaMetadata episode{.kind = MediaKind::episode(), .item = {}, .synopsisState = {}, .externalIDs = {}};
            episode.item.releaseDate = date;
            EXPECT_EQ(episodeNFOXML(episode), d + "<episodedetails>\n" + aired + "</episodedetails>\n") << c.text;
        }
    }
}

TEST(NFOWriter, RatingValuesIgnoreTheProcessLocale) {
    // A null locale argument only queries. The returned text may be overwritten by the next
    // setlocale call, so it is copied before the loop below changes anything.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved ? saved : "C";
    const char* found = nullptr;
    // Systems spell the same locale differently, and setlocale returns null for a name that is not
    // installed, so the first that works is taken.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if ((found = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
    }
    // Leaving the test here needs no restoring: each failed setlocale call left the locale as it
    // was.
    ASSERT_NE(found, nullptr) << "no locale with a decimal comma (scripts/setup installs locales-all)";
    // Exactly what "%.1f" gives in the C locale: ties of exact binary values go to even.
    const struct {
        // 6.25 is exactly representable, a true tie, and goes to the even 6.2. The double nearest
        // to 0.05 lies slightly above it, so it rounds up to 0.1. A negative value that rounds to
        // zero keeps its sign, as does the negated NaN.
        double value;
        std::string text;
    } cases[] = {
        {6.25, "6.2"},
        {7, "7.0"},
        {8.46, "8.5"},
        {0.05, "0.1"},
        {-0.04, "-0.0"},
        {1e21, "1000000000000000000000.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    // Only the writing happens under the comma locale. Results are collected and checked after the
    // restore, so neither the assertions nor later tests run with the changed setting.
    std::vector<std::string> documents;
    for (const auto& c : cases) {
        MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
        film.item.ratings = {MediaRating{.source = "tmdb", .value = c.value, .max = 10, .isDefault = true}};
        documents.push_back(movieNFOXML(film, std::nullopt));
    }
    std::setlocale(LC_NUMERIC, restore.c_str());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        // Searches for the whole value element, so 6,2 or an extra digit would not match. The
        // index pairs each document with the case that produced it.
        EXPECT_NE(documents[i].find("<value>" + cases[i].text + "</value>"), std::string::npos) << documents[i];
    }
}

TEST(NFOWriter, EpisodeKeepsOnlyItsOwnIdentifiers) {
    MediaMetadata episode = fullEpisode();
    // The series number 57243 is removed whether bare or behind a prefix, and a tv-prefixed ID
    // goes even when its number differs, as 999 shows, because it names a show and not an episode.
    // IMDb and TVDB IDs are removed only when equal to the series' own: 78804 goes, 78805 stays.
    // Entries under other sources pass through.
    const struct {
        ExternalIDs own;
        ExternalIDs expected;
    } cases[] = {
        {{.tmdb = "TV/57243"}, {}},
        {{.tmdb = "tv/999"}, {}},
        {{.tmdb = "57243"}, {}},
        {{.tmdb = "movie/57243"}, {}},
        {{.tmdb = "1000", .imdb = "tt0436992", .tvdb = "78804"}, {.tmdb = "1000"}},
        {{.imdb = "tt1", .tvdb = "78805", .other = {{"bbc", "b"}}}, {.imdb = "tt1", .tvdb = "78805", .other = {{"bbc", "b"}}}},
    };
    for (const auto& c : cases) {
        episode.externalIDs = c.own;
        EXPECT_EQ(NFOWriter::episodeOwnIDs(episode), c.expected);
    }
    // Without a series there is nothing to compare with, so the same bare 57243 and tt0436992 that
    // were removed above are now kept.
    episode.collection.reset();
    episode.externalIDs = {.tmdb = "57243", .imdb = "tt0436992"};
    EXPECT_EQ(NFOWriter::episodeOwnIDs(episode), episode.externalIDs);
}

TEST(NFOWriter, ProvenanceComment) {
    MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    // XML forbids two hyphens in a row inside a comment, so pairs turn into an en dash from left
    // to right: three hyphens give a dash and a hyphen, four give two dashes. In the last case the
    // hyphens become neighbours only after U+0001 is dropped, so the dropping has to come before
    // the pairing.
    const struct {
        std::string model;
        std::string comment;
    } cases[] = {
        {"m--1", "<!-- Composed by Tessary (m\u20131) from TMDB, Wikipedia -->"},
        {"m---1", "<!-- Composed by Tessary (m\u2013-1) from TMDB, Wikipedia -->"},
        {"m----1", "<!-- Composed by Tessary (m\u2013\u20131) from TMDB, Wikipedia -->"},
        {"m-\x01-1", "<!-- Composed by Tessary (m\u20131) from TMDB, Wikipedia -->"},
    };
    for (const auto& c : cases) {
        film.synopsisState = composedSynopsis(c.model);
        const std::string document = movieNFOXML(film, std::nullopt);
        // The provenance line sits between the declaration and the root, outside the root element,
        // unlike the arranged-cast marker.
        EXPECT_EQ(document, std::string(declarationLine) + c.comment + "\n<movie>\n</movie>\n");
        expectWellFormed(document, "movie");
    }

    // A provenance ending in a hyphen still leaves a well-formed comment.
    film.synopsisState = composedSynopsis("m");
    film.synopsisState.composed->sourceNames = {"Source-"};
    expectWellFormed(movieNFOXML(film, std::nullopt), "movie");

    // Only an active composed choice with a composed synopsis writes the line.
    film.synopsisState.activeSelection = SynopsisChoice::source("tmdb");
    EXPECT_EQ(movieNFOXML(film, std::nullopt).find("<!--"), std::string::npos);
    film.synopsisState = {.candidates = {}, .composed = std::nullopt, .activeSelection = SynopsisChoice::composed()};
    EXPECT_EQ(movieNFOXML(film, std::nullopt).find("<!--"), std::string::npos);
}

TEST(NFOWriter, CastBlockAndArrangedMarker) {
    MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    // A film writes the marker even when its cast is empty, so the fact that the list was arranged
    // is not lost.
    film.item.castArranged = true;
    const std::string d(declarationLine);
    EXPECT_EQ(movieNFOXML(film, std::nullopt),
              d + "<movie>\n  <!-- Tessary: cast arranged by hand, kept as it is -->\n</movie>\n");

    // The series' own cast wins; the stand-in cast is never marked as arranged.
    CollectionMetadata series{.isFilmCollection = false, .title = "", .castArranged = true};
    const std::vector<CastMember> standIn{CastMember{.actor = "A"}, CastMember{.actor = "B", .thumbURL = "t"}};
    // The series is flagged as arranged but has no cast of its own, so the actors come from the
    // last argument and the marker is left out. Role and thumb elements appear only where the
    // member has them.
    EXPECT_EQ(tvShowNFOXML(series, {}, {}, standIn), d +
                                                         "<tvshow>\n"
                                                         "  <actor>\n    <name>A</name>\n  </actor>\n"
                                                         "  <actor>\n    <name>B</name>\n    <thumb>t</thumb>\n  </actor>\n"
                                                         "</tvshow>\n");
    // One member of its own is enough to replace the passed list entirely, not to be merged with
    // it, and the marker returns.
    series.cast = {CastMember{.actor = "C", .character = "R"}};
    EXPECT_EQ(tvShowNFOXML(series, {}, {}, standIn),
              d + "<tvshow>\n"
                  "  <!-- Tessary: cast arranged by hand, kept as it is -->\n"
                  "  <actor>\n    <name>C</name>\n    <role>R</role>\n  </actor>\n"
                  "</tvshow>\n");
}

TEST(NFOWriter, OutlineOnlyWhenTheDetailedSynopsisAddsToThePlot) {
    MediaMetadata film{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    film.item.summary = "Short.";
    // A detailed synopsis equal to the summary would only repeat the plot, so no outline is
    // written. Nor is there one when the summary is missing, as the next case shows.
    film.item.detailedSynopsis = "Short.";
    EXPECT_EQ(movieNFOXML(film, std::nullopt).find("<outline>"), std::string::npos);
    film.item.summary.reset();
    film.item.detailedSynopsis = "Long.";
    EXPECT_EQ(movieNFOXML(film, std::nullopt).find("<outline>"), std::string::npos);
    film.item.summary = "Short.";
    // The search string spans both lines, so it also requires the outline to follow the plot
    // directly.
    EXPECT_NE(movieNFOXML(film, std::nullopt).find("  <plot>Short.</plot>\n  <outline>Long.</outline>\n"),
              std::string::npos);
}

TEST(NFOWriter, ItemDocumentByKind) {
    MediaMetadata metadata = fullFilm();
    // itemNFOXML takes the edition from the film kind itself, which is why the result equals a
    // movie document given the fixture's cut name explicitly.
    EXPECT_EQ(NFOWriter::itemNFOXML(metadata), movieNFOXML(metadata, "Director's Cut"));
    metadata.kind = MediaKind::episode();
    EXPECT_EQ(NFOWriter::itemNFOXML(metadata), episodeNFOXML(metadata));
    // Alternate TV cuts and extras have no document of their own. The result is an empty optional
    // and not an empty string, so a caller has to test for it before using the text.
    metadata.kind = MediaKind::tvAlternateCut("Extended");
    EXPECT_EQ(NFOWriter::itemNFOXML(metadata), std::nullopt);
    metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    EXPECT_EQ(NFOWriter::itemNFOXML(metadata), std::nullopt);
}

} // namespace
} // namespace tessary
