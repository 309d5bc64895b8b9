/*
 * Turns the state of one queued file into the texts shown for it: its badge, the key and title of
 * its section, and its status line. The status line starts in oneLineSummary, which picks by
 * status; a ready file goes on to readySummary and, while no lookup has been made, to
 * notLookedUpSummary. Badge, rank and section are worked out from the metadata at each call, so
 * they follow an edit at once. Only the chapter rename count is kept between calls.
 */
#include "model/QueuedFileItem.hpp"
#include "model/UnreadFile.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "Model/ByteCountText.hpp"
#include "Tagging/SidecarWriteReport.hpp"

#include <fmt/format.h>

namespace tessary {

namespace {

std::string fileName(const std::filesystem::path& url) { return url.filename().string(); }

// A file without a season counts as season 1, so it shares a section with the files that say
// season 1.
std::int64_t seasonNumber(const MediaMetadata& metadata) {
    return metadata.season ? metadata.season->number : 1;
}

std::string seasonLabel(std::int64_t number) {
    return number == 0 ? std::string("Specials") : fmt::format("Season {}", number);
}

// The film-side name of a section: the film's title or file name, or an extra's parent.
std::optional<std::string> filmSectionName(const QueuedFileItem& item) {
    const MediaKind& kind = item.metadata.kind;
    if (kind.isFilm()) {
        return item.metadata.item.title.empty() ? fileName(item.url) : item.metadata.item.title;
    }
    // An extra takes its parent's title, so an extra of a film titled "Alien" gets the key
    // "FILM|Alien", the same as the film itself. Without a titled parent it goes to a common
    // "Films" section.
    if (const auto* extra = kind.asExtra(); extra && extra->scope == ExtraScope::film) {
        if (extra->parentRef && !extra->parentRef->title.empty()) {
            return extra->parentRef->title;
        }
        return std::string("Films");
    }
    // An absent name is what sends groupKey and groupDisplayTitle to their TV form, also for an
    // extra whose scope is not film.
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += text.empty() ? part : " · " + part;
    }
    return text;
}

} // namespace

std::string WriteStageText::line() const {
    const std::string counted = count ? stage + " (" + *count + ")" : stage;
    return byteCounts ? counted + " \u00B7 " + *byteCounts : counted;
}

QueuedFileItem QueuedFileItem::added(std::filesystem::path url, MediaMetadata firstGuess) {
    QueuedFileItem item;
    item.url = std::move(url);
    if (firstGuess.kind.isExtra()) {
        item.matchStatus = MatchStatus::extra(ExtraMatchInfo{.category = ExtraCategory::other});
    }
    // The copy must come before the move below, which leaves firstGuess unusable. Both records
    // start out equal.
    item.originalMetadata = firstGuess;
    item.metadata = std::move(firstGuess);
    return item;
}

std::string QueuedFileItem::badgeText() const {
    const MediaKind& kind = metadata.kind;
    if (const auto* film = kind.asFilm()) {
        // The edition wins over the version label, and an empty text counts as none, so the badge
        // is never blank here.
        if (film->edition && !film->edition->empty()) {
            return *film->edition;
        }
        if (film->versionLabel && !film->versionLabel->empty()) {
            return *film->versionLabel;
        }
        return "Film";
    }
    if (kind.isTVAlternateCut()) {
        return "Alternative version";
    }
    if (const auto* extra = kind.asExtra()) {
        return std::string(rawValue(extra->category));
    }
    // Both numbers are needed; with only one of them the badge is the plain word. Two digits are a
    // minimum: season 1, episode 100 gives "S01E100".
    if (metadata.season && metadata.item.episodeNumber) {
        return fmt::format("S{:02}E{:02}", metadata.season->number, *metadata.item.episodeNumber);
    }
    return "Episode";
}

int QueuedFileItem::kindRank() const {
    const MediaKind& kind = metadata.kind;
    if (const auto* film = kind.asFilm()) {
        return film->edition || film->versionLabel ? 1 : 0;
    }
    if (kind.isTVAlternateCut()) {
        return 2;
    }
    return kind.isExtra() ? 3 : 0;
}

std::string QueuedFileItem::tvSeriesDisplayLabel() const {
    const auto& collection = metadata.collection;
    std::string label = collection && !collection->title.empty() ? collection->title : "TV Show";
    // The year is part of both the section's key and its title, so two shows with the same title
    // stay apart when their release years differ.
    if (collection && collection->releaseDate) {
        label += fmt::format(" ({})", collection->releaseDate->year);
    }
    return label;
}

std::string QueuedFileItem::groupKey() const {
    if (const auto film = filmSectionName(*this)) {
        return "FILM|" + *film;
    }
    const std::int64_t season = seasonNumber(metadata);
    // Padding to three digits makes the keys of one show compare as text in season order: 002
    // comes before 010, and the specials, 000, come first.
    return fmt::format("TV|{}|{:03}|{}", tvSeriesDisplayLabel(), season, seasonLabel(season));
}

std::string QueuedFileItem::groupDisplayTitle() const {
    if (const auto film = filmSectionName(*this)) {
        return "Film · " + *film;
    }
    return tvSeriesDisplayLabel() + " · " + seasonLabel(seasonNumber(metadata));
}

std::size_t QueuedFileItem::countPlannedChapterRenames() const {
    // An unread file counts as 0 renames, and recountChapters stores that 0 as a real count.
    if (!parsedMKV) return 0;
    // Counted where the structure was read, for a file with neither an import nor typed names.
    if (!chapterImport && chapterNameEdits.empty())
        if (const auto plain = parsedMKV.plainRenames()) return *plain;
    return ChapterImporter::plannedRenameCount(chapterImport, chapterNameEdits, parsedMKV->chapters.editions);
}

void QueuedFileItem::recountChapters() { plannedChapterRenames = countPlannedChapterRenames(); }

std::optional<std::string> QueuedFileItem::chapterPart() const {
    if (!parsedMKV) {
        return std::nullopt;
    }
    // Counted here only for a file the model has not counted (value_or would count it always).
    const std::size_t renames = plannedChapterRenames ? *plannedChapterRenames : countPlannedChapterRenames();
    // No renames means no part at all, so the callers add no separator for it.
    if (renames == 0) {
        return std::nullopt;
    }
    return renames == 1 ? std::string("1 chapter renamed") : fmt::format("{} chapters renamed", renames);
}

void QueuedFileItem::readyAfterEdit() {
    // Cleared whatever the status is, because a file that missed edits is already ready and would
    // otherwise go on showing its last save.
    editsMissedSave = false;
    // A file being read or written keeps its status here, and so does one whose read failed, since
    // an edit cannot make it readable.
    if (status == QueuedFileStatus::finished || (status == QueuedFileStatus::failed && !failedToRead(*this))) {
        status = QueuedFileStatus::ready;
        errorTitle.reset();
        errorMessage.reset();
    }
}

std::string QueuedFileItem::oneLineSummary(const TagWriteOptions& options) const {
    switch (status) {
    case QueuedFileStatus::reading: return "Reading file details…";
    case QueuedFileStatus::writing: return writeStage ? writeStage->line() : "Writing details and verifying…";
    case QueuedFileStatus::failed: return errorTitle.value_or("Writing stopped — original restored");
    case QueuedFileStatus::finished: return finishedSummary();
    case QueuedFileStatus::ready:
        // Tested before readySummary, so the outcome of the last save takes the place of the match
        // and chapter texts.
        if (editsMissedSave) return finishedSummary() + " · " + std::string(editsWaitText);
        return readySummary(options);
    }
    return {};
}

std::string QueuedFileItem::finishedSummary() const {
    // With no sidecar outcome to tell, the word is "verified": a save of 2.04 seconds reads "Saved
    // in 2.0 s · verified".
    const std::string sidecars =
        SidecarWriteReport::outcomeSummary(writtenSidecarCount, skippedSidecarCount).value_or("verified");
    // Without a recorded duration there is no time to give: "Saved", not "Saved in done".
    if (!writeDuration) return "Saved · " + sidecars;
    // Always a point, whatever the locale.
    return fmt::format("Saved in {:.1f} s · ", *writeDuration) + sidecars;
}

std::string QueuedFileItem::readySummary(const TagWriteOptions& options) const {
    // These two states return early with lines of their own; the chain below words the remaining
    // ones.
    if (matchStatus.isLookingUp()) {
        return "Looking up on TMDB…";
    }
    if (matchStatus.isNotLookedUp()) {
        return notLookedUpSummary(options);
    }
    std::string text;
    if (const auto* match = matchStatus.asMatched()) {
        text = match->oneLineSummary();
    } else if (const auto* suggestion = matchStatus.asCheckMatch()) {
        text = "Suggested: " + suggestion->suggestionHeadline();
    } else if (const auto* needs = matchStatus.asNeedsMatch()) {
        text = needs->reason;
    } else if (const auto* extra = matchStatus.asExtra()) {
        // Without a parent title the category stands in, as for an extra fresh from added().
        text = "Extra for " + (extra->parentTitle && !extra->parentTitle->empty() ? *extra->parentTitle
                                                                                  : std::string(rawValue(extra->category)));
    }
    if (const auto chapters = chapterPart()) {
        text += " · " + *chapters;
    }
    return text;
}

std::string QueuedFileItem::notLookedUpSummary(const TagWriteOptions& options) const {
    std::vector<std::string> parts;
    // A size of 0 is treated as unknown and replaced by the word "MKV", so the line always has a
    // first part.
    parts.push_back(parsedMKV && parsedMKV->fileSize != 0 ? ByteCountText::fileStyle(parsedMKV->fileSize)
                                                          : std::string("MKV"));
    if (options.writeEmbeddedTags || options.writeEmbeddedArtwork) {
        parts.emplace_back("In file");
    }
    if (const auto chapters = chapterPart()) {
        parts.push_back(*chapters);
    }
    const MediaKind& kind = metadata.kind;
    // Tested before the option, so these kinds read "no NFO" even when NFO files are switched on.
    if (kind.isTVAlternateCut() || kind.isExtra()) {
        parts.emplace_back("no NFO");
    } else if (options.writeSidecarNFO) {
        parts.emplace_back("NFO");
    }
    if (options.writeSidecarArtwork && !metadata.artwork.isEmpty()) {
        parts.emplace_back("sidecar art");
    }
    // A 1.5 GB episode with embedded tags and NFO on, no renames and no sidecar art gives "1.5 GB
    // · In file · NFO", the size worded by ByteCountText.
    return joined(parts);
}

} // namespace tessary
