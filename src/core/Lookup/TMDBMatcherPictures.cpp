/*
 * Downloads TMDB pictures and makes them fit their artwork slots. Candidates are first sifted by
 * reported size and file extension, which saves requests; what arrives is then measured from its
 * own bytes, since the report may be missing or wrong. A picture within one percent of the slot's
 * shape is accepted and, if not exact, cropped. Single downloads exist in a throwing and a quiet
 * form, and the search through a list uses the throwing one to tell a missing picture from a
 * failure that ends the search.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <cmath>
#include <exception>

namespace tessary {

namespace {

constexpr std::string_view artworkSize = "original";
constexpr double trimJPEGQuality = 0.92;

// The lower-cased extension of the address's last path component; "" for none.
std::string addressExtension(std::string_view address) {
    const auto last = WebAddress::lastPathComponent(address).value_or("");
    const auto dot = last.rfind('.');
    if (dot == std::string::npos) return {};
    return Text::lowercased(std::string_view(last).substr(dot + 1));
}

// The deviation is relative to the wanted ratio. For a 2:3 shape, 1000 x 1510 is about 0.7 percent
// off and passes, while 1000 x 1520 is about 1.3 percent off and fails.
bool withinOnePercent(std::int64_t width, std::int64_t height, const ArtworkShape& shape) {
    // Keeps a zero height out of the division below; unknown sizes given as 0 fail here too.
    if (width < 1 || height < 1) return false;
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    const double wanted = shape.aspectRatio();
    return std::abs(ratio - wanted) / wanted <= 0.01;
}

// Whether a candidate of a reported size is worth a request for the slot.
bool candidateFits(const ArtworkCandidate& candidate, ArtworkSlotKind slot) {
    if (candidate.width < 1 || candidate.height < 1) return true; // no size reported: only the picture can tell
    const std::string extension = addressExtension(candidate.imageURL);
    // Vector drawings are refused for every slot, as the image layer cannot read them.
    if (extension == "svg") return false;
    const double ratio = static_cast<double>(candidate.width) / static_cast<double>(candidate.height);
    switch (slot) {
    case ArtworkSlotKind::square:
        return ratio >= 0.95 && ratio <= 1.05;
    case ArtworkSlotKind::banner:
        // A 1000 x 185 banner has a ratio of about 5.4 and passes.
        return ratio >= 4.8 && ratio <= 6.0;
    case ArtworkSlotKind::clearlogo:
        return extension == "png";
    case ArtworkSlotKind::discArt:
        return ratio >= 0.95 && ratio <= 1.05 && extension == "png";
    default:
        break;
    }
    const auto shape = ArtworkShape::forSlot(slot);
    // A slot without a fixed shape takes any reported size.
    return !shape || withinOnePercent(candidate.width, candidate.height, *shape);
}


} // namespace

std::optional<ArtworkAsset> TMDBMatcherDetail::pictureOf(Bytes bytes) {
    // Type and size come from the bytes themselves, not from what TMDB reported.
    const auto dimensions = ArtworkProcessor::inspect(bytes);
    if (!dimensions) return std::nullopt;
    return ArtworkAsset{.data = std::move(bytes),
                        .mimeType = dimensions->mimeType,
                        .width = dimensions->width,
                        .height = dimensions->height,
                        .sourceLabel = std::string(TMDBMatcher::pictureSourceLabel)};
}

std::optional<ArtworkAsset> TMDBMatcher::downloadRawArtworkAssetThrowing(const ArtworkCandidate& candidate,
                                                                         std::stop_token stop) {
    const auto filePath = TMDBMetadataMapper::tmdbFilePath(candidate.imageURL);
    // An address that is not a TMDB picture path gives no picture, and no request is made.
    if (!filePath) return std::nullopt;
    auto bytes = client_.fetchImage(*filePath, artworkSize, std::move(stop));
    if (bytes.empty()) return std::nullopt;
    return TMDBMatcherDetail::pictureOf(std::move(bytes));
}

std::optional<ArtworkAsset> TMDBMatcher::downloadArtworkAsset(const ArtworkCandidate& candidate,
                                                              std::stop_token stop) {
    try {
        return downloadRawArtworkAssetThrowing(candidate, std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ArtworkAsset> TMDBMatcher::downloadFirstAvailable(const std::vector<ArtworkCandidate>* candidates,
                                                                ArtworkSlotKind slot, std::stop_token stop) {
    if (candidates == nullptr) return std::nullopt;
    // May be absent: such a slot takes the first readable picture as it comes, without measuring
    // or trimming.
    const auto shape = ArtworkShape::forSlot(slot);
    for (const auto& candidate : *candidates) {
        if (!candidateFits(candidate, slot)) continue;
        std::optional<ArtworkAsset> picture;
        try {
            // The token is copied, not moved, because the next candidate needs it as well.
            picture = downloadRawArtworkAssetThrowing(candidate, stop);
        } catch (const TMDBError& error) {
            // A missing file says nothing about the other candidates, so the search goes on.
            if (TMDBMatcherDetail::isNotFound(error)) continue;
            return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt; // a stop, or anything else: later candidates would fare no better
        }
        if (!picture) continue;
        if (!shape) return picture;
        // An unknown width or height becomes 0 and is refused.
        if (!withinOnePercent(picture->width.value_or(0), picture->height.value_or(0), *shape)) continue;
        return trimAssetIfNeeded(*picture, *shape);
    }
    return std::nullopt;
}

// For 2:3, a 1000 x 1500 picture gives 3000 on both sides of the exact test and is returned as it
// is. One of 1000 x 1510 gives 3000 against 3020, lies within one percent and goes on to be
// cropped.
ArtworkAsset TMDBMatcher::trimAssetIfNeeded(const ArtworkAsset& asset, const ArtworkShape& shape) {
    const auto dimensions = ArtworkProcessor::inspect(asset.data);
    if (!dimensions) return asset;
    // Bound by position, so the order of the members in the inspected result matters.
    const auto [width, height, mimeType] = *dimensions;
    if (width < 1 || height < 1) return asset;
    // An exact picture keeps its very bytes: no decoding and encoding again.
    if (width * shape.ratioHeight == height * shape.ratioWidth) return asset;
    if (!withinOnePercent(width, height, shape)) return asset;
    const auto rect = ArtworkCropMath::initialCropRect(width, height, shape);
    if (rect.width == width && rect.height == height) return asset;
    // PNG stays PNG, which keeps transparency; every other type is written as JPEG.
    const auto format = mimeType == "image/png" ? ArtworkProcessor::OutputFormat::png()
                                                : ArtworkProcessor::OutputFormat::jpeg(trimJPEGQuality);
    try {
        auto cut = ArtworkProcessor::crop(asset.data, rect, format);
        return ArtworkAsset{.data = std::move(cut.data),
                            .mimeType = std::move(cut.mimeType),
                            .width = cut.width,
                            .height = cut.height,
                            .sourceLabel = asset.sourceLabel};
    } catch (const std::exception&) {
        return asset;
    }
}

} // namespace tessary
