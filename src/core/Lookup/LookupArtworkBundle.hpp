#pragma once

#include "Model/ArtworkCandidate.hpp"
#include "Model/ArtworkSlotKind.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The TMDB artwork candidates of one lookup, ranked per slot.
struct LookupArtworkBundle {
    using CandidatesBySlot = std::map<ArtworkSlotKind, std::vector<ArtworkCandidate>>;

    CandidatesBySlot filmOrEpisodeCandidates; // the film, or the episode itself
    CandidatesBySlot seriesCandidates;
    CandidatesBySlot seasonCandidates;
    // As TMDB sends it for the film or the series; the picker ranks by it.
    std::optional<std::string> originalLanguage = std::nullopt;

    bool operator==(const LookupArtworkBundle&) const = default;
};

} // namespace tessary
