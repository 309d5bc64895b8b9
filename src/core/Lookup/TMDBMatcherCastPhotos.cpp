#include "Lookup/TMDBMatcher.hpp"

#include "Lookup/TMDBMatcherInternal.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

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

std::optional<ArtworkAsset> TMDBMatcher::downloadCastPhoto(const std::string& address, std::stop_token stop) {
    // The address comes from tags and NFO files: only its last component is
    // taken, and always asked of TMDB's picture service.
    if (!WebAddress::components(address)) return std::nullopt;
    const auto filePath = TMDBMetadataMapper::tmdbFilePath(address);
    if (!filePath) return std::nullopt;
    Bytes bytes;
    try {
        bytes = client_.fetchImage(*filePath, castPhotoSize, std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return TMDBMatcherDetail::pictureOf(std::move(bytes));
}

MediaMetadata TMDBMatcher::fillMissingCastPhotos(const MediaMetadata& metadata, std::stop_token stop,
                                                 std::size_t helperThreads) {
    MediaMetadata filled = metadata;
    const auto addresses = missingPhotoAddresses(filled);
    if (addresses.empty()) return filled;

    // Each worker takes the next address until none is left; every slot of
    // photos is written by one worker only, and read after all have joined.
    std::vector<std::optional<ArtworkAsset>> photos(addresses.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < addresses.size(); index = next++) {
            photos[index] = downloadCastPhoto(addresses[index], stop);
        }
    };
    {
        // This thread downloads too.
        const std::size_t helpers =
            std::min(helperThreads == Cores::ownChoice ? castPhotoDownloadsAtOnce - 1 : helperThreads,
                     addresses.size() - 1);
        std::vector<std::jthread> workers;
        workers.reserve(helpers);
        try {
            for (std::size_t i = 0; i < helpers; ++i) workers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads: the workers there are and this thread do it all.
        }
        work();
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
