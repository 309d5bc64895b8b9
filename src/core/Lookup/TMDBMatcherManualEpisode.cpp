#include "Lookup/TMDBMatcher.hpp"

#include <stdexcept>

namespace tessary {

// Placeholder until the manual episode match is built; replaced in full.
LookupFileResult TMDBMatcher::applyManualEpisodeMatch(std::int64_t, std::int64_t, std::int64_t,
                                                      const LookupFileInput&, std::string_view, std::string_view, bool,
                                                      LocalArtworkFinder*, std::stop_token) {
    throw std::logic_error("applyManualEpisodeMatch is not built yet");
}

} // namespace tessary
