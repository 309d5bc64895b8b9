/*
 * Flattens one queued file's metadata into the plain values the Details card draws, and supplies
 * the edit used while a film's collection name is being typed. The snapshot is filled in two
 * passes: first the fields read the same way for every kind, then the card title, field group and
 * extra rows that depend on the kind. That second pass also settles whether the identifier rows
 * belong to a film or to a series. Nothing here changes the file; the edit changes metadata only
 * when its function is run.
 */
#include "presenters/editors/DetailsCardState.hpp"

#include "model/InspectorFieldEditing.hpp"
#include "model/UnreadFile.hpp"

namespace tessary {

DetailsCardState detailsCardState(const QueuedFileItem& item) {
    const MediaMetadata& m = item.metadata;
    DetailsCardState state;
    state.pickerKind = m.kind.pickerKind();
    state.enabled = takesEdits(item);
    state.title = m.item.title;
    state.sortTitle = m.item.sortTitle.value_or("");
    state.originalTitle = m.item.originalTitle.value_or("");
    state.tagline = m.item.tagline.value_or("");
    state.collectionTitle = m.collection ? m.collection->title : std::string();
    // Season number and name fall back together, so a file without a season reads as 1 and "Season
    // 1". A season with an empty title keeps its empty name.
    state.seasonNumber = m.season ? m.season->number : 1;
    state.seasonName = m.season ? m.season->title : std::string("Season 1");
    state.episodeNumber = m.item.episodeNumber;
    state.releaseDate = m.item.releaseDate;
    state.collectionReleaseDate = m.collection ? m.collection->releaseDate : std::nullopt;
    state.studio = m.item.studio.value_or("");
    state.genres = m.item.genres;

    bool filmIdentifiers = false;
    if (const auto* film = std::get_if<MediaKind::Film>(&m.kind.value)) {
        state.cardTitle = "Film Details";
        state.group = DetailsFieldGroup::film;
        state.edition = film->edition.value_or("");
        state.versionLabel = film->versionLabel.value_or("");
        filmIdentifiers = true;
    } else if (const auto* cut = std::get_if<MediaKind::TVAlternateCut>(&m.kind.value)) {
        state.cardTitle = "Alternative Version Details";
        state.group = DetailsFieldGroup::alternateCut;
        state.versionLabel = cut->versionLabel;
    } else if (const auto* extra = std::get_if<MediaKind::Extra>(&m.kind.value)) {
        state.cardTitle = "Extra Details";
        state.group = DetailsFieldGroup::extra;
        state.category = extra->category;
        state.parentSummary = extra->parentRef ? extra->parentRef->commentSummary() : std::string();
        state.showsReleaseRows = false;
        // Extras are split by scope: a film's extra edits its own identifiers, any other extra
        // gets the series rows.
        filmIdentifiers = extra->scope == ExtraScope::film;
    } else {
        // Every kind not matched above lands here.
        state.cardTitle = "Episode & Series Details";
        state.group = DetailsFieldGroup::episode;
    }

    state.seriesIdentifiers = !filmIdentifiers;
    state.tmdb = m.externalIDs.tmdb.value_or("");
    state.imdb = m.externalIDs.imdb.value_or("");
    state.tvdb = m.externalIDs.tvdb.value_or("");
    // Without a collection the series identifiers stay absent, while the file's own identifiers
    // become empty texts.
    if (m.collection) {
        state.seriesTmdb = m.collection->externalIDs.tmdb;
        state.seriesImdb = m.collection->externalIDs.imdb;
        state.seriesTvdb = m.collection->externalIDs.tvdb;
    }
    return state;
}

MetadataEdit filmCollectionNameWhileTyping(std::string text) {
    // Trimming only decides whether the name is blank; the text is passed on as typed.
    if (!InspectorFieldEditing::parseTrimmed(text).empty()) {
        return MetadataEdits::filmCollectionName(std::move(text));
    }
    return MetadataEdit{
        .key = MetadataFieldKey::collectionTitle,
        .change = [](MediaMetadata& m) {
            // A file without a collection is left without one: a blank name must not create it.
            if (m.collection) {
                m.collection->title.clear();
            }
        },
    };
}

} // namespace tessary
