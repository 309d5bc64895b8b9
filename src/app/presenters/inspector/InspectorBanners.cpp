/*
 * Turns one queued file's state into the plain values that the inspector's header and its writing,
 * finished, error and extra banners show. Each view function reads the item and returns a fresh
 * struct, with no state kept between calls, so a caller builds the view again after the item
 * changes. Small text helpers feed these functions: the header gathers its subtitle and encoding
 * note, and the writing card its percentage. Optional facts are left out or replaced by fallback
 * wording.
 */
#include "presenters/inspector/InspectorBanners.hpp"

#include "presenters/ViewText.hpp"
#include "presenters/design/Formatting.hpp"

#include "model/UnreadFile.hpp"

#include "Model/ByteCountText.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Tagging/SidecarWriteReport.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace tessary {
namespace {

// Adds a plain "s" for every count but 1, so 0 gives "0 tracks" and 1 gives "1 track"; a noun with
// an irregular plural would come out wrong.
std::string counted(std::int64_t count, std::string_view noun) {
    std::string text = std::to_string(count) + " " + std::string(noun);
    if (count != 1) text += "s";
    return text;
}

// "%.1f s" without the process locale.
std::string secondsText(double seconds) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                      std::chars_format::fixed, 1);
    // Digits that overrun the buffer make to_chars fail, and the text falls back to zero.
    if (result.ec != std::errc{}) return "0.0 s";
    // to_chars writes no terminating null, so the string must end at result.ptr; 12.34 becomes
    // "12.3 s".
    return std::string(buffer.data(), result.ptr) + " s";
}

} // namespace

std::string headerSubtitle(const QueuedFileItem& item) {
    std::vector<std::string> parts;
    if (const auto& mkv = item.parsedMKV) {
        if (mkv->fileSize != 0) parts.push_back(ByteCountText::fileStyle(mkv->fileSize));
        // The checks run left to right so that neither optional is read while empty; a zero or
        // negative length adds no part.
        if (mkv->info && mkv->info->durationSeconds && *mkv->info->durationSeconds > 0) {
            parts.push_back(design::formatDuration(*mkv->info->durationSeconds));
        }
        if (!mkv->tracks.empty()) parts.push_back(counted(static_cast<std::int64_t>(mkv->tracks.size()), "track"));
        if (mkv->chapters.count > 0) parts.push_back(counted(mkv->chapters.count, "chapter"));
        if (mkv->info && mkv->info->title && !mkv->info->title->empty()) {
            parts.push_back("Current title: \u201C" + *mkv->info->title + "\u201D");
        }
    }
    // Added unconditionally, so the subtitle has text even for a file that has not been parsed.
    parts.emplace_back("Video and audio stay untouched");
    return ViewText::joinedParts(parts);
}

std::optional<std::string> nameEncodingNote(const std::filesystem::path& url) {
    const PlexNameParser::NamesNotUTF8 names = PlexNameParser::namesNotUTF8(url);
    const std::string_view reading = "Windows-1252 to guess its details.";
    // Tested before the single cases, since either of them would also match here and name only
    // half of the problem.
    if (names.fileName && names.folderName) {
        return "This file's name and a folder name above it aren't UTF-8, so Tessary read them as " +
               std::string(reading);
    }
    if (names.fileName) return "This file's name isn't UTF-8, so Tessary read it as " + std::string(reading);
    if (names.folderName) {
        return "A folder name above this file isn't UTF-8, so Tessary read it as " + std::string(reading);
    }
    return std::nullopt;
}

InspectorHeaderView inspectorHeaderView(const QueuedFileItem& item) {
    // Extras wear the tag colours and every other kind the blue chip; an empty badge text becomes
    // an absent badge.
    const bool extra = item.metadata.kind.isExtra();
    const std::string badge = item.badgeText();
    return {
        .fileName = item.url.filename().string(),
        .badgeText = badge.empty() ? std::nullopt : std::optional(badge),
        .badgeForeground = extra ? design::Token::tag : design::Token::blueChipFg,
        .badgeBackground = extra ? design::Token::tagBg : design::Token::blueChipBg,
        .subtitle = headerSubtitle(item),
        .nameNote = nameEncodingNote(item.url),
    };
}

std::string writePercentText(double progress) {
    // NaN would pass through the clamp and make the cast to int undefined, so it is replaced
    // first. Infinity also reads as "0%".
    if (!std::isfinite(progress)) progress = 0;
    // Clamping first keeps the result within 0 to 100. Rounding means 0.996 already shows "100%",
    // before the write has ended.
    const double percent = std::round(std::clamp(progress, 0.0, 1.0) * 100);
    return std::to_string(static_cast<int>(percent)) + "%";
}

WritingCardView writingCardView(const QueuedFileItem& item, bool isStoppingBatch) {
    // Until a stage is set, a placeholder stage supplies both the spoken step and the shown line.
    const WriteStageText stage = item.writeStage.value_or(WriteStageText{.stage = "Preparing to write…"});
    return {
        .stage = stage.stage,
        .stageText = stage.line(),
        .percentText = writePercentText(item.writeProgress),
        .progress = item.writeProgress,
        .notice = isStoppingBatch
                      ? "Stopping after this file finishes safely. Remaining files won't be saved."
                      : "A recovery backup is stored until every video and audio packet is verified unchanged.",
    };
}

FinishedBannerView finishedBannerView(const QueuedFileItem& item) {
    const std::string duration = item.writeDuration ? secondsText(*item.writeDuration) : "under a second";
    // Without a summary of the sidecars, their sentence is dropped whole, so no stray full stop is
    // left in the detail.
    const auto summary = SidecarWriteReport::outcomeSummary(item.writtenSidecarCount, item.skippedSidecarCount);
    std::string detail = summary ? "Updated MKV file. " + *summary + ". Video and audio verified unchanged."
                                 : "Updated MKV file. Video and audio verified unchanged.";
    if (item.editsMissedSave) detail += " " + std::string(editsWaitText) + ".";
    // The output path wins when there is one; otherwise the queued file's own path is revealed.
    return {
        .title = "Saved and verified in " + duration,
        .detail = std::move(detail),
        .revealPath = item.outputURL.value_or(item.url),
    };
}

ErrorBannerView errorBannerView(const QueuedFileItem& item, bool isWritingBatch) {
    std::optional<std::string> copied;
    // Empty details count as none. The file name goes first so that pasted details still tell
    // which file they belong to.
    if (item.errorTechnicalDetails && !item.errorTechnicalDetails->empty()) {
        copied = item.url.filename().string() + "\n" + *item.errorTechnicalDetails;
    }
    // Title and message fall back separately, so an item with only one of them set mixes its own
    // text with the default. A failed read keeps Try Again off, as does a running batch.
    return {
        .title = item.errorTitle.value_or("Writing stopped \u2014 original file was restored"),
        .message = item.errorMessage.value_or(
            "Tessary stopped writing and restored your original file so nothing was lost."),
        .copiedDetails = std::move(copied),
        .revealPath = item.url,
        .tryAgainEnabled = !isWritingBatch && !failedToRead(item),
    };
}

// Each phrase carries its own article because it is placed straight after "Recognised as".
std::string_view extraCategoryPhrase(ExtraCategory category) noexcept {
    switch (category) {
    case ExtraCategory::behindTheScenes: return "a behind-the-scenes extra";
    case ExtraCategory::deletedScene: return "a deleted scene";
    case ExtraCategory::featurette: return "a featurette";
    case ExtraCategory::interview: return "an interview";
    case ExtraCategory::scene: return "a scene extra";
    case ExtraCategory::short_: return "a short";
    case ExtraCategory::trailer: return "a trailer";
    case ExtraCategory::other: return "an extra";
    }
    // Reached only by a value outside the enumerators.
    return "an extra";
}

std::string extraBannerText(const MediaKind& kind) {
    if (const auto* cut = kind.asTVAlternateCut()) {
        return "Recognised as an alternative version (" + cut->versionLabel +
               "). Tessary embeds the full episode details and landscape still, plus a sidecar still \u2014 no NFO "
               "file is written so Kodi won't add it as a duplicate episode.";
    }
    if (const auto* extra = kind.asExtra()) {
        // A film trailer whose parent is titled "X" reads "Recognised as a trailer for X. Tessary
        // saves film details and a landscape still…"; without a parent the "for" part is skipped.
        std::string text = "Recognised as " + std::string(extraCategoryPhrase(extra->category));
        if (extra->parentRef) text += " for " + extra->parentRef->title;
        text += ". Tessary saves ";
        text += extra->scope == ExtraScope::film ? "film details" : "series and season details";
        text += " and a landscape still inside the file, plus a single sidecar still beside it \u2014 no NFO file is "
                "written so Plex stays clean and Kodi won't list it as a duplicate episode.";
        return text;
    }
    return {};
}

} // namespace tessary
