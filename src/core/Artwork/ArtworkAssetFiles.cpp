/*
 * Turns a picture file into an artwork asset. It tries the normalised form first, then the
 * original bytes with their inspected type and size, and last the bytes typed by file name with no
 * size. fromFile lets exceptions through, while loaded turns them into an absent result.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "Model/ArtworkAsset.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/Text.hpp"


namespace tessary {

// Lower case and without dots, so an extension must be brought to that form before it is looked
// up.
const std::set<std::string>& ArtworkAsset::imageFileExtensions() {
    static const std::set<std::string> extensions{"jpg", "jpeg", "png", "webp", "avif", "heic",
                                                  "heif", "tif", "tiff", "gif", "bmp"};
    return extensions;
}

ArtworkAsset ArtworkAsset::fromFile(const std::filesystem::path& path) {
    Bytes data = LocalFileAccessGateway{}.readData(path);
    const std::string label = Text::nfc(path.filename().string());
    if (auto normalised = ArtworkProcessor::normalised(data))
        return {.data = std::move(normalised->data), .mimeType = std::move(normalised->mimeType),
                .width = normalised->width, .height = normalised->height, .sourceLabel = label};
    // `data` is still whole here, since it is moved only in a return.
    if (const auto dimensions = ArtworkProcessor::inspect(data))
        return {.data = std::move(data), .mimeType = dimensions->mimeType, .width = dimensions->width,
                .height = dimensions->height, .sourceLabel = label};
    // Not a picture we can read: kept as it is, typed by its name.
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // "Cover.PNG" gives "png" and so image/png; a name without an extension falls to image/jpeg.
    const bool png = Text::lowercased(extension) == "png";
    return {.data = std::move(data), .mimeType = png ? "image/png" : "image/jpeg", .width = std::nullopt,
            .height = std::nullopt, .sourceLabel = label};
}

std::optional<ArtworkAsset> ArtworkAsset::loaded(const std::filesystem::path& from) noexcept {
    try {
        return fromFile(from);
    } catch (...) {
        return std::nullopt; // a picture that cannot be loaded is simply not offered
    }
}

} // namespace tessary
