#pragma once

#include "Model/MetadataSource.hpp"
#include "Platform/SystemLanguages.hpp"
#include "TMDB/TMDBClient.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// TMDB as a metadata-source plug-in: a thin layer over the shared client and
// the TMDB mapping rules, so every request goes through the client's cache,
// limiter, shared requests and retries. Nothing is cached, retried or kept by
// the plug-in itself; it never bypasses the client's cache.
//
// Its one lasting effect is on the client: search, fetchDetails and
// fetchArtworkCandidates make a key found in the credentials the client's key
// for every later request, whoever makes it. Operations block on the client and
// may run on any worker thread at once.
class TMDBPlugin final : public MetadataSource {
public:
    // The system's preferred languages, most preferred first.
    using PreferredLanguages = std::function<std::vector<std::string>()>;

    static constexpr std::string_view attributionNotice =
        "This product uses the TMDB API but is not endorsed or certified by TMDB.";
    // Searches are made in this language when the system names none.
    static constexpr std::string_view fallbackLanguage = "en-GB";

    // The client must outlive the plug-in. languages defaults to the system's.
    explicit TMDBPlugin(TMDBClient& client, PreferredLanguages languages = systemLanguages());

    [[nodiscard]] static PreferredLanguages systemLanguages();

    [[nodiscard]] std::string id() const override { return "tmdb"; }
    [[nodiscard]] std::string displayName() const override { return "TMDB"; }
    [[nodiscard]] SourceRole role() const override { return SourceRole::primary; }
    // The notice, with TMDB's web site as the client is configured.
    [[nodiscard]] SourceAttribution attribution() const override;
    // Everything but disc art (raw value 447).
    [[nodiscard]] SourceCapabilities capabilities() const override;

    // Asks TMDB whether it accepts the credentials' key, without adopting it.
    // Throws TMDBError (noKeyConfigured, invalidKeyFormat, unauthorized, …).
    void validateCredentials(const SourceCredentials& credentials, std::stop_token stop) override;
    // The first page of TMDB's films or series for the title and year, in
    // TMDB's order, searched in the system's first preferred language.
    [[nodiscard]] std::vector<SearchCandidate> search(const SearchQuery& query, const SourceCredentials& credentials,
                                                      std::stop_token stop) override;
    // A film with its collection, or a series' episode (season and episode 1
    // when not given), written into new metadata with rating country "GB".
    // Throws TMDBError::notFound for an identifier that is no number and for an
    // episode the season lacks.
    [[nodiscard]] MediaMetadata fetchDetails(const SearchCandidate& candidate, std::optional<std::int64_t> season,
                                             std::optional<std::int64_t> episode, const std::string& language,
                                             const SourceCredentials& credentials, std::stop_token stop) override;
    // The target's ranked candidates, list after list; none, with nothing sent,
    // for an identifier that is no number.
    [[nodiscard]] std::vector<ArtworkCandidate> fetchArtworkCandidates(const ArtworkTarget& target,
                                                                       const std::string& language,
                                                                       const SourceCredentials& credentials,
                                                                       std::stop_token stop) override;

    // A TMDB identifier read strictly: an optional sign, then ASCII digits only,
    // within 64 signed bits.
    [[nodiscard]] static std::optional<std::int64_t> numericID(std::string_view text) noexcept;

private:
    // Makes the credentials' key the client's; a missing or malformed key is
    // passed over and the client keeps its own.
    void adoptKey(const SourceCredentials& credentials);
    [[nodiscard]] MediaMetadata filmDetails(std::int64_t id, const std::string& language, std::stop_token stop);
    [[nodiscard]] MediaMetadata episodeDetails(std::int64_t id, std::optional<std::int64_t> season,
                                               std::optional<std::int64_t> episode, const std::string& language,
                                               std::stop_token stop);
    [[nodiscard]] std::vector<ArtworkCandidate> filmArtwork(std::int64_t id, const std::string& language,
                                                            std::stop_token stop);
    [[nodiscard]] std::vector<ArtworkCandidate> seriesArtwork(std::int64_t id, const std::string& language,
                                                              std::stop_token stop);

    TMDBClient& client_;
    PreferredLanguages languages_;
};

} // namespace tessary
