/*
 * Loads the candidate pictures for one tab of the artwork picker. loadCandidates asks route which
 * way to go; the film, series and season routes use the list stored by the lookup if it has one
 * and ask TMDB otherwise, while the still and gathering routes ask TMDB whenever they have the
 * numbers they need. Answers are mapped to candidates, then ranked or joined without repeats. Most
 * failures become an empty or shorter list, so a caller that stops a load must check its own stop
 * token instead of waiting for an exception. selectionAfterLoad then settles which picture is
 * selected.
 */
#include "presenters/picker/ArtworkPickerLoading.hpp"

#include "Artwork/ArtworkRanker.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <map>
#include <mutex>
#include <functional>
#include <set>

namespace tessary::ArtworkPickerSheet {

namespace {

using Candidates = std::vector<ArtworkCandidate>;

// A TMDB identifier counts only when it is a whole base-10 number.
std::optional<std::int64_t> numericID(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // Both checks are needed: "12ab" parses as 12 without an error but stops at the "a", and a
    // number too large for 64 bits sets the error. A leading space or plus sign is refused as
    // well.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Each number may be missing on its own, so every route tests the ones its request needs before it
// dereferences them.
struct Identifiers {
    std::optional<std::int64_t> film;
    std::optional<std::int64_t> series;
    std::optional<std::int64_t> season;
    std::optional<std::int64_t> episode;
};

// film and series are TMDB identifiers, the latter taken from the collection the item belongs to.
// season and episode are plain numbers within the series, as the requests expect them, so season 0
// is a value like any other and not a missing one.
Identifiers identifiers(const MediaMetadata& metadata) {
    return {
        .film = numericID(metadata.externalIDs.tmdbNumericID()),
        .series = metadata.collection ? numericID(metadata.collection->externalIDs.tmdbNumericID()) : std::nullopt,
        .season = metadata.season ? std::optional(metadata.season->number) : std::nullopt,
        .episode = metadata.item.episodeNumber,
    };
}

// Returns a reference in both cases, to a shared empty list when the slot has none, so callers
// test empty() and need no null check. A found list belongs to the bundle and must not outlive it.
const Candidates& storedList(const LookupArtworkBundle::CandidatesBySlot& lists, ArtworkSlotKind slot) {
    static const Candidates none;
    const auto found = lists.find(slot);
    return found == lists.end() ? none : found->second;
}

Candidates ranked(const Candidates& candidates, ArtworkSlotKind slot, const CandidateSource& source,
                  const std::optional<std::string>& originalLanguage, bool isEpisodeStill) {
    return ArtworkRanker::rankForPicker(candidates, slot, source.language, originalLanguage, isEpisodeStill);
}

// The pictures in order, each address once, at its first place.
Candidates joinedOnce(const std::vector<const Candidates*>& lists) {
    Candidates joined;
    std::set<std::string> seen;
    for (const auto* list : lists) {
        for (const auto& candidate : *list) {
            // insert reports false for an address already seen, so lists a, b and b, c join to a,
            // b, c. The candidates are copied, and the result does not depend on the lists
            // afterwards.
            if (seen.insert(candidate.imageURL).second) {
                joined.push_back(candidate);
            }
        }
    }
    return joined;
}

// The view points into the caller's string, so the movie, series or season it came from must live
// until the mapping call returns.
std::optional<std::string_view> pathOrNone(const std::optional<std::string>& path) {
    return path ? std::optional<std::string_view>(*path) : std::nullopt;
}

// A failed request of these routes contributes nothing; any exception counts,
// a stop included.
template <class Fetch> auto attempt(Fetch fetch) -> std::optional<decltype(fetch())> {
    try {
        return fetch();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The lookup's stored list wins and spares the request. Without one, a film that has no numeric
// identifier, or whose request fails, gives an empty list with no message.
Candidates filmCandidates(TMDBClient& client, ArtworkSlotKind slot, const CandidateSource& source,
                          std::stop_token stop) {
    if (const auto& stored = storedList(source.stored.filmOrEpisodeCandidates, slot); !stored.empty()) {
        return stored; // the lookup ranked it already
    }
    const auto ids = identifiers(source.metadata);
    if (!ids.film) {
        return {};
    }
    const auto movie = attempt([&] { return client.fetchMovie(*ids.film, source.language, false, stop); });
    if (!movie) {
        return {};
    }
    // The main picture's path goes along with the image list: the poster for the poster slot, the
    // backdrop for the others.
    const auto fallback = slot == ArtworkSlotKind::poster ? movie->posterPath : movie->backdropPath;
    return ranked(TMDBMetadataMapper::artworkCandidates(movie->images, slot, pathOrNone(fallback)), slot, source,
                  movie->originalLanguage, false);
}

// Unlike the film route, this one asks TMDB even when stored pictures exist, and falls back to
// those. They are kept under the landscape slot, and asStills ranks them anew as episode stills.
// Without the series, season and episode numbers no request is possible, and the whole stored list
// is shown.
LoadedCandidates stillCandidates(TMDBClient& client, const CandidateSource& source, std::stop_token stop) {
    const auto& stored = storedList(source.stored.filmOrEpisodeCandidates, ArtworkSlotKind::landscape);
    const auto asStills = [&](const Candidates& list) {
        return ranked(list, ArtworkSlotKind::landscape, source, source.stored.originalLanguage, true);
    };
    const auto ids = identifiers(source.metadata);
    if (!ids.series || !ids.season || !ids.episode) {
        return {.candidates = asStills(stored)};
    }
    std::optional<std::string> message;
    // attempt is not used here because the kind of failure matters: it decides whether the user
    // gets a message.
    try {
        const auto answer =
            client.fetchEpisodeImages(*ids.series, *ids.season, *ids.episode, source.language, false, false, stop);
        return {.candidates = asStills(TMDBMetadataMapper::artworkCandidates(answer.stills))};
    } catch (const TMDBError& error) {
        // An episode unknown to TMDB is an ordinary answer and stays without a message.
        if (error.kind() != TMDBError::Kind::notFound) {
            message = error.errorDescription();
        }
    } catch (const std::exception&) {
        // Any failure that is not a TMDBError is worded as being offline.
        message = TMDBError::offline().errorDescription();
    }
    // After a failed request, just the stored pictures that came from TMDB are offered, so a
    // message and a list can be returned together. Pictures from other sources are dropped here,
    // though the path without identifiers keeps them.
    Candidates fromTMDB;
    std::ranges::copy_if(stored, std::back_inserter(fromTMDB),
                         [](const ArtworkCandidate& candidate) { return candidate.sourceID == "tmdb"; });
    return {.candidates = asStills(fromTMDB), .errorMessage = std::move(message)};
}

// Stored series pictures are ranked here before they are returned, whereas the film and season
// routes return their stored lists as they are.
Candidates seriesCandidates(TMDBClient& client, const SlotTab& tab, ArtworkSlotKind slot,
                            const CandidateSource& source, std::stop_token stop) {
    if (const auto& stored = storedList(source.stored.seriesCandidates, slot); !stored.empty()) {
        return ranked(stored, slot, source, source.stored.originalLanguage, false);
    }
    const auto ids = identifiers(source.metadata);
    if (!ids.series) {
        return {};
    }
    const auto series = attempt([&] { return client.fetchSeries(*ids.series, source.language, false, stop); });
    if (!series) {
        return {};
    }
    // The fallback is chosen by the tab, not the slot: the series poster tab takes the poster path
    // and the other series tabs the backdrop path.
    const auto fallback = tab.id == TabID::seriesPoster ? series->posterPath : series->backdropPath;
    return ranked(TMDBMetadataMapper::artworkCandidates(series->images, slot, pathOrNone(fallback)), slot, source,
                  series->originalLanguage, false);
}

// Needs the series identifier and the season number together, as the request names a season by
// both. The ranking uses the original language the lookup stored, where the film and series
// requests use the one in their answer.
Candidates seasonCandidates(TMDBClient& client, ArtworkSlotKind slot, const CandidateSource& source,
                            std::stop_token stop) {
    if (const auto& stored = storedList(source.stored.seasonCandidates, slot); !stored.empty()) {
        return stored;
    }
    const auto ids = identifiers(source.metadata);
    if (!ids.series || !ids.season) {
        return {};
    }
    const auto season =
        attempt([&] { return client.fetchSeason(*ids.series, *ids.season, source.language, false, false, stop); });
    if (!season) {
        return {};
    }
    return ranked(TMDBMetadataMapper::artworkCandidates(season->images, slot, pathOrNone(season->posterPath)), slot,
                  source, source.stored.originalLanguage, false);
}

// The stills of each episode, asked side by side by this thread and jobs of the
// pool (the client's limiter lets four requests run at once), all ended before
// we return; each call writes only the entries of the episodes it takes.
std::vector<Candidates> episodeStills(TMDBClient& client, std::int64_t series, std::int64_t season,
                                      const std::vector<std::int64_t>& episodes, const CandidateSource& source,
                                      WorkPool& helpers, std::stop_token stop) {
    // Sized before any job starts, so the vector never moves while threads write to it. Writing by
    // index also keeps the episodes' order, whichever request ends first; a failed one leaves its
    // entry empty.
    std::vector<Candidates> stills(episodes.size());
    std::atomic<std::size_t> next{0};
    const std::function<void()> work = [&] {
        // The atomic counter hands each index to one thread only, and a thread stops when it draws
        // an index past the end. A slow request therefore holds up one thread while the others go
        // on.
        for (auto index = next++; index < episodes.size(); index = next++) {
            const auto answer = attempt([&] {
                return client.fetchEpisodeImages(series, season, episodes[index], source.language, false, false, stop);
            });
            if (answer) {
                stills[index] = TMDBMetadataMapper::artworkCandidates(answer->stills);
            }
        }
    };
    // One is subtracted because the calling thread works too: three episodes need at most two
    // helpers. The check for empty matters, since 0 - 1 would wrap to a huge unsigned count. The
    // job refers to this function's locals, which is why it must have ended before the return.
    if (!episodes.empty()) helpers.helpTogether(std::min(gatheringThreads, episodes.size()) - 1, work);
    return stills;
}

} // namespace

// The tab's scope decides first, then its slot. A landscape picture is a still for an episode but
// an ordinary backdrop for a film or a film's extra, so those two are told apart by the kind. The
// episode backdrop is tested before that and is gathered for any kind; in the season scope, fanart
// is the one slot that gathers.
Route route(const SlotTab& tab, const MediaKind& kind) {
    const auto* extra = kind.asExtra();
    const bool filmFamily = kind.isFilm() || (extra != nullptr && extra->scope == ExtraScope::film);
    switch (tab.scope) {
    case SlotTab::TabScope::item:
        if (tab.slot == ArtworkSlotKind::episodeBackdrop) {
            return Route::episodeBackdropGathering;
        }
        if (tab.slot == ArtworkSlotKind::landscape && !filmFamily) {
            return Route::still;
        }
        return Route::film;
    case SlotTab::TabScope::series:
        return Route::series;
    case SlotTab::TabScope::season:
        return tab.slot == ArtworkSlotKind::fanart ? Route::seasonBackdropGathering : Route::season;
    }
    // Reached only by a scope value outside the enumerators.
    return Route::film;
}

// A square tab is filled from the backdrop candidates, so stored lists are looked up and answers
// mapped under fanart; other slots pass through.
ArtworkSlotKind requestSlot(ArtworkSlotKind slot) {
    return slot == ArtworkSlotKind::square ? ArtworkSlotKind::fanart : slot;
}

LoadedCandidates loadCandidates(TMDBClient& client, const SlotTab& tab, const CandidateSource& source,
                                WorkPool& helpers, std::stop_token stop) {
    const auto slot = requestSlot(tab.slot);
    // The route is chosen from the tab's own slot, before requestSlot's change, so the mapping
    // cannot turn a tab towards another route.
    switch (route(tab, source.metadata.kind)) {
    case Route::film:
        return {.candidates = filmCandidates(client, slot, source, stop)};
    case Route::still:
        return stillCandidates(client, source, stop);
    case Route::series:
        return {.candidates = seriesCandidates(client, tab, slot, source, stop)};
    case Route::season:
        return {.candidates = seasonCandidates(client, tab.slot, source, stop)};
    case Route::episodeBackdropGathering:
        return {.candidates = episodeBackdropCandidates(client, source, helpers, stop)};
    case Route::seasonBackdropGathering:
        return {.candidates = seasonBackdropCandidates(client, source, helpers, stop)};
    }
    return {};
}

// The episode's own stills are put first, followed by the season's gathering. That gathering may
// bring the same stills again, and joinedOnce keeps the earlier place. If the episode's request
// fails or its numbers are missing, the season's part is still returned.
std::vector<ArtworkCandidate> episodeBackdropCandidates(TMDBClient& client, const CandidateSource& source,
                                                        WorkPool& helpers, std::stop_token stop) {
    const auto ids = identifiers(source.metadata);
    Candidates own;
    if (ids.series && ids.season && ids.episode) {
        if (const auto answer = attempt([&] {
                return client.fetchEpisodeImages(*ids.series, *ids.season, *ids.episode, source.language, false,
                                                 false, stop);
            })) {
            own = TMDBMetadataMapper::artworkCandidates(answer->stills);
        }
    }
    const auto season = seasonBackdropCandidates(client, source, helpers, stop);
    return joinedOnce({&own, &season});
}

// Stills of the season's episodes come first, in episode order and unranked, then the ranked
// backdrops of the series. The two halves fail separately: without the season's answer there are
// no stills, but the backdrops are still loaded.
std::vector<ArtworkCandidate> seasonBackdropCandidates(TMDBClient& client, const CandidateSource& source,
                                                       WorkPool& helpers, std::stop_token stop) {
    const auto ids = identifiers(source.metadata);
    if (!ids.series || !ids.season) {
        return {};
    }
    std::vector<Candidates> stills;
    if (const auto season = attempt([&] {
            return client.fetchSeason(*ids.series, *ids.season, source.language, false, false, stop);
        })) {
        std::vector<std::int64_t> episodes;
        for (const auto& episode : season->episodes.value_or(std::vector<TMDBEpisodeDetail>{})) {
            // Each episode costs a request of its own, so the list is cut at the limit; the first
            // episodes in TMDB's order are kept.
            if (episodes.size() == gatheredEpisodeLimit) {
                break;
            }
            episodes.push_back(episode.episodeNumber);
        }
        stills = episodeStills(client, *ids.series, *ids.season, episodes, source, helpers, stop);
    }

    // Copied, not bound by reference, because it may be replaced by the fetched pictures and is
    // then ranked. The series is requested only when the lookup stored no backdrops.
    Candidates backdrops = storedList(source.stored.seriesCandidates, ArtworkSlotKind::fanart);
    std::optional<std::string> originalLanguage = source.stored.originalLanguage;
    if (backdrops.empty()) {
        if (const auto series =
                attempt([&] { return client.fetchSeries(*ids.series, source.language, false, stop); })) {
            backdrops = TMDBMetadataMapper::artworkCandidates(series->images, ArtworkSlotKind::fanart,
                                                              pathOrNone(series->backdropPath));
        }
    }
    backdrops = ranked(backdrops, ArtworkSlotKind::fanart, source, originalLanguage, false);

    // The pointers refer to elements of stills and to backdrops, so neither may be changed between
    // here and the join.
    std::vector<const Candidates*> lists;
    for (const auto& list : stills) {
        lists.push_back(&list);
    }
    lists.push_back(&backdrops);
    return joinedOnce(lists);
}

// Keeps the user's selection when the new list still has that id. Otherwise the first candidate is
// selected, or none when the list is empty, so the result always names a picture in the list.
std::optional<std::string> selectionAfterLoad(const std::optional<std::string>& current,
                                              const std::vector<ArtworkCandidate>& list) {
    if (current && std::ranges::any_of(list, [&](const auto& candidate) { return candidate.id == *current; })) {
        return current;
    }
    if (list.empty()) {
        return std::nullopt;
    }
    return list.front().id;
}

} // namespace tessary::ArtworkPickerSheet
