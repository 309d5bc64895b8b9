/*
 * Turns the metadata-source operations into TMDB client requests and hands the answers to the
 * mapper and the artwork ranker. Search and both fetch operations first offer the caller's key to
 * the shared client, so that key is in place before their first request goes out. Search writes
 * TMDB's numbers as decimal text into its candidates, and the fetch operations parse that text
 * back before choosing a film, series, season or episode route. Artwork is collected and ranked
 * one slot at a time, then joined in a fixed order.
 */
#include "TMDB/TMDBPlugin.hpp"

#include "Artwork/ArtworkRanker.hpp"
#include "Model/PartialDate.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <charconv>
#include <utility>

namespace tessary {

namespace {

namespace Mapper = TMDBMetadataMapper;

// Handed to the mapper for films and episodes alike, so the rating country does not follow the
// language the caller asks for.
constexpr std::string_view ratingCountry = "GB";

// An absent date and one that doesn't parse both end as no year, so a bad date never costs the
// search its candidate. "2021-03-05" gives 2021.
std::optional<std::int64_t> yearOf(const std::optional<std::string>& date) {
    if (!date) return std::nullopt;
    const auto parsed = PartialDate::fromISOString(*date);
    if (!parsed) return std::nullopt;
    return parsed->year;
}

// TMDB's identifier as the candidate's, with no "movie/" or "tv/" before it.
ExternalIDs tmdbIDs(std::int64_t id) { return ExternalIDs{.tmdb = std::to_string(id)}; }

// New metadata of the kind and title, everything else empty, for the mapper to fill.
MediaMetadata blankMetadata(MediaKind kind, std::string title) {
    return MediaMetadata{.kind = std::move(kind), .item = ItemMetadata{.title = std::move(title)}};
}

// Ranks the candidates of one slot only. Lists for different slots are ranked apart and joined
// afterwards, so pictures of one slot don't compete with those of another. Only the episode branch
// of fetchArtworkCandidates sets isEpisodeStill.
std::vector<ArtworkCandidate> ranked(const std::vector<ArtworkCandidate>& candidates, ArtworkSlotKind slot,
                                     const std::string& language, bool isEpisodeStill = false) {
    return ArtworkRanker::rank(candidates, slot, language, std::nullopt, isEpisodeStill);
}

// Takes the list by value so that its elements can be moved out; a temporary from ranked is joined
// without copying its strings. The order inside both lists is kept.
void append(std::vector<ArtworkCandidate>& to, std::vector<ArtworkCandidate> list) {
    to.insert(to.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

} // namespace

TMDBPlugin::TMDBPlugin(TMDBClient& client, PreferredLanguages languages)
    : client_(client), languages_(std::move(languages)) {}

TMDBPlugin::PreferredLanguages TMDBPlugin::systemLanguages() {
    // Returns a function rather than a list, so the languages are asked for at each search and not
    // once at construction.
    return [] { return SystemLanguages::preferred(); };
}

SourceAttribution TMDBPlugin::attribution() const {
    return SourceAttribution{.notice = std::string(attributionNotice), .url = client_.options().websiteURL};
}

SourceCapabilities TMDBPlugin::capabilities() const {
    return {SourceCapabilities::tvSeries,     SourceCapabilities::films,      SourceCapabilities::collections,
            SourceCapabilities::titleSearch,  SourceCapabilities::directIDLookup, SourceCapabilities::artwork,
            SourceCapabilities::clearlogo,    SourceCapabilities::castAndCrew};
}

std::optional<std::int64_t> TMDBPlugin::numericID(std::string_view text) noexcept {
    // from_chars takes a "-" but no "+"; a second sign after "+" is no number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t value = 0;
    // from_chars stops at the first character that doesn't fit, so success alone is not enough:
    // "12a" parses as 12 with end on the "a" and is refused by the end check. "+42" gives 42 and
    // "-7" gives -7, while " 12", a lone "+" and 9223372036854775808, one above the 64-bit
    // maximum, give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void TMDBPlugin::adoptKey(const SourceCredentials& credentials) {
    try {
        // The key is built before setKey is entered, so credentials without a usable key leave the
        // client's key untouched. Only TMDBError is absorbed; another kind of exception still
        // reaches the caller.
        client_.setKey(TMDBKey::from(credentials), false);
    } catch (const TMDBError&) {
        // No usable key in the credentials: the requests go out with the client's own.
    }
}

void TMDBPlugin::validateCredentials(const SourceCredentials& credentials, std::stop_token stop) {
    // Unlike adoptKey, nothing is caught here: a key that can't be built or is refused has to
    // reach the caller as the result of the check.
    client_.testKey(TMDBKey::from(credentials), false, std::move(stop));
}

std::vector<SearchCandidate> TMDBPlugin::search(const SearchQuery& query, const SourceCredentials& credentials,
                                                std::stop_token stop) {
    adoptKey(credentials);
    const std::vector<std::string> preferred = languages_ ? languages_() : std::vector<std::string>{};
    // An empty languages_ function and an empty list both lead to the fallback. With {"de-DE",
    // "en-US"} the search uses "de-DE" and ignores the rest.
    const std::string language = preferred.empty() ? std::string(fallbackLanguage) : preferred.front();
    std::vector<SearchCandidate> candidates;
    if (query.isFilm) {
        for (const auto& film : client_.searchMovies(query.title, query.year, language, false, stop).results) {
            // The id must stay plain decimal text, because fetchDetails reads it back with
            // numericID. Film and series numbers look the same in that form, so isFilm alone tells
            // fetchDetails which route to take.
            candidates.push_back({.id = std::to_string(film.id), .sourceID = id(), .title = film.title,
                                  .originalTitle = film.originalTitle, .year = yearOf(film.releaseDate),
                                  .summary = film.overview, .isFilm = true, .externalIDs = tmdbIDs(film.id)});
        }
        return candidates;
    }
    for (const auto& series : client_.searchTV(query.title, query.year, language, false, stop).results) {
        candidates.push_back({.id = std::to_string(series.id), .sourceID = id(), .title = series.name,
                              .originalTitle = series.originalName, .year = yearOf(series.firstAirDate),
                              .summary = series.overview, .isFilm = false, .externalIDs = tmdbIDs(series.id)});
    }
    return candidates;
}

MediaMetadata TMDBPlugin::fetchDetails(const SearchCandidate& candidate, std::optional<std::int64_t> season,
                                       std::optional<std::int64_t> episode, const std::string& language,
                                       const SourceCredentials& credentials, std::stop_token stop) {
    adoptKey(credentials);
    const auto number = numericID(candidate.id);
    // Checked before a request is made, so a foreign identifier costs no traffic. The key from the
    // credentials has been adopted by then all the same.
    if (!number) throw TMDBError::notFound("Invalid TMDB ID " + candidate.id);
    // Season and episode are ignored for a film, even when the caller gives them.
    if (candidate.isFilm) return filmDetails(*number, language, std::move(stop));
    return episodeDetails(*number, season, episode, language, std::move(stop));
}

MediaMetadata TMDBPlugin::filmDetails(std::int64_t id, const std::string& language, std::stop_token stop) {
    // A failure here ends the operation, since nothing can be filled without the film. The stop
    // token is copied, not moved, because the collection request below needs it too.
    const TMDBMovieDetail movie = client_.fetchMovie(id, language, false, stop);
    std::optional<TMDBCollectionDetail> collection;
    if (movie.belongsToCollection) {
        // Cancelled has its own handler ahead of the general one, so that a stop ends the whole
        // operation instead of passing for a collection that couldn't be loaded.
        try {
            collection = client_.fetchCollection(movie.belongsToCollection->id, language, false, stop);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // Best effort: the film is filled without its collection.
        }
    }
    MediaMetadata metadata = blankMetadata(MediaKind::film(), movie.title);
    // An empty collection can mean that the film belongs to none or that fetching it failed; the
    // mapper can't tell the two apart.
    Mapper::applyFilm(movie, collection, ratingCountry, metadata, {}, std::nullopt);
    return metadata;
}

MediaMetadata TMDBPlugin::episodeDetails(std::int64_t id, std::optional<std::int64_t> season,
                                         std::optional<std::int64_t> episode, const std::string& language,
                                         std::stop_token stop) {
    // The series has to come first: its status is an argument of the season request, and its name
    // is used in the error message below.
    const TMDBSeriesDetail series = client_.fetchSeries(id, language, false, stop);
    // The defaults apply independently: no season with episode 5 means season 1, episode 5. Given
    // values are passed on as they are, so season 0 stays 0.
    const std::int64_t seasonNumber = season.value_or(1);
    const std::int64_t episodeNumber = episode.value_or(1);
    // Its full picture list replaces the appended one whenever it loads.
    const TMDBSeasonDetail seasonDetail =
        client_.fetchSeason(id, seasonNumber, language, series.isEndedOrCancelled(), false, stop);
    // Points into seasonDetail's own list, so seasonDetail must stay alive and unchanged until the
    // mapper has run. Episodes are matched by their number, not their position, and the first
    // match wins.
    const TMDBEpisodeDetail* found = nullptr;
    if (seasonDetail.episodes) {
        for (const auto& candidate : *seasonDetail.episodes) {
            if (candidate.episodeNumber == episodeNumber) {
                found = &candidate;
                break;
            }
        }
    }
    // Covers a season without an episode list, an empty list and a list lacking the number.
    if (found == nullptr) {
        throw TMDBError::notFound("TMDB doesn't have Season " + std::to_string(seasonNumber) + " episode " +
                                  std::to_string(episodeNumber) + " of " + series.name + ".");
    }
    MediaMetadata metadata = blankMetadata(MediaKind::episode(), found->name);
    Mapper::applyEpisode(series, seasonDetail, *found, ratingCountry, metadata, {}, std::nullopt, std::nullopt);
    return metadata;
}

std::vector<ArtworkCandidate> TMDBPlugin::fetchArtworkCandidates(const ArtworkTarget& target,
                                                                 const std::string& language,
                                                                 const SourceCredentials& credentials,
                                                                 std::stop_token stop) {
    adoptKey(credentials);
    if (const auto* film = std::get_if<ArtworkTarget::Film>(&target.value)) {
        const auto number = numericID(film->id);
        return number ? filmArtwork(*number, language, std::move(stop)) : std::vector<ArtworkCandidate>{};
    }
    if (const auto* series = std::get_if<ArtworkTarget::Series>(&target.value)) {
        const auto number = numericID(series->id);
        return number ? seriesArtwork(*number, language, std::move(stop)) : std::vector<ArtworkCandidate>{};
    }
    if (const auto* season = std::get_if<ArtworkTarget::Season>(&target.value)) {
        const auto number = numericID(season->seriesID);
        if (!number) return {};
        // The series itself isn't fetched on this path, so its status is unknown and false stands
        // where episodeDetails passes isEndedOrCancelled().
        const auto detail = client_.fetchSeason(*number, season->seasonNumber, language, false, false, stop);
        return ranked(Mapper::artworkCandidates(detail.images, ArtworkSlotKind::poster, detail.posterPath),
                      ArtworkSlotKind::poster, language);
    }
    // The remaining alternative is assumed to be an episode. If the variant gained another one
    // without a branch above, std::get would throw std::bad_variant_access here.
    const auto& episode = std::get<ArtworkTarget::Episode>(target.value);
    const auto number = numericID(episode.seriesID);
    if (!number) return {};
    const auto stills = client_.fetchEpisodeImages(*number, episode.seasonNumber, episode.episodeNumber, language,
                                                   false, false, stop);
    // Stills go into the landscape slot, with the flag that tells the ranker they are episode
    // stills.
    return ranked(Mapper::artworkCandidates(stills.stills), ArtworkSlotKind::landscape, language, true);
}

std::vector<ArtworkCandidate> TMDBPlugin::filmArtwork(std::int64_t id, const std::string& language,
                                                      std::stop_token stop) {
    const TMDBMovieDetail movie = client_.fetchMovie(id, language, false, std::move(stop));
    const auto backgrounds = Mapper::artworkCandidates(movie.images, ArtworkSlotKind::fanart, movie.backdropPath);
    // A film's landscape pictures are its backgrounds again, identifiers and all.
    std::vector<ArtworkCandidate> landscapes = backgrounds;
    // Only the copies change slot; backgrounds keeps fanart for its own ranking. Four backgrounds
    // therefore reach the ranker as four fanart and four landscape candidates, and only the slot
    // tells the pairs apart.
    for (auto& candidate : landscapes) candidate.slot = ArtworkSlotKind::landscape;

    std::vector<ArtworkCandidate> result =
        ranked(Mapper::artworkCandidates(movie.images, ArtworkSlotKind::poster, movie.posterPath),
               ArtworkSlotKind::poster, language);
    append(result, ranked(backgrounds, ArtworkSlotKind::fanart, language));
    append(result, ranked(landscapes, ArtworkSlotKind::landscape, language));
    // Posters and backgrounds come with the record's own main path as well as the picture list;
    // for logos there is no such path to pass.
    append(result, ranked(Mapper::artworkCandidates(movie.images, ArtworkSlotKind::clearlogo, std::nullopt),
                          ArtworkSlotKind::clearlogo, language));
    return result;
}

std::vector<ArtworkCandidate> TMDBPlugin::seriesArtwork(std::int64_t id, const std::string& language,
                                                        std::stop_token stop) {
    const TMDBSeriesDetail series = client_.fetchSeries(id, language, false, std::move(stop));
    // The order is poster, fanart, clearlogo. Unlike filmArtwork, backgrounds are not offered a
    // second time as landscape pictures.
    std::vector<ArtworkCandidate> result =
        ranked(Mapper::artworkCandidates(series.images, ArtworkSlotKind::poster, series.posterPath),
               ArtworkSlotKind::poster, language);
    append(result, ranked(Mapper::artworkCandidates(series.images, ArtworkSlotKind::fanart, series.backdropPath),
                          ArtworkSlotKind::fanart, language));
    append(result, ranked(Mapper::artworkCandidates(series.images, ArtworkSlotKind::clearlogo, std::nullopt),
                          ArtworkSlotKind::clearlogo, language));
    return result;
}

} // namespace tessary
