#pragma once

#include "Model/ArtworkSlotKind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tessary {

// One picture offered online for a slot; identified by id within the lists that hold it.
struct ArtworkCandidate {
    std::string id;
    std::string sourceID;
    ArtworkSlotKind slot;
    std::string imageURL;                 // address of the full-size picture
    std::optional<std::string> language;  // absent or blank: the picture has no text
    std::int64_t width;
    std::int64_t height;
    std::optional<double> voteAverage;
    std::optional<std::int64_t> voteCount;

    bool operator==(const ArtworkCandidate&) const = default;
};

// What a metadata source's picture query is for; it carries no slot.
struct ArtworkTarget {
    struct Film {
        std::string id;
        bool operator==(const Film&) const = default;
    };
    struct Series {
        std::string id;
        bool operator==(const Series&) const = default;
    };
    struct Season {
        std::string seriesID;
        std::int64_t seasonNumber;
        bool operator==(const Season&) const = default;
    };
    struct Episode {
        std::string seriesID;
        std::int64_t seasonNumber;
        std::int64_t episodeNumber;
        bool operator==(const Episode&) const = default;
    };

    std::variant<Film, Series, Season, Episode> value;

    [[nodiscard]] static ArtworkTarget film(std::string id) { return {Film{std::move(id)}}; }
    [[nodiscard]] static ArtworkTarget series(std::string id) { return {Series{std::move(id)}}; }
    [[nodiscard]] static ArtworkTarget season(std::string seriesID, std::int64_t seasonNumber) {
        return {Season{std::move(seriesID), seasonNumber}};
    }
    [[nodiscard]] static ArtworkTarget episode(std::string seriesID, std::int64_t seasonNumber,
                                               std::int64_t episodeNumber) {
        return {Episode{std::move(seriesID), seasonNumber, episodeNumber}};
    }

    bool operator==(const ArtworkTarget&) const = default;
};

} // namespace tessary
