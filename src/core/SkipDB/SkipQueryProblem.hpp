#pragma once

#include "Platform/Error.hpp"

#include <string>
#include <string_view>

namespace tessary {

// Why no SkipDB query can be made for a file: one user sentence. A plain value
// that can also be thrown.
class SkipQueryProblem : public Error {
public:
    // The reasons the system gives.
    static constexpr std::string_view unknownLength = "The file's length isn't known.";
    static constexpr std::string_view notFilmOrEpisode = "Only films and episodes are looked up.";
    static constexpr std::string_view episodeNeedsMatch =
        "Needs a match with the show's IMDb ID, season and episode first.";
    static constexpr std::string_view filmNeedsMatch = "Needs a match with an IMDb ID first.";

    explicit SkipQueryProblem(std::string reason);

    [[nodiscard]] const std::string& reason() const noexcept { return errorDescription(); }

    bool operator==(const SkipQueryProblem& other) const noexcept { return reason() == other.reason(); }
};

} // namespace tessary
