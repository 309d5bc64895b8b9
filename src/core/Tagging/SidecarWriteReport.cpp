/*
 * Turns the counts of written and skipped files into one line for the user; the member form passes
 * the sizes of its lists to the static form, so both word it alike.
 */
#include "Tagging/SidecarWriteReport.hpp"

#include <string>

namespace tessary {

std::optional<std::string> SidecarWriteReport::outcomeSummary(std::int64_t written, std::int64_t skipped) {
    std::string summary;
    if (written >= 1) {
        summary = std::to_string(written) + " sidecar " + (written == 1 ? "file" : "files") + " saved";
    }
    if (skipped >= 1) {
        // The separator needs a saved part before it: 0 written and 2 skipped gives "2 existing
        // files left as they were" with no leading "; ".
        if (!summary.empty()) summary += "; ";
        summary +=
            std::to_string(skipped) + " existing " + (skipped == 1 ? "file left as it was" : "files left as they were");
    }
    if (summary.empty()) return std::nullopt;
    return summary;
}

std::optional<std::string> SidecarWriteReport::outcomeSummary() const {
    return outcomeSummary(static_cast<std::int64_t>(writtenURLs.size()),
                          static_cast<std::int64_t>(skippedExistingURLs.size()));
}

} // namespace tessary
