/*
 * Turns a file's metadata into an ordered list of Matroska tags, merges in what the file already
 * holds and encodes the result as a Tags payload. buildTags picks a builder by media kind; the
 * builder lays out its blocks from level 70 through 60 to 50 and normally ends with a player copy,
 * an untyped level 50 block that repeats the main fields. Foreign SimpleTags then move into that
 * copy, and targeted tags go last. encodeTagsPayload writes the finished list, building each
 * element's body before wrapping it. No state is kept between calls.
 */
#include "Matroska/MatroskaTagCodec.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace tessary::MatroskaTagCodec {
namespace {

using SimpleTags = std::vector<MatroskaSimpleTag>;
namespace Name = TagName;
namespace Type = TargetTypeName;

// The value is stored exactly as given, so callers trim first where they want that. Language stays
// absent and isDefault stays true, which means encodeSimpleTag writes neither for these tags.
MatroskaSimpleTag simpleTag(std::string_view name, std::string value) {
    return MatroskaSimpleTag{.name = std::string(name), .stringValue = std::move(value)};
}

// Passing nullopt as the target type is what makes a level 50 block a player copy in the eyes of
// isPlayerCopy. The raw bytes stay absent, so the tag is encoded from its fields.
MatroskaTag block(std::uint64_t level, std::optional<std::string_view> targetType, SimpleTags simpleTags) {
    return MatroskaTag{.targets = {.targetTypeValue = level,
                                   .targetType = targetType ? std::optional<std::string>(*targetType) : std::nullopt},
                       .simpleTags = std::move(simpleTags)};
}

// A block that is written only when it holds at least one SimpleTag.
void appendUnlessEmpty(std::vector<MatroskaTag>& tags, std::uint64_t level, std::optional<std::string_view> targetType,
                       SimpleTags simpleTags) {
    if (!simpleTags.empty()) tags.push_back(block(level, targetType, std::move(simpleTags)));
}

// Text values are trimmed of white space and newlines and left out when nothing remains.
std::optional<std::string> trimmed(const std::optional<std::string>& value) {
    return Text::nonEmptyTrimmingWhitespaceAndNewlines(value);
}

// Absent and blank values add nothing, which lets the builders list every field without testing it
// first. It also means a block can end up with no SimpleTags at all.
void appendString(SimpleTags& tags, std::string_view name, const std::optional<std::string>& value) {
    if (auto text = trimmed(value)) tags.push_back(simpleTag(name, std::move(*text)));
}

// Each value becomes a SimpleTag of its own under the same name, in list order. Blank entries are
// skipped and duplicates stay: "Drama", " ", "Crime" gives two GENRE tags.
void appendList(SimpleTags& tags, std::string_view name, const std::vector<std::string>& values) {
    for (const std::string& value : values) appendString(tags, name, value);
}

// Only an absent number is left out. Zero is a real value here, so a season numbered 0 is written
// as "0".
void appendInteger(SimpleTags& tags, std::string_view name, std::optional<std::int64_t> value) {
    if (value) tags.push_back(simpleTag(name, std::to_string(*value)));
}

// A day its month does not have is not written; the year and month stand.
void appendDate(SimpleTags& tags, std::string_view name, const std::optional<PartialDate>& date) {
    if (date) tags.push_back(simpleTag(name, date->withoutImpossibleDay().isoString()));
}

// The code is the tag's own value and the country hangs beneath it, so a rating without a usable
// code writes nothing even when a country is present. Code "15" with country "GB" gives LAW_RATING
// "15" holding a nested COUNTRY "GB".
void appendRating(SimpleTags& tags, const std::optional<ContentRating>& rating) {
    if (!rating) return;
    auto code = trimmed(rating->code);
    if (!code) return;
    MatroskaSimpleTag tag = simpleTag(Name::lawRating, std::move(*code));
    if (auto country = trimmed(rating->country)) tag.nested.push_back(simpleTag(Name::country, std::move(*country)));
    tags.push_back(std::move(tag));
}

// The character is nested in its actor's tag, which keeps the pair together when several ACTOR
// tags follow each other. A member with a blank actor is dropped along with the character; an
// actor without a character is still written.
void appendCast(SimpleTags& tags, const std::vector<CastMember>& cast) {
    for (const CastMember& member : cast) {
        auto actor = trimmed(member.actor);
        if (!actor) continue;
        MatroskaSimpleTag tag = simpleTag(Name::actor, std::move(*actor));
        if (auto character = trimmed(member.character)) {
            tag.nested.push_back(simpleTag(Name::character, std::move(*character)));
        }
        tags.push_back(std::move(tag));
    }
}

// The first candidate that is not blank, trimmed.
std::optional<std::string> firstNonBlank(std::initializer_list<std::optional<std::string>> candidates) {
    // Order in the list is priority. With "  ", "Final Cut" and "4K" the first is blank and
    // skipped, "Final Cut" is returned and "4K" is not looked at.
    for (const auto& candidate : candidates) {
        if (auto text = trimmed(candidate)) return text;
    }
    return std::nullopt;
}

// The item block repeats the detailed synopsis only when it says something the summary does not.
std::optional<std::string> typedSynopsis(const ItemMetadata& item) {
    auto detail = trimmed(item.detailedSynopsis);
    // The detailed text is trimmed before the comparison, so " A heist. " against the summary "A
    // heist." counts as a repeat and gives nothing.
    if (!detail || (item.summary && *detail == *item.summary)) return std::nullopt;
    return detail;
}

// Unlike typedSynopsis, this falls back to the summary, so the player copy has a SYNOPSIS whenever
// either text is non-blank, even if it equals the DESCRIPTION.
std::optional<std::string> playerSynopsis(const ItemMetadata& item) {
    return firstNonBlank({item.detailedSynopsis, item.summary});
}

std::optional<std::string> provenance(const SynopsisState& state) {
    // Both conditions are needed: a composed text may exist while another synopsis is selected,
    // and then the source tag would describe text that is not in use. The second test also guards
    // the dereference below.
    if (!state.activeSelection.isComposed() || !state.composed) return std::nullopt;
    return state.composed->provenanceTagValue();
}

// The collection or series, when there is one whose title is not empty as stored.
const CollectionMetadata* titledCollection(const MediaMetadata& metadata) {
    // The pointer refers into the metadata passed in, so it must not outlive that object. Null
    // tells the builders to leave out the whole level 70 block.
    return metadata.collection && !metadata.collection->title.empty() ? &*metadata.collection : nullptr;
}

// The blocks below are the runs that film and episode tags share, in their order.

// An item block's summary, its description (the same text) and the typed synopsis.
void appendSummaries(SimpleTags& tags, const ItemMetadata& item) {
    appendString(tags, Name::summary, item.summary);
    appendString(tags, Name::description, item.summary);
    appendString(tags, Name::synopsis, typedSynopsis(item));
}

// An item block's rating and people: the crew, then the cast.
void appendRatingAndPeople(SimpleTags& tags, const ItemMetadata& item) {
    appendRating(tags, item.contentRating);
    appendList(tags, Name::director, item.directors);
    appendList(tags, Name::writtenBy, item.writers);
    appendList(tags, Name::producer, item.producers);
    appendCast(tags, item.cast);
}

// The end of an item block: the comment and where a composed synopsis came from.
void appendCommentAndProvenance(SimpleTags& tags, const std::optional<std::string>& comment,
                                const SynopsisState& synopsisState) {
    appendString(tags, Name::comment, comment);
    appendString(tags, Name::synopsisSource, provenance(synopsisState));
}

// The middle of a player copy: description, synopsis, comment and the release date under both names.
void appendPlayerSummaries(SimpleTags& player, const ItemMetadata& item, const std::optional<std::string>& comment) {
    appendString(player, Name::description, item.summary);
    appendString(player, Name::synopsis, playerSynopsis(item));
    appendString(player, Name::comment, comment);
    appendDate(player, Name::dateReleased, item.releaseDate);
    appendDate(player, Name::date, item.releaseDate);
}

// The end of a player copy: genres, directors and the two web pages.
void appendPlayerLinks(SimpleTags& player, const std::vector<std::string>& genres, const ItemMetadata& item,
                       const std::optional<std::string>& imdbURL, const std::optional<std::string>& tmdbURL) {
    appendList(player, Name::genre, genres);
    appendList(player, Name::director, item.directors);
    appendString(player, Name::imdbURL, imdbURL);
    appendString(player, Name::tmdbURL, tmdbURL);
}

std::vector<MatroskaTag> buildFilmTags(const MediaMetadata& metadata, const std::optional<std::string>& edition,
                                       const std::optional<std::string>& versionLabel) {
    const ItemMetadata& item = metadata.item;
    const ExternalIDs& ids = metadata.externalIDs;
    // The version note wins over the edition, and the edition over the version label. The same
    // text goes into the item block and the player copy, and its presence later decides whether a
    // COMMENT from the file can be carried over.
    const auto comment = firstNonBlank({item.versionNote, edition, versionLabel});
    std::vector<MatroskaTag> tags;

    if (const CollectionMetadata* collection = titledCollection(metadata)) {
        SimpleTags s;
        appendString(s, Name::title, collection->title);
        appendString(s, Name::sortWith, collection->sortTitle);
        appendString(s, Name::summary, collection->summary);
        appendInteger(s, Name::totalParts, collection->totalParts);
        appendString(s, Name::tmdb, collection->externalIDs.tmdbTagValue("collection"));
        appendString(s, Name::imdb, collection->externalIDs.imdb);
        appendString(s, Name::tvdb, collection->externalIDs.tvdb);
        appendUnlessEmpty(tags, collectionLevel, Type::collection, std::move(s));
    }

    // Only spaces and tabs make an edition blank here; it is written exactly as stored.
    if (edition && !Text::trimmingWhitespace(*edition).empty()) {
        // Calls simpleTag directly because appendString would trim the title. The same edition
        // used as the comment above does get trimmed.
        tags.push_back(block(seasonLevel, Type::edition, {simpleTag(Name::title, *edition)}));
    }

    SimpleTags s;
    appendString(s, Name::title, item.title);
    appendString(s, Name::sortWith, item.sortTitle);
    appendString(s, Name::subtitle, item.tagline);
    appendDate(s, Name::dateReleased, item.releaseDate);
    appendSummaries(s, item);
    appendList(s, Name::genre, item.genres);
    appendString(s, Name::productionStudio, item.studio);
    appendString(s, Name::contentType, "Feature Film");
    appendRatingAndPeople(s, item);
    appendString(s, Name::tmdb, ids.tmdbTagValue("movie"));
    appendString(s, Name::imdb, ids.imdb);
    appendString(s, Name::tvdb, ids.tvdb);
    appendCommentAndProvenance(s, comment, metadata.synopsisState);
    // Needs no emptiness test, since the fixed content type guarantees at least one SimpleTag.
    tags.push_back(block(itemLevel, Type::movie, std::move(s)));

    SimpleTags player;
    appendString(player, Name::title, metadata.segmentTitle());
    appendPlayerSummaries(player, item, comment);
    appendPlayerLinks(player, item.genres, item, ids.imdbURL(), ids.tmdbURL("movie"));
    // With no fields to repeat, no player copy is added here. buildTags allows for that and
    // creates one if it has foreign tags to place.
    appendUnlessEmpty(tags, itemLevel, std::nullopt, std::move(player));
    return tags;
}

std::vector<MatroskaTag> buildEpisodeTags(const MediaMetadata& metadata, bool isAlternateCut,
                                          const std::optional<std::string>& versionLabel) {
    const ItemMetadata& item = metadata.item;
    const ExternalIDs& ids = metadata.externalIDs;
    const auto comment = firstNonBlank({item.versionNote, versionLabel});
    std::vector<MatroskaTag> tags;

    if (const CollectionMetadata* series = titledCollection(metadata)) {
        SimpleTags s;
        appendString(s, Name::title, series->title);
        appendString(s, Name::sortWith, series->sortTitle);
        appendString(s, Name::summary, series->summary);
        appendString(s, Name::description, series->summary);
        appendDate(s, Name::dateReleased, series->releaseDate);
        appendList(s, Name::genre, series->genres);
        appendString(s, Name::productionStudio, series->studio);
        appendString(s, Name::contentType, "TV Show");
        appendInteger(s, Name::totalParts, series->totalParts);
        appendRating(s, series->contentRating);
        appendString(s, Name::tmdb, series->externalIDs.tmdbTagValue("tv"));
        appendString(s, Name::tvdb, series->externalIDs.tvdb);
        appendString(s, Name::imdb, series->externalIDs.imdb);
        appendString(s, Name::bbcPID, series->externalIDs.bbc());
        // CONTENT_TYPE is set for every series, so this block cannot be empty and is pushed
        // without a check.
        tags.push_back(block(collectionLevel, Type::collection, std::move(s)));
    }

    if (metadata.season) {
        const SeasonMetadata& season = *metadata.season;
        SimpleTags s;
        appendInteger(s, Name::partNumber, season.number);
        appendString(s, Name::title, season.title);
        appendInteger(s, Name::totalParts, season.totalEpisodes);
        appendDate(s, Name::dateReleased, season.releaseDate);
        appendString(s, Name::summary, season.summary);
        // Pushed whenever the metadata has a season, whichever of its fields are filled in.
        tags.push_back(block(seasonLevel, Type::season, std::move(s)));
    }

    // The series block carries the only TMDB identifier of an episode.
    SimpleTags s;
    appendString(s, Name::title, item.title);
    appendInteger(s, Name::partNumber, item.episodeNumber);
    appendDate(s, Name::dateReleased, item.releaseDate);
    appendSummaries(s, item);
    // Only an alternate cut is marked; an ordinary episode gets no CONTENT_TYPE in its item block.
    if (isAlternateCut) appendString(s, Name::contentType, "Alternate Cut");
    appendRatingAndPeople(s, item);
    appendString(s, Name::tvdb, ids.tvdb);
    appendString(s, Name::imdb, ids.imdb);
    appendString(s, Name::bbcPID, ids.bbc());
    appendCommentAndProvenance(s, comment, metadata.synopsisState);
    appendUnlessEmpty(tags, itemLevel, Type::episode, std::move(s));

    // A named empty object gives the reference below something to bind to that lives until the
    // function returns. With it, an episode without a collection takes the same path and simply
    // has no series identifiers.
    const ExternalIDs noIDs;
    const ExternalIDs& seriesIDs = metadata.collection ? metadata.collection->externalIDs : noIDs;
    // An episode without genres of its own is offered the series' ones.
    const std::vector<std::string>& genres =
        item.genres.empty() && metadata.collection ? metadata.collection->genres : item.genres;
    SimpleTags player;
    appendString(player, Name::title, metadata.segmentTitle());
    if (metadata.collection) appendString(player, Name::show, metadata.collection->title);
    if (metadata.season) appendInteger(player, Name::seasonNumber, metadata.season->number);
    appendInteger(player, Name::episodeSort, item.episodeNumber);
    appendPlayerSummaries(player, item, comment);
    // The IMDb page is the series' when it has one, otherwise the episode's own. The TMDB page
    // comes from the series alone, with no fallback to the episode.
    appendPlayerLinks(player, genres, item, seriesIDs.imdbURL() ? seriesIDs.imdbURL() : ids.imdbURL(),
                      seriesIDs.tmdbURL("tv"));
    appendUnlessEmpty(tags, itemLevel, std::nullopt, std::move(player));
    return tags;
}

// Extras get a shorter set of fields than films and episodes. The scope decides three things:
// whether a season block is written, whether the item is typed MOVIE or EPISODE, and whether the
// player copy names the show.
std::vector<MatroskaTag> buildExtraTags(const MediaMetadata& metadata, ExtraScope scope, ExtraCategory category,
                                        const std::optional<ParentRef>& parentRef) {
    const ItemMetadata& item = metadata.item;
    const bool filmScope = scope == ExtraScope::film;
    const auto comment =
        firstNonBlank({item.versionNote, parentRef ? std::optional(parentRef->commentSummary()) : std::nullopt});
    std::vector<MatroskaTag> tags;

    if (const CollectionMetadata* collection = titledCollection(metadata)) {
        SimpleTags s;
        appendString(s, Name::title, collection->title);
        appendDate(s, Name::dateReleased, collection->releaseDate);
        // The identifier's kind follows the collection itself, not the extra's scope.
        appendString(s, Name::tmdb,
                     collection->externalIDs.tmdbTagValue(collection->isFilmCollection ? "collection" : "tv"));
        appendString(s, Name::imdb, collection->externalIDs.imdb);
        appendString(s, Name::tvdb, collection->externalIDs.tvdb);
        appendString(s, Name::bbcPID, collection->externalIDs.bbc());
        tags.push_back(block(collectionLevel, Type::collection, std::move(s)));
    }

    if (!filmScope && metadata.season) {
        SimpleTags s;
        appendInteger(s, Name::partNumber, metadata.season->number);
        appendString(s, Name::title, metadata.season->title);
        tags.push_back(block(seasonLevel, Type::season, std::move(s)));
    }

    SimpleTags s;
    appendString(s, Name::title, item.title);
    appendString(s, Name::contentType, std::string(rawValue(category)));
    appendDate(s, Name::dateReleased, item.releaseDate);
    appendString(s, Name::summary, item.summary);
    appendString(s, Name::description, item.summary);
    appendString(s, Name::comment, comment);
    tags.push_back(block(itemLevel, filmScope ? Type::movie : Type::episode, std::move(s)));

    SimpleTags player;
    appendString(player, Name::title, item.title);
    appendString(player, Name::description, item.summary);
    appendString(player, Name::comment, comment);
    if (!filmScope && metadata.collection) appendString(player, Name::show, metadata.collection->title);
    // Pushed even when empty, so for extras buildTags always finds a player copy to put foreign
    // tags in.
    tags.push_back(block(itemLevel, std::nullopt, std::move(player)));
    return tags;
}

// The kinds are tried in turn and the first match returns. Anything that is not a film, an
// alternate cut or an extra is built as a plain episode, so a new media kind would land there
// unless it gets a branch of its own.
std::vector<MatroskaTag> buildOwnTags(const MediaMetadata& metadata) {
    const MediaKind& kind = metadata.kind;
    if (const auto* film = kind.asFilm()) return buildFilmTags(metadata, film->edition, film->versionLabel);
    if (const auto* cut = kind.asTVAlternateCut()) return buildEpisodeTags(metadata, true, cut->versionLabel);
    if (const auto* extra = kind.asExtra()) {
        return buildExtraTags(metadata, extra->scope, extra->category, extra->parentRef);
    }
    return buildEpisodeTags(metadata, false, std::nullopt);
}

// The item block shares level 50, so the missing TargetType is what tells the two apart. An absent
// TargetTypeValue counts as 50 through effectiveTypeValue, and an empty type counts as absent.
bool isPlayerCopy(const MatroskaTag& tag) {
    const MatroskaTargets& targets = tag.targets;
    return targets.effectiveTypeValue() == itemLevel && (!targets.targetType || targets.targetType->empty()) &&
           !targets.isSpecificTarget();
}

// The view must not point into the output buffer itself, because the insertion may reallocate it
// and leave the view dangling.
void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

// The view owns nothing; the text must stay alive and unchanged until the bytes have been used.
ByteView textBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Recurses into nested tags, so each child is a complete element before the parent is wrapped
// around it. The name is written even when empty. If both a string and a binary value are set, the
// string is written and the binary value is not.
Bytes encodeSimpleTag(const MatroskaSimpleTag& tag) {
    Bytes body = EBMLCodec::encodeStringElement(MatroskaID::tagName, tag.name);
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
    // An absent TagDefault already reads as true, so the element is needed only for false, as a
    // single zero byte.
    if (!tag.isDefault) append(body, EBMLCodec::encodeElement(MatroskaID::tagDefault, Bytes{0x00}));
    for (const MatroskaSimpleTag& nested : tag.nested) append(body, encodeSimpleTag(nested));
    return EBMLCodec::encodeElement(MatroskaID::simpleTag, body);
}

// The Targets element is written even when its body is empty. An absent TargetTypeValue stays
// absent rather than becoming an explicit 50, and an empty TargetType is treated as absent.
Bytes encodeTargets(const MatroskaTargets& targets) {
    Bytes body;
    if (targets.targetTypeValue) {
        append(body, EBMLCodec::encodeElement(MatroskaID::targetTypeValue,
                                              EBMLCodec::encodeUIntPayload(*targets.targetTypeValue)));
    }
    if (targets.targetType && !targets.targetType->empty()) {
        append(body, EBMLCodec::encodeElement(MatroskaID::targetType, textBytes(*targets.targetType)));
    }
    const std::pair<std::uint32_t, const std::vector<std::uint64_t>*> lists[] = {
        {MatroskaID::tagTrackUID, &targets.trackUIDs},
        {MatroskaID::tagEditionUID, &targets.editionUIDs},
        {MatroskaID::tagChapterUID, &targets.chapterUIDs},
        {MatroskaID::tagAttachmentUID, &targets.attachmentUIDs},
    };
    for (const auto& [id, uids] : lists) {
        // Each UID gets an element of its own, so track UIDs 3 and 7 give two elements with the
        // same ID. Order and duplicates are kept.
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

// Only the argument is upper-cased, so the entries of the owned list must themselves be in upper
// case to match. "Title" becomes "TITLE" and is found.
bool isOwnedTagName(std::string_view name) {
    const std::string upper = Text::uppercased(name);
    return std::find(tessaryOwnedTagNames.begin(), tessaryOwnedTagNames.end(), upper) != tessaryOwnedTagNames.end();
}

std::vector<MatroskaTag> buildTags(const MediaMetadata& metadata, const std::vector<MatroskaTag>& existingTags) {
    std::vector<MatroskaTag> output = buildOwnTags(metadata);

    // Worked out before anything is carried over, so only a comment from the metadata counts. Were
    // it done after the merge, a comment from the file could block others from the file.
    bool ownComment = false;
    for (const MatroskaTag& tag : output) {
        for (const MatroskaSimpleTag& simple : tag.simpleTags) {
            ownComment = ownComment || Text::uppercased(simple.name) == Name::comment;
        }
    }

    // Foreign SimpleTags are kept once per upper-cased name and value; the pair is
    // kept apart so that a name holding "=" cannot pass for another name and value.
    SimpleTags carried;
    std::set<std::pair<std::string, std::string>> keys;
    // Has a side effect: a successful call records the key, so it must be called once per
    // candidate and its tag kept when it returns true. With "Mood" = "dark", then "MOOD" = "dark",
    // then "MOOD" = "light", the first and third are admitted, each in its own spelling.
    const auto admit = [&](std::string_view name, std::string_view value) {
        std::string keyName = Text::uppercased(name);
        if (isOwnedTagName(keyName)) return false;
        if (ownComment && keyName == Name::comment) return false;
        return keys.emplace(std::move(keyName), std::string(value)).second;
    };
    for (const MatroskaTag& tag : existingTags) {
        // Targeted tags are left whole for the last loop. From the others only the SimpleTags
        // survive: their old level and type are dropped, so a foreign tag found at level 70 ends
        // up at level 50.
        if (tag.targets.isSpecificTarget()) continue;
        for (const MatroskaSimpleTag& simple : tag.simpleTags) {
            // Copies the whole SimpleTag, with its language, binary value and nested tags. Only
            // the outer name is checked, so nested names do not affect whether it is kept.
            if (admit(simple.name, simple.stringValue.value_or(std::string()))) carried.push_back(simple);
        }
    }
    // Comes after the file's tags so that, on an equal name and value, the file's fuller SimpleTag
    // is the one kept; a custom tag has just a name and a value.
    for (const CustomTag& custom : metadata.preservedCustomTags) {
        if (admit(custom.name, custom.value)) carried.push_back(simpleTag(custom.name, custom.value));
    }

    if (!carried.empty()) {
        const auto player = std::find_if(output.begin(), output.end(), isPlayerCopy);
        if (player != output.end()) {
            // Appended after the copy's own fields, so those keep their place at the front.
            player->simpleTags.insert(player->simpleTags.end(), carried.begin(), carried.end());
        } else {
            output.push_back(block(itemLevel, std::nullopt, std::move(carried)));
        }
    }

    for (const MatroskaTag& tag : existingTags) {
        // Copied with the stored raw bytes, which encodeTagsPayload needs to write the tag back
        // unchanged. Owned names inside these tags are not filtered.
        if (tag.targets.isSpecificTarget()) output.push_back(tag);
    }
    return output;
}

Bytes encodeTagsPayload(const std::vector<MatroskaTag>& tags) {
    Bytes payload;
    for (const MatroskaTag& tag : tags) {
        // Both conditions matter. An untargeted tag is encoded from its fields even if it has raw
        // bytes, since those could be out of date after a merge; a targeted tag built in memory
        // has no raw bytes and must be encoded too.
        if (tag.targets.isSpecificTarget() && tag.rawElement) {
            append(payload, *tag.rawElement);
        } else {
            append(payload, encodeTag(tag));
        }
    }
    return payload;
}

} // namespace tessary::MatroskaTagCodec
