#pragma once

#include "Lookup/LookupArtworkBundle.hpp"
#include "Lookup/MatchStatus.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/UUID.hpp"

namespace tessary {

// The outcome of one file's lookup, in the order of the inputs.
struct LookupFileResult {
    const UUID id; // the input's
    const MatchStatus status;
    // The input's metadata as the batch leaves it.
    MediaMetadata metadata;
    LookupArtworkBundle artworkCandidates;
};

} // namespace tessary
