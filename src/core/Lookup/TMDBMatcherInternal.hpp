/*
 * Opens TMDBMatcher's private members to callers that are not members themselves, and gathers
 * small helpers that the matcher's sources share. The forwarders add no logic of their own: static
 * members are called directly, while members that work on an instance take the matcher as their
 * first argument. A caller may leave out the stop token, and the resolvers and synopsis fillers
 * are always given a null list of failed follow-ups. The helpers in TMDBMatcherDetail keep no
 * state; they tell a missing TMDB entry from other failures, order search results, read years and
 * turn bytes into pictures.
 */
#pragma once

// The matcher's private members for its own source files and its tests; not for
// use elsewhere.

#include "Artwork/ArtworkCrop.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Model/MediaMetadata.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"

#include <algorithm>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tessary {

// Works only while TMDBMatcher grants this struct access to its private members. The aliases give
// free functions a way to name the matcher's private nested types, as the series resolver does for
// TVSeriesOutcome in its unnamed namespace. A signature changed in TMDBMatcher has to be changed
// here too.
struct TMDBMatcherInternal {
    using FilmNameAndTagInfo = TMDBMatcher::FilmNameAndTagInfo;
    using OrderedIDs = TMDBMatcher::OrderedIDs;
    using TVSeriesOutcome = TMDBMatcher::TVSeriesOutcome;
    using FilmGroupOutcome = TMDBMatcher::FilmGroupOutcome;
    using SlotSet = TMDBMatcher::SlotSet;
    using FieldSet = TMDBMatcher::FieldSet;
    using ResolvedEpisodeStill = TMDBMatcher::ResolvedEpisodeStill;
    using ResolvedStills = TMDBMatcher::ResolvedStills;
    using EpisodeArtworkClearing = TMDBMatcher::EpisodeArtworkClearing;
    using EpisodeArtworkRequest = TMDBMatcher::EpisodeArtworkRequest;
    using EnglishSynopsisMemo = TMDBMatcher::EnglishSynopsisMemo;

    // Reads a view but returns an owning string, so the result stays valid after the text it came
    // from is gone.
    static std::optional<std::string> nonEmpty(std::optional<std::string_view> text) {
        return TMDBMatcher::nonEmpty(text);
    }
    // Needs no matcher instance. Its result is what filmGroupKey takes, so it has to be called
    // first when a group key is wanted.
    static FilmNameAndTagInfo filmNameAndTagInfo(const LookupFileInput& input) {
        return TMDBMatcher::filmNameAndTagInfo(input);
    }
    // The folder key is taken by value and moved on, so a caller that is done with its string can
    // hand it over without a copy.
    static TMDBMatcher::FilmGroupKey filmGroupKey(const FilmNameAndTagInfo& info, std::string folderKey) {
        return TMDBMatcher::filmGroupKey(info, std::move(folderKey));
    }
    // Collects the identifiers that resolveTVSeriesGroup consults before it thinks of searching by
    // title.
    static OrderedIDs extractOrderedIDs(const LookupFileInput& input) { return TMDBMatcher::extractOrderedIDs(input); }
    static ExternalIDs savedTagIDs(const MatroskaFile* file, std::uint64_t level) {
        return TMDBMatcher::savedTagIDs(file, level);
    }
    // Derived from the input alone, without a matcher instance, so files can be grouped before a
    // series is resolved.
    static std::string tvSeriesGroupKey(const LookupFileInput& input) { return TMDBMatcher::tvSeriesGroupKey(input); }
    // The manual episode match passes this title to the metadata mapper beside TMDB's own data; an
    // absent result means the name gives no title of its own.
    static std::optional<std::string> parsedExplicitEpisodeTitle(const std::filesystem::path& url) {
        return TMDBMatcher::parsedExplicitEpisodeTitle(url);
    }
    // The saved identifiers are compared with up to three matched ones, of which only the TMDB
    // number must be present. The argument named into is the one the call may write to; the others
    // are read only.
    static bool savedTagNamesAnotherMatch(const ExternalIDs& saved, std::int64_t matchedTMDB,
                                          const std::optional<std::string>& matchedIMDb,
                                          std::optional<std::int64_t> matchedTVDB, std::optional<std::string>& into,
                                          const std::set<MetadataFieldKey>& editedFields) {
        return TMDBMatcher::savedTagNamesAnotherMatch(saved, matchedTMDB, matchedIMDb, matchedTVDB, into,
                                                      editedFields);
    }
    // With the default stop token no stop can ever be requested, so such a call runs until it has
    // a result or throws.
    static FilmGroupOutcome resolveFilmGroup(TMDBMatcher& matcher, const LookupFileInput& input,
                                             std::string_view language, bool bypassCache, std::stop_token stop = {}) {
        return matcher.resolveFilmGroup(input, language, bypassCache, std::move(stop), nullptr);
    }
    // Reports no match as an outcome holding a reason, not as an exception. Failures other than
    // TMDB not knowing an ID can still be thrown, so callers have to expect both.
    static TVSeriesOutcome resolveTVSeriesGroup(TMDBMatcher& matcher, const LookupFileInput& input,
                                                std::string_view language, bool bypassCache,
                                                std::stop_token stop = {}) {
        return matcher.resolveTVSeriesGroup(input, language, bypassCache, std::move(stop), nullptr);
    }

    // Pictures.
    static std::optional<ArtworkAsset> downloadRawArtworkAssetThrowing(TMDBMatcher& matcher,
                                                                       const ArtworkCandidate& candidate,
                                                                       std::stop_token stop = {}) {
        return matcher.downloadRawArtworkAssetThrowing(candidate, std::move(stop));
    }
    // A null list is allowed and gives no picture. Candidates are tried in list order, so the
    // caller's ranking decides which fitting picture wins.
    static std::optional<ArtworkAsset> downloadFirstAvailable(TMDBMatcher& matcher,
                                                              const std::vector<ArtworkCandidate>* candidates,
                                                              ArtworkSlotKind slot, std::stop_token stop = {}) {
        return matcher.downloadFirstAvailable(candidates, slot, std::move(stop));
    }
    // Returns the asset unchanged when it is exact, unreadable, too far from the shape or cannot
    // be cut, so the result always holds a picture to use.
    static ArtworkAsset trimAssetIfNeeded(const ArtworkAsset& asset, const ArtworkShape& shape) {
        return TMDBMatcher::trimAssetIfNeeded(asset, shape);
    }

    // Film artwork.
    static void clearOnlineFilmArtwork(MediaMetadata& metadata, const SlotSet& editedSlots) {
        // The manual film match calls this before populateFilmArtwork, and only when the film has
        // changed. In the other order it would be working on the new film's pictures.
        TMDBMatcher::clearOnlineFilmArtwork(metadata, editedSlots);
    }
    // Gathers candidates without a matcher instance. The bytes are fetched later, by
    // populateFilmArtwork, so a bundle can be offered even when no download is wanted.
    static LookupArtworkBundle buildFilmArtworkBundle(const TMDBMovieDetail& movie, std::string_view language) {
        return TMDBMatcher::buildFilmArtworkBundle(movie, language);
    }
    // Takes the bundle as const and writes only to the metadata, so the candidates remain for the
    // lookup result.
    static void populateFilmArtwork(TMDBMatcher& matcher, const LookupArtworkBundle& bundle, MediaMetadata& into,
                                    const SlotSet& editedSlots, std::stop_token stop = {}) {
        matcher.populateFilmArtwork(bundle, into, editedSlots, std::move(stop));
    }

    // Episode still and artwork.
    static ResolvedEpisodeStill resolveEpisodeStill(TMDBMatcher& matcher, const TMDBSeriesDetail& series,
                                                    const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode,
                                                    std::string_view language, bool bypassCache,
                                                    std::stop_token stop = {}) {
        // The result carries both a ranked candidate list and a possible asset. The manual episode
        // match uses the list for the landscape slot and hands the asset to
        // populateEpisodeArtwork.
        return matcher.resolveEpisodeStill(series, season, episode, language, bypassCache, std::move(stop));
    }
    static std::vector<ArtworkCandidate> makeFallbackEpisodeStillCandidates(const std::optional<std::string>& path,
                                                                            std::int64_t width, std::int64_t height) {
        return TMDBMatcher::makeFallbackEpisodeStillCandidates(path, width, height);
    }
    // The clearing argument has separate flags for series, season and episode, so that moving to
    // another episode of the same season can leave the series and season pictures in place.
    static void clearOnlineEpisodeArtwork(MediaMetadata& metadata, const SlotSet& editedSlots,
                                          EpisodeArtworkClearing clearing) {
        TMDBMatcher::clearOnlineEpisodeArtwork(metadata, editedSlots, clearing);
    }
    static LookupArtworkBundle buildEpisodeArtworkBundle(const TMDBSeriesDetail& series,
                                                         const TMDBSeasonDetail& season,
                                                         const TMDBEpisodeDetail& episode, std::string_view language) {
        return TMDBMatcher::buildEpisodeArtworkBundle(series, season, episode, language);
    }
    // The still is passed in already resolved, so resolveEpisodeStill has to run first; an empty
    // optional means there is none.
    static void populateEpisodeArtwork(TMDBMatcher& matcher, const std::optional<ArtworkAsset>& resolvedStill,
                                       const LookupArtworkBundle& bundle, MediaMetadata& into,
                                       const SlotSet& editedSlots, std::stop_token stop = {}) {
        matcher.populateEpisodeArtwork(resolvedStill, bundle, into, editedSlots, std::move(stop));
    }
    // The resolved stills belong to the caller and are passed by reference, so they outlast the
    // call and one collection can be handed to several calls. The returned bundle holds the
    // candidates, while the pictures go into the metadata.
    static LookupArtworkBundle applyEpisodeArtwork(TMDBMatcher& matcher, const EpisodeArtworkRequest& request,
                                                   MediaMetadata& into, const SlotSet& protectedSlots,
                                                   ResolvedStills& resolvedStills, std::stop_token stop = {}) {
        return matcher.applyEpisodeArtwork(request, into, protectedSlots, resolvedStills, std::move(stop));
    }

    // English synopses.
    static void fillEnglishFilmSynopses(TMDBMatcher& matcher, MediaMetadata& into, const FieldSet& editedFields,
                                        const TMDBMovieDetail& movie,
                                        const std::optional<TMDBCollectionDetail>& collection,
                                        std::string_view language, bool bypassCache, EnglishSynopsisMemo& memo,
                                        std::stop_token stop = {}) {
        // The memo also belongs to the caller. A manual match makes a new one for its single file.
        matcher.fillEnglishFilmSynopses(into, editedFields, movie, collection, language, bypassCache, memo,
                                        std::move(stop), nullptr);
    }
    // placeSeason is the season of the file's own place when that differs from the matched season,
    // and is empty otherwise or when it could not be fetched.
    static void fillEnglishEpisodeSynopses(TMDBMatcher& matcher, MediaMetadata& into, const FieldSet& editedFields,
                                           const TMDBSeriesDetail& series, const TMDBSeasonDetail& season,
                                           const TMDBEpisodeDetail& episode,
                                           const std::optional<TMDBSeasonDetail>& placeSeason,
                                           std::string_view language, bool bypassCache, EnglishSynopsisMemo& memo,
                                           std::stop_token stop = {}) {
        matcher.fillEnglishEpisodeSynopses(into, editedFields, series, season, episode, placeSeason, language,
                                           bypassCache, memo, std::move(stop), nullptr);
    }
};

// Pieces the film and series resolvers share.
namespace TMDBMatcherDetail {

// Separates an answer from a failure: TMDB saying it has no such entry leads to a reason for the
// user or to the next candidate, while other kinds of error end the work or are passed on.
[[nodiscard]] inline bool isNotFound(const TMDBError& error) noexcept {
    return error.kind() == TMDBError::Kind::notFound;
}

// The year of a TMDB date text, read as a partial date; absent when it does not read.
[[nodiscard]] std::optional<std::int64_t> dateYear(const std::optional<std::string>& date);

// Most popular first, a missing popularity counting as 0; equals keep TMDB's order.
template <typename Item>
[[nodiscard]] std::vector<Item> byPopularity(std::vector<Item> pool) {
    // The sort has to be stable for equals to keep their order. Popularities 3.2, none, 7.1 and 0
    // come out as 7.1, 3.2, none, 0.
    std::stable_sort(pool.begin(), pool.end(), [](const Item& a, const Item& b) {
        // Strictly greater, never greater or equal: the sort requires that an item does not come
        // before its equal.
        return a.popularity.value_or(0) > b.popularity.value_or(0);
    });
    return pool;
}

// TMDB's find answer for an outside identifier; absent when TMDB does not know
// the identifier. Every other failure is thrown.
[[nodiscard]] std::optional<TMDBFindResponse> findIfKnown(TMDBClient& client, const std::string& externalID,
                                                          TMDBExternalSource source, std::string_view language,
                                                          bool bypassCache, std::stop_token stop);

// The downloaded bytes as a picture labelled as TMDB's. Bytes the image layer
// cannot read (an error page, a cut-off body, a vector drawing) are no picture:
// they would become artwork that fails the user's save.
[[nodiscard]] std::optional<ArtworkAsset> pictureOf(Bytes bytes);

// "‘" + title + "’": titles in reasons are quoted typographically.
[[nodiscard]] inline std::string quoted(const std::string& title) { return "\u2018" + title + "\u2019"; }

} // namespace TMDBMatcherDetail

} // namespace tessary
