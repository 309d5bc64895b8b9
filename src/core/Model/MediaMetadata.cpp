/*
 * Derives the segment title and two yes-or-no answers from a metadata record, and turns the record
 * into keyed JSON and back. The three methods work from the stored kind on each call, so a changed
 * kind shows at once. Encoder and decoder share the same eleven key names, which must stay paired.
 */
#include "Model/MediaMetadata.hpp"

#include "Platform/Text.hpp"

namespace tessary {

std::string MediaMetadata::segmentTitle() const {
    const std::string* label = nullptr;
    // A film's versionLabel is not consulted, so a film with only that set keeps its bare title.
    // kind holds one case at a time, so at most one of these two lines sets label.
    if (const auto* film = kind.asFilm(); film && film->edition) label = &*film->edition;
    if (const auto* cut = kind.asTVAlternateCut()) label = &cut->versionLabel;
    // Blankness is judged on spaces and tabs only; the label itself is written as stored.
    if (!label || Text::trimmingWhitespace(*label).empty()) return item.title;
    // Title "Harbour" with edition "Final Cut" gives "Harbour (Final Cut)".
    return item.title + " (" + *label + ")";
}

bool MediaMetadata::writesNFO() const noexcept {
    return kind.isFilm() || kind.isEpisode();
}

bool MediaMetadata::isFilmFamily() const noexcept {
    if (kind.isFilm()) return true;
    const auto* extra = kind.asExtra();
    // Extras scoped to an episode, season or series give false, as do episodes and alternate cuts,
    // for which the pointer is null.
    return extra && extra->scope == ExtraScope::film;
}

KeyedCoding::Json encodeKeyed(const MediaMetadata& value) {
    return KeyedCoding::ObjectWriter{}
        .field("kind", value.kind)
        .field("collection", value.collection)
        .field("season", value.season)
        .field("item", value.item)
        .field("synopsisState", value.synopsisState)
        .field("externalIDs", value.externalIDs)
        .field("artwork", value.artwork)
        .field("preservedCustomTags", value.preservedCustomTags)
        .field("skipSegments", value.skipSegments)
        .field("chapterImport", value.chapterImport)
        .field("chapterNameEdits", value.chapterNameEdits)
        .done();
}

MediaMetadata decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<MediaMetadata>) {
    const KeyedCoding::ObjectReader in(json);
    // Designated initialisers must follow the struct's field order, so a field moved there has to
    // move here too.
    return MediaMetadata{
        .kind = in.field<MediaKind>("kind"),
        .collection = in.field<std::optional<CollectionMetadata>>("collection"),
        .season = in.field<std::optional<SeasonMetadata>>("season"),
        .item = in.field<ItemMetadata>("item"),
        .synopsisState = in.field<SynopsisState>("synopsisState"),
        .externalIDs = in.field<ExternalIDs>("externalIDs"),
        .artwork = in.field<ArtworkSet>("artwork"),
        .preservedCustomTags = in.field<std::vector<CustomTag>>("preservedCustomTags"),
        .skipSegments = in.field<std::optional<std::vector<SkipSegment>>>("skipSegments"),
        .chapterImport = in.field<std::optional<ChapterImport>>("chapterImport"),
        .chapterNameEdits = in.field<std::optional<std::map<std::int64_t, std::string>>>("chapterNameEdits"),
    };
}

} // namespace tessary
