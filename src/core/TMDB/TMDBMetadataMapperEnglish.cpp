/*
 * Finds the synopses that are still blank and fills them from an English answer.
 * synopsesWantingEnglish reports the levels as flags, and fillEnglishSynopses later writes the
 * texts. The second repeats the tests for protection and blankness instead of relying on the
 * first, but it does not look at the language, so that decision stays with the caller.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "Model/MetadataLanguage.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBMetadataMapperInternal.hpp"

namespace tessary::TMDBMetadataMapper {

using detail::writable;
using Key = MetadataFieldKey;

namespace {

// A text of white space alone is blank too, since nonEmpty trims first.
bool blank(const std::optional<std::string>& text) { return !nonEmpty(text); }

} // namespace

SynopsisLevels synopsesWantingEnglish(const MediaMetadata& in, const EditedFields& editedFields,
                                      std::string_view language) {
    SynopsisLevels wanted;
    if (MetadataLanguage::isEnglish(language)) return wanted;
    if (writable(editedFields, Key::summary) && blank(in.item.summary)) wanted |= SynopsisLevels::item;
    // The item level is always there, but a collection or season counts only when the file has
    // one.
    if (in.collection && writable(editedFields, Key::seriesSummary) && blank(in.collection->summary)) {
        wanted |= SynopsisLevels::collection;
    }
    if (in.season && writable(editedFields, Key::seasonSummary) && blank(in.season->summary)) {
        wanted |= SynopsisLevels::season;
    }
    return wanted;
}

void fillEnglishSynopses(const TMDBEnglishSynopses& synopses, MediaMetadata& into, const EditedFields& editedFields) {
    if (const auto text = nonEmpty(synopses.item);
        text && writable(editedFields, Key::summary) && blank(into.item.summary)) {
        // Candidate, active choice and summary are written together. The candidate goes in first,
        // so that the choice set below names a source that is present, and the summary then holds
        // the same text as that choice.
        detail::placeTMDBCandidate(
            SourceSynopsis{
                .sourceID = std::string(detail::tmdbSourceID),
                .sourceName = std::string(detail::tmdbSourceName),
                .text = *text,
                .detailLabel = std::string(englishSynopsisLabel),
            },
            into);
        into.synopsisState.activeSelection = SynopsisChoice::source(std::string(detail::tmdbSourceID));
        into.item.summary = text;
    }
    // Collection and season take the text straight into their summary, without a candidate or a
    // choice. A level the file lacks is not created.
    if (const auto text = nonEmpty(synopses.collection); text && into.collection &&
                                                         writable(editedFields, Key::seriesSummary) &&
                                                         blank(into.collection->summary)) {
        into.collection->summary = text;
    }
    if (const auto text = nonEmpty(synopses.season);
        text && into.season && writable(editedFields, Key::seasonSummary) && blank(into.season->summary)) {
        into.season->summary = text;
    }
}

} // namespace tessary::TMDBMetadataMapper
