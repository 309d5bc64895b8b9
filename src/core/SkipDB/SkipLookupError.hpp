#pragma once

#include "Platform/Error.hpp"

#include <cstdint>
#include <string>

namespace tessary {

// A SkipDB answer that cannot be used: a refused request or an unreadable body.
class SkipLookupError : public Error {
public:
    enum class Kind { server, rateLimited, badResponse };

    // Any status other than 200 and 429.
    [[nodiscard]] static SkipLookupError server(std::int64_t status);
    // Status 429.
    [[nodiscard]] static SkipLookupError rateLimited();
    // detail says what could not be read; it is kept for a report only.
    [[nodiscard]] static SkipLookupError badResponse(std::string detail = {});

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    // The payload of server; 0 for the other cases.
    [[nodiscard]] std::int64_t status() const noexcept { return status_; }

    // The case and its payload; the detail of an unreadable body is left out.
    bool operator==(const SkipLookupError& other) const noexcept {
        return kind_ == other.kind_ && status_ == other.status_;
    }

private:
    SkipLookupError(Kind kind, std::int64_t status, std::string description, std::string details);

    Kind kind_;
    std::int64_t status_;
};

} // namespace tessary
