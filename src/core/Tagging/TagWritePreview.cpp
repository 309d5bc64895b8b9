#include "Tagging/TagWritePreview.hpp"

#include <algorithm>

namespace tessary {

namespace {

// "1 NFO", "2 NFOs", "0 NFOs": the number and the word agree.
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
        // Only the files a save creates or replaces count: one unchanged NFO is not "1 NFO".
        const auto written = std::count_if(nfoFiles.begin(), nfoFiles.end(), [](const PlannedSidecarFile& file) {
            return file.action == SidecarFileAction::create || file.action == SidecarFileAction::replace;
        });
        parts.push_back(counted(written, "NFO", "NFOs"));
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
