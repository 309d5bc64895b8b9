#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tessary {

// What sending one saved file to one Plex Media Server came to. The server is
// the configured server's display name, never its address; the texts are user
// sentences (a failure's with the server's token removed).
struct PlexSendOutcome {
    // The picture was uploaded, or the film refreshed (only a refresh sets a note).
    struct Sent {
        std::string server;
        std::optional<std::string> note = std::nullopt;
        bool operator==(const Sent&) const = default;
    };
    // The server does not list the item (yet), or an NFO file must be saved first.
    struct NotInPlex {
        std::string server;
        std::string reason;
        bool operator==(const NotInPlex&) const = default;
    };
    // The server could not be used or a request to it failed.
    struct Failed {
        std::string server;
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Sent, NotInPlex, Failed> value;

    [[nodiscard]] static PlexSendOutcome sent(std::string server, std::optional<std::string> note = std::nullopt) {
        return {Sent{std::move(server), std::move(note)}};
    }
    [[nodiscard]] static PlexSendOutcome notInPlex(std::string server, std::string reason) {
        return {NotInPlex{std::move(server), std::move(reason)}};
    }
    [[nodiscard]] static PlexSendOutcome failed(std::string server, std::string message) {
        return {Failed{std::move(server), std::move(message)}};
    }

    [[nodiscard]] bool isSent() const noexcept { return std::holds_alternative<Sent>(value); }
    [[nodiscard]] bool isNotInPlex() const noexcept { return std::holds_alternative<NotInPlex>(value); }
    [[nodiscard]] bool isFailed() const noexcept { return std::holds_alternative<Failed>(value); }

    bool operator==(const PlexSendOutcome&) const = default;
};

} // namespace tessary
