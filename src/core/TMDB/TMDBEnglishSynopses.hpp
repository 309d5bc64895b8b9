#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// The levels of a file that hold a synopsis: the item (film, episode or extra),
// the collection (film collection or series) and the season; a set of flags.
struct SynopsisLevels {
    std::int64_t rawValue = 0;

    static const SynopsisLevels item;
    static const SynopsisLevels collection;
    static const SynopsisLevels season;

    [[nodiscard]] constexpr bool isEmpty() const noexcept { return rawValue == 0; }
    [[nodiscard]] constexpr bool contains(SynopsisLevels levels) const noexcept {
        return (rawValue & levels.rawValue) == levels.rawValue;
    }
    [[nodiscard]] constexpr SynopsisLevels operator|(SynopsisLevels other) const noexcept {
        return {rawValue | other.rawValue};
    }
    [[nodiscard]] constexpr SynopsisLevels operator&(SynopsisLevels other) const noexcept {
        return {rawValue & other.rawValue};
    }
    constexpr SynopsisLevels& operator|=(SynopsisLevels other) noexcept {
        rawValue |= other.rawValue;
        return *this;
    }

    bool operator==(const SynopsisLevels&) const = default;
};

inline constexpr SynopsisLevels SynopsisLevels::item{1};
inline constexpr SynopsisLevels SynopsisLevels::collection{2};
inline constexpr SynopsisLevels SynopsisLevels::season{4};

// The English synopses the lookup fetched for a file whose metadata language has
// none, one per level; absent where nothing was fetched or TMDB has no text.
struct TMDBEnglishSynopses {
    std::optional<std::string> item = std::nullopt;
    std::optional<std::string> collection = std::nullopt;
    std::optional<std::string> season = std::nullopt;

    bool operator==(const TMDBEnglishSynopses&) const = default;
};

} // namespace tessary
