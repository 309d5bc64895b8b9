#include "Lookup/TMDBMatcher.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <algorithm>
#include <exception>

namespace tessary {

namespace {

// Cast photos come at a size fit for a portrait, whatever size the stored address names.
constexpr std::string_view castPhotoSize = "h632";

// The cast lists looked at, item first.
std::vector<std::vector<CastMember>*> castLists(MediaMetadata& metadata) {
    std::vector<std::vector<CastMember>*> lists{&metadata.item.cast};
    if (metadata.collection) lists.push_back(&metadata.collection->cast);
    return lists;
}

// A member with a picture address and no photo yet.
bool awaitsPhoto(const CastMember& member) { return !member.photo && member.thumbURL; }

// The distinct addresses of members without a photo, in first-seen order.
std::vector<std::string> missingPhotoAddresses(MediaMetadata& metadata) {
    std::vector<std::string> addresses;
    for (const auto* list : castLists(metadata)) {
        for (const auto& member : *list) {
            if (!awaitsPhoto(member)) continue;
            if (std::find(addresses.begin(), addresses.end(), *member.thumbURL) == addresses.end()) {
                addresses.push_back(*member.thumbURL);
            }
        }
    }
    return addresses;
}

} // namespace

bool TMDBMatcher::castPhotosMissing(const MediaMetadata& metadata) {
    const auto missing = [](const std::vector<CastMember>& cast) {
        return std::ranges::any_of(cast, awaitsPhoto);
    };
    return missing(metadata.item.cast) || (metadata.collection && missing(metadata.collection->cast));
}

MediaMetadata TMDBMatcher::fillMissingCastPhotos(const MediaMetadata& metadata, std::stop_token stop) {
    MediaMetadata filled = metadata;
    const auto addresses = missingPhotoAddresses(filled);
    if (addresses.empty()) return filled;

    // The address comes from tags and NFO files: only its last component is
    // taken, and always asked of TMDB's picture service.
    std::vector<std::string> filePaths;
    std::vector<std::size_t> asked; // the address of each file path
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        if (!WebAddress::components(addresses[index])) continue;
        if (auto filePath = TMDBMetadataMapper::tmdbFilePath(addresses[index])) {
            filePaths.push_back(std::move(*filePath));
            asked.push_back(index);
        }
    }
    std::vector<std::optional<ArtworkAsset>> photos(addresses.size());
    try {
        auto pictures = client_.fetchImages(filePaths, castPhotoSize, castPhotoDownloadsAtOnce, std::move(stop));
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i]) photos[asked[i]] = TMDBMatcherDetail::pictureOf(std::move(*pictures[i]));
        }
    } catch (const std::exception&) {
        // Stopped before it began: no photo.
    }

    for (auto* list : castLists(filled)) {
        for (auto& member : *list) {
            if (!awaitsPhoto(member)) continue;
            const auto at = std::find(addresses.begin(), addresses.end(), *member.thumbURL);
            if (at != addresses.end()) member.photo = photos[static_cast<std::size_t>(at - addresses.begin())];
        }
    }
    return filled;
}

} // namespace tessary
