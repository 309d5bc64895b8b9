/*
 * Carries a file's own tags and attached pictures over into a MediaMetadata and reports which
 * fields and artwork slots they filled. mergeExisting walks the untargeted tags in file order and
 * hands each text to the function for its level (item, season or collection), while names the
 * codec does not own are also collected as custom tags. A MergeState lives for one such merge and
 * holds the saved keys and the look-ups against repeats, so the order of the tags decides which
 * value wins. The segment title and the pictures follow after the tags. The season helpers tell a
 * real season title from a default one.
 */
#include "Matroska/TagReading.hpp"

#include "Matroska/MatroskaFile.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "Platform/Error.hpp"
#include "Platform/Image.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <unordered_set>

namespace tessary::PlexNameParser {
namespace {

using Nested = std::vector<MatroskaSimpleTag>;
using MatroskaTagCodec::collectionLevel;
using MatroskaTagCodec::itemLevel;
using MatroskaTagCodec::seasonLevel;
namespace Name = MatroskaTagCodec::TagName;
namespace TargetTypeName = MatroskaTagCodec::TargetTypeName;

// The texts of a list that takes a text only when no equal one is there, held
// beside the list so that each test is one look-up: a file may carry hundreds of
// thousands of tags. Filled from the list on first use.
class TextsPresent {
public:
    // One object belongs to one list: the look-up is filled once, so each call must pass the same
    // list, and nothing else may add to that list in between.
    void add(std::vector<std::string>& list, const std::string& value) {
        if (!seen_) seen_.emplace(list.begin(), list.end());
        // insert reports true only for a text not seen before, so the first occurrence keeps its
        // place in the order.
        if (seen_->insert(value).second) list.push_back(value);
    }

private:
    std::optional<std::unordered_set<std::string>> seen_;
};

// The result depends on the order of the arguments, so two texts that swap fields normally give
// different hashes.
std::size_t combined(std::size_t seed, std::size_t hash) noexcept {
    return seed ^ (hash + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

// An absent text gives 0 and a present one is mixed with a seed of 1, so absent and empty normally
// hash apart. A collision would cost one more comparison, not a wrong match.
std::size_t hashOf(const std::optional<std::string>& text) noexcept {
    return text ? combined(1, std::hash<std::string>{}(*text)) : 0;
}

// The same for cast members. A member read from a tag has no picture, so only
// members without one can equal it: their actor and character are the key.
class CastPresent {
public:
    // A member already in the cast with a picture is not in the look-up, so the same actor and
    // character from a tag is added beside it.
    void add(std::vector<CastMember>& cast, CastMember member) {
        if (!seen_) {
            seen_.emplace();
            for (const CastMember& present : cast) {
                if (!present.thumbURL && !present.photo) seen_->emplace(present.actor, present.character);
            }
        }
        // The key takes copies of both texts before the member is moved into the list.
        if (seen_->emplace(member.actor, member.character).second) cast.push_back(std::move(member));
    }

private:
    using Key = std::pair<std::string, std::optional<std::string>>;
    // The standard library has no hash for a pair, so the set needs this one.
    struct Hash {
        std::size_t operator()(const Key& key) const noexcept {
            return combined(std::hash<std::string>{}(key.first), hashOf(key.second));
        }
    };
    std::optional<std::unordered_set<Key, Hash>> seen_;
};

// What one merge remembers from tag to tag. saved refers to the set in the caller's result, so a
// key saved here is reported without a further copy, and the result must outlive this state.
struct MergeState {
    std::set<MetadataFieldKey>& saved;
    // Set once a level-50 tag with a target type has given the title or, below, the date. From
    // then on further typed values are ignored.
    bool titleFromTyped = false;
    bool dateFromTyped = false;
    TextsPresent genres, directors, writers, producers, seriesGenres;
    CastPresent cast;

    [[nodiscard]] bool has(MetadataFieldKey key) const { return saved.contains(key); }
    void save(MetadataFieldKey key) { saved.insert(key); }
};

// Custom tags in file order without repeats. The look-up holds positions in the
// list, hashed and compared by the tags there, so no tag is stored twice.
class CustomTagList {
public:
    CustomTagList() = default;
    CustomTagList(const CustomTagList&) = delete; // the look-up points at this list
    CustomTagList& operator=(const CustomTagList&) = delete;

    // The tag goes into the list first because the look-up hashes and compares by position. Adding
    // A to a list of A and B puts it at position 2, where it equals position 0; the insert fails,
    // and removing the last entry leaves both containers in step.
    void add(CustomTag tag) {
        tags_.push_back(std::move(tag));
        if (!seen_.insert(tags_.size() - 1).second) tags_.pop_back();
    }
    // Ends the use of this object: the look-up still holds positions of tags that have been moved
    // away, so add must not be called afterwards.
    [[nodiscard]] std::vector<CustomTag> take() { return std::move(tags_); }

private:
    struct Hash {
        const std::vector<CustomTag>* tags;
        std::size_t operator()(std::size_t index) const noexcept {
            const CustomTag& tag = (*tags)[index];
            std::size_t hash = combined(std::hash<std::uint64_t>{}(tag.targetTypeValue), hashOf(tag.targetType));
            hash = combined(hash, std::hash<std::string>{}(tag.name));
            return combined(hash, std::hash<std::string>{}(tag.value));
        }
    };
    struct Equal {
        const std::vector<CustomTag>* tags;
        bool operator()(std::size_t a, std::size_t b) const noexcept { return (*tags)[a] == (*tags)[b]; }
    };

    std::vector<CustomTag> tags_;
    // Both functors point at the vector object and not at its elements, so they stay valid when
    // the list grows and reallocates.
    std::unordered_set<std::size_t, Hash, Equal> seen_{0, Hash{&tags_}, Equal{&tags_}};
};

// A decimal integer with an optional sign and nothing else around it.
std::optional<std::int64_t> decimal(std::string_view text) {
    // Accepts "+7" and "007" as 7. White space, a sign alone, an empty text and values outside the
    // 64-bit range give nothing.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // The negative range reaches one further than the positive one: 2^63 against 2^63 - 1.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before it can happen. For a positive number with magnitude
        // 922337203685477580, a next digit 7 just fits, while for 8 the right side is
        // 922337203685477579 and the text is rejected.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The lowest value is returned directly because its magnitude has no positive counterpart in
    // std::int64_t that could be negated.
    if (negative) return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// The string value of the first nested SimpleTag whose name upper-cases to the name.
std::optional<std::string> nestedValue(const Nested& nested, std::string_view upperName) {
    // The search ends at the first matching name even if that tag has no text; a later one with
    // the same name is not tried. upperName must already be in upper case.
    for (const MatroskaSimpleTag& tag : nested) {
        if (Text::uppercased(tag.name) == upperName) return tag.stringValue;
    }
    return std::nullopt;
}

void setIfAbsent(std::optional<std::string>& field, const std::string& value) {
    if (!field) field = value;
}

// Expects an upper-cased name and a non-empty value, as mergeExisting passes them. isTyped tells
// whether the tag names a target type, which matters for title and date alone.
void applyLevel50Tag(const std::string& name, const std::string& value, const Nested& nested, bool isTyped,
                     MergeState& state, MediaMetadata& into) {
    ItemMetadata& item = into.item;
    if (name == Name::title) {
        // A typed title replaces whatever is there, once; an untyped one fills only an empty title
        // and is not recorded as saved. Untyped "A", typed "B", typed "C" gives "B".
        if (isTyped) {
            if (!state.titleFromTyped) {
                item.title = value;
                state.titleFromTyped = true;
                state.save(MetadataFieldKey::title);
            }
        } else if (item.title.empty()) {
            item.title = value;
        }
    } else if (name == Name::sortWith) {
        if (!item.sortTitle) {
            item.sortTitle = value;
            state.save(MetadataFieldKey::sortTitle);
        }
    } else if (name == Name::subtitle) {
        if (!item.tagline) {
            item.tagline = value;
            state.save(MetadataFieldKey::tagline);
        }
    } else if (name == Name::summary || name == Name::description) {
        // Both names share one field, so whichever comes first in the file wins, and a summary
        // present before the merge stays.
        if (!item.summary) {
            item.summary = value;
            state.save(MetadataFieldKey::summary);
        }
    } else if (name == Name::synopsis) {
        // Compared with the summary as it stands at this point in the file, so that the same text
        // is not kept twice. No key is saved for it.
        if (!item.detailedSynopsis && item.summary != value) item.detailedSynopsis = value;
    } else if (name == Name::dateReleased || name == Name::date) {
        if (isTyped) {
            // The flag is set only after a date has parsed, so an unreadable typed date leaves the
            // way open for the next typed one.
            if (state.dateFromTyped) return;
            if (auto date = PartialDate::fromISOString(value)) {
                item.releaseDate = date;
                state.dateFromTyped = true;
                state.save(MetadataFieldKey::releaseDate);
            }
        } else if (!item.releaseDate) {
            if (auto date = PartialDate::fromISOString(value)) {
                item.releaseDate = date;
                state.save(MetadataFieldKey::releaseDate);
            }
        }
    } else if (name == Name::genre) {
        // The key is saved even when the value was in the list before, since the file does carry
        // it. The other lists below do the same.
        state.genres.add(item.genres, value);
        state.save(MetadataFieldKey::genres);
    } else if (name == Name::productionStudio) {
        if (!item.studio) {
            item.studio = value;
            state.save(MetadataFieldKey::studio);
        }
    } else if (name == Name::lawRating) {
        if (!item.contentRating) {
            item.contentRating = ContentRating{.code = value, .country = nestedValue(nested, Name::country)};
            state.save(MetadataFieldKey::contentRating);
        }
    } else if (name == Name::director) {
        state.directors.add(item.directors, value);
        state.save(MetadataFieldKey::directors);
    } else if (name == Name::writtenBy || name == Name::screenplayBy) {
        state.writers.add(item.writers, value);
        state.save(MetadataFieldKey::writers);
    } else if (name == Name::producer) {
        state.producers.add(item.producers, value);
        state.save(MetadataFieldKey::producers);
    } else if (name == Name::actor) {
        state.cast.add(item.cast, CastMember{.actor = value, .character = nestedValue(nested, Name::character)});
        state.save(MetadataFieldKey::cast);
    } else if (name == Name::tmdb) {
        // On a TV file a "tv/" identifier names the series, not the file itself.
        if (!into.isFilmFamily() && Text::lowercased(value).starts_with("tv/")) {
            // A series identifier such as "tv/123" is taken only if a collection exists by now and
            // has none yet. Otherwise it is dropped and does not end up among the file's own
            // identifiers.
            if (into.collection && !into.collection->externalIDs.tmdb) into.collection->externalIDs.tmdb = value;
        } else {
            setIfAbsent(into.externalIDs.tmdb, value);
        }
    } else if (name == Name::imdb) {
        setIfAbsent(into.externalIDs.imdb, value);
    } else if (name == Name::tvdb) {
        setIfAbsent(into.externalIDs.tvdb, value);
    } else if (name == Name::bbcPID) {
        if (!into.externalIDs.bbc()) into.externalIDs.setBBC(value);
    } else if (name == Name::show) {
        // Creates the collection only where none exists. Saving the title key also makes
        // applyLevel70Tag pass over a later collection title.
        if (into.isFilmFamily() || into.collection) return;
        into.collection = CollectionMetadata{.isFilmCollection = false, .title = value};
        state.save(MetadataFieldKey::collectionTitle);
    }
}

// Expects targetType in upper case, unlike the spelling kept for custom tags.
void applyLevel60Tag(const std::string& name, const std::string& value, const std::optional<std::string>& targetType,
                     MergeState& state, MediaMetadata& into) {
    // An edition shares the level with seasons but describes a film. Returning here for every
    // edition tag keeps it from creating or changing a season below.
    if (targetType == TargetTypeName::edition) {
        auto* film = into.kind.asFilm();
        if (film != nullptr && name == Name::title && (!film->edition || film->edition->empty())) film->edition = value;
        return;
    }

    // Any other level-60 tag creates the season on a file outside the film family, even if its
    // name is not handled below. The title given here is a default name, so a title tag can
    // replace it.
    if (!into.season && !into.isFilmFamily()) into.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    std::optional<SeasonMetadata>& season = into.season;

    if (name == Name::title) {
        // Only a default name gives way to the tag, and only until the first title is saved; a
        // real season title from elsewhere stays.
        if (!state.has(MetadataFieldKey::seasonTitle) && season && isDefaultSeasonName(season->title, season->number)) {
            season->title = value;
            state.save(MetadataFieldKey::seasonTitle);
        }
    } else if (name == Name::partNumber) {
        // Replaces the number without looking at the present one, so the last valid part number
        // wins, and no key is saved.
        if (auto number = decimal(value); number && season) season->number = *number;
    } else if (name == Name::totalParts) {
        // The key is recorded even when there is no season to hold the count.
        if (auto count = decimal(value); count && !(season && season->totalEpisodes)) {
            if (season) season->totalEpisodes = count;
            state.save(MetadataFieldKey::seasonTotalEpisodes);
        }
    } else if (name == Name::dateReleased) {
        // A date that does not parse saves nothing, so a later tag can still supply it.
        if (auto date = PartialDate::fromISOString(value); date && !(season && season->releaseDate)) {
            if (season) season->releaseDate = date;
            state.save(MetadataFieldKey::seasonReleaseDate);
        }
    } else if (name == Name::summary) {
        if (!(season && season->summary)) {
            if (season) season->summary = value;
            state.save(MetadataFieldKey::seasonSummary);
        }
    }
}

void applyLevel70Tag(const std::string& name, const std::string& value, const Nested& nested, MergeState& state,
                     MediaMetadata& into) {
    // Any level-70 tag creates the collection, whatever its name. The empty title is filled by the
    // first title tag.
    if (!into.collection) into.collection = CollectionMetadata{.isFilmCollection = into.isFilmFamily(), .title = ""};
    CollectionMetadata& collection = *into.collection;

    if (name == Name::title) {
        // Tests the saved key and not the text, so the first title tag replaces a title the
        // metadata had before, and later ones are ignored. The release date below follows the same
        // rule, whereas summary, studio and part count keep a value already present.
        if (!state.has(MetadataFieldKey::collectionTitle)) {
            collection.title = value;
            state.save(MetadataFieldKey::collectionTitle);
        }
    } else if (name == Name::sortWith) {
        setIfAbsent(collection.sortTitle, value);
    } else if (name == Name::summary || name == Name::description) {
        if (!collection.summary) {
            collection.summary = value;
            state.save(MetadataFieldKey::seriesSummary);
        }
    } else if (name == Name::dateReleased) {
        if (state.has(MetadataFieldKey::seriesReleaseDate)) return;
        if (auto date = PartialDate::fromISOString(value)) {
            collection.releaseDate = date;
            state.save(MetadataFieldKey::seriesReleaseDate);
        }
    } else if (name == Name::productionStudio) {
        if (!collection.studio) {
            collection.studio = value;
            state.save(MetadataFieldKey::seriesStudio);
        }
    } else if (name == Name::totalParts) {
        if (auto count = decimal(value); count && !collection.totalParts) {
            collection.totalParts = count;
            state.save(MetadataFieldKey::seriesTotalParts);
        }
    } else if (name == Name::genre) {
        state.seriesGenres.add(collection.genres, value);
        state.save(MetadataFieldKey::seriesGenres);
    } else if (name == Name::lawRating) {
        if (!collection.contentRating) {
            collection.contentRating = ContentRating{.code = value, .country = nestedValue(nested, Name::country)};
            state.save(MetadataFieldKey::seriesContentRating);
        }
    } else if (name == Name::tmdb) {
        setIfAbsent(collection.externalIDs.tmdb, value);
    } else if (name == Name::imdb) {
        setIfAbsent(collection.externalIDs.imdb, value);
    } else if (name == Name::tvdb) {
        setIfAbsent(collection.externalIDs.tvdb, value);
    } else if (name == Name::bbcPID) {
        if (!collection.externalIDs.bbc()) collection.externalIDs.setBBC(value);
    }
}

// Expects a lower-cased name and matches it whole, so "my cover.jpg" has no slot.
std::optional<ArtworkSlotKind> embeddedSlot(const std::string& lowerName) {
    if (lowerName == "cover.jpg" || lowerName == "cover.png") return ArtworkSlotKind::poster;
    if (lowerName == "cover_land.jpg" || lowerName == "cover_land.png") return ArtworkSlotKind::landscape;
    if (lowerName == "fanart.jpg" || lowerName == "fanart.png") return ArtworkSlotKind::fanart;
    if (lowerName == "clearlogo.png") return ArtworkSlotKind::clearlogo;
    return std::nullopt;
}

// Returns a reference into the artwork, so the caller can test the slot and fill it in place.
std::optional<ArtworkAsset>& slotField(ArtworkSet& artwork, ArtworkSlotKind slot) {
    switch (slot) {
    case ArtworkSlotKind::poster: return artwork.poster;
    case ArtworkSlotKind::fanart: return artwork.fanart;
    case ArtworkSlotKind::landscape: return artwork.landscape;
    case ArtworkSlotKind::clearlogo: return artwork.clearlogo;
    case ArtworkSlotKind::banner: return artwork.banner;
    case ArtworkSlotKind::discArt: return artwork.discArt;
    case ArtworkSlotKind::square: return artwork.square;
    case ArtworkSlotKind::episodeBackdrop: return artwork.episodeBackdrop;
    }
    return artwork.poster; // unreachable: every case returns
}

// The attachment's bytes, or nothing when they cannot be read: a picture that
// cannot be read is left out, the file's other contents still count.
std::optional<Bytes> readPicture(const MatroskaAttachment& attachment, const std::filesystem::path& path) {
    // Only the program's own Error is turned into a missing picture; exceptions of unrelated types
    // pass through to the caller.
    try {
        return MatroskaParser::readAttachmentData(attachment, path);
    } catch (const Error&) {
        return std::nullopt;
    }
}

void mergePictures(const MatroskaFile& from, MediaMetadata& into, std::set<ArtworkSlotKind>& slots) {
    for (const MatroskaAttachment& attachment : from.attachments) {
        if (!attachment.mimeType.starts_with("image/")) continue;
        const auto slot = embeddedSlot(Text::lowercased(attachment.fileName));
        if (!slot) continue;
        std::optional<ArtworkAsset>& field = slotField(into.artwork, *slot);
        // The first usable picture per slot wins: with both cover.jpg and cover.png attached, the
        // earlier one becomes the poster. Artwork present before the merge stays and its slot is
        // not reported. Testing this before the read avoids loading bytes that would not be used.
        if (field) continue;
        auto data = readPicture(attachment, from.url);
        if (!data) continue;
        // Decoding comes before the bytes are moved into the asset. A picture that cannot be
        // decoded is still kept, just without width and height.
        const auto image = Image::decode(*data);
        field = ArtworkAsset{.data = std::move(*data),
                             .mimeType = attachment.mimeType,
                             .width = image ? std::optional(image->width()) : std::nullopt,
                             .height = image ? std::optional(image->height()) : std::nullopt,
                             .sourceLabel = "Embedded (" + attachment.fileName + ")"};
        slots.insert(*slot);
    }
}

} // namespace

SavedFileMetadata mergeExisting(const MatroskaFile& from, MediaMetadata& into) {
    SavedFileMetadata saved;
    MergeState state{.saved = saved.fields};
    CustomTagList custom;

    for (const MatroskaTag& tag : from.tags) {
        // Tags aimed at a specific target do not describe the file as a whole, so they reach
        // neither the fields nor the custom tags.
        if (tag.targets.isSpecificTarget()) continue;
        const std::uint64_t level = tag.targets.effectiveTypeValue();
        const std::optional<std::string>& targetType = tag.targets.targetType;
        const std::optional<std::string> upperType = targetType ? std::optional(Text::uppercased(*targetType)) : std::nullopt;
        const bool isTyped = targetType.has_value();

        for (const MatroskaSimpleTag& simple : tag.simpleTags) {
            // A tag without text, or with an empty one, is skipped altogether, which lets the
            // functions below rely on a non-empty value.
            if (!simple.stringValue || simple.stringValue->empty()) continue;
            const std::string name = Text::uppercased(simple.name);
            const std::string& value = *simple.stringValue;
            // Texts at other levels fill no field but can still be kept as custom tags.
            if (level == itemLevel) {
                applyLevel50Tag(name, value, simple.nested, isTyped, state, into);
            } else if (level == seasonLevel) {
                applyLevel60Tag(name, value, upperType, state, into);
            } else if (level == collectionLevel) {
                applyLevel70Tag(name, value, simple.nested, state, into);
            }
            if (MatroskaTagCodec::isOwnedTagName(name)) continue;
            // Keeps the name and target type as spelled in the file; the upper-cased forms serve
            // comparison only.
            custom.add(CustomTag{.targetTypeValue = level, .targetType = targetType, .name = simple.name, .value = value});
        }
    }
    // Replaces the former list, also with an empty one when the file has no custom tags.
    into.preservedCustomTags = custom.take();

    // The segment title is the last resort, used when neither the metadata nor the tags gave a
    // title beyond white space. It is not reported as a saved field.
    if (Text::trimmingWhitespace(into.item.title).empty() && from.info && from.info->title && !from.info->title->empty()) {
        into.item.title = *from.info->title;
    }

    mergePictures(from, into, saved.artworkSlots);
    return saved;
}

std::optional<std::string> seasonTitle(const MatroskaFile& in) {
    for (const MatroskaTag& tag : in.tags) {
        const MatroskaTargets& targets = tag.targets;
        // Asks for the stored level and not the effective one that mergeExisting uses, so a tag
        // without an explicit value is passed over.
        if (targets.isSpecificTarget() || targets.targetTypeValue != seasonLevel) continue;
        if (targets.targetType && Text::uppercased(*targets.targetType) == TargetTypeName::edition) continue;
        for (const MatroskaSimpleTag& simple : tag.simpleTags) {
            if (Text::uppercased(simple.name) != Name::title) continue;
            // A blank title does not end the search; it goes on through this tag and the ones
            // after it.
            if (auto title = Text::nonEmptyTrimmingWhitespaceAndNewlines(simple.stringValue)) return title;
        }
    }
    return std::nullopt;
}

// Decides in applyLevel60Tag whether a season title may be replaced. The number must match as
// written: for season 1, "SEASON 1" is a default name, but "Season 01" and "Season 2" count as
// real titles.
bool isDefaultSeasonName(std::string_view title, std::int64_t number) {
    const std::string trimmed = Text::lowercased(Text::trimmingWhitespaceAndNewlines(title));
    if (trimmed.empty()) return true;
    if (trimmed == "season " + std::to_string(number)) return true;
    return number == 0 && trimmed == "specials";
}

} // namespace tessary::PlexNameParser
