#pragma once

// One lookup batch of the matcher and what its files share; for the matcher's
// own source files and its tests only.

#include "Lookup/TMDBMatcher.hpp"
#include "Model/MediaMetadata.hpp"
#include "TMDB/TMDBFailedFollowUps.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessary {

class LocalArtworkFinder;

// Everything one batch learns lives here and goes with it, so two batches
// share nothing.
class TMDBMatcherBatch {
public:
    using ResolvedFilm = TMDBMatcher::ResolvedFilm;
    using FilmGroupKey = TMDBMatcher::FilmGroupKey;
    using FilmGroupOutcome = TMDBMatcher::FilmGroupOutcome;
    using TVSeriesOutcome = TMDBMatcher::TVSeriesOutcome;
    using FieldSet = TMDBMatcher::FieldSet;
    using SlotSet = TMDBMatcher::SlotSet;
    using FilmsByFolder = std::map<std::string, std::map<std::int64_t, ResolvedFilm>>;

    struct Settings {
        std::string_view language;
        std::string_view ratingCountry;
        bool fetchArtworkBytes;
        bool bypassCache;
    };

    // What a matched file's lookup must not overwrite.
    struct ProtectedSets {
        FieldSet fields;
        SlotSet slots;
    };

    TMDBMatcherBatch(TMDBMatcher& matcher, Settings settings, std::stop_token stop)
        : matcher_(matcher), settings_(settings), stop_(std::move(stop)) {}

    [[nodiscard]] std::vector<LookupFileResult> run(const std::vector<LookupFileInput>& inputs);

    // The saved-tag rule: when the file's saved identifiers name another title
    // than the match, the saved values protect nothing (and, unless they were
    // edited by hand, `into` takes the saved TMDB identifier or the marker).
    [[nodiscard]] static ProtectedSets protectedSets(const LookupFileInput& input, std::uint64_t level,
                                                     std::int64_t matchedTMDB,
                                                     const std::optional<std::string>& matchedIMDb,
                                                     std::optional<std::int64_t> matchedTVDB,
                                                     std::optional<std::string>& into);
    // The film's summary in a result; the title is the metadata's as left.
    [[nodiscard]] static MatchInfo filmMatchInfo(MatchMethod method, const TMDBMovieDetail& movie,
                                                 const std::optional<TMDBCollectionDetail>& collection,
                                                 const MediaMetadata& metadata);
    // The episode's summary in a result: at the place given; the titles are the
    // metadata's as left.
    [[nodiscard]] static MatchInfo episodeMatchInfo(MatchMethod method, const TMDBSeriesDetail& series,
                                                    const TMDBEpisodeDetail& episode, std::int64_t seasonNumber,
                                                    std::int64_t episodeNumber, const MediaMetadata& metadata);
    // The NFO texts and pictures beside the video, over what the lookup wrote,
    // except in hand-edited fields and slots.
    static void mergeLocal(const LookupFileInput& input, MediaMetadata& metadata, LocalArtworkFinder& finder);

    [[nodiscard]] static std::optional<ResolvedFilm>
    resolveExtraParent(const std::optional<ParentRef>& existingParent, const std::string& directDir,
                       const std::string& grandDir, const FilmsByFolder& resolvedFilmsByFolder,
                       const std::set<std::string>& unmatchedFilmFolders) {
        return TMDBMatcher::resolveExtraParentFilm(existingParent, directDir, grandDir, resolvedFilmsByFolder,
                                                   unmatchedFilmFolders);
    }

    // Read by the tests.
    FilmsByFolder resolvedFilmsByFolder;
    std::set<std::string> unmatchedFilmFolders;

private:
    void nonExtra(const LookupFileInput& input);
    void filmFile(const LookupFileInput& input);
    void matchedFilmFile(const LookupFileInput& input, const std::string& folderKey,
                         const FilmGroupOutcome::Matched& matched);
    void tvFile(const LookupFileInput& input);
    void matchedTVFile(const LookupFileInput& input, const TVSeriesOutcome::Matched& matched);
    // The season from the batch's map or fetched and kept; absent when TMDB does
    // not have it. Every other failure of the request is thrown.
    [[nodiscard]] const TMDBSeasonDetail* seasonOf(const TMDBSeriesDetail& series, std::int64_t seasonNumber);
    // The episode TMDB lacks: its reason, or a Specials episode of the title its
    // name gives.
    void missingEpisode(const LookupFileInput& input, const TMDBSeriesDetail& series, std::int64_t placeSeason,
                        std::int64_t placeEpisode);
    [[nodiscard]] const TMDBSeasonDetail* specialsOf(const TMDBSeriesDetail& series);
    void extraFile(const LookupFileInput& input, const MediaKind::Extra& extra);
    [[nodiscard]] ExtraMatchInfo filmExtra(const LookupFileInput& input, const MediaKind::Extra& extra,
                                           MediaMetadata& metadata, const FieldSet& protectedFields) const;
    [[nodiscard]] ExtraMatchInfo tvExtra(const LookupFileInput& input, const MediaKind::Extra& extra,
                                         MediaMetadata& metadata, const ProtectedSets& protectedSets) const;
    void record(const LookupFileInput& input, MatchStatus status, MediaMetadata metadata,
                LookupArtworkBundle bundle = {});
    [[nodiscard]] std::vector<LookupFileResult> mergeAll(const std::vector<LookupFileInput>& inputs);

    TMDBMatcher& matcher_;
    Settings settings_;
    std::stop_token stop_;

    std::unordered_map<FilmGroupKey, FilmGroupOutcome> filmGroupOutcomes_;
    std::map<std::string, TVSeriesOutcome> seriesOutcomes_;
    std::map<std::string, TMDBSeriesDetail> seriesDetails_;
    std::map<std::string, TMDBSeasonDetail> seasonDetails_;
    TMDBMatcher::ResolvedStills resolvedStills_;
    TMDBMatcher::EnglishSynopsisMemo englishMemo_;
    // Every detail request of the batch hands it to the client, so that a
    // picture list that failed is asked for once per batch.
    TMDBFailedFollowUps failedFollowUps_;
    std::map<UUID, LookupFileResult> resultsByID_;
};

} // namespace tessary
