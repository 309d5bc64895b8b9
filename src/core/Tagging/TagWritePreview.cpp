#include "Tagging/TagWritePreview.hpp"

#include <algorithm>

namespace tessary {

namespace {

// "1 NFO", "2 NFOs": the number and the word agree.
std::string counted(std::int64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

} // namespace

std::string FetchedSidecarPreview::fileName() const { return url.filename().native(); }

std::string FetchedSidecarPreview::relativeLabel() const {
    return url.parent_path().filename().native() + "/" + fileName();
}

std::int64_t TagWritePreview::totalArtworkCount() const noexcept {
    return static_cast<std::int64_t>(artworkFiles.size() + fetchedCastPhotos.size());
}

std::string TagWritePreview::summaryChipText() const {
    std::vector<std::string> parts;
    if (embedded.enabled) parts.emplace_back("In file");
    if (!embedded.renamedChapters.empty()) {
        parts.push_back(counted(static_cast<std::int64_t>(embedded.renamedChapters.size()), "chapter renamed",
                                "chapters renamed"));
    }
    if (!nfoFiles.empty()) {
        // Every planned NFO, whatever its action, as the card lists them and as the
        // pictures are counted: a listed "Same" file is never "0 NFOs".
        parts.push_back(counted(static_cast<std::int64_t>(nfoFiles.size()), "NFO", "NFOs"));
    } else if (noNFOReason) {
        parts.emplace_back("no NFO");
    }
    if (const std::int64_t pictures = totalArtworkCount(); pictures > 0) {
        parts.push_back(counted(pictures, "sidecar image", "sidecar images"));
    }
    if (parts.empty()) return "Nothing selected to write";
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) text += " \u00B7 " + parts[i];
    return text;
}

} // namespace tessary
