/*
 * Pins how English TMDB texts stand in for blank synopses on the item, collection and season
 * levels of an episode. synopsesWantingEnglish works out, from the metadata, the edited keys and
 * the language, which levels lack a text, as a set of flags. fillEnglishSynopses writes the texts
 * it is given and tests the blank and edited conditions itself, so it doesn't depend on the first
 * call. The item's text also enters the synopsis candidates and becomes the active selection.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace M = TMDBMetadataMapper;
using Key = MetadataFieldKey;

// An episode whose three synopses came back blank in the metadata language.
MediaMetadata blankEpisode() {
    // Three kinds of blank at once: the collection's summary is empty, the item's is white space
    // and the season's is absent. The active selection is "nfo", so a fill has to switch it
    // visibly to "tmdb".
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false, .title = "Series", .summary = ""},
        .season = SeasonMetadata{.number = 1, .title = "Season 1"},
        .item = ItemMetadata{.title = "Episode", .summary = " \n"},
        .synopsisState =
            SynopsisState{
                .candidates = {{"tmdb", "TMDB", "Deutsch", std::nullopt}, {"nfo", "NFO", "Local", std::nullopt}},
                .activeSelection = SynopsisChoice::source("nfo"),
            },
    };
}

// The language is trimmed and its letter case ignored, and a region may follow "en" after a hyphen
// or an underscore; "eng" doesn't count as English. An edited key takes out only its own level,
// and a level that doesn't exist isn't wanted.
TEST(TMDBEnglishSynopses, TheLevelsThatWantEnglish) {
    const auto all = SynopsisLevels::item | SynopsisLevels::collection | SynopsisLevels::season;
    const struct {
        const char* language;
        std::set<Key> edited;
        bool withCollectionAndSeason;
        SynopsisLevels wanted;
    } cases[] = {
        {"en-GB", {}, true, {}},
        {" EN_us", {}, true, {}},
        {"en", {}, true, {}},
        {"de-DE", {}, true, all},
        {"de-DE", {Key::summary}, true, SynopsisLevels::collection | SynopsisLevels::season},
        {"de-DE", {Key::seriesSummary, Key::seasonSummary}, true, SynopsisLevels::item},
        {"de-DE", {}, false, SynopsisLevels::item},
        {"", {}, true, all},
        {"eng", {}, true, all},
    };
    for (const auto& c : cases) {
        MediaMetadata metadata = blankEpisode();
        if (!c.withCollectionAndSeason) {
            metadata.collection = std::nullopt;
            metadata.season = std::nullopt;
        }
        EXPECT_EQ(M::synopsesWantingEnglish(metadata, c.edited, c.language).rawValue, c.wanted.rawValue)
            << '"' << c.language << '"';
    }

    MediaMetadata written = blankEpisode();
    written.item.summary = "Text";
    written.collection->summary = "Text";
    written.season->summary = "Text";
    EXPECT_TRUE(M::synopsesWantingEnglish(written, {}, "de-DE").isEmpty());
}

TEST(TMDBEnglishSynopses, TheEnglishTextsFillTheBlankLevels) {
    MediaMetadata metadata = blankEpisode();
    M::fillEnglishSynopses({.item = " Lord Stark is troubled. ", .collection = "Seven kingdoms.", .season = "First."},
                           metadata, {});
    // The "tmdb" candidate is replaced at its old position and labelled "English", its text
    // trimmed; the "nfo" candidate stays as it was.
    EXPECT_EQ(metadata.synopsisState.candidates,
              (std::vector<SourceSynopsis>{{"tmdb", "TMDB", "Lord Stark is troubled.", "English"},
                                           {"nfo", "NFO", "Local", std::nullopt}}));
    EXPECT_EQ(metadata.synopsisState.activeSelection, SynopsisChoice::source("tmdb"));
    EXPECT_EQ(metadata.item.summary, "Lord Stark is troubled.");
    EXPECT_EQ(metadata.collection->summary, "Seven kingdoms.");
    EXPECT_EQ(metadata.season->summary, "First.");

    // A later write in the metadata language takes the candidate's place, without the label.
    M::upsertTMDBSynopsis("Auf Deutsch", metadata, false);
    EXPECT_EQ(metadata.synopsisState.candidates.front(), (SourceSynopsis{"tmdb", "TMDB", "Auf Deutsch", std::nullopt}));
}

TEST(TMDBEnglishSynopses, ProtectedFilledOrMissingLevelsAreLeftAlone) {
    const TMDBEnglishSynopses english{.item = "Item", .collection = "Collection", .season = "Season"};

    MediaMetadata edited = blankEpisode();
    M::fillEnglishSynopses(english, edited, {Key::summary, Key::seriesSummary, Key::seasonSummary});
    // Whole records are compared, so this also proves that the candidates and the active selection
    // didn't move.
    EXPECT_EQ(edited, blankEpisode());

    MediaMetadata filled = blankEpisode();
    filled.item.summary = "Own";
    filled.collection->summary = "Own";
    filled.season->summary = "Own";
    const MediaMetadata before = filled;
    M::fillEnglishSynopses(english, filled, {});
    EXPECT_EQ(filled, before);

    MediaMetadata levelsMissing = blankEpisode();
    levelsMissing.collection = std::nullopt;
    levelsMissing.season = std::nullopt;
    const MediaMetadata withoutLevels = levelsMissing;
    // No item text is passed here: the item is blank and unprotected, so it would be filled and
    // the comparison with the untouched record would fail.
    M::fillEnglishSynopses({.collection = "Collection", .season = "Season"}, levelsMissing, {});
    EXPECT_EQ(levelsMissing, withoutLevels);

    MediaMetadata blanks = blankEpisode();
    M::fillEnglishSynopses({.item = " \t", .collection = "", .season = std::nullopt}, blanks, {});
    EXPECT_EQ(blanks, blankEpisode());

    MediaMetadata nothing = blankEpisode();
    M::fillEnglishSynopses({}, nothing, {});
    EXPECT_EQ(nothing, blankEpisode());
}

TEST(TMDBEnglishSynopses, TheLevelsAreASetOfFlags) {
    const SynopsisLevels both = SynopsisLevels::item | SynopsisLevels::season;
    // item and season together give 5 and collection is 2, so collection has a bit of its own and
    // the three levels combined give 7.
    EXPECT_EQ(both.rawValue, 5);
    EXPECT_TRUE(both.contains(SynopsisLevels::season));
    EXPECT_FALSE(both.contains(SynopsisLevels::collection));
    EXPECT_EQ((both & SynopsisLevels::season), SynopsisLevels::season);
    EXPECT_TRUE((both & SynopsisLevels::collection).isEmpty());
    EXPECT_EQ(SynopsisLevels::collection.rawValue, 2);
    EXPECT_EQ(M::englishSynopsisLanguage, "en-US");
}

} // namespace
} // namespace tessary
