/*
 * Turns a queued file's synopsis, series, season and cast into the values the shared text cards
 * show, and typed or dragged text back into values to store. synopsisCard and seriesAndSeasonCard
 * build whole card snapshots from the smaller helpers, and both lock their editors through isBusy.
 * The cast helpers work on one member or one list: they lay out the grid, word the labels, carry a
 * member's ID through a drag, and add or remove members. No state is kept between calls, and
 * reordered or shortened lists are copies, so the caller has to store the result.
 */
#include "presenters/editors/SharedTextCards.hpp"

#include "model/UnreadFile.hpp"

#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"

#include <algorithm>

namespace tessary::SharedTextCards {
namespace {

bool onlySpacesAndTabs(std::string_view text) { return Text::trimmingWhitespace(text).empty(); }

} // namespace

// The tall editor needs a text longer than the limit; one of exactly that length, or none at all,
// gets the short one. The length is counted in characters, not bytes.
int editorMinimumHeight(const std::optional<std::string>& stored) {
    return stored && Text::characterCount(*stored) > tallEditorLength ? editorTallHeight : editorShortHeight;
}

// Blank text becomes an absent summary rather than an empty one. Other text is kept exactly as
// typed, so spaces at its ends survive while the user is still writing.
std::optional<std::string> typedSummary(std::string_view text) {
    if (onlySpacesAndTabs(text)) return std::nullopt;
    return std::string(text);
}

// Unlike typedSummary, this also treats a text of nothing but line breaks as blank.
std::optional<std::string> typedSharedSummary(std::string_view text) {
    if (Text::trimmingWhitespaceAndNewlines(text).empty()) return std::nullopt;
    return std::string(text);
}

bool isBusy(const QueuedFileItem& file) noexcept {
    return !takesEdits(file);
}

std::vector<SourceSynopsis> orderedCandidates(const std::vector<SourceSynopsis>& candidates) {
    std::vector<SourceSynopsis> ordered = candidates;
    // The stable partition only lifts TMDB to the front and keeps the rest in their stored order:
    // a, tmdb, b becomes tmdb, a, b. A plain partition could shuffle the others.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const SourceSynopsis& candidate) { return candidate.sourceID == "tmdb"; });
    return ordered;
}

std::optional<std::string> synopsisTrailingNote(const SynopsisChoice& active, bool summaryEditedByHand) {
    // The order of the tests is the priority: a chosen source hides the note about editing by
    // hand, and so does a composed text.
    if (const std::string* source = active.sourceID()) return *source == "tmdb" ? "Using TMDB" : "Using " + *source;
    if (active.isComposed()) return "Composed";
    if (summaryEditedByHand) return "Edited by hand";
    return std::nullopt;
}

SynopsisCardState synopsisCard(const QueuedFileItem& file) {
    const auto& metadata = file.metadata;
    const auto& active = metadata.synopsisState.activeSelection;
    const bool busy = isBusy(file);
    SynopsisCardState state{
        .trailingNote = synopsisTrailingNote(active, file.editedFields.contains(MetadataFieldKey::summary)),
        .editorText = metadata.item.summary.value_or(""),
        .editorMinimumHeight = editorMinimumHeight(metadata.item.summary),
        .editorEnabled = !busy,
        .candidates = {},
    };
    for (const auto& candidate : orderedCandidates(metadata.synopsisState.candidates)) {
        // Null when the active choice names no source; then no candidate is marked as in use.
        const std::string* source = active.sourceID();
        state.candidates.push_back(CandidateBox{
            .sourceID = candidate.sourceID,
            .sourceName = candidate.sourceName,
            .text = candidate.text,
            .detailBadge = candidate.detailLabel && !candidate.detailLabel->empty() ? candidate.detailLabel
                                                                                     : std::nullopt,
            .inUse = source != nullptr && *source == candidate.sourceID,
            .useEnabled = !busy,
        });
    }
    return state;
}

// The kind alone is not enough: an episode without a collection has no series to edit, so the card
// stays hidden.
bool showsSeriesAndSeasonCard(const QueuedFileItem& file) {
    return file.metadata.kind.isEpisode() && file.metadata.collection.has_value();
}

std::string seriesName(const MediaMetadata& metadata) {
    return metadata.collection ? metadata.collection->title : "the series";
}

std::string seasonName(const SeasonMetadata& season) {
    if (!season.title.empty()) return season.title;
    // Season 0 is the specials by convention, but a title of its own wins even there.
    return season.number == 0 ? "Specials" : "Season " + std::to_string(season.number);
}

std::string seriesCastSubtitle(std::size_t count) {
    if (count == 0) return "tvshow.nfo · none yet";
    // Reordering is mentioned only from two actors up, since one alone has nowhere to move.
    if (count == 1) return "tvshow.nfo · 1 actor";
    return "tvshow.nfo · " + std::to_string(count) + " actors · drag to reorder";
}

SeriesSeasonCardState seriesAndSeasonCard(const QueuedFileItem& file, bool showAllSeriesCast) {
    const auto& metadata = file.metadata;
    const auto& series = metadata.collection;
    const auto& season = metadata.season;
    const std::size_t castCount = series ? series->cast.size() : 0;
    const std::string name = seriesName(metadata);
    std::optional<std::string> toggle;
    // The toggle appears only when collapsing would hide someone. At exactly the collapsed count
    // everyone is shown either way.
    if (castCount > collapsedSeriesCastCount)
        toggle = showAllSeriesCast ? "Show fewer" : "Show all " + std::to_string(castCount);
    // Merges "no season" and "season without a summary" into one absent value, which then gives
    // both the empty text and the short editor.
    const std::optional<std::string> seasonSummary = season ? season->summary : std::nullopt;
    return SeriesSeasonCardState{
        .seriesSubtitle = "tvshow.nfo · every episode of " + name,
        .seriesText = series ? series->summary.value_or("") : "",
        .seriesEditorMinimumHeight = editorMinimumHeight(series ? series->summary : std::nullopt),
        .hasSeries = series.has_value(),
        .castSubtitle = seriesCastSubtitle(castCount),
        .shownCastCount = showAllSeriesCast ? castCount : std::min(castCount, collapsedSeriesCastCount),
        .toggleText = toggle,
        .hasSeason = season.has_value(),
        .seasonLabel = (season ? seasonName(*season) : std::string("Season")) + " synopsis",
        .seasonSubtitle = "season.nfo and tvshow.nfo · every episode of " + name,
        .seasonText = seasonSummary.value_or(""),
        .seasonEditorMinimumHeight = editorMinimumHeight(seasonSummary),
        .editable = !isBusy(file),
    };
}

int castGridColumns(int width) noexcept {
    // n columns have only n - 1 gaps, so one spacing is added to the width before dividing. With
    // columns of 100 and gaps of 10, a width of 210 gives 220 / 110 = 2, and 209 gives 1. The
    // maximum keeps one column in a very narrow card and avoids a count of zero.
    return std::max(1, (width + castGridSpacing) / (castGridMinimumColumnWidth + castGridSpacing));
}

// The prefix tells a dragged cast member from other dropped text. draggedCastID must strip the
// same one, so the two change together.
std::string castDragPayload(const CastMember& member) { return std::string(castDragPrefix) + member.id(); }

std::optional<std::string> draggedCastID(std::string_view text) {
    if (!text.starts_with(castDragPrefix)) return std::nullopt;
    return std::string(text.substr(castDragPrefix.size()));
}

std::string castPhotoHelp(const CastMember& member) {
    std::string help = "Drag to reorder. Drop a photo here to use it for " + member.actor + ".";
    // A label on the member's photo is named first; the thumbnail address is consulted only when
    // there is no such label.
    if (member.photo && member.photo->sourceLabel)
        help += " Photo: " + *member.photo->sourceLabel + ".";
    else if (member.thumbURL)
        help += " Photo: TMDB.";
    return help;
}

std::optional<std::string> characterLine(const CastMember& member) {
    if (!member.character || member.character->empty()) return std::nullopt;
    return "as " + *member.character;
}

std::string removeCastLabel(const CastMember& member) { return "Remove " + member.actor; }

// Uses the same blank test as addedCastMember, so whenever adding is allowed, that function
// returns a member.
bool canAddCastMember(std::string_view actorText, const QueuedFileItem& file) {
    return !isBusy(file) && !onlySpacesAndTabs(actorText);
}

std::optional<CastMember> addedCastMember(std::string_view actorText, std::string_view characterText) {
    std::string actor = Text::trimmingWhitespace(actorText);
    if (actor.empty()) return std::nullopt;
    // A blank character name is stored as absent, which makes characterLine leave its line out
    // instead of showing a bare "as".
    std::string character = Text::trimmingWhitespace(characterText);
    return CastMember{.actor = std::move(actor),
                      .character = character.empty() ? std::nullopt : std::optional(std::move(character))};
}

std::vector<CastMember> removingCastMember(const std::vector<CastMember>& cast, const std::string& id) {
    std::vector<CastMember> rest = cast;
    // Removes every member with this ID, not just the first; an unknown ID gives back the full
    // list.
    std::erase_if(rest, [&](const CastMember& member) { return member.id() == id; });
    return rest;
}

std::optional<std::string> fetchablePhotoAddress(const CastMember& member) {
    if (!member.thumbURL) return std::nullopt;
    const auto parts = WebAddress::components(*member.thumbURL);
    // Only web addresses with a host pass, so a local path or an address of another scheme is not
    // offered for fetching. The stored text is then returned unchanged, not rebuilt from its
    // parts.
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty()) return std::nullopt;
    return member.thumbURL;
}

} // namespace tessary::SharedTextCards
