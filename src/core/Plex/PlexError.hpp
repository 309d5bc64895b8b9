#pragma once

#include "Platform/Error.hpp"

#include <cstdint>
#include <string>

namespace tessary {

// The one failure of Plex access. Each case has a sentence for the user; the
// technical details never hold a token.
class PlexError : public Error {
public:
    enum class Kind { badAddress, unreachable, http, tokenRefused, unsendableToken, unreadableAnswer };

    // A typed address no base address can be made of.
    [[nodiscard]] static PlexError badAddress(std::string address);
    // No answer came: host is the server's host name, or the whole base address
    // when it has none. The details say why (never a token).
    [[nodiscard]] static PlexError unreachable(std::string host, std::string details = {});
    // An answer with a status outside 200 to 299 other than 401 and 403.
    [[nodiscard]] static PlexError http(std::int64_t statusCode);
    [[nodiscard]] static PlexError tokenRefused(std::string details = {});
    // A token no request may carry (a line break or another control character):
    // the server was never asked, so it refused nothing.
    [[nodiscard]] static PlexError unsendableToken();
    [[nodiscard]] static PlexError unreadableAnswer(std::string details = {});

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    // The address of badAddress, the host of unreachable; empty for the others.
    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    // The status of http; 0 for the others.
    [[nodiscard]] std::int64_t statusCode() const noexcept { return statusCode_; }

    // The same case with the same payload; the details do not count.
    bool operator==(const PlexError& other) const noexcept {
        return kind_ == other.kind_ && text_ == other.text_ && statusCode_ == other.statusCode_;
    }

private:
    PlexError(Kind kind, std::string text, std::int64_t statusCode, std::string details);

    Kind kind_;
    std::string text_;
    std::int64_t statusCode_;
};

} // namespace tessary
