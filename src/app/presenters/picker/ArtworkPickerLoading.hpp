#pragma once

#include "presenters/picker/ArtworkPickerTabs.hpp"

#include "model/WorkPool.hpp"

#include "Lookup/LookupArtworkBundle.hpp"
#include "Model/ArtworkCandidate.hpp"
#include "Model/MediaMetadata.hpp"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {
class TMDBClient;
}

namespace tessary::ArtworkPickerSheet {

// Where a tab's candidates come from.
enum class Route {
    film,                     // the stored list, else the film's pictures
    still,                    // the episode's stills, asked of TMDB first
    series,                   // the stored series list ranked again, else the series' pictures
    season,                   // the stored season list, else the season's pictures
    episodeBackdropGathering, // the episode's stills, then the season's
    seasonBackdropGathering,  // the stills of the season's episodes, then the series backdrops
};
[[nodiscard]] Route route(const SlotTab& tab, const MediaKind& kind);

// The slot a tab's list is looked up, fetched and ranked under: square tabs list
// backdrops, which are cut square when one is applied.
[[nodiscard]] ArtworkSlotKind requestSlot(ArtworkSlotKind slot);

// What one load of a tab found. Blocking calls: run them on a worker.
struct LoadedCandidates {
    std::vector<ArtworkCandidate> candidates;
    // Set only by a failed request of the still route.
    std::optional<std::string> errorMessage;

    bool operator==(const LoadedCandidates&) const = default;
};

// What a load reads of the file and the model, copied so that a worker owns it.
struct CandidateSource {
    MediaMetadata metadata;
    LookupArtworkBundle stored;
    // The library language: of every request and every ranking of the load.
    std::string language;
};

// The tab's ranked candidates. Never throws: a failed request gives nothing (the
// still route's gives its message); a stop makes every later request fail at once.
// A gathering shares its requests with jobs of `helpers` (the pool the caller
// runs on: WorkPool::helpTogether never waits for a job that has not started).
[[nodiscard]] LoadedCandidates loadCandidates(TMDBClient& client, const SlotTab& tab, const CandidateSource& source,
                                              WorkPool& helpers, std::stop_token stop);

// The "episode-backdrop" tab: this episode's stills, then the season's list,
// each picture once.
[[nodiscard]] std::vector<ArtworkCandidate> episodeBackdropCandidates(TMDBClient& client,
                                                                      const CandidateSource& source,
                                                                      WorkPool& helpers, std::stop_token stop);
// The "season-fanart" tab: the stills of the season's first 30 episodes, asked
// side by side on the calling thread and jobs of `helpers`, then the series
// backdrops ranked, each picture once.
[[nodiscard]] std::vector<ArtworkCandidate> seasonBackdropCandidates(TMDBClient& client, const CandidateSource& source,
                                                                     WorkPool& helpers, std::stop_token stop);

// The most episodes whose stills a season gathering asks for, and how many of
// those requests it keeps going at once when the pool has threads to spare:
// twice the client limiter's width, so that one always waits at the limiter
// while the others are answered.
inline constexpr std::size_t gatheredEpisodeLimit = 30;
inline constexpr std::size_t gatheringThreads = 8;

// The selection after a load stored its list: kept when the list holds it, else
// the list's first candidate, none for an empty list.
[[nodiscard]] std::optional<std::string> selectionAfterLoad(const std::optional<std::string>& current,
                                                            const std::vector<ArtworkCandidate>& list);

} // namespace tessary::ArtworkPickerSheet
