/*
 * Turns the picture lists of a TMDB answer into artwork candidates. Both public overloads pass
 * their list to candidatesFrom, which keeps its order and drops repeated paths and paths without
 * an address. The overload for a whole picture block first chooses the list with sourceList. It
 * turns to the fallback path only when no candidate came out, which also covers a list whose
 * pictures were all dropped.
 */
#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <set>

namespace tessary::TMDBMetadataMapper {

namespace {

constexpr std::string_view sourceID = "tmdb";
// Candidates are always the full picture; the picker and the download scale it.
constexpr std::string_view candidateSize = "original";

std::vector<ArtworkCandidate> candidatesFrom(const std::vector<TMDBImageItem>& pictures, ArtworkSlotKind slot,
                                             std::string_view idPrefix) {
    std::vector<ArtworkCandidate> candidates;
    // Holds views into the pictures' own paths, which outlive this set.
    std::set<std::string_view> seen;
    for (const auto& picture : pictures) {
        // A path counts as seen before its address is tried, so the size, language and votes come
        // from its first picture, and a repeated unusable path is not tried again.
        if (!seen.insert(picture.filePath).second) continue;
        auto address = TMDBClient::imageURL(picture.filePath, candidateSize);
        if (!address) continue;
        // The prefix and the path make the identifier: "tmdb:still:" and "/a.jpg" give
        // "tmdb:still:/a.jpg". An unknown width or height becomes 0, while absent votes stay
        // absent.
        candidates.push_back({
            .id = std::string(idPrefix) + picture.filePath,
            .sourceID = std::string(sourceID),
            .slot = slot,
            .imageURL = std::move(*address),
            .language = Text::nonEmptyTrimmingWhitespaceAndNewlines(picture.iso639_1),
            .width = picture.width.value_or(0),
            .height = picture.height.value_or(0),
            .voteAverage = picture.voteAverage,
            .voteCount = picture.voteCount,
        });
    }
    return candidates;
}

// The result points into images and must not outlive it. It has two ways of saying no: a null
// pointer when the slot has no list at all, and a pointer to an empty optional when the answer
// left the list out.
const std::optional<std::vector<TMDBImageItem>>* sourceList(const TMDBImagesBlock& images, ArtworkSlotKind slot) {
    switch (slot) {
    case ArtworkSlotKind::poster: return &images.posters;
    case ArtworkSlotKind::fanart:
    case ArtworkSlotKind::landscape:
        // An empty stills list counts as a missing one, so the backdrops still get their turn.
        return images.stills && !images.stills->empty() ? &images.stills : &images.backdrops;
    case ArtworkSlotKind::clearlogo: return &images.logos;
    case ArtworkSlotKind::banner:
    case ArtworkSlotKind::discArt:
    case ArtworkSlotKind::square:
    case ArtworkSlotKind::episodeBackdrop: return nullptr;
    }
    return nullptr;
}

std::optional<ArtworkCandidate> fallbackCandidate(std::string_view fallbackPath, ArtworkSlotKind slot) {
    // The trimmed path goes into both the address and the identifier, which has the same form as
    // for a listed picture, so a path gets the same identifier by either way.
    const std::string path = Text::trimmingWhitespaceAndNewlines(fallbackPath);
    auto address = TMDBClient::imageURL(path, candidateSize);
    if (!address) return std::nullopt;
    // The sizes below are nominal, 2:3 for a poster and 16:9 for the rest, as only a path is known
    // here.
    const bool isPoster = slot == ArtworkSlotKind::poster;
    return ArtworkCandidate{
        .id = "tmdb:" + std::string(rawValue(slot)) + ":" + path,
        .sourceID = std::string(sourceID),
        .slot = slot,
        .imageURL = std::move(*address),
        .language = std::nullopt,
        .width = isPoster ? 1000 : 1280,
        .height = isPoster ? 1500 : 720,
        .voteAverage = std::nullopt,
        .voteCount = std::nullopt,
    };
}

} // namespace

std::vector<ArtworkCandidate> artworkCandidates(const std::optional<TMDBImagesBlock>& images, ArtworkSlotKind slot,
                                                std::optional<std::string_view> fallbackPath) {
    std::vector<ArtworkCandidate> candidates;
    if (images) {
        const auto* list = sourceList(*images, slot);
        if (list != nullptr && *list) {
            candidates = candidatesFrom(**list, slot, "tmdb:" + std::string(rawValue(slot)) + ":");
        }
    }
    // A slot without a list can still get the fallback: a banner with the path "/b.jpg" gives one
    // candidate of 1280 x 720.
    if (candidates.empty() && fallbackPath) {
        if (auto fallback = fallbackCandidate(*fallbackPath, slot)) candidates.push_back(std::move(*fallback));
    }
    return candidates;
}

std::vector<ArtworkCandidate> artworkCandidates(const std::optional<std::vector<TMDBImageItem>>& stills) {
    if (!stills) return {};
    return candidatesFrom(*stills, ArtworkSlotKind::landscape, "tmdb:still:");
}

} // namespace tessary::TMDBMetadataMapper
