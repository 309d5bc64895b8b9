/*
 * Turns a file's metadata into Matroska tags and serialises them. buildTags chooses a builder by
 * media kind, which yields blocks from the widest level to the item, ending with an untyped block
 * that repeats the main values for players. It then merges in foreign tags from the file and from
 * the preserved custom tags, and puts tags aimed at particular tracks, editions, chapters or
 * attachments last. encodeTagsPayload writes the finished list from the inside out, because an
 * element's size stands before its content.
 */
#include "EBML/MatroskaTagCodec.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace tessary::MatroskaTagCodec {
namespace {

using SimpleTags = std::vector<MatroskaSimpleTag>;

// The blocks are told apart by these levels. The item level is used twice, for the typed block and
// for the untyped player block, so there the target type decides.
constexpr std::uint64_t collectionLevel = 70;
constexpr std::uint64_t seasonLevel = 60;
constexpr std::uint64_t itemLevel = 50;

MatroskaSimpleTag simpleTag(std::string name, std::string value) {
    return MatroskaSimpleTag{.name = std::move(name), .stringValue = std::move(value)};
}

// Passing no targetType makes the player block; isPlayerCopy later finds it by that missing name,
// so a typed block must not be built without one.
MatroskaTag block(std::uint64_t level, std::optional<std::string> targetType, SimpleTags simpleTags) {
    return MatroskaTag{.targets = {.targetTypeValue = level, .targetType = std::move(targetType)},
                       .simpleTags = std::move(simpleTags)};
}

// Text values are trimmed of white space and newlines and left out when nothing remains.
std::optional<std::string> trimmed(const std::optional<std::string>& value) {
    return Text::nonEmptyTrimmingWhitespaceAndNewlines(value);
}

// Most text fields go through here, which is why the builders pass optional values unchecked: an
// absent or blank value adds no tag, and " Pilot " is written as "Pilot".
void appendString(SimpleTags& tags, std::string_view name, const std::optional<std::string>& value) {
    if (auto text = trimmed(value)) tags.push_back(simpleTag(std::string(name), std::move(*text)));
}

// Writes one tag per value under the same name, in list order. Blank entries are skipped and
// repeated ones are kept.
void appendList(SimpleTags& tags, std::string_view name, const std::vector<std::string>& values) {
    for (const std::string& value : values) appendString(tags, name, value);
}

// Only an absent number is left out. Zero is a value like any other, so a season numbered 0 gives
// PART_NUMBER "0".
void appendInteger(SimpleTags& tags, std::string_view name, std::optional<std::int64_t> value) {
    if (value) tags.push_back(simpleTag(std::string(name), std::to_string(*value)));
}

void appendDate(SimpleTags& tags, std::string_view name, const std::optional<PartialDate>& date) {
    if (date) tags.push_back(simpleTag(std::string(name), date->isoString()));
}

// The country is nested in the rating because it qualifies the code. Without a code nothing is
// written, even when a country is set.
void appendRating(SimpleTags& tags, const std::optional<ContentRating>& rating) {
    if (!rating) return;
    auto code = trimmed(rating->code);
    if (!code) return;
    MatroskaSimpleTag tag = simpleTag("LAW_RATING", std::move(*code));
    if (auto country = trimmed(rating->country)) tag.nested.push_back(simpleTag("COUNTRY", std::move(*country)));
    tags.push_back(std::move(tag));
}

// The character is nested in its actor's tag, so the pairing does not depend on the order of
// separate lists. A member without an actor's name is dropped together with the character.
void appendCast(SimpleTags& tags, const std::vector<CastMember>& cast) {
    for (const CastMember& member : cast) {
        auto actor = trimmed(member.actor);
        if (!actor) continue;
        MatroskaSimpleTag tag = simpleTag("ACTOR", std::move(*actor));
        if (auto character = trimmed(member.character)) tag.nested.push_back(simpleTag("CHARACTER", std::move(*character)));
        tags.push_back(std::move(tag));
    }
}

// The first candidate that is not blank, trimmed.
std::optional<std::string> firstNonBlank(std::initializer_list<std::optional<std::string>> candidates) {
    for (const auto& candidate : candidates) {
        if (auto text = trimmed(candidate)) return text;
    }
    return std::nullopt;
}

// The item block repeats the detailed synopsis only when it says something the summary does not.
std::optional<std::string> typedSynopsis(const ItemMetadata& item) {
    auto detail = trimmed(item.detailedSynopsis);
    if (!detail || (item.summary && *detail == *item.summary)) return std::nullopt;
    return detail;
}

// Unlike typedSynopsis this falls back to the summary: with only a summary set, the typed block
// has no SYNOPSIS while the player block repeats the summary there.
std::optional<std::string> playerSynopsis(const ItemMetadata& item) {
    return firstNonBlank({item.detailedSynopsis, item.summary});
}

// Names a source only while the composed synopsis is the active selection and is present; the
// presence test also guards the access below.
std::optional<std::string> provenance(const SynopsisState& state) {
    if (!state.activeSelection.isComposed() || !state.composed) return std::nullopt;
    return state.composed->provenanceTagValue();
}

std::vector<MatroskaTag> buildFilmTags(const MediaMetadata& metadata, const std::optional<std::string>& edition,
                                       const std::optional<std::string>& versionLabel) {
    const ItemMetadata& item = metadata.item;
    const ExternalIDs& ids = metadata.externalIDs;
    // The version note wins over the edition, and the edition over the version label. The result
    // goes into both item blocks, and having one makes buildTags drop foreign COMMENT tags.
    const auto comment = firstNonBlank({item.versionNote, edition, versionLabel});
    std::vector<MatroskaTag> tags;

    if (metadata.collection && !metadata.collection->title.empty()) {
        const CollectionMetadata& collection = *metadata.collection;
        SimpleTags s;
        appendString(s, "TITLE", collection.title);
        appendString(s, "SORT_WITH", collection.sortTitle);
        appendString(s, "SUMMARY", collection.summary);
        appendInteger(s, "TOTAL_PARTS", collection.totalParts);
        appendString(s, "TMDB", collection.externalIDs.tmdbTagValue("collection"));
        appendString(s, "IMDB", collection.externalIDs.imdb);
        appendString(s, "TVDB", collection.externalIDs.tvdb);
        // A title of spaces passes the test for an empty title above but is dropped by
        // appendString, so the list can still be empty here.
        if (!s.empty()) tags.push_back(block(collectionLevel, "COLLECTION", std::move(s)));
    }

    // Only spaces and tabs make an edition blank here; it is written exactly as stored.
    if (edition && !Text::trimmingWhitespace(*edition).empty()) {
        tags.push_back(block(seasonLevel, "EDITION", {simpleTag("TITLE", *edition)}));
    }

    SimpleTags s;
    appendString(s, "TITLE", item.title);
    appendString(s, "SORT_WITH", item.sortTitle);
    appendString(s, "SUBTITLE", item.tagline);
    appendDate(s, "DATE_RELEASED", item.releaseDate);
    appendString(s, "SUMMARY", item.summary);
    // The summary is written under two names, SUMMARY and DESCRIPTION; the player block below
    // carries only the second.
    appendString(s, "DESCRIPTION", item.summary);
    appendString(s, "SYNOPSIS", typedSynopsis(item));
    appendList(s, "GENRE", item.genres);
    appendString(s, "PRODUCTION_STUDIO", item.studio);
    appendString(s, "CONTENT_TYPE", "Feature Film");
    appendRating(s, item.contentRating);
    appendList(s, "DIRECTOR", item.directors);
    appendList(s, "WRITTEN_BY", item.writers);
    appendList(s, "PRODUCER", item.producers);
    appendCast(s, item.cast);
    appendString(s, "TMDB", ids.tmdbTagValue("movie"));
    appendString(s, "IMDB", ids.imdb);
    appendString(s, "TVDB", ids.tvdb);
    appendString(s, "COMMENT", comment);
    appendString(s, "TESSARY_SYNOPSIS_SOURCE", provenance(metadata.synopsisState));
    // No test for an empty list is needed, as CONTENT_TYPE is a fixed text that is written for
    // each film.
    tags.push_back(block(itemLevel, "MOVIE", std::move(s)));

    SimpleTags player;
    appendString(player, "TITLE", metadata.segmentTitle());
    appendString(player, "DESCRIPTION", item.summary);
    appendString(player, "SYNOPSIS", playerSynopsis(item));
    appendString(player, "COMMENT", comment);
    appendDate(player, "DATE_RELEASED", item.releaseDate);
    // The same date goes out under DATE as well as DATE_RELEASED.
    appendDate(player, "DATE", item.releaseDate);
    appendList(player, "GENRE", item.genres);
    appendList(player, "DIRECTOR", item.directors);
    appendString(player, "IMDBURL", ids.imdbURL());
    appendString(player, "TMDBURL", ids.tmdbURL("movie"));
    if (!player.empty()) tags.push_back(block(itemLevel, std::nullopt, std::move(player)));
    return tags;
}

// Serves plain episodes and alternate cuts. The flag adds only the CONTENT_TYPE tag, and the label
// is used only for the comment when there is no version note.
std::vector<MatroskaTag> buildEpisodeTags(const MediaMetadata& metadata, bool isAlternateCut,
                                          const std::optional<std::string>& versionLabel) {
    const ItemMetadata& item = metadata.item;
    const ExternalIDs& ids = metadata.externalIDs;
    const auto comment = firstNonBlank({item.versionNote, versionLabel});
    std::vector<MatroskaTag> tags;

    if (metadata.collection && !metadata.collection->title.empty()) {
        const CollectionMetadata& series = *metadata.collection;
        SimpleTags s;
        appendString(s, "TITLE", series.title);
        appendString(s, "SORT_WITH", series.sortTitle);
        appendString(s, "SUMMARY", series.summary);
        appendString(s, "DESCRIPTION", series.summary);
        appendDate(s, "DATE_RELEASED", series.releaseDate);
        appendList(s, "GENRE", series.genres);
        appendString(s, "PRODUCTION_STUDIO", series.studio);
        appendString(s, "CONTENT_TYPE", "TV Show");
        appendInteger(s, "TOTAL_PARTS", series.totalParts);
        appendRating(s, series.contentRating);
        appendString(s, "TMDB", series.externalIDs.tmdbTagValue("tv"));
        appendString(s, "TVDB", series.externalIDs.tvdb);
        appendString(s, "IMDB", series.externalIDs.imdb);
        appendString(s, "BBC_PID", series.externalIDs.bbc());
        // Needs no test for an empty list, since CONTENT_TYPE is written for each series.
        tags.push_back(block(collectionLevel, "COLLECTION", std::move(s)));
    }

    if (metadata.season) {
        const SeasonMetadata& season = *metadata.season;
        SimpleTags s;
        appendInteger(s, "PART_NUMBER", season.number);
        appendString(s, "TITLE", season.title);
        appendInteger(s, "TOTAL_PARTS", season.totalEpisodes);
        appendDate(s, "DATE_RELEASED", season.releaseDate);
        appendString(s, "SUMMARY", season.summary);
        // Written whenever the metadata has a season, however few of its fields are set.
        tags.push_back(block(seasonLevel, "SEASON", std::move(s)));
    }

    // The series block carries the only TMDB identifier of an episode.
    SimpleTags s;
    appendString(s, "TITLE", item.title);
    appendInteger(s, "PART_NUMBER", item.episodeNumber);
    appendDate(s, "DATE_RELEASED", item.releaseDate);
    appendString(s, "SUMMARY", item.summary);
    appendString(s, "DESCRIPTION", item.summary);
    appendString(s, "SYNOPSIS", typedSynopsis(item));
    if (isAlternateCut) appendString(s, "CONTENT_TYPE", "Alternate Cut");
    appendRating(s, item.contentRating);
    appendList(s, "DIRECTOR", item.directors);
    appendList(s, "WRITTEN_BY", item.writers);
    appendList(s, "PRODUCER", item.producers);
    appendCast(s, item.cast);
    appendString(s, "TVDB", ids.tvdb);
    appendString(s, "IMDB", ids.imdb);
    appendString(s, "BBC_PID", ids.bbc());
    appendString(s, "COMMENT", comment);
    appendString(s, "TESSARY_SYNOPSIS_SOURCE", provenance(metadata.synopsisState));
    // With no fixed CONTENT_TYPE for a plain episode, the list can be empty, and then the block is
    // left out.
    if (!s.empty()) tags.push_back(block(itemLevel, "EPISODE", std::move(s)));

    // A named object that lives to the end of the function, so that the reference below has
    // something to bind to when there is no collection.
    const ExternalIDs noIDs;
    const ExternalIDs& seriesIDs = metadata.collection ? metadata.collection->externalIDs : noIDs;
    SimpleTags player;
    appendString(player, "TITLE", metadata.segmentTitle());
    if (metadata.collection) appendString(player, "SHOW", metadata.collection->title);
    if (metadata.season) appendInteger(player, "SEASON_NUMBER", metadata.season->number);
    appendInteger(player, "EPISODE_SORT", item.episodeNumber);
    appendString(player, "DESCRIPTION", item.summary);
    appendString(player, "SYNOPSIS", playerSynopsis(item));
    appendString(player, "COMMENT", comment);
    appendDate(player, "DATE_RELEASED", item.releaseDate);
    appendDate(player, "DATE", item.releaseDate);
    // The episode's own genres win and the two lists are not merged: an episode with "Drama" in a
    // "Crime" series gets "Drama" alone. Testing for the collection here also makes the access in
    // the other branch valid.
    if (!item.genres.empty() || !metadata.collection) {
        appendList(player, "GENRE", item.genres);
    } else {
        appendList(player, "GENRE", metadata.collection->genres);
    }
    appendList(player, "DIRECTOR", item.directors);
    // The link prefers the series' page and takes the episode's own only when the series has none.
    // The TMDB link below has no such fallback, in line with the series block holding the only
    // TMDB identifier.
    appendString(player, "IMDBURL", seriesIDs.imdbURL() ? seriesIDs.imdbURL() : ids.imdbURL());
    appendString(player, "TMDBURL", seriesIDs.tmdbURL("tv"));
    if (!player.empty()) tags.push_back(block(itemLevel, std::nullopt, std::move(player)));
    return tags;
}

// Builds the tags of an extra, which belongs either to a film or to a series. The scope decides
// whether a season block and a SHOW tag may appear and which type name the item block gets; the
// category becomes its CONTENT_TYPE.
std::vector<MatroskaTag> buildExtraTags(const MediaMetadata& metadata, ExtraScope scope, ExtraCategory category,
                                        const std::optional<ParentRef>& parentRef) {
    const ItemMetadata& item = metadata.item;
    const bool filmScope = scope == ExtraScope::film;
    const auto comment =
        firstNonBlank({item.versionNote, parentRef ? std::optional(parentRef->commentSummary()) : std::nullopt});
    std::vector<MatroskaTag> tags;

    if (metadata.collection && !metadata.collection->title.empty()) {
        const CollectionMetadata& collection = *metadata.collection;
        SimpleTags s;
        appendString(s, "TITLE", collection.title);
        appendDate(s, "DATE_RELEASED", collection.releaseDate);
        // The identifier's prefix depends on the kind of collection, not on the scope of the
        // extra.
        appendString(s, "TMDB", collection.externalIDs.tmdbTagValue(collection.isFilmCollection ? "collection" : "tv"));
        appendString(s, "IMDB", collection.externalIDs.imdb);
        appendString(s, "TVDB", collection.externalIDs.tvdb);
        appendString(s, "BBC_PID", collection.externalIDs.bbc());
        tags.push_back(block(collectionLevel, "COLLECTION", std::move(s)));
    }

    if (!filmScope && metadata.season) {
        SimpleTags s;
        appendInteger(s, "PART_NUMBER", metadata.season->number);
        appendString(s, "TITLE", metadata.season->title);
        tags.push_back(block(seasonLevel, "SEASON", std::move(s)));
    }

    SimpleTags s;
    appendString(s, "TITLE", item.title);
    appendString(s, "CONTENT_TYPE", std::string(rawValue(category)));
    appendDate(s, "DATE_RELEASED", item.releaseDate);
    appendString(s, "SUMMARY", item.summary);
    appendString(s, "DESCRIPTION", item.summary);
    appendString(s, "COMMENT", comment);
    tags.push_back(block(itemLevel, filmScope ? "MOVIE" : "EPISODE", std::move(s)));

    SimpleTags player;
    appendString(player, "TITLE", item.title);
    appendString(player, "DESCRIPTION", item.summary);
    appendString(player, "COMMENT", comment);
    if (!filmScope && metadata.collection) appendString(player, "SHOW", metadata.collection->title);
    // Added without the test for an empty list that the film and episode builders make, so an
    // extra gets its untyped block in each case.
    tags.push_back(block(itemLevel, std::nullopt, std::move(player)));
    return tags;
}

// Tries film, alternate cut and extra in turn and treats whatever is left as a plain episode. A
// new media kind would end up there too unless it gets a branch above the last line.
std::vector<MatroskaTag> buildOwnTags(const MediaMetadata& metadata) {
    const MediaKind& kind = metadata.kind;
    if (const auto* film = kind.asFilm()) return buildFilmTags(metadata, film->edition, film->versionLabel);
    if (const auto* cut = kind.asTVAlternateCut()) return buildEpisodeTags(metadata, true, cut->versionLabel);
    if (const auto* extra = kind.asExtra()) {
        return buildExtraTags(metadata, extra->scope, extra->category, extra->parentRef);
    }
    return buildEpisodeTags(metadata, false, std::nullopt);
}

// The typed MOVIE and EPISODE blocks share the item level and fail on the target type, where an
// empty name counts as none. Blocks bound to particular UIDs are ruled out as well, so that
// carried tags never land in one.
bool isPlayerCopy(const MatroskaTag& tag) {
    const MatroskaTargets& targets = tag.targets;
    return targets.effectiveTypeValue() == itemLevel && (!targets.targetType || targets.targetType->empty()) &&
           !targets.isSpecificTarget();
}

void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

// Returns a view without copying, so the text must outlive it.
ByteView textBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Collects the children first and wraps them last, since the size of the whole must be known
// before its header is written. Nested tags are encoded by the same function, to whatever depth
// they have.
Bytes encodeSimpleTag(const MatroskaSimpleTag& tag) {
    Bytes body = EBMLCodec::encodeStringElement(MatroskaID::tagName, tag.name);
    // Text takes precedence over binary data. Only presence counts, so an empty text still gives a
    // TagString element, while a tag with neither value gets its name alone.
    if (tag.stringValue) {
        append(body, EBMLCodec::encodeStringElement(MatroskaID::tagString, *tag.stringValue));
    } else if (tag.binaryValue) {
        append(body, EBMLCodec::encodeElement(MatroskaID::tagBinary, *tag.binaryValue));
    }
    if (tag.language && !tag.language->empty()) {
        append(body, EBMLCodec::encodeStringElement(MatroskaID::tagLanguage, *tag.language));
    }
    if (tag.languageBCP47 && !tag.languageBCP47->empty()) {
        append(body, EBMLCodec::encodeStringElement(MatroskaID::tagLanguageBCP47, *tag.languageBCP47));
    }
    // Written only when false: a missing TagDefault reads as 1, so the usual case needs no bytes.
    if (!tag.isDefault) append(body, EBMLCodec::encodeElement(MatroskaID::tagDefault, Bytes{0x00}));
    for (const MatroskaSimpleTag& nested : tag.nested) append(body, encodeSimpleTag(nested));
    return EBMLCodec::encodeElement(MatroskaID::simpleTag, body);
}

// The Targets element is written even when nothing is set and its body is empty, so each encoded
// tag begins with one.
Bytes encodeTargets(const MatroskaTargets& targets) {
    Bytes body;
    if (targets.targetTypeValue) {
        append(body, EBMLCodec::encodeElement(MatroskaID::targetTypeValue,
                                              EBMLCodec::encodeUIntPayload(*targets.targetTypeValue)));
    }
    if (targets.targetType && !targets.targetType->empty()) {
        append(body, EBMLCodec::encodeElement(MatroskaID::targetType, textBytes(*targets.targetType)));
    }
    // The lists are held by pointer to avoid copying them. Their order here is the order in the
    // output, with one element for each UID.
    const std::pair<std::uint32_t, const std::vector<std::uint64_t>*> lists[] = {
        {MatroskaID::tagTrackUID, &targets.trackUIDs},
        {MatroskaID::tagEditionUID, &targets.editionUIDs},
        {MatroskaID::tagChapterUID, &targets.chapterUIDs},
        {MatroskaID::tagAttachmentUID, &targets.attachmentUIDs},
    };
    for (const auto& [id, uids] : lists) {
        for (std::uint64_t uid : *uids) append(body, EBMLCodec::encodeElement(id, EBMLCodec::encodeUIntPayload(uid)));
    }
    return EBMLCodec::encodeElement(MatroskaID::targets, body);
}

Bytes encodeTag(const MatroskaTag& tag) {
    Bytes body = encodeTargets(tag.targets);
    for (const MatroskaSimpleTag& simple : tag.simpleTags) append(body, encodeSimpleTag(simple));
    return EBMLCodec::encodeElement(MatroskaID::tag, body);
}

} // namespace

// Only the given name is upper-cased, so the entries of tessaryOwnedTagNames must be in upper case
// to match: "title" is looked up as "TITLE".
bool isOwnedTagName(std::string_view name) {
    const std::string upper = Text::uppercased(name);
    return std::find(tessaryOwnedTagNames.begin(), tessaryOwnedTagNames.end(), upper) != tessaryOwnedTagNames.end();
}

// The order of the steps matters: the own tags are built first, because they decide whether
// foreign comments are wanted and provide the block that takes the carried tags. Existing blocks
// without a specific target are not kept as blocks; only their foreign SimpleTags move over.
std::vector<MatroskaTag> buildTags(const MediaMetadata& metadata, const std::vector<MatroskaTag>& existingTags) {
    std::vector<MatroskaTag> output = buildOwnTags(metadata);

    // Looked up before anything is carried over, so that a foreign comment cannot count as an own
    // one. Nested tags are not searched.
    bool ownComment = false;
    for (const MatroskaTag& tag : output) {
        for (const MatroskaSimpleTag& simple : tag.simpleTags) {
            ownComment = ownComment || Text::uppercased(simple.name) == "COMMENT";
        }
    }

    // Foreign SimpleTags are kept once per upper-cased name and value; the pair is
    // kept apart so that a name holding "=" cannot pass for another name and value.
    SimpleTags carried;
    std::set<std::pair<std::string, std::string>> keys;
    // Answers whether a tag may be carried and records it when it may, so a second call with the
    // same pair gives false. "Mood" and "MOOD" with the value "Dark" count as one tag; "dark"
    // would be another, as values keep their case.
    const auto admit = [&](std::string_view name, std::string_view value) {
        std::string keyName = Text::uppercased(name);
        if (isOwnedTagName(keyName)) return false;
        if (ownComment && keyName == "COMMENT") return false;
        return keys.emplace(std::move(keyName), std::string(value)).second;
    };
    for (const MatroskaTag& tag : existingTags) {
        // Tags with a specific target are kept whole at the end; taking their SimpleTags apart
        // here would lose what they apply to.
        if (tag.targets.isSpecificTarget()) continue;
        for (const MatroskaSimpleTag& simple : tag.simpleTags) {
            if (admit(simple.name, simple.stringValue.value_or(std::string()))) carried.push_back(simple);
        }
    }
    // Comes after the file's tags, so on an equal name and value the file's version stays, with
    // its nested tags and language, and not the plain pair.
    for (const CustomTag& custom : metadata.preservedCustomTags) {
        if (admit(custom.name, custom.value)) carried.push_back(simpleTag(custom.name, custom.value));
    }

    if (!carried.empty()) {
        const auto player = std::find_if(output.begin(), output.end(), isPlayerCopy);
        if (player != output.end()) {
            // Inserting into the inner list leaves the iterator into output valid. The other
            // branch adds to output itself, and does so only when no block was found.
            player->simpleTags.insert(player->simpleTags.end(), carried.begin(), carried.end());
        } else {
            output.push_back(block(itemLevel, std::nullopt, std::move(carried)));
        }
    }

    // These are copied with all their fields, including rawElement, which encodeTagsPayload relies
    // on to write them back byte for byte.
    for (const MatroskaTag& tag : existingTags) {
        if (tag.targets.isSpecificTarget()) output.push_back(tag);
    }
    return output;
}

// Returns only the children of a Tags element; the caller adds the identifier and size around
// them. An empty list gives an empty payload.
Bytes encodeTagsPayload(const std::vector<MatroskaTag>& tags) {
    Bytes payload;
    for (const MatroskaTag& tag : tags) {
        // Here rawElement must be a complete Tag element with its own identifier and size, as it
        // is appended unchanged. While it is set, edits to the tag's other fields do not show in
        // the bytes. Tags without a specific target are encoded from their fields even if they
        // have one.
        if (tag.targets.isSpecificTarget() && tag.rawElement) {
            append(payload, *tag.rawElement);
        } else {
            append(payload, encodeTag(tag));
        }
    }
    return payload;
}

} // namespace tessary::MatroskaTagCodec
