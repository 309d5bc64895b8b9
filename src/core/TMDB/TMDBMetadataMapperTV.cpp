/*
 * Writes TMDB series, season and episode details into the metadata of an episode, or of an extra
 * that belongs to a series. applyEpisode works out the match changes first and then runs
 * writeSeries, applySeason and writeEpisodeItem in that order, because the episode copies studio,
 * genres and content rating from the finished collection. Where a key guards a field, writable
 * spares hand edits; fillOptional and fillList then let the change flag decide whether an absent
 * value clears the old one. keepFilePlace comes after a match and puts the file name's season and
 * episode numbers back, using the season as it stood before.
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "Model/PartialDate.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBMetadataMapperInternal.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <algorithm>
#include <limits>

namespace tessary::TMDBMetadataMapper {

using detail::dateOf;
using detail::fillList;
using detail::fillOptional;
using detail::writable;
using Key = MetadataFieldKey;

namespace {

constexpr std::size_t rolesPerMember = 3;
// The episodes one role needs for its actor to count as a regular; aggregateCast lowers it for
// shorter series.
constexpr std::int64_t regularThreshold = 3;
// One studio name for every network that isBBCNetworkName accepts, so "BBC One" and "BBC Two" end
// up the same.
constexpr std::string_view bbcStudio = "BBC";

std::vector<std::string> genreNames(const std::optional<std::vector<TMDBGenre>>& genres) {
    std::vector<std::string> names;
    if (!genres) return names;
    for (const auto& genre : *genres) names.push_back(genre.name);
    return detail::cleanedNames(names);
}

// The roles of one series cast member, most episodes first, as one character text:
// each role split at "/", the first spelling of each name, at most three names.
std::optional<std::string> joinedRoles(const std::optional<std::vector<TMDBAggregateCastItem::Role>>& roles) {
    if (!roles) return std::nullopt;
    std::vector<const TMDBAggregateCastItem::Role*> sorted;
    for (const auto& role : *roles) sorted.push_back(&role);
    // A missing episode count ranks as 0, and roles with equal counts keep their listed order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->episodeCount.value_or(0) > b->episodeCount.value_or(0);
    });
    std::vector<std::string> pieces;
    std::set<std::string> seen;
    for (const auto* role : sorted) {
        const std::string character = role->character.value_or("");
        std::size_t from = 0;
        // Without a further slash the piece runs to the end of the text and from moves past the
        // size, which ends the loop. An empty text gives one empty piece, dropped below.
        while (from <= character.size()) {
            const std::size_t slash = std::min(character.find('/', from), character.size());
            std::string piece =
                Text::trimmingWhitespaceAndNewlines(std::string_view(character).substr(from, slash - from));
            from = slash + 1;
            // Repeats are found without regard to case, across all roles of the member: "Tom /
            // Narrator" and then "tom/Guard" give "Tom / Narrator / Guard".
            if (piece.empty() || !seen.insert(Text::lowercased(piece)).second) continue;
            pieces.push_back(std::move(piece));
        }
    }
    if (pieces.empty()) return std::nullopt;
    // The cut follows the removal of repeats, so a repeated name does not use up one of the three
    // places.
    if (pieces.size() > rolesPerMember) pieces.resize(rolesPerMember);
    std::string joined = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) joined += " / " + pieces[i];
    return joined;
}

// Keeps the regulars, ranks them and cuts the list at seriesCastLimit. The threshold follows the
// series length: 40 episodes or an unknown number give 3, two give 2, and zero is raised to 1.
std::vector<CastMember> aggregateCast(const std::vector<TMDBAggregateCastItem>& cast,
                                      std::optional<std::int64_t> numberOfEpisodes) {
    // A short series cannot have regulars of three episodes.
    const std::int64_t threshold = numberOfEpisodes ? std::clamp<std::int64_t>(*numberOfEpisodes, 1, regularThreshold)
                                                    : regularThreshold;
    std::vector<const TMDBAggregateCastItem*> kept;
    for (const auto& member : cast) {
        // The largest single role counts, not the sum: two roles of two episodes each give 2 and
        // miss a threshold of 3. Roles without an episode count are passed over, so a member with
        // no counts at all is not a regular.
        std::optional<std::int64_t> most;
        if (member.roles) {
            for (const auto& role : *member.roles) {
                if (role.episodeCount && (!most || *role.episodeCount > *most)) most = role.episodeCount;
            }
        }
        if (most && *most >= threshold) kept.push_back(&member);
    }
    // With no regulars found, for example when no role has a count, the whole cast is ranked
    // instead of leaving the list empty.
    if (kept.empty()) {
        for (const auto& member : cast) kept.push_back(&member);
    }
    // Most episodes in total first; a tie goes to the lower billing order, and members without an
    // order come last within the tie.
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        const std::int64_t episodesA = a->totalEpisodeCount.value_or(0);
        const std::int64_t episodesB = b->totalEpisodeCount.value_or(0);
        if (episodesA != episodesB) return episodesA > episodesB;
        return a->order.value_or(std::numeric_limits<std::int64_t>::max()) <
               b->order.value_or(std::numeric_limits<std::int64_t>::max());
    });
    // Cutting after the sort drops the lowest ranked members.
    if (kept.size() > seriesCastLimit) kept.resize(seriesCastLimit);

    std::vector<CastMember> members;
    members.reserve(kept.size());
    for (const auto* member : kept) {
        members.push_back(CastMember{
            .actor = member->name,
            .character = joinedRoles(member->roles),
            .thumbURL = detail::castPictureURL(member->profilePath),
        });
    }
    return members;
}

// The season's cast, then the episode's guest stars, each actor once.
std::vector<CastMember> episodeCast(const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode) {
    // The season's cast goes first on purpose: when a guest star is also in it, the entry met
    // first wins below, and with it the season's character and picture.
    std::vector<CastMember> joined = detail::orderedCast(season.credits ? season.credits->cast : std::nullopt);
    std::vector<CastMember> guests = detail::orderedCast(episode.guestStars);
    joined.insert(joined.end(), std::make_move_iterator(guests.begin()), std::make_move_iterator(guests.end()));
    std::vector<CastMember> members;
    std::set<std::string> seen;
    for (auto& member : joined) {
        // The name is lowercased into the set before the member is moved from, so the order within
        // this line matters.
        if (seen.insert(Text::lowercased(member.actor)).second) members.push_back(std::move(member));
    }
    return members;
}

struct MatchChanges {
    bool series;
    bool episode;
    bool season;
};

// Works on a copy of the stored collection and puts it back at the end, so fields not written here
// survive, even on a series change.
void writeSeries(const TMDBSeriesDetail& series, std::string_view ratingCountry, MediaMetadata& into,
                 const EditedFields& editedFields, const std::optional<std::string>& fileNameSeriesTitle,
                 bool seriesChange) {
    const bool hadCollection = into.collection.has_value();
    // A new collection starts with the TMDB name, so it has a title even when the title key is
    // protected.
    CollectionMetadata collection = hadCollection ? *into.collection
                                                  : CollectionMetadata{.isFilmCollection = false, .title = series.name};
    collection.isFilmCollection = false;
    const bool sc = seriesChange;

    if (writable(editedFields, Key::collectionTitle)) {
        if (const auto name = nonEmpty(series.name)) {
            std::optional<std::string> fileTitle = fileNameSeriesTitle;
            // Without a title from the file name, the stored one supplies the spelling, but only
            // for the same series: a stored "the wire" stays so when "The Wire" is matched again.
            // After a series change the old title must not take part.
            if (!fileTitle && !sc && hadCollection) fileTitle = collection.title;
            collection.title = resolveCasePreservingTitle(fileTitle, *name);
        } else if (sc) {
            collection.title.clear();
        }
    }
    const auto originalName = nonEmpty(series.originalName);
    // No key guards this field. It is written on every run and emptied when the original name is
    // blank or equals the series name.
    collection.originalTitle = originalName && *originalName != series.name ? originalName : std::nullopt;
    if (writable(editedFields, Key::seriesSummary)) fillOptional(collection.summary, nonEmpty(series.overview), sc);
    if (writable(editedFields, Key::seriesGenres)) fillList(collection.genres, genreNames(series.genres), sc);
    if (writable(editedFields, Key::seriesReleaseDate)) {
        fillOptional(collection.releaseDate, dateOf(series.firstAirDate), sc);
    }
    fillOptional(collection.status, nonEmpty(series.status), sc);
    if (writable(editedFields, Key::seriesStudio)) {
        std::optional<std::string> studio;
        // A BBC network anywhere in the list beats the first network: "HBO", "BBC Two" gives
        // "BBC". Otherwise only the first network is considered, and a blank name there counts as
        // no studio.
        if (isBBCSeries(series)) {
            studio = std::string(bbcStudio);
        } else if (series.networks && !series.networks->empty()) {
            studio = nonEmpty(series.networks->front().name);
        }
        fillOptional(collection.studio, studio, sc);
    }
    if (writable(editedFields, Key::seriesTotalParts)) fillOptional(collection.totalParts, series.numberOfSeasons, sc);
    if (writable(editedFields, Key::seriesContentRating)) {
        fillOptional(collection.contentRating, extractSeriesContentRating(series.contentRatings, ratingCountry), sc);
    }

    ExternalIDs& ids = collection.externalIDs;
    // Stored without asking for a key, because isSeriesMatchChange compares against this value on
    // the next run.
    ids.tmdb = detail::storedID(series.id);
    fillOptional(ids.imdb, series.externalIDs ? nonEmpty(series.externalIDs->imdbID) : std::nullopt, sc);
    std::optional<std::string> tvdb;
    if (series.externalIDs && series.externalIDs->tvdbID) tvdb = std::to_string(*series.externalIDs->tvdbID);
    fillOptional(ids.tvdb, tvdb, sc);
    // Identifiers of other kinds belonged to the earlier series, and nothing here replaces them.
    if (sc) ids.other.clear();

    // The loop below merges by season number and removes nothing. Without this clearing, a season
    // 7 of the earlier series would keep its name under a new series of three seasons.
    if (sc) {
        collection.namedSeasons.clear();
        collection.seasonSummaries.clear();
    }
    if (series.seasons) {
        for (const auto& summary : *series.seasons) {
            // A blank name or overview leaves the stored entry for that season alone.
            if (auto name = nonEmpty(summary.name)) collection.namedSeasons[summary.seasonNumber] = std::move(*name);
            if (auto overview = nonEmpty(summary.overview)) {
                collection.seasonSummaries[summary.seasonNumber] = std::move(*overview);
            }
        }
    }

    if (writable(editedFields, Key::seriesCast)) {
        std::vector<CastMember> cast = seriesCast(series);
        // An empty cast replaces the stored one only on a series change. castArranged is likewise
        // unset only then, so a refresh of the same series keeps it.
        if (!cast.empty() || sc) {
            collection.cast = std::move(cast);
            if (sc) collection.castArranged = std::nullopt;
        }
    }
    into.collection = std::move(collection);
}

// Needs into.collection to be set, which writeSeries sees to; it is dereferenced below without a
// check.
void writeEpisodeItem(const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode, MediaMetadata& into,
                      const EditedFields& editedFields, const std::optional<std::string>& fileNameEpisodeTitle,
                      bool episodeChange) {
    ItemMetadata& item = into.item;
    const bool ec = episodeChange;
    // A reference into the metadata being changed. It stays valid because nothing below replaces
    // the collection.
    const CollectionMetadata& series = *into.collection;

    if (writable(editedFields, Key::title)) {
        if (const auto name = nonEmpty(episode.name)) {
            std::optional<std::string> fileTitle = fileNameEpisodeTitle;
            // For the same episode the stored title supplies the spelling when the file name gives
            // none. After an episode change it names another episode and is left out.
            if (!fileTitle && !ec) fileTitle = item.title;
            // The TMDB name is tidied before the comparison, so the file's spelling is held
            // against the tidied form.
            item.title = resolveCasePreservingTitle(fileTitle, TMDBTitleNormalizer::tidiedEpisodeTitle(*name));
        } else if (ec) {
            // With no TMDB name on a changed match, the file's title comes first, then a name made
            // from the episode number. Without a change the stored title stays.
            item.title = nonEmpty(fileNameEpisodeTitle).value_or(PlexNameParser::episodeName(episode.episodeNumber));
        }
    }
    if (writable(editedFields, Key::episodeNumber)) item.episodeNumber = episode.episodeNumber;
    if (writable(editedFields, Key::releaseDate)) fillOptional(item.releaseDate, dateOf(episode.airDate), ec);

    const bool summaryEdited = !writable(editedFields, Key::summary);
    const auto overview = nonEmpty(episode.overview);
    // Clearing comes before the insert; the other way round it would remove the new candidate.
    // When the new episode has no overview, the earlier episode's text is gone all the same.
    if (ec) clearOnlineSynopses(into, summaryEdited);
    if (overview) upsertTMDBSynopsis(*overview, into, summaryEdited);
    if (!summaryEdited) fillOptional(item.summary, overview, ec);

    // The episode follows its series, also where the series level was set by hand.
    if (writable(editedFields, Key::studio)) fillOptional(item.studio, series.studio, ec);
    if (writable(editedFields, Key::genres)) fillList(item.genres, series.genres, ec);
    if (writable(editedFields, Key::contentRating)) fillOptional(item.contentRating, series.contentRating, ec);

    if (writable(editedFields, Key::directors)) {
        fillList(item.directors, detail::crewNames(episode.crew, detail::CrewRole::director), ec);
    }
    if (writable(editedFields, Key::writers)) {
        fillList(item.writers, detail::crewNames(episode.crew, detail::CrewRole::writer), ec);
    }
    if (writable(editedFields, Key::producers)) {
        fillList(item.producers, detail::crewNames(episode.crew, detail::CrewRole::producer), ec);
    }

    // Built before the key is asked for, because a protected cast needs it too, as the source of
    // missing pictures.
    std::vector<CastMember> cast = episodeCast(season, episode);
    if (!writable(editedFields, Key::cast)) {
        fillMissingCastPhotos(item.cast, cast);
    } else if (!cast.empty() || ec) {
        item.cast = std::move(cast);
        if (ec) item.castArranged = std::nullopt;
    }

    // The IMDb and TVDB identifiers are emptied on each unprotected write, also on a refresh of
    // the same episode. Those under other stay until the episode changes.
    if (writable(editedFields, Key::externalIDs)) {
        ExternalIDs& ids = into.externalIDs;
        ids.tmdb = detail::storedID(episode.id);
        ids.imdb = std::nullopt;
        ids.tvdb = std::nullopt;
        if (ec) ids.other.clear();
    }
    // No key guards the rating. On a refresh without votes the earlier one stays.
    detail::applyTMDBRating(episode.voteAverage, episode.voteCount, ec, item);
}

} // namespace

// Tests the start of the trimmed name only: " bbc two" passes, "The BBC" does not.
bool isBBCNetworkName(std::string_view name) {
    return Text::lowercased(Text::trimmingWhitespaceAndNewlines(name)).starts_with("bbc");
}

bool isBBCSeries(const TMDBSeriesDetail& series) {
    if (!series.networks) return false;
    return std::any_of(series.networks->begin(), series.networks->end(),
                       [](const auto& network) { return isBBCNetworkName(network.name); });
}

// Metadata without a collection has no earlier series, so this is false and a first match clears
// nothing.
bool isSeriesMatchChange(std::int64_t to, const MediaMetadata& in) {
    return in.collection && detail::namesAnotherTitle(in.collection->externalIDs, to);
}

// Another series alone is enough, even when the item has no identifier of its own to compare.
bool isEpisodeMatchChange(std::int64_t seriesID, std::int64_t episodeID, const MediaMetadata& in) {
    return isSeriesMatchChange(seriesID, in) || detail::namesAnotherTitle(in.externalIDs, episodeID);
}

// Prefers the aggregate credits, which carry episode counts, and falls back to the plain credits
// when they are absent or empty. The threshold and seriesCastLimit apply to the aggregate path
// only.
std::vector<CastMember> seriesCast(const TMDBSeriesDetail& of) {
    if (of.aggregateCredits && of.aggregateCredits->cast && !of.aggregateCredits->cast->empty()) {
        return aggregateCast(*of.aggregateCredits->cast, of.numberOfEpisodes);
    }
    std::vector<CastMember> members;
    if (!of.credits || !of.credits->cast) return members;
    // An entry without a billing order takes its own position as its place.
    const auto& cast = *of.credits->cast;
    // Indexes are sorted instead of entries, because an entry's original position is needed for
    // its place and would be lost once entries moved.
    std::vector<std::size_t> positions(cast.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    // Orders 5, none, 0 give the places 5, 1, 0, so the third entry leads and the first comes
    // last. orderedCast differs here: it puts entries without an order at the end.
    const auto place = [&](std::size_t i) { return cast[i].order.value_or(static_cast<std::int64_t>(i)); };
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
    members.reserve(positions.size());
    for (const std::size_t i : positions) members.push_back(mapCastMember(cast[i]));
    return members;
}

std::optional<ContentRating> extractSeriesContentRating(const std::optional<TMDBContentRatingsBlock>& from,
                                                        std::string_view preferredCountry) {
    if (!from || from->results.empty()) return std::nullopt;
    // The country is the outer loop, so the preferred one wins even when a US entry stands earlier
    // in the list. Blank ratings are passed over, and a later entry of the same country may still
    // supply one.
    for (const std::string& country : detail::ratingCountries(preferredCountry)) {
        for (const auto& entry : from->results) {
            if (Text::uppercased(entry.iso3166_1) != country) continue;
            std::string rating = Text::trimmingWhitespaceAndNewlines(entry.rating);
            if (rating.empty()) continue;
            return ContentRating{.code = std::move(rating), .country = country};
        }
    }
    return std::nullopt;
}

// Values TMDB supplies replace unprotected ones in any case; replaceExisting only decides whether
// missing ones clear what is stored.
void applySeason(const TMDBSeasonDetail& season, MediaMetadata& into, const EditedFields& editedFields,
                 bool replaceExisting) {
    const std::string defaultTitle = PlexNameParser::seasonName(season.seasonNumber);
    // A season made here gets its number and default title at once, so both are set even when
    // their keys are protected.
    SeasonMetadata written = into.season.value_or(SeasonMetadata{.number = season.seasonNumber, .title = defaultTitle});

    if (writable(editedFields, Key::seasonNumber)) written.number = season.seasonNumber;
    if (writable(editedFields, Key::seasonTitle)) {
        if (auto name = nonEmpty(season.name)) {
            written.title = std::move(*name);
        } else if (replaceExisting) {
            written.title = defaultTitle;
        }
    }
    if (writable(editedFields, Key::seasonSummary)) {
        fillOptional(written.summary, nonEmpty(season.overview), replaceExisting);
    }
    if (writable(editedFields, Key::seasonTotalEpisodes)) {
        // An absent episode list gives no count, while an empty one gives 0, which is a value and
        // replaces the stored count.
        std::optional<std::int64_t> count;
        if (season.episodes) count = static_cast<std::int64_t>(season.episodes->size());
        fillOptional(written.totalEpisodes, count, replaceExisting);
    }
    if (writable(editedFields, Key::seasonReleaseDate)) {
        fillOptional(written.releaseDate, dateOf(season.airDate), replaceExisting);
    }
    into.season = std::move(written);
}

void applyEpisode(const TMDBSeriesDetail& series, const TMDBSeasonDetail& season, const TMDBEpisodeDetail& episode,
                  std::string_view ratingCountry, MediaMetadata& into, const EditedFields& editedFields,
                  const std::optional<std::string>& fileNameSeriesTitle,
                  const std::optional<std::string>& fileNameEpisodeTitle) {
    // Taken once, from the metadata as it came in.
    const bool seriesChange = isSeriesMatchChange(series.id, into);
    // writeSeries stores the new series identifier, so a check made after it would compare that
    // identifier with itself and miss the change.
    const bool episodeChange = isEpisodeMatchChange(series.id, episode.id, into);
    // Within one series the season counts as changed only if the new episode lies in another one:
    // from season 2 episode 3 to episode 5 the stored season values stay, to season 3 episode 1
    // the missing ones are cleared.
    const bool seasonChange =
        seriesChange || (episodeChange && (!into.season || into.season->number != season.seasonNumber));

    // An alternate cut keeps its kind; anything else becomes a plain episode.
    if (!into.kind.isTVAlternateCut()) into.kind = MediaKind::episode();
    writeSeries(series, ratingCountry, into, editedFields, fileNameSeriesTitle, seriesChange);
    applySeason(season, into, editedFields, seasonChange);
    writeEpisodeItem(season, episode, into, editedFields, fileNameEpisodeTitle, episodeChange);
}

// Describes the series an extra belongs to: the parent reference, the collection and the season.
// The item's own fields are not touched, and metadata that is no extra is left as it is.
void applyExtraParentTV(const TMDBSeriesDetail& series, const std::optional<TMDBSeasonDetail>& season,
                        const std::optional<TMDBEpisodeDetail>& episode, MediaMetadata& into,
                        const EditedFields& editedFields) {
    auto* extra = into.kind.asExtra();
    if (!extra) return;
    const bool seriesChange = isSeriesMatchChange(series.id, into);
    const auto firstAired = dateOf(series.firstAirDate);

    // The parent reference belongs to the extra's kind: no key protects it.
    const std::optional<ParentRef> old = seriesChange ? std::nullopt : extra->parentRef;
    // Each part comes from the details passed in, else from the old reference, which is dropped on
    // a series change. With neither season nor episode given for the same series, the title and
    // both numbers stay and the year follows the first air date if it reads.
    ParentRef parent{.title = episode ? episode->name : old ? old->title : series.name};
    parent.year = firstAired ? std::optional(firstAired->year) : old ? old->year : std::nullopt;
    parent.seasonNumber = season ? std::optional(season->seasonNumber) : old ? old->seasonNumber : std::nullopt;
    parent.episodeNumber = episode ? std::optional(episode->episodeNumber) : old ? old->episodeNumber : std::nullopt;
    extra->parentRef = std::move(parent);

    CollectionMetadata collection{.isFilmCollection = false, .title = series.name};
    if (seriesChange) {
        // Of the earlier collection only the sort title is carried over to a new series. For the
        // same series the whole collection is the starting point.
        collection.sortTitle = into.collection ? into.collection->sortTitle : std::nullopt;
    } else if (into.collection) {
        collection = *into.collection;
        collection.isFilmCollection = false;
    }
    if (writable(editedFields, Key::collectionTitle)) collection.title = series.name;
    // There is no clearing here: without a readable date the field keeps what the starting
    // collection had.
    if (writable(editedFields, Key::seriesReleaseDate) && firstAired) collection.releaseDate = firstAired;
    // Only a BBC series sets the studio; for other networks the field stays as it was.
    if (writable(editedFields, Key::seriesStudio) && isBBCSeries(series)) collection.studio = std::string(bbcStudio);
    collection.externalIDs.tmdb = detail::storedID(series.id);
    // A missing IMDb or TVDB identifier leaves the stored one in place. After a series change
    // there is none, since the collection started afresh.
    if (series.externalIDs) {
        if (auto imdb = nonEmpty(series.externalIDs->imdbID)) collection.externalIDs.imdb = std::move(imdb);
        if (series.externalIDs->tvdbID) collection.externalIDs.tvdb = std::to_string(*series.externalIDs->tvdbID);
    }
    into.collection = std::move(collection);

    if (season) {
        applySeason(*season, into, editedFields, seriesChange);
    } else if (seriesChange) {
        into.season = std::nullopt;
    }
}

// Lets the file name's numbering win over TMDB's: a file placed at season 1 episode 5 but matched
// to season 2 episode 1 ends with 1 and 5, unless those fields were edited by hand. It must run
// after the match has written its season, and seasonBeforeMatch has to be taken before that.
void keepFilePlace(const PlexNameParser::EpisodePlace& place, const std::optional<TMDBSeasonDetail>& placeSeason,
                   const std::optional<SeasonMetadata>& seasonBeforeMatch, MediaMetadata& into,
                   const EditedFields& editedFields) {
    const bool seasonInPlace = into.season && into.season->number == place.season;
    if (!seasonInPlace && writable(editedFields, Key::seasonNumber)) {
        // Drops the season the match wrote, since it describes another number. The earlier season
        // returns only if it has the file's number.
        into.season = seasonBeforeMatch && seasonBeforeMatch->number == place.season ? seasonBeforeMatch : std::nullopt;
        // Passing false keeps restored values where TMDB has none; with nothing restored,
        // applySeason builds the season from the details.
        if (placeSeason) applySeason(*placeSeason, into, editedFields, false);
        // Reached when there is neither an earlier season nor TMDB details for this number. The
        // title then comes from the series' named seasons, or is made from the number.
        if (!into.season) {
            std::string title = PlexNameParser::seasonName(place.season);
            if (into.collection) {
                const auto named = into.collection->namedSeasons.find(place.season);
                if (named != into.collection->namedSeasons.end()) title = named->second;
            }
            into.season = SeasonMetadata{.number = place.season, .title = std::move(title)};
        }
        // applySeason writes the number of the details it was given, so the file's number is set
        // last to make sure it holds.
        into.season->number = place.season;
    }
    // Guarded by its own key, apart from the season: a hand-edited season number does not keep the
    // episode number from following the file.
    if (writable(editedFields, Key::episodeNumber)) into.item.episodeNumber = place.episode;
}

} // namespace tessary::TMDBMetadataMapper
