/*
 * Turns metadata into the XML text of NFO files for a film, an episode, a series or a season; the
 * result is returned as a string and nothing is written to disk. Each builder gathers its child
 * elements as indented lines through the append helpers, and document() then puts the declaration,
 * an optional comment and the root element around them. The order of the append calls is therefore
 * the order of the elements in the file. Free text loses the characters XML cannot carry and is
 * escaped once, as its line is built. The functions share no state and leave the metadata they are
 * given unchanged.
 */
#include "Sidecars/NFOWriter.hpp"

#include "Platform/Text.hpp"

#include <array>
#include <charconv>

namespace tessary::NFOWriter {
namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// XML 1.0 allows TAB, LF, CR and everything from U+0020 on except the two noncharacters
// U+FFFE and U+FFFF (surrogates never come out of the UTF-8 decoder).
bool allowedInXML(char32_t c) noexcept {
    if (c < 0x20) return c == U'\t' || c == U'\n' || c == U'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// The text without the characters XML cannot carry, as valid UTF-8.
std::string withoutForbidden(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : Text::codePoints(text)) {
        if (allowedInXML(c)) out += Text::fromCodePoint(c);
    }
    return out;
}

// A simple element's text: forbidden characters dropped first, so that a text of
// only such characters writes no empty element, then trimmed.
std::string elementText(std::string_view source) {
    // The order matters for a text such as U+0001, space, U+0001: filtering leaves one space,
    // which trimming removes. Trimmed first, it would keep that space and no longer count as
    // empty.
    return Text::trimmingWhitespaceAndNewlines(withoutForbidden(source));
}

// Two spaces for each level, so depth 2 gives four. The depth must not be negative: the cast to an
// unsigned type would turn it into an enormous length.
std::string indentation(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

// Decides for its callers whether an element exists: a source that is blank once cleaned adds no
// line, so they may pass empty strings freely. The tag is written as it stands and must already be
// a valid element name.
void appendElement(Lines& lines, int depth, std::string_view tag, std::string_view source) {
    const std::string text = elementText(source);
    if (text.empty()) return;
    lines.push_back(indentation(depth) + "<" + std::string(tag) + ">" + escapeXML(text) + "</" + std::string(tag) + ">");
}

void appendOptional(Lines& lines, int depth, std::string_view tag, const std::optional<std::string>& source) {
    if (source) appendElement(lines, depth, tag, *source);
}

// Only an absent value is left out; zero is written, so season 0 gives its element like any other.
void appendInteger(Lines& lines, int depth, std::string_view tag, std::optional<std::int64_t> value) {
    if (value) appendElement(lines, depth, tag, std::to_string(*value));
}

void appendList(Lines& lines, std::string_view tag, const std::vector<std::string>& values) {
    for (const std::string& value : values) appendElement(lines, 1, tag, value);
}

// The players read premiered and aired only as a whole date: Kodi shows a year
// alone, a year and month, or a day the month does not have (2005-02-30) as
// 1970. So any other date gives its year alone.
void appendDate(Lines& lines, std::string_view dateTag, const std::optional<PartialDate>& date, bool withYear) {
    if (!date) return;
    if (date->isCalendarDay()) appendElement(lines, 1, dateTag, date->isoString());
    // With withYear, 2005-02-28 gives both the date element and year 2005, while 2005-02-30 gives
    // the year only. Episodes pass false, so for them an incomplete date writes nothing at all.
    if (withYear) appendInteger(lines, 1, "year", date->year);
}

void appendRatingCode(Lines& lines, const std::optional<ContentRating>& rating) {
    if (rating && !rating->code.empty()) appendElement(lines, 1, "mpaa", rating->code);
}

// "%.1f" in the C locale, whatever the process locale says (infinities and NaNs
// included, spelled as printf spells them).
std::string oneDecimal(double value) {
    // The longest finite value takes a sign, 309 digits, the point and one decimal, 312 characters
    // in all, so the buffer always suffices and the error code need not be looked at.
    std::array<char, 512> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

void appendRatings(Lines& lines, const std::vector<MediaRating>& ratings) {
    // The wrapper lines are added directly rather than through appendElement, so an empty list has
    // to be caught here to avoid an empty ratings element.
    if (ratings.empty()) return;
    lines.emplace_back("  <ratings>");
    for (const MediaRating& rating : ratings) {
        std::string open = "    <rating name=\"" + escapeXML(rating.source) + "\" max=\"" + std::to_string(rating.max) + "\"";
        if (rating.isDefault) open += " default=\"true\"";
        lines.push_back(open + ">");
        lines.push_back("      <value>" + oneDecimal(rating.value) + "</value>");
        if (rating.votes) lines.push_back("      <votes>" + std::to_string(*rating.votes) + "</votes>");
        lines.emplace_back("    </rating>");
    }
    lines.emplace_back("  </ratings>");
}

// Writes one uniqueid for each identifier present and marks exactly one of them as default: the
// one of defaultType or, failing that, the first. With only imdb and tvdb present and "tmdb" asked
// for, imdb gets the mark.
void appendUniqueIDs(Lines& lines, const ExternalIDs& ids, std::string_view defaultType) {
    struct Candidate {
        // A view is enough because the types passed to consider are string literals, which outlive
        // the list.
        std::string_view type;
        std::string value;
    };
    std::vector<Candidate> candidates;
    const auto consider = [&](std::string_view type, const std::optional<std::string>& value) {
        if (!value) return;
        std::string text = withoutForbidden(*value);
        // An identifier with nothing left after filtering is dropped before the default is chosen,
        // so the mark cannot go to an element that is never written.
        if (!text.empty()) candidates.push_back({type, std::move(text)});
    };
    consider("tmdb", ids.tmdbNumericID());
    consider("imdb", ids.imdb);
    consider("tvdb", ids.tvdb);
    consider("bbc", ids.bbc());

    // Whether the preferred type is present must be known before the first line is written, since
    // only its absence lets the first candidate take the mark.
    bool anyDefault = false;
    for (const Candidate& candidate : candidates) anyDefault = anyDefault || candidate.type == defaultType;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& candidate = candidates[i];
        const bool isDefault = anyDefault ? candidate.type == defaultType : i == 0;
        lines.push_back("  <uniqueid type=\"" + std::string(candidate.type) + "\"" + (isDefault ? " default=\"true\"" : "") +
                        ">" + escapeXML(candidate.value) + "</uniqueid>");
    }
}

void appendCast(Lines& lines, const std::vector<CastMember>& cast, bool arranged) {
    // LocalNFOSynopses::readCast looks for this marker among the direct children of the root, so
    // it must stay inside the root element and outside the actors. It is written even for an empty
    // cast, which then reads back as an arranged cast with no members rather than as no arranged
    // cast.
    if (arranged) lines.push_back("  <!-- " + std::string(castArrangedMarker) + " -->");
    for (const CastMember& member : cast) {
        // The name is cleaned before the actor element is opened, so a member with a blank name is
        // left out whole instead of leaving an element with only a role or picture.
        const std::string name = elementText(member.actor);
        if (name.empty()) continue;
        lines.emplace_back("  <actor>");
        appendElement(lines, 2, "name", name);
        appendOptional(lines, 2, "role", member.character);
        appendOptional(lines, 2, "thumb", member.thumbURL);
        lines.emplace_back("  </actor>");
    }
}

// Two hyphens in a row would end the comment early (and a comment may not hold
// them at all), so each pair becomes an en dash. The space before "-->" keeps a
// trailing single hyphen away from the comment's end.
std::optional<std::string> provenanceComment(const SynopsisState& state) {
    if (!state.activeSelection.isComposed() || !state.composed) return std::nullopt;
    const std::string source = withoutForbidden(state.composed->provenanceTagValue());
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Pairs are taken from left to right and the second hyphen is skipped, so three in a row
        // become an en dash and one hyphen. Going byte by byte cannot split a character, as a
        // hyphen's byte never occurs inside a longer UTF-8 sequence.
        if (source[i] == '-' && i + 1 < source.size() && source[i + 1] == '-') {
            text += "\u2013";
            ++i;
        } else {
            text += source[i];
        }
    }
    // The text is not escaped, because entities are not expanded inside an XML comment.
    return "<!-- " + text + " -->";
}

// Expects children that are already escaped and indented. The comment goes between the
// declaration, which XML requires to come first, and the root; being outside the root, it is not
// among the nodes readCast searches for the cast marker.
std::string document(std::string_view root, const std::optional<std::string>& comment, const Lines& children) {
    std::string out(declaration);
    out += '\n';
    if (comment) out += *comment + '\n';
    out += "<" + std::string(root) + ">\n";
    for (const std::string& line : children) out += line + '\n';
    out += "</" + std::string(root) + ">\n";
    return out;
}

bool startsWithTV(const std::string& identifier) { return Text::lowercased(identifier).starts_with("tv/"); }

} // namespace

// Serves element text and quoted attribute values alike, hence both kinds of quotes. It must be
// applied once only: a second pass would turn "&amp;" into "&amp;amp;".
std::string escapeXML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : Text::codePoints(text)) {
        switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        case U'\'': out += "&apos;"; break;
        default:
            if (allowedInXML(c)) out += Text::fromCodePoint(c);
            break;
        }
    }
    return out;
}

// Returns a copy of the episode's identifiers without those that belong to its series. A tmdb
// value beginning with "tv/", in any letter case, is dropped outright; another is dropped when its
// numeric ID equals that of the series. The imdb and tvdb values are dropped only when the whole
// strings are equal.
ExternalIDs episodeOwnIDs(const MediaMetadata& metadata) {
    ExternalIDs ids = metadata.externalIDs;
    const ExternalIDs series = metadata.collection ? metadata.collection->externalIDs : ExternalIDs{};
    if (ids.tmdb) {
        if (startsWithTV(*ids.tmdb)) {
            ids.tmdb.reset();
        } else {
            const auto own = ids.tmdbNumericID();
            const auto theirs = series.tmdbNumericID();
            if (own && theirs && *own == *theirs) ids.tmdb.reset();
        }
    }
    if (ids.imdb && series.imdb && *ids.imdb == *series.imdb) ids.imdb.reset();
    if (ids.tvdb && series.tvdb && *ids.tvdb == *series.tvdb) ids.tvdb.reset();
    return ids;
}

std::string movieNFOXML(const MediaMetadata& metadata, const std::optional<std::string>& edition) {
    const ItemMetadata& item = metadata.item;
    Lines lines;
    appendElement(lines, 1, "title", item.title);
    appendOptional(lines, 1, "originaltitle", item.originalTitle);
    appendOptional(lines, 1, "sorttitle", item.sortTitle);
    appendOptional(lines, 1, "edition", edition);
    appendOptional(lines, 1, "tagline", item.tagline);
    appendOptional(lines, 1, "plot", item.summary);
    // The detailed synopsis has no element of its own in the format; it goes to
    // outline when it adds something to the plot.
    if (item.detailedSynopsis && !item.detailedSynopsis->empty() && item.summary &&
        *item.summary != *item.detailedSynopsis) {
        appendOptional(lines, 1, "outline", item.detailedSynopsis);
    }
    appendDate(lines, "premiered", item.releaseDate, true);
    appendRatingCode(lines, item.contentRating);
    appendRatings(lines, item.ratings);
    appendOptional(lines, 1, "studio", item.studio);
    appendList(lines, "genre", item.genres);
    appendList(lines, "country", item.countries);
    // The title is checked here because appendElement would drop an empty name but leave the set
    // element around it.
    if (metadata.collection && !metadata.collection->title.empty()) {
        lines.emplace_back("  <set>");
        appendElement(lines, 2, "name", metadata.collection->title);
        appendOptional(lines, 2, "overview", metadata.collection->summary);
        lines.emplace_back("  </set>");
    }
    appendUniqueIDs(lines, metadata.externalIDs, "tmdb");
    appendList(lines, "director", item.directors);
    appendList(lines, "credits", item.writers);
    // An unset castArranged counts as not arranged, so no marker is written.
    appendCast(lines, item.cast, item.castArranged.value_or(false));
    return document("movie", provenanceComment(metadata.synopsisState), lines);
}

std::string episodeNFOXML(const MediaMetadata& metadata) {
    const ItemMetadata& item = metadata.item;
    Lines lines;
    appendElement(lines, 1, "title", item.title);
    if (metadata.collection) appendElement(lines, 1, "showtitle", metadata.collection->title);
    if (metadata.season) appendInteger(lines, 1, "season", metadata.season->number);
    appendInteger(lines, 1, "episode", item.episodeNumber);
    appendDate(lines, "aired", item.releaseDate, false);
    appendOptional(lines, 1, "plot", item.summary);
    appendRatingCode(lines, item.contentRating);
    appendRatings(lines, item.ratings);
    // Only the episode's own identifiers are written, so that one copied from the series does not
    // stand for the episode.
    appendUniqueIDs(lines, episodeOwnIDs(metadata), "tmdb");
    appendList(lines, "director", item.directors);
    appendList(lines, "credits", item.writers);
    appendCast(lines, item.cast, item.castArranged.value_or(false));
    return document("episodedetails", provenanceComment(metadata.synopsisState), lines);
}

// Merges two sources for the season names and plots, the series metadata and the maps passed in,
// with the latter winning for the same number. Keeping them in maps gives one element per season,
// in ascending order of number.
std::string tvShowNFOXML(const CollectionMetadata& series, const std::map<std::int64_t, std::string>& seasons,
                         const std::map<std::int64_t, std::string>& seasonPlots, const std::vector<CastMember>& cast) {
    Lines lines;
    appendElement(lines, 1, "title", series.title);
    appendOptional(lines, 1, "originaltitle", series.originalTitle);
    appendOptional(lines, 1, "sorttitle", series.sortTitle);
    appendOptional(lines, 1, "plot", series.summary);
    appendDate(lines, "premiered", series.releaseDate, true);
    appendOptional(lines, 1, "status", series.status);
    appendRatingCode(lines, series.contentRating);
    appendOptional(lines, 1, "studio", series.studio);
    appendList(lines, "genre", series.genres);
    appendUniqueIDs(lines, series.externalIDs, "tmdb");

    std::map<std::int64_t, std::string> names = series.namedSeasons;
    for (const auto& [number, name] : seasons) {
        // An empty name does not replace the one the series already holds.
        if (!name.empty()) names.insert_or_assign(number, name);
    }
    for (const auto& [number, name] : names) {
        const std::string text = withoutForbidden(name);
        if (text.empty()) continue;
        lines.push_back("  <namedseason number=\"" + std::to_string(number) + "\">" + escapeXML(text) + "</namedseason>");
    }

    std::map<std::int64_t, std::string> plots = series.seasonSummaries;
    // Unlike a name, an empty plot does replace the series' one, and the loop below then writes no
    // element for that season.
    for (const auto& [number, plot] : seasonPlots) plots.insert_or_assign(number, plot);
    for (const auto& [number, plot] : plots) {
        const std::string text = elementText(plot);
        if (text.empty()) continue;
        lines.push_back("  <seasonplot number=\"" + std::to_string(number) + "\">" + escapeXML(text) + "</seasonplot>");
    }

    if (!series.cast.empty()) {
        appendCast(lines, series.cast, series.castArranged.value_or(false));
    } else {
        // The cast passed in is only a fallback for a series without one. It goes without the
        // marker, since a marked cast would later be read as arranged by hand and replace the
        // looked-up cast instead of just ordering it.
        appendCast(lines, cast, false);
    }
    return document("tvshow", std::nullopt, lines);
}

// LocalNFOSynopses reads the title and plot back from this document, but takes the season's number
// from the folder name, not from seasonnumber.
std::string seasonNFOXML(const SeasonMetadata& season) {
    Lines lines;
    appendInteger(lines, 1, "seasonnumber", season.number);
    appendElement(lines, 1, "title", season.title);
    appendOptional(lines, 1, "plot", season.summary);
    appendDate(lines, "premiered", season.releaseDate, true);
    return document("season", std::nullopt, lines);
}

// Chooses the builder by the kind of item. Anything that is neither a film nor an episode gives
// nullopt, meaning that it has no NFO, which differs from an empty document.
std::optional<std::string> itemNFOXML(const MediaMetadata& metadata) {
    if (const auto* film = metadata.kind.asFilm()) return movieNFOXML(metadata, film->edition);
    if (metadata.kind.isEpisode()) return episodeNFOXML(metadata);
    return std::nullopt;
}

} // namespace tessary::NFOWriter
