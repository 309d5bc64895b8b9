#pragma once

#include "Model/ArtworkAsset.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Network/HTTPTransport.hpp"
#include "Platform/Base64.hpp"
#include "Plex/PlexClient.hpp"
#include "Plex/PlexExtraOwner.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexSendOutcome.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// Gives every configured Plex server that holds one saved file what it needs to
// show it: an episode its background, an extra or alternative version its
// poster, a film a refresh (re-matched where the library uses the Plex Movie
// agent). Servers are served one after another, each through the first of its
// links that holds the file, and each gets exactly one outcome; a failure on one
// never touches the others. Items not listed yet are asked for with one scan or
// one refresh, then looked up again after the retry delays; where the library
// reads NFO files the advice of PlexRefreshCheck may come back instead.
//
// The sending operations block on every request and wait: call them from a
// worker thread. They never throw and never end early: a stop ends each wait at
// once and cuts every request short (it then fails as unreachable), so a stopped
// send finishes quickly with failed outcomes. Every error text shown has the
// server's token replaced by "[redacted]".
class PlexPictureSender {
public:
    // The result of re-matching a film.
    enum class MatchCheck {
        // No usable identifier, Plex already lists it, or the one candidate is the current match.
        unchanged,
        rematched,
        // No candidate, or more than one.
        needsFixMatch,
    };

    // The token of a server identifier; may be called from any thread.
    using TokenLookup = std::function<std::optional<std::string>(std::string_view serverID)>;

    std::vector<PlexServerConfig> servers;
    TokenLookup token;
    std::shared_ptr<HTTPTransport> transport;
    // The waits before repeated look-ups, in order.
    std::vector<std::chrono::milliseconds> retryDelays;

    // The kinds, as the application uses them.
    [[nodiscard]] static bool sendsPicture(const MediaMetadata& metadata) noexcept;
    [[nodiscard]] static bool sendsBackground(const MediaMetadata& metadata) noexcept;
    [[nodiscard]] static bool refreshesFilm(const MediaMetadata& metadata) noexcept;
    [[nodiscard]] static bool sendsToPlex(const MediaMetadata& metadata) noexcept;

    // An episode: its backdrop, else its landscape picture; an extra or
    // alternative version: its landscape picture, else its fanart; a film: none.
    [[nodiscard]] static std::optional<ArtworkAsset> source(const MediaMetadata& metadata);
    // The source rendered as JPEG (quality 0.9) of at most 1920 × 1080, an
    // episode's cut to 16:9 only when within 1 % of it; none when there is no
    // source or it cannot be rendered. Decodes a picture: keep it off the GUI thread.
    [[nodiscard]] static std::optional<Bytes> picture(const MediaMetadata& metadata);
    // The servers, in their order, that have a link holding the file.
    [[nodiscard]] static std::vector<PlexServerConfig> serversHolding(const std::filesystem::path& file,
                                                               const std::vector<PlexServerConfig>& in);
    // The film sits alone in a folder of its own, so its folder pictures are written.
    [[nodiscard]] static bool writesFolderPictures(const std::filesystem::path& video, const MediaMetadata& metadata,
                                                   FilmSidecarNaming naming, const FileAccessGateway& gateway);
    // The Plex fields to unlock before a film's refresh, so that Plex takes the
    // pictures the save wrote beside it.
    [[nodiscard]] static std::vector<std::string> filmFields(const MediaMetadata& metadata, bool squareFromBackdrop,
                                                             bool squareFileWritten);

    // An episode: its background; any other kind: the poster of an extra.
    [[nodiscard]] std::vector<PlexSendOutcome> send(ByteView picture, const std::filesystem::path& file,
                                                    const MediaMetadata& metadata, std::stop_token stop = {}) const;
    // The poster of an extra, whatever the kind.
    [[nodiscard]] std::vector<PlexSendOutcome> sendExtraPoster(ByteView picture, const std::filesystem::path& file,
                                                               const MediaMetadata& metadata,
                                                               std::stop_token stop = {}) const;
    // The film's refresh, its fields unlocked first.
    [[nodiscard]] std::vector<PlexSendOutcome> refreshFilm(const std::filesystem::path& file,
                                                           const MediaMetadata& metadata,
                                                           const std::vector<std::string>& fields,
                                                           std::stop_token stop = {}) const;

    // The film's usable identifiers: TMDB as its number, IMDb lowercased.
    struct FilmIDs {
        std::optional<std::string> tmdb;
        std::optional<std::string> imdb;
        bool operator==(const FilmIDs&) const = default;
    };
    [[nodiscard]] static FilmIDs filmIDs(const MediaMetadata& metadata);

private:
    // What one server is asked, given its client, link, the file's path there and its name.
    struct Target {
        const PlexClient& client;
        const PlexFolderLink& link;
        const std::string& serverPath;
        const std::string& serverName;
    };
    using Step = std::function<PlexSendOutcome(const Target&)>;

    [[nodiscard]] std::vector<PlexSendOutcome> eachServer(const std::filesystem::path& holding, std::stop_token stop,
                                                          const Step& step) const;
    [[nodiscard]] PlexSendOutcome sendBackground(ByteView picture, const MediaMetadata& metadata, const Target& target,
                                                 std::stop_token stop) const;
    [[nodiscard]] PlexSendOutcome sendPoster(ByteView picture, const MediaMetadata& metadata, const Target& target,
                                             std::stop_token stop) const;
    [[nodiscard]] PlexSendOutcome refreshFilm(const MediaMetadata& metadata, const std::vector<std::string>& fields,
                                              const Target& target, std::stop_token stop) const;
    // Looks again after each of the first `count` delays until found.
    template <typename Lookup>
    [[nodiscard]] auto retry(std::size_t count, std::stop_token stop, const Lookup& lookup) const
        -> decltype(lookup());

    [[nodiscard]] static MatchCheck matchAgain(const PlexItem& item, const MediaMetadata& metadata,
                                               const std::string& agent, const PlexClient& client);
};

} // namespace tessary
