/*
 * Collects what a file's name, Matroska tags and stored metadata say about its film or series, and
 * turns it into identifiers to match by, keys for grouping files, and a check of saved tags
 * against a match. Tag reading goes through one walk over the whole-file tags; its callers differ
 * in the levels they let through and in whether the first or the last value wins. Within one kind
 * of identifier the name outranks the tags, but a TMDB number from either source outranks IMDb and
 * TVDB. The grouping key and the deciding identifier follow this same ranking, so a change to one
 * order needs the same change in the other.
 */
#include "Lookup/TMDBMatcher.hpp"

#include "Lookup/TMDBQueryParser.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexPaths.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <array>
#include <functional>

namespace tessary {

namespace {

constexpr std::uint64_t filmLevel = 50;
constexpr std::uint64_t seriesLevel = 70;

// The name parser's episode pattern; the fourth group is what follows the code.
constexpr std::string_view episodeCodePattern = R"(^(?:(.*?)[\s._-]+)??[Ss](\d{1,4})[Ee](\d{1,3})(?:[\s._-]+(.*))?$)";

// A tag that applies to the whole file, not to tracks, editions, chapters or attachments.
bool isWholeFile(const MatroskaTag& tag) noexcept { return !tag.targets.isSpecificTarget(); }

// The top-level SimpleTags with a string value of the whole-file tags whose
// level passes, each with its upper-cased name and level, in stored order.
void forEachWholeFileValue(const MatroskaFile& file, const std::function<bool(std::uint64_t)>& levelPasses,
                           const std::function<void(const std::string&, const std::string&, std::uint64_t)>& visit) {
    for (const auto& tag : file.tags) {
        const std::uint64_t level = tag.targets.effectiveTypeValue();
        // The level is tested by the caller's predicate, so a film lookup and a series lookup can
        // share this walk without seeing each other's values.
        if (!isWholeFile(tag) || !levelPasses(level)) continue;
        for (const auto& simple : tag.simpleTags) {
            if (simple.stringValue) visit(Text::uppercased(simple.name), *simple.stringValue, level);
        }
    }
}

// Returns a pointer into the given ids, valid as long as they live, or null for a tag name that
// holds no identifier. The comparison is exact, so the name must already be upper-cased, as
// forEachWholeFileValue delivers it.
std::optional<std::string>* identifierField(ExternalIDs& ids, const std::string& upperName) {
    if (upperName == "TMDB") return &ids.tmdb;
    if (upperName == "IMDB") return &ids.imdb;
    if (upperName == "TVDB") return &ids.tvdb;
    return nullptr;
}

bool absentOrEmpty(const std::optional<std::string>& text) noexcept { return !text || text->empty(); }

// The prefixes are ASCII, so comparing ASCII letters without case finds exactly
// the values whose lower-cased form begins with one, and its length in bytes is
// what comes off the value as written.
std::string withoutKindPrefix(const std::string& value) {
    for (const std::string_view prefix : {"movie/", "tv/", "collection/"}) {
        // Checking the length first keeps value[i] below within bounds.
        if (value.size() < prefix.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < prefix.size() && same; ++i) {
            char c = value[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == prefix[i];
        }
        // "Movie/603" gives "603". One prefix at most is removed, and a value that is nothing but
        // a prefix comes out empty.
        if (same) return value.substr(prefix.size());
    }
    return value;
}

// Folder keys must be built in this same form wherever they are compared, or files of one folder
// end up in different groups.
std::string folderOf(const std::filesystem::path& url) { return PlexPaths::lexicalPath(url.parent_path()); }

// The film-level tags of a parsed file: identifiers, a title and a year.
struct FilmTagEvidence {
    ExternalIDs ids;
    std::optional<std::string> title;
    std::optional<std::int64_t> year;
};

// For each kind of value the first usable one in stored order wins. DATE_RELEASED and DATE have
// equal rank, and a date that does not parse leaves the year open: DATE "unknown" followed by
// DATE_RELEASED "1999-03-31" gives 1999.
FilmTagEvidence filmTagEvidence(const MatroskaFile& file) {
    FilmTagEvidence found;
    forEachWholeFileValue(
        file, [](std::uint64_t level) { return level == filmLevel; },
        [&](const std::string& name, const std::string& value, std::uint64_t) {
            const std::string trimmed = Text::trimmingWhitespaceAndNewlines(value);
            if (trimmed.empty()) return;
            if (auto* field = identifierField(found.ids, name)) {
                // A later tag does not replace an earlier one, so the result depends on the stored
                // order of the tags.
                if (!*field) *field = trimmed;
            } else if (name == "TITLE") {
                if (!found.title) found.title = trimmed;
            } else if ((name == "DATE_RELEASED" || name == "DATE") && !found.year) {
                if (const auto date = PartialDate::fromISOString(trimmed)) found.year = date->year;
            }
        });
    // The segment title is a fallback, read after the tags so that a TITLE tag at film level comes
    // first.
    if (!found.title && file.info && file.info->title) {
        found.title = Text::nonEmptyTrimmingWhitespaceAndNewlines(*file.info->title);
    }
    return found;
}

} // namespace

// Trims the text and gives nothing for absent or blank input, so callers can test the result
// instead of checking for emptiness themselves.
std::optional<std::string> TMDBMatcher::nonEmpty(std::optional<std::string_view> text) {
    return Text::nonEmptyTrimmingWhitespaceAndNewlines(text);
}

// Title and year are settled separately, the name first and the tags second: a file named "Heat"
// without a year but with a DATE of 1995 becomes "Heat", 1995. The identifiers of name and tags
// stay apart because filmGroupKey ranks them. With no title in either place the title is empty,
// not absent.
TMDBMatcher::FilmNameAndTagInfo TMDBMatcher::filmNameAndTagInfo(const LookupFileInput& input) {
    const MediaMetadata name = PlexNameParser::parse(input.url);
    FilmNameAndTagInfo info{.nameIDs = name.externalIDs, .tagIDs = {}, .title = {}, .year = std::nullopt};
    FilmTagEvidence tags;
    // A file that has not been read has no tags here, so its key rests on the name alone.
    if (input.existingMKV) tags = filmTagEvidence(*input.existingMKV);
    info.tagIDs = std::move(tags.ids);
    info.title = nonEmpty(name.item.title).value_or(tags.title.value_or(""));
    info.year = name.item.releaseDate ? std::optional(name.item.releaseDate->year) : tags.year;
    return info;
}

// Picks the strongest identity available: a TMDB number, then an IMDb or TVDB identifier, then
// title and year. The folder is part of the key in each case, so equal films in two folders form
// two groups.
TMDBMatcher::FilmGroupKey TMDBMatcher::filmGroupKey(const FilmNameAndTagInfo& info, std::string folderKey) {
    using Identity = FilmGroupKey::Identity;
    // The folder is moved out on the first call, so this may run once per call of the function;
    // each use is a return.
    const auto key = [&](Identity identity) { return FilmGroupKey{std::move(folderKey), std::move(identity)}; };
    for (const ExternalIDs* ids : {&info.nameIDs, &info.tagIDs}) {
        if (const auto number = TMDBQueryParser::decimalInteger(ids->tmdbNumericID().value_or(""))) {
            return key(Identity::tmdb(*number));
        }
    }
    // Name before tags, and IMDb before TVDB within each. The flag tells which identity to build
    // from the text.
    const std::array<std::pair<const std::optional<std::string>*, bool>, 4> external{{
        {&info.nameIDs.imdb, true},
        {&info.nameIDs.tvdb, false},
        {&info.tagIDs.imdb, true},
        {&info.tagIDs.tvdb, false},
    }};
    for (const auto& [text, isIMDb] : external) {
        if (auto trimmed = nonEmpty(*text)) {
            // Lower-casing puts "TT0133093" and "tt0133093" in the same group.
            std::string lowered = Text::lowercased(*trimmed);
            return key(isIMDb ? Identity::imdb(std::move(lowered)) : Identity::tvdb(std::move(lowered)));
        }
    }
    std::string normalised = TMDBTitleNormalizer::normalize(info.title);
    // Without this, titles that normalise to nothing would share one key whenever folder and year
    // agree, and different films would get one answer.
    if (normalised.empty()) normalised = Text::lowercased(info.title);
    return key(Identity::title(std::move(normalised), info.year));
}

TMDBMatcher::FilmGroupKey TMDBMatcher::filmGroupKey(const LookupFileInput& input, std::optional<std::string> folderKey) {
    std::string folder = folderKey ? std::move(*folderKey) : folderOf(input.url);
    return filmGroupKey(filmNameAndTagInfo(input), std::move(folder));
}

// Returns the name's and the tags' identifiers separately for decidingID to rank. A read file
// takes its second set from its tags, an unread one from its metadata.
TMDBMatcher::OrderedIDs TMDBMatcher::extractOrderedIDs(const LookupFileInput& input) {
    const bool filmFamily = input.metadata.isFilmFamily();
    const MediaMetadata name = PlexNameParser::parse(input.url);
    OrderedIDs ids;
    const bool nameSeriesIDs = !filmFamily && name.collection && !name.collection->externalIDs.isEmpty();
    // For a series file the series identifiers replace the name's own as a whole; the two sets are
    // not mixed kind by kind.
    ids.name = nameSeriesIDs ? name.collection->externalIDs : name.externalIDs;

    if (input.existingMKV) {
        forEachWholeFileValue(
            *input.existingMKV,
            [filmFamily](std::uint64_t level) {
                return level == filmLevel || (!filmFamily && level == seriesLevel);
            },
            [&](const std::string& tagName, const std::string& value, std::uint64_t level) {
                auto* field = identifierField(ids.tag, tagName);
                if (!field) return;
                std::string trimmed = Text::trimmingWhitespaceAndNewlines(value);
                // A series-level value beats any film-level one; of several, the last counts.
                if (!trimmed.empty() && (!*field || level == seriesLevel)) *field = std::move(trimmed);
            });
        return ids;
    }

    // Unread files: the metadata holds what their tags said when they were read.
    const auto& metadata = input.metadata;
    const bool seriesIDs = !filmFamily && metadata.collection && !metadata.collection->externalIDs.isEmpty();
    const ExternalIDs& saved = seriesIDs ? metadata.collection->externalIDs : metadata.externalIDs;
    // A saved identifier is taken where the name has none of that kind. If the name gives TMDB and
    // the metadata holds TMDB and IMDb, just the IMDb one is added.
    if (absentOrEmpty(ids.name.tmdb)) ids.tag.tmdb = saved.tmdb;
    if (absentOrEmpty(ids.name.imdb)) ids.tag.imdb = saved.imdb;
    if (absentOrEmpty(ids.name.tvdb)) ids.tag.tvdb = saved.tvdb;
    return ids;
}

// Looks for a TMDB number in both sources before turning to the others, so a TMDB tag beats an
// IMDb identifier in the name. Gives nothing when no identifier is usable, and resolveFilmGroup
// then searches by title.
std::optional<TMDBMatcher::DecidingID> TMDBMatcher::decidingID(const OrderedIDs& ids) {
    for (const ExternalIDs* source : {&ids.name, &ids.tag}) {
        if (const auto number = TMDBQueryParser::decimalInteger(source->tmdbNumericID().value_or(""))) {
            return DecidingID{.kind = DecidingID::Kind::tmdb, .tmdbID = *number, .externalID = {}};
        }
    }
    const std::array<std::pair<const std::optional<std::string>*, DecidingID::Kind>, 4> external{{
        {&ids.name.imdb, DecidingID::Kind::imdb},
        {&ids.name.tvdb, DecidingID::Kind::tvdb},
        {&ids.tag.imdb, DecidingID::Kind::imdb},
        {&ids.tag.tvdb, DecidingID::Kind::tvdb},
    }};
    for (const auto& [text, kind] : external) {
        if (auto trimmed = nonEmpty(*text)) return DecidingID{.kind = kind, .tmdbID = 0, .externalID = *trimmed};
    }
    return std::nullopt;
}

// Reads the identifiers of exactly one level, the first non-blank value of each kind, in the forms
// savedTagNamesAnotherMatch compares: TMDB without a kind prefix, IMDb in lower case, TVDB
// trimmed. A null file gives an empty set.
ExternalIDs TMDBMatcher::savedTagIDs(const MatroskaFile* file, std::uint64_t level) {
    ExternalIDs saved;
    if (!file) return saved;
    forEachWholeFileValue(
        *file, [level](std::uint64_t tagLevel) { return tagLevel == level; },
        [&](const std::string& name, const std::string& value, std::uint64_t) {
            auto* field = identifierField(saved, name);
            if (!field || *field) return;
            // The value is kept trimmed: "603 " is the same film as 603.
            std::string trimmed = Text::trimmingWhitespace(value);
            if (trimmed.empty()) return;
            if (name == "TMDB") {
                *field = withoutKindPrefix(trimmed);
            } else if (name == "IMDB") {
                *field = Text::lowercased(trimmed);
            } else {
                *field = std::move(trimmed);
            }
        });
    return saved;
}

// Files with a recognised show folder are grouped by that folder; the others by normalised title,
// year and one identifier. The "DIR:" and "SHOW:" prefixes keep the two kinds of key apart.
// TMDBMatcherBatch::tvExtra looks series up by this key, so a changed format must reach the stored
// entries too.
std::string TMDBMatcher::tvSeriesGroupKey(const LookupFileInput& input) {
    const std::filesystem::path folder = input.url.parent_path();
    const auto& collection = input.metadata.collection;
    const std::string showTitle = collection ? collection->title : std::string();
    if (const auto showFolder = PlexNameParser::seriesFolder(folder, showTitle)) {
        return "DIR:" + PlexPaths::lexicalPath(*showFolder);
    }
    std::string key = "SHOW:" + TMDBTitleNormalizer::normalize(showTitle) + "|";
    if (collection && collection->releaseDate) key += std::to_string(collection->releaseDate->year);
    // Both separators are written even when the year or identifier is missing, so a year cannot be
    // read as an identifier: a show of 2014 without one ends in "|2014|".
    key += "|";
    if (collection) {
        const ExternalIDs& ids = collection->externalIDs;
        if (const auto tmdb = ids.tmdbNumericID()) {
            key += *tmdb;
        } else if (ids.imdb) {
            key += *ids.imdb;
        } else if (ids.tvdb) {
            key += *ids.tvdb;
        }
    }
    return key;
}

// Finds a title written after the episode code: "Show - S01E02 - Pilot" leaves "Pilot" in group 4.
// The remainder then loses its recognised tokens and a trailing extra suffix. Gives nothing if
// there is no code or nothing follows it.
std::optional<std::string> TMDBMatcher::parsedExplicitEpisodeTitle(const std::filesystem::path& url) {
    // Static, so the pattern is compiled on the first call and reused.
    static const Regex pattern(episodeCodePattern);
    const auto match = pattern.firstMatch(PlexNameParser::nameText(url.stem().native()));
    if (!match) return std::nullopt;
    const auto rest = match->group(4);
    if (!rest) return std::nullopt;
    const std::string afterCode = Text::trimmingWhitespace(*rest);
    if (afterCode.empty()) return std::nullopt;
    std::string title = PlexNameParser::extractTokens(afterCode).title;
    if (auto split = PlexNameParser::splitTrailingExtraSuffix(title)) title = std::move(split->baseTitle);
    return nonEmpty(title);
}

// One kind of identifier decides, the first that can be compared: a saved TMDB value settles it
// alone, even if the IMDb identifiers agree. When nothing can be compared the result is false. The
// saved values must have the form savedTagIDs gives them.
bool TMDBMatcher::savedTagNamesAnotherMatch(const ExternalIDs& saved, std::int64_t matchedTMDB,
                                            const std::optional<std::string>& matchedIMDb,
                                            std::optional<std::int64_t> matchedTVDB, std::optional<std::string>& into,
                                            const std::set<MetadataFieldKey>& editedFields) {
    const std::string matchedIMDbLowered = matchedIMDb ? Text::lowercased(*matchedIMDb) : std::string();
    bool differs = false;
    if (!absentOrEmpty(saved.tmdb)) {
        differs = *saved.tmdb != std::to_string(matchedTMDB);
    } else if (saved.imdb && !matchedIMDbLowered.empty()) {
        differs = *saved.imdb != matchedIMDbLowered;
    } else if (saved.tvdb && matchedTVDB) {
        differs = *saved.tvdb != std::to_string(*matchedTVDB);
    }
    if (!differs) return false;
    // An edit of the identifiers by the user is left as it is, but the caller still learns that
    // the tag names another match.
    if (!editedFields.contains(MetadataFieldKey::externalIDs)) {
        into = saved.tmdb ? *saved.tmdb : std::string(savedAsAnotherMatchMarker);
    }
    return true;
}

} // namespace tessary

// Covers the folder, the kind of identity and its content, so keys that are equal in these hash
// alike. A field added to the key's equality may be left out here, but one that equality ignores
// must not be mixed in.
std::size_t std::hash<tessary::TMDBMatcher::FilmGroupKey>::operator()(
    const tessary::TMDBMatcher::FilmGroupKey& key) const noexcept {
    using Identity = tessary::TMDBMatcher::FilmGroupKey::Identity;
    const std::hash<std::string> text;
    std::size_t seed = text(key.folder) * 31 + key.identity.value.index();
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    if (const auto* tmdb = std::get_if<Identity::TMDB>(&key.identity.value)) mix(std::hash<std::int64_t>{}(tmdb->id));
    if (const auto* imdb = std::get_if<Identity::IMDb>(&key.identity.value)) mix(text(imdb->id));
    if (const auto* tvdb = std::get_if<Identity::TVDB>(&key.identity.value)) mix(text(tvdb->id));
    if (const auto* title = std::get_if<Identity::Title>(&key.identity.value)) {
        mix(text(title->title));
        // Adding 1 to a year's hash keeps a missing year apart from year 0 where integers hash to
        // themselves.
        mix(title->year ? std::hash<std::int64_t>{}(*title->year) + 1 : 0);
    }
    return seed;
}
