/*
 * Checks how the match sheet's opening state is worked out from a queued file, and the small rules
 * that act on that state afterwards. The helpers build metadata and a queued item,
 * initialMatchSheetState combines them with a requested mode and an optional preloaded state, and
 * canApply then says whether the selection is complete. Later tests cover the label and note texts
 * and the choice of season and episode once details are loaded. Everything is passed by argument,
 * so the tests can run in any order.
 */
#include "presenters/match/MatchSheetState.hpp"

#include <gtest/gtest.h>

namespace tessary::match {
namespace {

TMDBSearchMatchChoice choice(std::int64_t id, bool isFilm, std::string title) {
    return {.tmdbID = id, .isFilm = isFilm, .title = std::move(title)};
}

// The series is dated 2005 while the season and episode are dated 2007, so a test can tell from
// the year text which date was used.
MediaMetadata episodeMetadata() {
    return MediaMetadata{
        .kind = MediaKind::episode(),
        .collection = CollectionMetadata{.isFilmCollection = false,
                                         .title = "Night Harbour",
                                         .releaseDate = PartialDate{.year = 2005, .month = 3}},
        .season = SeasonMetadata{.number = 2, .title = "Season 2", .releaseDate = PartialDate{.year = 2007}},
        .item = {.title = "The Lighthouse", .episodeNumber = 7, .releaseDate = PartialDate{.year = 2007}},
    };
}

// Has no collection or season, so the query and year can come only from the item itself. The date
// has a day but no month, and the year is still usable.
MediaMetadata filmMetadata() {
    return MediaMetadata{.kind = MediaKind::film(),
                         .item = {.title = "Glass Orchard", .releaseDate = PartialDate{.year = 1999, .day = 4}}};
}

QueuedFileItem queued(MediaMetadata metadata, MatchStatus status = MatchStatus::notLookedUp(),
                      std::filesystem::path url = "/media/file.mkv") {
    auto item = QueuedFileItem::added(std::move(url), std::move(metadata));
    // Set separately because added takes only the path and the metadata.
    item.matchStatus = std::move(status);
    return item;
}

TEST(MatchMode, RawValuesAreExact) {
    EXPECT_EQ(fromRaw<MatchMode>("Film"), MatchMode::film);
    EXPECT_EQ(fromRaw<MatchMode>("TV Episode"), MatchMode::tv);
    // Matching is exact: a change of case or, as below, a second space gives no value instead of a
    // near match.
    EXPECT_EQ(fromRaw<MatchMode>("film"), std::nullopt);
    EXPECT_EQ(fromRaw<MatchMode>("TV  Episode"), std::nullopt);
    EXPECT_EQ(allCases<MatchMode>().front(), MatchMode::film);
}

TEST(MatchSheetInitialState, AMatchedEpisodeSearchesItsSeries) {
    auto item = queued(episodeMetadata(), MatchStatus::matched({.method = MatchMethod::bySearch,
                                                                .isFilm = false,
                                                                .tmdbID = 55,
                                                                .title = "Night Harbour"}));
    const auto state = initialMatchSheetState(item, MatchMode::tv, std::nullopt);
    // Fields not named here are compared at their defaults. The earlier match's id, 55, is
    // therefore expected not to preselect a series: the match only leads to a search by title and
    // year.
    EXPECT_EQ(state, (MatchSheetState{.mode = MatchMode::tv,
                                      .query = "Night Harbour",
                                      .yearText = "2005",
                                      .selectedSeasonNumber = 2,
                                      .selectedEpisodeNumber = 7}));
}

TEST(MatchSheetInitialState, FallsBackToTheItemAndToOne) {
    // No series, season or episode number: the item's title, no year (the item's
    // own date is not the series'), season 1, episode 1.
    auto metadata = episodeMetadata();
    metadata.collection.reset();
    metadata.season.reset();
    metadata.item.episodeNumber.reset();
    const auto state = initialMatchSheetState(queued(metadata), std::nullopt, std::nullopt);
    EXPECT_EQ(state.mode, MatchMode::tv);
    EXPECT_EQ(state.query, "The Lighthouse");
    EXPECT_EQ(state.yearText, "");
    EXPECT_EQ(state.selectedSeasonNumber, 1);
    EXPECT_EQ(state.selectedEpisodeNumber, 1);

    // A series without a date gives no year, and an empty series title is still the query.
    metadata = episodeMetadata();
    // The series itself is still present, which is what separates this from the case above: its
    // empty title is used as it is, with no fallback to the item's title.
    metadata.collection->releaseDate.reset();
    metadata.collection->title = "";
    const auto undated = initialMatchSheetState(queued(metadata), std::nullopt, std::nullopt);
    EXPECT_EQ(undated.query, "");
    EXPECT_EQ(undated.yearText, "");
}

TEST(MatchSheetInitialState, TheQueryFollowsTheKindNotTheMode) {
    // The requested mode disagrees with the file's kind. The mode is honoured, but the query and
    // year still describe the film, and season and episode fall back to 1.
    const auto state = initialMatchSheetState(queued(filmMetadata()), MatchMode::tv, std::nullopt);
    EXPECT_EQ(state.mode, MatchMode::tv);
    EXPECT_EQ(state.query, "Glass Orchard");
    EXPECT_EQ(state.yearText, "1999");
    EXPECT_EQ(state.selectedSeasonNumber, 1);
    EXPECT_EQ(state.selectedEpisodeNumber, 1);
    // Episode 1 is preset, but no series is chosen, and TV mode needs both.
    EXPECT_FALSE(canApply(state));
}

TEST(MatchSheetInitialState, ModeByKindWhenNoneIsGiven) {
    // An extra goes by its scope, not its category: film scope opens in film mode, season scope in
    // TV mode.
    const struct {
        MediaKind kind;
        MatchMode expected;
    } cases[] = {
        {MediaKind::film(), MatchMode::film},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), MatchMode::film},
        {MediaKind::extra(ExtraScope::season, ExtraCategory::featurette), MatchMode::tv},
        {MediaKind::tvAlternateCut("Extended"), MatchMode::tv},
        {MediaKind::episode(), MatchMode::tv},
    };
    for (const auto& row : cases) {
        auto metadata = episodeMetadata();
        // Only the kind changes, and the series and season stay in the metadata. A film-like kind
        // must therefore ignore a series that is there, not merely cope without one.
        metadata.kind = row.kind;
        const auto state = initialMatchSheetState(queued(metadata), std::nullopt, std::nullopt);
        EXPECT_EQ(state.mode, row.expected) << rawValue(row.expected);
        // A film's extra searches by its own title and date, never the series'.
        const bool filmLike = row.expected == MatchMode::film;
        EXPECT_EQ(state.query, filmLike ? "The Lighthouse" : "Night Harbour");
        EXPECT_EQ(state.yearText, filmLike ? "2007" : "2005");
    }
}

TEST(MatchSheetInitialState, AFilmSuggestionIsListedAndChosenInEitherMode) {
    CheckMatchSuggestion suggestion{.reason = "Two films share this title.",
                                    .isFilm = true,
                                    .suggestedTMDBID = 603,
                                    .suggestedTitle = "Glass Orchard",
                                    .candidates = {choice(603, true, "Glass Orchard"), choice(604, true, "Orchard")}};
    const auto item = queued(filmMetadata(), MatchStatus::checkMatch(suggestion));
    // The film list and selection are filled in whichever mode is asked for, so switching to film
    // mode finds them ready. Applying works only in film mode, as TV mode has no series chosen.
    for (const auto mode : {MatchMode::film, MatchMode::tv}) {
        const auto state = initialMatchSheetState(item, mode, std::nullopt);
        EXPECT_EQ(state.mode, mode);
        EXPECT_EQ(state.filmResults, suggestion.candidates);
        EXPECT_EQ(state.selectedFilmID, 603);
        EXPECT_TRUE(state.tvResults.empty());
        EXPECT_EQ(state.selectedSeasonNumber, 1);
        EXPECT_EQ(state.selectedEpisodeNumber, 1);
        EXPECT_EQ(canApply(state), mode == MatchMode::film);
    }
}

TEST(MatchSheetInitialState, ATVSuggestionFillsTheBrowser) {
    const TMDBSeriesDetail series{.id = 77, .name = "Night Harbour"};
    const TMDBSeasonDetail season{.seasonNumber = 3};
    CheckMatchSuggestion suggestion{.reason = "The title differs.",
                                    .isFilm = false,
                                    .suggestedTMDBID = 77,
                                    .suggestedTitle = "Night Harbour",
                                    .suggestedSeasonNumber = 3,
                                    .suggestedEpisodeNumber = 4,
                                    .candidates = {choice(77, false, "Night Harbour")},
                                    .previewSeries = series,
                                    .previewSeason = season};
    // The file is season 2, episode 7, so the 3 and 4 expected below can come only from the
    // suggestion. No mode is passed, and the episode kind selects TV.
    auto state = initialMatchSheetState(queued(episodeMetadata(), MatchStatus::checkMatch(suggestion)), std::nullopt,
                                        std::nullopt);
    EXPECT_EQ(state.tvResults, suggestion.candidates);
    EXPECT_EQ(state.selectedSeriesID, 77);
    EXPECT_EQ(state.selectedSeriesDetail, series);
    EXPECT_EQ(state.seasonDetail, season);
    EXPECT_EQ(state.selectedSeasonNumber, 3);
    EXPECT_EQ(state.selectedEpisodeNumber, 4);
    EXPECT_TRUE(canApply(state));

    // Without a season or an episode: the file's season stays, and no episode is chosen.
    suggestion.suggestedSeasonNumber.reset();
    suggestion.suggestedEpisodeNumber.reset();
    state = initialMatchSheetState(queued(episodeMetadata(), MatchStatus::checkMatch(suggestion)), std::nullopt,
                                   std::nullopt);
    EXPECT_EQ(state.selectedSeasonNumber, 2);
    // Season and episode differ here: the season falls back to the file's 2, but the file's
    // episode 7 is not used. With no episode chosen, the sheet can't be applied until the user
    // picks one.
    EXPECT_EQ(state.selectedEpisodeNumber, std::nullopt);
    EXPECT_FALSE(canApply(state));
}

TEST(MatchSheetInitialState, NeedsMatchCandidatesAreNotListed) {
    // Uses the same kind of candidate rows as a check-match suggestion, but this status names no
    // suggested title, so the lists start empty and nothing is selected.
    const auto item = queued(filmMetadata(), MatchStatus::needsMatch({.reason = "Nothing close.",
                                                                      .candidates = {choice(1, true, "Other")}}));
    const auto state = initialMatchSheetState(item, std::nullopt, std::nullopt);
    EXPECT_TRUE(state.filmResults.empty());
    EXPECT_EQ(state.selectedFilmID, std::nullopt);
}

TEST(MatchSheetInitialState, APreloadedStateWinsWhole) {
    // The values are chosen to clash with the other arguments: TV against the requested film mode,
    // Orbit against Night Harbour, film 9 against the suggested 603. Mixing in any of those would
    // break the comparison. Season 0 and the year text 20x1 must also survive unchanged, so zero
    // isn't taken as unset and the text isn't parsed here.
    const MatchSheetPreloadedState preloaded{.mode = MatchMode::tv,
                                             .query = "Orbit",
                                             .yearText = "20x1",
                                             .filmResults = {choice(9, true, "Orbit Film")},
                                             .selectedFilmID = 9,
                                             .tvResults = {choice(10, false, "Orbit")},
                                             .selectedSeriesID = 10,
                                             .selectedSeriesDetail = TMDBSeriesDetail{.id = 10, .name = "Orbit"},
                                             .selectedSeasonNumber = 0,
                                             .seasonDetail = TMDBSeasonDetail{.seasonNumber = 0},
                                             .selectedEpisodeNumber = std::nullopt,
                                             .applyToFolder = true};
    CheckMatchSuggestion suggestion{.isFilm = true, .suggestedTMDBID = 603, .candidates = {choice(603, true, "X")}};
    const auto state =
        initialMatchSheetState(queued(episodeMetadata(), MatchStatus::checkMatch(suggestion)), MatchMode::film, preloaded);
    EXPECT_EQ(state, (MatchSheetState{.mode = MatchMode::tv,
                                      .query = "Orbit",
                                      .yearText = "20x1",
                                      .filmResults = preloaded.filmResults,
                                      .selectedFilmID = 9,
                                      .tvResults = preloaded.tvResults,
                                      .selectedSeriesID = 10,
                                      .selectedSeriesDetail = preloaded.selectedSeriesDetail,
                                      .selectedSeasonNumber = 0,
                                      .seasonDetail = preloaded.seasonDetail,
                                      .selectedEpisodeNumber = std::nullopt,
                                      .applyToFolder = true}));
}

TEST(MatchSheetCanApply, NeedsTheModesOwnSelection) {
    // Each mode looks at its own fields. Film mode ignores a chosen series and episode, while TV
    // mode ignores a chosen film and needs both a series and an episode.
    const struct {
        MatchMode mode;
        std::optional<std::int64_t> film, series, episode;
        bool expected;
    } cases[] = {
        {MatchMode::film, std::nullopt, 1, 1, false},
        {MatchMode::film, 603, std::nullopt, std::nullopt, true},
        {MatchMode::tv, 603, std::nullopt, 1, false},
        {MatchMode::tv, std::nullopt, 77, std::nullopt, false},
        {MatchMode::tv, std::nullopt, 77, 4, true},
    };
    for (const auto& row : cases) {
        MatchSheetState state{.mode = row.mode,
                              .selectedFilmID = row.film,
                              .selectedSeriesID = row.series,
                              .selectedEpisodeNumber = row.episode};
        // Busy flags are the button's business, not this rule's.
        state.isSearching = state.isLoadingEpisodes = state.isApplying = true;
        // The -1 only marks a missing id in the failure message and never reaches canApply.
        EXPECT_EQ(canApply(state), row.expected) << rawValue(row.mode) << " " << row.film.value_or(-1) << " "
                                                 << row.series.value_or(-1) << " " << row.episode.value_or(-1);
    }
}

TEST(MatchSheetTexts, PeerSwitchLabel) {
    EXPECT_EQ(peerSwitchLabel(MediaKind::film(), 3), "Use for all 3 files of this film");
    EXPECT_EQ(peerSwitchLabel(MediaKind::episode(), 5), "Use for all 5 files in this folder");
    // A film's extra reaches its folder, not its film's copies.
    EXPECT_EQ(peerSwitchLabel(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), 2),
              "Use for all 2 files in this folder");
    // The count is printed without a thousands separator, unlike the grouped counts in the main
    // window.
    EXPECT_EQ(peerSwitchLabel(MediaKind::film(), 1200), "Use for all 1200 files of this film");
    // With one file there is no peer to share the match with, so the switch appears from two
    // upwards.
    EXPECT_FALSE(showsPeerSwitch(1));
    EXPECT_TRUE(showsPeerSwitch(2));
}

TEST(MatchSheetTexts, KeptPlaceNoteComparesWithTheFileName) {
    const std::filesystem::path named = "/tv/Night Harbour/Season 01/Night Harbour - S01E02 - The Lighthouse.mkv";
    const std::filesystem::path film = "/films/Glass Orchard (1999)/Glass Orchard (1999).mkv";
    // The note appears when the chosen season or episode differs from the S01E02 in the file name:
    // episode 3 differs, and so does season 2. It is absent when both agree, when no episode is
    // chosen, in film mode, and for a name with no such marker.
    const struct {
        std::filesystem::path url;
        MatchMode mode;
        std::int64_t season;
        std::optional<std::int64_t> episode;
        std::optional<std::string> expected;
    } cases[] = {
        {named, MatchMode::tv, 1, 3, "This file stays at S01E02"},
        {named, MatchMode::tv, 2, 2, "This file stays at S01E02"},
        {named, MatchMode::tv, 1, 2, std::nullopt},
        {named, MatchMode::tv, 1, std::nullopt, std::nullopt},
        {named, MatchMode::film, 1, 3, std::nullopt},
        {film, MatchMode::tv, 1, 3, std::nullopt},
    };
    for (const auto& row : cases) {
        const MatchSheetState state{.mode = row.mode,
                                    .selectedSeasonNumber = row.season,
                                    .selectedEpisodeNumber = row.episode};
        EXPECT_EQ(keptPlaceNote(state, row.url), row.expected) << row.url << " " << row.season;
    }
}

TEST(PickInitialSeason, PrefersTheFilesSeasonThenTheFirstRegular) {
    const auto seasons = [](std::initializer_list<std::int64_t> numbers) {
        std::vector<TMDBSeasonSummary> list;
        for (const auto n : numbers) list.push_back({.seasonNumber = n, .name = "S" + std::to_string(n)});
        return list;
    };
    // A listed file season wins, even when it is 0. Otherwise the first non-zero season in list
    // order is taken, so {0, 3, 2} gives 3, not 2. Season 0 is the fallback when nothing else is
    // listed, and an empty or absent list gives 1, not the file's 4.
    const struct {
        std::optional<std::vector<TMDBSeasonSummary>> listed;
        std::optional<std::int64_t> fileSeason;
        std::int64_t expected;
    } cases[] = {
        {seasons({0, 1, 2, 3}), 7, 1},
        {seasons({0}), 7, 0},
        {seasons({0, 1, 2}), std::nullopt, 1},
        {seasons({0, 1, 2}), 0, 0},
        {seasons({0, 3, 2}), std::nullopt, 3},
        {seasons({2, 3}), 3, 3},
        {std::vector<TMDBSeasonSummary>{}, 4, 1},
        {std::nullopt, 4, 1},
    };
    for (const auto& row : cases) {
        const TMDBSeriesDetail detail{.id = 1, .name = "Show", .seasons = row.listed};
        EXPECT_EQ(pickInitialSeason(detail, row.fileSeason), row.expected) << row.fileSeason.value_or(-1);
    }
}

TEST(PickEpisode, TheFilesEpisodeElseTheFirstListed) {
    const auto season = [](std::optional<std::vector<std::int64_t>> numbers) {
        TMDBSeasonDetail detail{.seasonNumber = 1};
        // Keeps an absent episode list apart from an empty one. Both occur below, and both must
        // end in no episode.
        if (numbers) {
            detail.episodes.emplace();
            for (const auto n : *numbers)
                detail.episodes->push_back({.id = n, .name = "E", .episodeNumber = n, .seasonNumber = 1});
        }
        return detail;
    };
    EXPECT_EQ(pickEpisode(season(std::vector<std::int64_t>{1, 2, 3}), 2), 2);
    // Episode 9 isn't listed, so the first entry, 3, is taken.
    EXPECT_EQ(pickEpisode(season(std::vector<std::int64_t>{3, 4}), 9), 3);
    EXPECT_EQ(pickEpisode(season(std::vector<std::int64_t>{1, 2}), std::nullopt), 1);
    // Unlike the season, there is no default number here: with nothing listed the result is empty,
    // even though the file says episode 1. canApply then refuses the TV choice.
    EXPECT_EQ(pickEpisode(season(std::vector<std::int64_t>{}), 1), std::nullopt);
    EXPECT_EQ(pickEpisode(season(std::nullopt), 1), std::nullopt);
}

} // namespace
} // namespace tessary::match
