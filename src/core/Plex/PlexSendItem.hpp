#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace tessary {

// One video file of a folder send: what it is, where the server sees it, the
// picture beside it and how its send went. Identified by serverPath.
struct PlexSendItem {
    enum class Kind { episode, extra };

    // The state of the row; the only field that changes after listing.
    struct Outcome {
        // The server has no item for the file yet; the reason shown.
        struct NotInPlex {
            std::string reason;
            bool operator==(const NotInPlex&) const = default;
        };
        // The send of this row failed; the message shown.
        struct Failed {
            std::string message;
            bool operator==(const Failed&) const = default;
        };
        // A picture is there and has not been sent yet.
        struct Waiting {
            bool operator==(const Waiting&) const = default;
        };
        struct Sent {
            bool operator==(const Sent&) const = default;
        };
        // No picture lies beside the file.
        struct NoPicture {
            bool operator==(const NoPicture&) const = default;
        };

        std::variant<NotInPlex, Failed, Waiting, Sent, NoPicture> value;

        [[nodiscard]] static Outcome notInPlex(std::string reason) { return {NotInPlex{std::move(reason)}}; }
        [[nodiscard]] static Outcome failed(std::string message) { return {Failed{std::move(message)}}; }
        [[nodiscard]] static Outcome waiting() { return {Waiting{}}; }
        [[nodiscard]] static Outcome sent() { return {Sent{}}; }
        [[nodiscard]] static Outcome noPicture() { return {NoPicture{}}; }

        [[nodiscard]] bool isWaiting() const noexcept { return std::holds_alternative<Waiting>(value); }
        [[nodiscard]] bool isSent() const noexcept { return std::holds_alternative<Sent>(value); }
        [[nodiscard]] bool isNoPicture() const noexcept { return std::holds_alternative<NoPicture>(value); }
        [[nodiscard]] bool isNotInPlex() const noexcept { return std::holds_alternative<NotInPlex>(value); }
        [[nodiscard]] bool isFailed() const noexcept { return std::holds_alternative<Failed>(value); }

        bool operator==(const Outcome&) const = default;
    };

    // The video file on this computer.
    std::filesystem::path localURL;
    // The same file's path on the server.
    std::string serverPath;
    Kind kind;
    // The picture the send uploads; absent when none lies beside the file.
    std::optional<std::filesystem::path> picture = std::nullopt;
    // An episode's season, an extra's owner's season.
    std::optional<std::int64_t> seasonNumber = std::nullopt;
    // An episode's number, the episode an extra belongs to.
    std::optional<std::int64_t> episodeNumber = std::nullopt;
    bool inSeasonFolder = false;
    Outcome outcome = Outcome::waiting();

    // The file name without its extension.
    [[nodiscard]] std::string name() const { return localURL.stem().string(); }
    [[nodiscard]] const std::string& id() const noexcept { return serverPath; }

    bool operator==(const PlexSendItem&) const = default;
};

} // namespace tessary
