/*
 * Clears, ranks and downloads the TMDB pictures of a film or an episode. The build functions turn
 * TMDB details into a bundle of candidate lists per slot, and the populate functions download from
 * those lists into the metadata. The clear functions remove what an earlier match left, going by
 * the source label on each picture. For episodes, applyEpisodeArtwork runs these steps in order
 * and shares resolved stills across a batch through a map owned by its caller. A protected slot
 * kind is neither cleared nor overwritten, yet its candidates are still built and returned.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Artwork/ArtworkRanker.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/MediaMetadata.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <array>
#include <fmt/format.h>

namespace tessary {

namespace {

using SlotSet = std::set<ArtworkSlotKind>;

// Removes a picture that a TMDB match put there, unless its slot kind is protected.
void clearTMDBPicture(std::optional<ArtworkAsset>& picture, ArtworkSlotKind kind, const SlotSet& editedSlots) {
    // The label is what tells a TMDB picture from one of another origin, so a picture with a
    // different label stays even when its slot is unprotected.
    if (editedSlots.contains(kind) || !picture) return;
    if (picture->sourceLabel == TMDBMatcher::pictureSourceLabel) picture.reset();
}

// Returns a reference into the set, so callers can both reset and assign through it. Kinds without
// a case of their own fall through to clearlogo, so a new item slot needs its own case here or it
// would overwrite the logo.
std::optional<ArtworkAsset>& itemSlot(ArtworkSet& artwork, ArtworkSlotKind kind) {
    switch (kind) {
    case ArtworkSlotKind::poster:
        return artwork.poster;
    case ArtworkSlotKind::fanart:
        return artwork.fanart;
    case ArtworkSlotKind::landscape:
        return artwork.landscape;
    default:
        return artwork.clearlogo;
    }
}

// A folder bundle is addressed here by three kinds only. Passing landscape would return the
// clearlogo slot, so callers keep to seriesKinds.
std::optional<ArtworkAsset>& folderSlot(FolderArtworkBundle& bundle, ArtworkSlotKind kind) {
    switch (kind) {
    case ArtworkSlotKind::poster:
        return bundle.poster;
    case ArtworkSlotKind::fanart:
        return bundle.fanart;
    default:
        return bundle.clearlogo;
    }
}

// Landscape is left out because folderSlot has no case for it, and because an episode's landscape
// slot holds its own still rather than a series picture.
constexpr std::array seriesKinds{ArtworkSlotKind::poster, ArtworkSlotKind::fanart, ArtworkSlotKind::clearlogo};

std::vector<ArtworkCandidate> ranked(const std::vector<ArtworkCandidate>& candidates, ArtworkSlotKind slot,
                                     std::string_view language, const std::optional<std::string>& originalLanguage) {
    return ArtworkRanker::rankForPicker(candidates, slot, language, originalLanguage, false);
}

const std::vector<ArtworkCandidate>* listFor(const LookupArtworkBundle::CandidatesBySlot& lists,
                                             ArtworkSlotKind slot) {
    // A slot that was never filled gives null, while one built with an empty list gives a pointer
    // to that empty list. The pointer refers into the map, so the bundle must outlive its use.
    const auto found = lists.find(slot);
    return found == lists.end() ? nullptr : &found->second;
}

} // namespace

// ---- Film

void TMDBMatcher::clearOnlineFilmArtwork(MediaMetadata& metadata, const SlotSet& editedSlots) {
    auto& artwork = metadata.artwork;
    for (const auto kind : {ArtworkSlotKind::poster, ArtworkSlotKind::fanart, ArtworkSlotKind::landscape,
                            ArtworkSlotKind::clearlogo}) {
        clearTMDBPicture(itemSlot(artwork, kind), kind, editedSlots);
    }
    // populateFilmArtwork writes only the four item slots, so TMDB series and season pictures
    // still here from an earlier episode match would otherwise stay on a film.
    if (artwork.seriesArt) {
        for (const auto kind : seriesKinds) clearTMDBPicture(folderSlot(*artwork.seriesArt, kind), kind, editedSlots);
    }
    if (artwork.seasonArt) clearTMDBPicture(artwork.seasonArt->poster, ArtworkSlotKind::poster, editedSlots);
}

LookupArtworkBundle TMDBMatcher::buildFilmArtworkBundle(const TMDBMovieDetail& movie, std::string_view language) {
    using TMDBMetadataMapper::artworkCandidates;
    const auto posters = artworkCandidates(movie.images, ArtworkSlotKind::poster, movie.posterPath);
    const auto backdrops = artworkCandidates(movie.images, ArtworkSlotKind::fanart, movie.backdropPath);
    const auto logos = artworkCandidates(movie.images, ArtworkSlotKind::clearlogo, std::nullopt);
    // The landscape slot offers the same backdrops, ranked by its own preferences.
    auto landscapes = backdrops;
    // The copies must carry the landscape kind before ranking, as they were made as fanart
    // candidates.
    for (auto& candidate : landscapes) candidate.slot = ArtworkSlotKind::landscape;

    const auto& original = movie.originalLanguage;
    LookupArtworkBundle bundle;
    bundle.filmOrEpisodeCandidates[ArtworkSlotKind::poster] = ranked(posters, ArtworkSlotKind::poster, language, original);
    bundle.filmOrEpisodeCandidates[ArtworkSlotKind::fanart] = ranked(backdrops, ArtworkSlotKind::fanart, language, original);
    bundle.filmOrEpisodeCandidates[ArtworkSlotKind::landscape] =
        ranked(landscapes, ArtworkSlotKind::landscape, language, original);
    bundle.filmOrEpisodeCandidates[ArtworkSlotKind::clearlogo] =
        ranked(logos, ArtworkSlotKind::clearlogo, language, original);
    bundle.originalLanguage = original;
    return bundle;
}

void TMDBMatcher::populateFilmArtwork(const LookupArtworkBundle& bundle, MediaMetadata& into,
                                      const SlotSet& editedSlots, std::stop_token stop) {
    for (const auto kind : {ArtworkSlotKind::poster, ArtworkSlotKind::fanart, ArtworkSlotKind::landscape,
                            ArtworkSlotKind::clearlogo}) {
        if (editedSlots.contains(kind)) continue;
        // When no picture is obtained, the slot keeps what it had. A stale TMDB picture therefore
        // goes away only if clearOnlineFilmArtwork ran first.
        if (auto picture = downloadFirstAvailable(listFor(bundle.filmOrEpisodeCandidates, kind), kind, stop)) {
            itemSlot(into.artwork, kind) = std::move(picture);
        }
    }
}

// ---- Episode

void TMDBMatcher::clearOnlineEpisodeArtwork(MediaMetadata& metadata, const SlotSet& editedSlots,
                                            EpisodeArtworkClearing clearing) {
    auto& artwork = metadata.artwork;
    if (clearing.episode) clearTMDBPicture(artwork.landscape, ArtworkSlotKind::landscape, editedSlots);
    if (clearing.series) {
        // populateEpisodeArtwork stores each series picture both in the folder bundle and on the
        // item, so both copies are cleared together. The item copy is cleared even when there is
        // no folder bundle.
        for (const auto kind : seriesKinds) {
            if (artwork.seriesArt) clearTMDBPicture(folderSlot(*artwork.seriesArt, kind), kind, editedSlots);
            clearTMDBPicture(itemSlot(artwork, kind), kind, editedSlots);
        }
    }
    // Season art shares the poster kind with the item and the series, so protecting poster keeps
    // all three posters.
    if (clearing.season && artwork.seasonArt) {
        clearTMDBPicture(artwork.seasonArt->poster, ArtworkSlotKind::poster, editedSlots);
    }
}

LookupArtworkBundle TMDBMatcher::buildEpisodeArtworkBundle(const TMDBSeriesDetail& series,
                                                           const TMDBSeasonDetail& season,
                                                           const TMDBEpisodeDetail& episode,
                                                           std::string_view language) {
    using TMDBMetadataMapper::artworkCandidates;
    const auto& original = series.originalLanguage;
    LookupArtworkBundle bundle;
    // The episode's own still path is the only source here, so this list is not ranked.
    // applyEpisodeArtwork may replace it with the resolved candidates.
    bundle.filmOrEpisodeCandidates[ArtworkSlotKind::landscape] =
        artworkCandidates(std::nullopt, ArtworkSlotKind::landscape, episode.stillPath);
    const auto seriesList = [&](ArtworkSlotKind kind, const std::optional<std::string>& fallback) {
        bundle.seriesCandidates[kind] = ranked(artworkCandidates(series.images, kind, fallback), kind, language, original);
    };
    seriesList(ArtworkSlotKind::poster, series.posterPath);
    seriesList(ArtworkSlotKind::fanart, series.backdropPath);
    seriesList(ArtworkSlotKind::clearlogo, std::nullopt);
    bundle.seasonCandidates[ArtworkSlotKind::poster] =
        ranked(artworkCandidates(season.images, ArtworkSlotKind::poster, season.posterPath), ArtworkSlotKind::poster,
               language, original);
    bundle.originalLanguage = original;
    return bundle;
}

void TMDBMatcher::populateEpisodeArtwork(const std::optional<ArtworkAsset>& resolvedStill,
                                         const LookupArtworkBundle& bundle, MediaMetadata& into,
                                         const SlotSet& editedSlots, std::stop_token stop) {
    auto& artwork = into.artwork;
    if (!editedSlots.contains(ArtworkSlotKind::landscape) && resolvedStill) artwork.landscape = resolvedStill;

    // The series' pictures go into its folder bundle and stand for the item too.
    FolderArtworkBundle seriesArt = artwork.seriesArt.value_or(FolderArtworkBundle{});
    for (const auto kind : seriesKinds) {
        if (editedSlots.contains(kind)) continue;
        if (auto picture = downloadFirstAvailable(listFor(bundle.seriesCandidates, kind), kind, stop)) {
            // Copy first, move second: the folder and the item each need the picture, and
            // reversing the order would leave the folder with a moved-from value.
            folderSlot(seriesArt, kind) = picture;
            itemSlot(artwork, kind) = std::move(picture);
        }
    }
    // The working copy began from the existing bundle, so kinds that were skipped or not
    // downloaded keep their pictures. It is stored even if nothing arrived, so seriesArt is set
    // afterwards, perhaps with empty slots.
    artwork.seriesArt = std::move(seriesArt);

    FolderArtworkBundle seasonArt = artwork.seasonArt.value_or(FolderArtworkBundle{});
    if (!editedSlots.contains(ArtworkSlotKind::poster)) {
        if (auto picture =
                downloadFirstAvailable(listFor(bundle.seasonCandidates, ArtworkSlotKind::poster), ArtworkSlotKind::poster,
                                       stop)) {
            seasonArt.poster = std::move(picture);
        }
    }
    artwork.seasonArt = std::move(seasonArt);
}

LookupArtworkBundle TMDBMatcher::applyEpisodeArtwork(const EpisodeArtworkRequest& request, MediaMetadata& into,
                                                     const SlotSet& protectedSlots, ResolvedStills& resolvedStills,
                                                     std::stop_token stop) {
    const auto clearing = request.clearing;
    // Clearing has to come before populating, or it could remove pictures that were just
    // downloaded. It also runs when no bytes are wanted, in which case the slots stay empty and
    // only the candidates are returned.
    if (clearing.series || clearing.season || clearing.episode) {
        clearOnlineEpisodeArtwork(into, protectedSlots, clearing);
    }
    auto bundle = buildEpisodeArtworkBundle(request.series, request.season, request.episode, request.language);
    if (!request.fetchArtworkBytes) return bundle;

    // One resolution per episode per batch, whatever it found.
    const auto key = fmt::format("{}#{}#{}", request.series.id, request.seasonNumber, request.episodeNumber);
    auto found = resolvedStills.find(key);
    if (found == resolvedStills.end()) {
        auto still = resolveEpisodeStill(request.series, request.season, request.episode, request.language,
                                         request.bypassCache, stop);
        found = resolvedStills.emplace(key, std::move(still)).first;
    }
    const auto& still = found->second;
    // The list is copied, not moved, because the map entry must stay whole for later requests for
    // the same episode. If resolving gave no candidates, the single still from the bundle remains
    // on offer.
    if (!still.candidates.empty()) bundle.filmOrEpisodeCandidates[ArtworkSlotKind::landscape] = still.candidates;
    populateEpisodeArtwork(still.asset, bundle, into, protectedSlots, std::move(stop));
    return bundle;
}

} // namespace tessary
