#pragma once

#include "TMDB/TMDBHosts.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessary {

// An identifier the user typed instead of a title.
struct TMDBDirectInput {
    // Whether a TMDB identifier names a film or a series; known only from a web address.
    enum class MediaHint { film, tv };

    struct TMDBID {
        std::int64_t id;
        std::optional<MediaHint> hint = std::nullopt;
        bool operator==(const TMDBID&) const = default;
    };
    struct IMDbID {
        std::string id; // lower-case: "tt" and 5 to 10 digits
        bool operator==(const IMDbID&) const = default;
    };
    struct TVDBID {
        std::string id; // the digits as typed
        bool operator==(const TVDBID&) const = default;
    };

    std::variant<TMDBID, IMDbID, TVDBID> value;

    [[nodiscard]] static TMDBDirectInput tmdbID(std::int64_t id, std::optional<MediaHint> hint = std::nullopt) {
        return {TMDBID{id, hint}};
    }
    [[nodiscard]] static TMDBDirectInput imdbID(std::string id) { return {IMDbID{std::move(id)}}; }
    [[nodiscard]] static TMDBDirectInput tvdbID(std::string id) { return {TVDBID{std::move(id)}}; }

    bool operator==(const TMDBDirectInput&) const = default;
};

// Reads identifiers typed into the manual match sheet. Pure, safe on any thread.
namespace TMDBQueryParser {

// A TMDB number, a TMDB film or series page address (on hosts.website), an IMDb
// identifier alone or in a link, or the "{tmdb-603}" / "{tvdb-4321}" tag forms of
// folder names; nothing for anything else (a title).
[[nodiscard]] std::optional<TMDBDirectInput> parseDirectInput(std::string_view text, const TMDBHosts& hosts = {});

// The whole text is ASCII digits after at most one "+" or "-", and the value
// fits a signed 64-bit integer.
[[nodiscard]] std::optional<std::int64_t> decimalInteger(std::string_view text) noexcept;

} // namespace TMDBQueryParser

} // namespace tessary
