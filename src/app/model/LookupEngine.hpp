/*
 * Separates the model from the lookup code behind an abstract interface, with one implementation
 * that forwards to a matcher it refers to but does not own. Callers work through the base class:
 * the batch call takes many files at once, while the manual calls take one file and the identifier
 * already chosen for it. Results come back by value, and each call carries its own stop token, so
 * cancelling one does not by itself touch another.
 */
#pragma once

#include "Lookup/LookupFileInput.hpp"
#include "Lookup/LookupFileResult.hpp"

#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

namespace tessary {

// Declarations suffice because only pointers and references to these types appear here; code that
// calls into them needs their full definitions.
class LocalArtworkFinder;
class TMDBMatcher;

// The three entries of the lookup engine the model calls, so that a scripted
// engine can stand in for TMDB in the model's tests. Each call blocks on a
// worker thread and ends with tessary::Cancelled or a cancelled TMDBError when
// its stop is requested.
class LookupEngine {
public:
    // Virtual so that deleting an engine through a LookupEngine pointer runs the destructor of the
    // actual engine.
    virtual ~LookupEngine() = default;

    // The inputs and both text views are borrowed and must stay valid until the call returns. An
    // implementation that keeps any of them longer has to copy it.
    [[nodiscard]] virtual std::vector<LookupFileResult> lookupBatch(const std::vector<LookupFileInput>& inputs,
                                                                    std::string_view language,
                                                                    std::string_view ratingCountry,
                                                                    bool fetchArtworkBytes, bool bypassCache,
                                                                    std::stop_token stop) = 0;
    // Unlike the batch, the manual calls have no bypassCache parameter, so a caller cannot ask for
    // fresh data through them.
    [[nodiscard]] virtual LookupFileResult applyManualFilmMatch(std::int64_t tmdbID, const LookupFileInput& input,
                                                                std::string_view language,
                                                                std::string_view ratingCountry, bool fetchArtworkBytes,
                                                                LocalArtworkFinder* localFinder,
                                                                std::stop_token stop) = 0;
    // The three leading numbers are of one type and go from series to season to episode; a wrong
    // order still compiles.
    [[nodiscard]] virtual LookupFileResult applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber,
                                                                   std::int64_t episodeNumber,
                                                                   const LookupFileInput& input,
                                                                   std::string_view language,
                                                                   std::string_view ratingCountry,
                                                                   bool fetchArtworkBytes,
                                                                   LocalArtworkFinder* localFinder,
                                                                   std::stop_token stop) = 0;
};

// The engine of the application: the TMDB matcher, which must outlive it.
class MatcherLookupEngine final : public LookupEngine {
public:
    // Explicit, so a matcher never turns into a temporary engine unasked. Only a reference is
    // bound, hence noexcept.
    explicit MatcherLookupEngine(TMDBMatcher& matcher) noexcept : matcher_(matcher) {}

    // With override, a signature changed in the base alone stops the build instead of leaving an
    // unrelated overload behind.
    [[nodiscard]] std::vector<LookupFileResult> lookupBatch(const std::vector<LookupFileInput>& inputs,
                                                            std::string_view language, std::string_view ratingCountry,
                                                            bool fetchArtworkBytes, bool bypassCache,
                                                            std::stop_token stop) override;
    [[nodiscard]] LookupFileResult applyManualFilmMatch(std::int64_t tmdbID, const LookupFileInput& input,
                                                        std::string_view language, std::string_view ratingCountry,
                                                        bool fetchArtworkBytes, LocalArtworkFinder* localFinder,
                                                        std::stop_token stop) override;
    [[nodiscard]] LookupFileResult applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber,
                                                           std::int64_t episodeNumber, const LookupFileInput& input,
                                                           std::string_view language, std::string_view ratingCountry,
                                                           bool fetchArtworkBytes, LocalArtworkFinder* localFinder,
                                                           std::stop_token stop) override;

private:
    // Copies of the engine share this one matcher, and calls made from several threads reach it
    // with no lock taken here.
    TMDBMatcher& matcher_;
};

} // namespace tessary
