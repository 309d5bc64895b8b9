/*
 * Finds the picture for one episode and the list of stills to choose from. The episode's own still
 * is downloaded first, and a large widescreen one ends the work before the list of images is
 * requested. Otherwise the listed stills are ranked and downloaded in turn until one qualifies.
 * The own still, where one is held, stays the answer when the request or the search brings nothing
 * better, so these failures do not reach the caller.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkRanker.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <exception>

namespace tessary {

namespace {

// An own still at least this large needs no search for a better one.
constexpr std::int64_t goodStillWidth = 1067;
// Both limits must be met by the size as downloaded, before any cut. 600 × 16 / 9 is 1066.67,
// hence 1067 for the width.
constexpr std::int64_t goodStillHeight = 600;

// The tolerance is one percent of the wanted ratio, not an absolute difference. 1920x1088 gives
// 1.765, about 0.7 percent off 1.778, and passes; 1920x1100 gives 1.745, about 1.8 percent off,
// and does not. A missing size or one below 1 is refused before the division.
bool widescreen(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
    if (!width || !height || *width < 1 || *height < 1) return false;
    const double ratio = static_cast<double>(*width) / static_cast<double>(*height);
    const double wanted = ArtworkShape::widescreen16x9.aspectRatio();
    return std::abs(ratio - wanted) / wanted <= 0.01;
}

// Makes "/a.jpg" and "a.jpg" equal, since the episode's path and the path taken from an image
// address are compared as text.
std::string withoutSlashes(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    return std::string(path);
}

std::optional<std::string> fileKey(const ArtworkCandidate& candidate) {
    const auto path = TMDBMetadataMapper::tmdbFilePath(candidate.imageURL);
    if (!path) return std::nullopt;
    return withoutSlashes(*path);
}

// A missing side counts as 0, so a picture of unknown size loses to one of known size.
std::int64_t area(const ArtworkAsset& asset) { return asset.width.value_or(0) * asset.height.value_or(0); }

// What the episode's own still gave: the picture held (exact 16:9) and its size.
struct OwnStill {
    // Empty also when a still was downloaded but is not widescreen.
    std::optional<ArtworkAsset> held;
    // The size before the cut; 0 when no still with a known size was downloaded.
    std::int64_t width = 0;
    std::int64_t height = 0;
};

using Download = std::function<std::optional<ArtworkAsset>(const ArtworkCandidate&)>;

// The episode's own still: held when it is widescreen (cut to exactly 16:9); its
// size counts in any case. A failed download is no still.
OwnStill ownStill(const TMDBEpisodeDetail& episode, const Download& download) {
    OwnStill own;
    if (!episode.stillPath || episode.stillPath->empty()) return own;
    const auto fromPath =
        TMDBMetadataMapper::artworkCandidates(std::nullopt, ArtworkSlotKind::landscape, episode.stillPath);
    if (fromPath.empty()) return own;
    std::optional<ArtworkAsset> picture;
    try {
        picture = download(fromPath.front());
    } catch (const std::exception&) {
        // Caught here so that the search among the listed stills still takes place.
        return own;
    }
    if (!picture || !picture->width || !picture->height) return own;
    // Recorded before the shape is checked: a 1440x1080 still is not held, but its size still
    // reaches the fallback candidate.
    own.width = *picture->width;
    own.height = *picture->height;
    if (widescreen(picture->width, picture->height)) {
        own.held = TMDBMatcherInternal::trimAssetIfNeeded(*picture, ArtworkShape::widescreen16x9);
    }
    return own;
}

// The first still of the ranked list that downloads as a widescreen picture;
// while the own still is held, only stills TMDB reports larger than it, and none
// smaller once cut. Not found skips a still; any other failure ends the search.
std::optional<ArtworkAsset> betterStill(const OwnStill& own, const TMDBEpisodeDetail& episode,
                                        const std::vector<ArtworkCandidate>& all,
                                        const std::vector<ArtworkCandidate>& tryList, const Download& download) {
    const std::optional<std::string> ownKey =
        episode.stillPath ? std::optional(withoutSlashes(*episode.stillPath)) : std::nullopt;
    // The size TMDB lists for the same file replaces the downloaded one, so that the loop compares
    // listed sizes with listed sizes.
    std::int64_t ownArea = own.width * own.height;
    if (ownKey) {
        const auto match = std::find_if(all.begin(), all.end(), [&](const auto& c) { return fileKey(c) == ownKey; });
        if (match != all.end()) ownArea = match->width * match->height;
    }
    const std::int64_t heldArea = own.held ? area(*own.held) : 0;
    for (const auto& candidate : tryList) {
        if (own.held) {
            const auto key = fileKey(candidate);
            // These checks come before the download to spare it. An equal area is not larger and
            // is skipped. With nothing held they do not apply, and the whole list may be tried.
            if (!key || key == ownKey || ownArea >= candidate.width * candidate.height) continue;
        }
        std::optional<ArtworkAsset> picture;
        try {
            picture = download(candidate);
        } catch (const TMDBError& error) {
            if (TMDBMatcherDetail::isNotFound(error)) continue;
            // The caller then keeps the own still, if one is held.
            return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // The listed size only decides what is worth downloading; the shape is judged by the
        // picture received.
        if (!picture || !widescreen(picture->width, picture->height)) continue;
        auto trimmed = TMDBMatcherInternal::trimAssetIfNeeded(*picture, ArtworkShape::widescreen16x9);
        // Compared after the cut, because cutting can undo a small lead. With 1280x720 held
        // (921600), a picture cut to 1264x711 (898704) is passed over, while one of equal area is
        // accepted.
        if (own.held && area(trimmed) < heldArea) continue;
        return trimmed;
    }
    return std::nullopt;
}

} // namespace

std::vector<ArtworkCandidate> TMDBMatcher::makeFallbackEpisodeStillCandidates(const std::optional<std::string>& path,
                                                                             std::int64_t width, std::int64_t height) {
    // Gives one candidate or none: a missing, blank or lone "/" path leaves nothing to point at.
    if (!path) return {};
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(*path);
    if (trimmed.empty()) return {};
    const std::string relative = trimmed.starts_with('/') ? trimmed.substr(1) : trimmed;
    if (relative.empty()) return {};
    // For "/a.jpg" the identifier keeps the slash, while the address uses "a.jpg" because
    // "original/" already ends in one. Each side below 1 gets its own default, so an own still
    // that was never downloaded (0x0) is offered as 1280x720.
    return {ArtworkCandidate{.id = "tmdb:landscape:" + trimmed,
                             .sourceID = "tmdb",
                             .slot = ArtworkSlotKind::landscape,
                             .imageURL = std::string(TMDBClient::imageBaseURL) + "original/" +
                                         WebAddress::percentEncodedPath(relative),
                             .language = std::nullopt,
                             .width = width >= 1 ? width : 1280,
                             .height = height >= 1 ? height : 720,
                             .voteAverage = std::nullopt,
                             .voteCount = std::nullopt}};
}

TMDBMatcher::ResolvedEpisodeStill TMDBMatcher::resolveEpisodeStill(const TMDBSeriesDetail& series,
                                                                   const TMDBSeasonDetail& season,
                                                                   const TMDBEpisodeDetail& episode,
                                                                   std::string_view language, bool bypassCache,
                                                                   std::stop_token stop) {
    const Download download = [&](const ArtworkCandidate& candidate) {
        return downloadRawArtworkAssetThrowing(candidate, stop);
    };
    const OwnStill own = ownStill(episode, download);
    // Used both when the own still is good enough and when the list cannot be fetched; its
    // candidates name the own still alone.
    const auto fallback = [&] {
        return ResolvedEpisodeStill{.asset = own.held,
                                    .candidates = makeFallbackEpisodeStillCandidates(episode.stillPath, own.width,
                                                                                     own.height)};
    };
    if (own.held && own.width >= goodStillWidth && own.height >= goodStillHeight) return fallback();

    TMDBEpisodeImagesResponse images;
    try {
        images = client_.fetchEpisodeImages(series.id, season.seasonNumber, episode.episodeNumber, language,
                                            series.isEndedOrCancelled(), bypassCache, stop);
    } catch (const std::exception&) {
        return fallback();
    }
    const auto all = TMDBMetadataMapper::artworkCandidates(images.stills);
    // Two rankings of the same stills: this one is returned for the user to choose from, the next
    // gives the order in which betterStill downloads.
    auto picker = ArtworkRanker::rankForPicker(all, ArtworkSlotKind::landscape, language, series.originalLanguage, true);
    const auto tryList = ArtworkRanker::rank(all, ArtworkSlotKind::landscape, language, series.originalLanguage, true);
    auto better = betterStill(own, episode, all, tryList, download);
    // The asset may be empty while candidates are present, when neither the own still nor a listed
    // one qualified.
    return ResolvedEpisodeStill{.asset = better ? std::move(better) : own.held, .candidates = std::move(picker)};
}

} // namespace tessary
