#pragma once

#include "Model/MediaMetadata.hpp"
#include "SkipDB/SkipQueryProblem.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace tessary {

// What SkipDB is asked for one file: a film by its IMDb ID, an episode by its
// series' IMDb ID with its season and episode, and the length of this copy.
struct SkipQuery {
    std::string imdbID; // as stored in the metadata, untrimmed
    std::optional<std::int64_t> season = std::nullopt;
    std::optional<std::int64_t> episode = std::nullopt;
    double durationSeconds; // above 0

    // The query from a file's metadata and length, or why there is none. A
    // length that is absent, not above 0, not finite or too long for whole
    // milliseconds in 64 bits is not known.
    [[nodiscard]] static std::expected<SkipQuery, SkipQueryProblem> make(const MediaMetadata& metadata,
                                                                         std::optional<double> durationSeconds);

    // The query's identity and the name of its stored answer (see
    // SkipDBClient::cacheKey): lengths that round to the same whole second share
    // it. Throws SkipQueryProblem for a length make would refuse.
    [[nodiscard]] std::string key() const;

    bool operator==(const SkipQuery&) const = default;
};

} // namespace tessary
