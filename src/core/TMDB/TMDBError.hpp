#pragma once

#include "Platform/Error.hpp"

#include <string>

namespace tessary {

// The one failure of TMDB access. Each case has a sentence for the user and a
// technical line that never shows a credential: the texts a case carries are
// redacted before they become its details.
class TMDBError : public Error {
public:
    enum class Kind {
        unauthorized,
        notFound,
        serverError,
        invalidResponse,
        invalidKeyFormat,
        noKeyConfigured,
        rateLimited,
        offline,
        cancelled,
    };

    // TMDB answered 401; isBuiltInKey says whether the refused credential was the built-in key.
    [[nodiscard]] static TMDBError unauthorized(bool isBuiltInKey);
    // resource is an API path (such as "movie/603") or a whole user sentence; it
    // is shown as it stands.
    [[nodiscard]] static TMDBError notFound(std::string resource);
    [[nodiscard]] static TMDBError serverError(std::string detail);
    [[nodiscard]] static TMDBError invalidResponse(std::string detail);
    [[nodiscard]] static TMDBError invalidKeyFormat();
    [[nodiscard]] static TMDBError noKeyConfigured();
    [[nodiscard]] static TMDBError rateLimited();
    [[nodiscard]] static TMDBError offline();
    [[nodiscard]] static TMDBError cancelled();

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    // The payload of unauthorized; false for every other case.
    [[nodiscard]] bool isBuiltInKey() const noexcept { return isBuiltInKey_; }
    // The payload as given (not redacted): the resource of notFound, the detail
    // of serverError and invalidResponse; empty for the other cases.
    [[nodiscard]] const std::string& payload() const noexcept { return payload_; }

    // A problem of the whole batch of lookups rather than of one title.
    [[nodiscard]] bool isBatchWideProblem() const noexcept;

    bool operator==(const TMDBError& other) const noexcept {
        return kind_ == other.kind_ && isBuiltInKey_ == other.isBuiltInKey_ && payload_ == other.payload_;
    }

private:
    TMDBError(Kind kind, bool isBuiltInKey, std::string payload);

    Kind kind_;
    bool isBuiltInKey_;
    std::string payload_;
};

} // namespace tessary
