/*
 * Turns a value entered for one field into a change that can be run later on a file's details.
 * Building an edit touches no metadata: the arguments are moved or copied into a closure, blank
 * texts are already turned into none there, and made() pairs the closure with its field key. The
 * closures read the metadata only when they run, so choices such as creating a missing collection
 * follow the file's state at that moment. They copy from what they hold instead of moving out of
 * it, so one edit can be applied more than once. Edits of the film's, extra's or alternate cut's
 * own values do nothing on a file of another kind.
 */
#include "model/MetadataEdit.hpp"

#include "model/InspectorFieldEditing.hpp"

#include "Model/RatingSystems.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <utility>

namespace tessary::MetadataEdits {

namespace {

using Key = MetadataFieldKey;

// The trimmed copy serves only the test: "  Alien " is stored with its spaces, while "   " gives
// none.
std::optional<std::string> textOrNone(std::string text) {
    if (Text::trimmingWhitespace(text).empty()) {
        return std::nullopt;
    }
    return text;
}

MetadataEdit made(std::optional<Key> key, std::function<void(MediaMetadata&)> change) {
    return MetadataEdit{.key = key, .change = std::move(change)};
}

// Returns a reference into the ids passed, so the same selection serves the file's own identifiers
// and its collection's, and assigning none through it clears the identifier.
std::optional<std::string>& identifierField(ExternalIDs& ids, Identifier which) {
    switch (which) {
    case Identifier::tmdb:
        return ids.tmdb;
    case Identifier::imdb:
        return ids.imdb;
    case Identifier::tvdb:
        return ids.tvdb;
    }
    // Reached only by a value outside the enumerators; the function has to return a reference to
    // something.
    return ids.tmdb;
}

// A collection with a title and nothing else.
CollectionMetadata bareCollection(bool isFilmCollection, std::string title) {
    return CollectionMetadata{.isFilmCollection = isFilmCollection, .title = std::move(title)};
}

// Film extras count as film here, so that switching one to another kind keeps it on the film side
// instead of making it TV material.
bool isFilmOrFilmExtra(const MediaKind& kind) {
    const auto* extra = kind.asExtra();
    return kind.isFilm() || (extra && extra->scope == ExtraScope::film);
}

std::optional<std::string> filmVersionLabelOf(const MediaKind& kind) {
    const auto* film = kind.asFilm();
    return film ? film->versionLabel : std::nullopt;
}

// Rebuilds the kind for the picker's choice and brings the parts that depend on it in line. The
// old kind is copied first, since its version label and its film or TV side decide what the new
// one gets. Choosing film keeps the version label but not the edition, even when the file was a
// film already.
void changeKind(MediaMetadata& metadata, MediaKind::PickerKind choice) {
    const MediaKind old = metadata.kind;
    switch (choice) {
    case MediaKind::PickerKind::film:
        metadata.kind = MediaKind::film(std::nullopt, filmVersionLabelOf(old));
        // Only a series is dropped; a film collection the file already belongs to stays.
        if (metadata.collection && !metadata.collection->isFilmCollection) {
            metadata.collection.reset();
        }
        metadata.season.reset();
        return;
    case MediaKind::PickerKind::episode:
        metadata.kind = MediaKind::episode();
        // A film collection can't serve as a series, so it is replaced by a bare series that takes
        // over only its title; its identifiers and other details go. An existing series is left as
        // it is.
        if (!metadata.collection || metadata.collection->isFilmCollection) {
            metadata.collection =
                bareCollection(false, metadata.collection ? metadata.collection->title : std::string());
        }
        // Season and episode number are filled only where missing, so a file already at season 3,
        // episode 7 keeps both.
        if (!metadata.season) {
            metadata.season = SeasonMetadata{.number = 1, .title = InspectorFieldEditing::defaultSeasonTitle(1)};
        }
        if (!metadata.item.episodeNumber) {
            metadata.item.episodeNumber = 1;
        }
        return;
    // The scope comes from the old kind: a film or film extra gives a film extra, all else an
    // episode extra. The category starts at featurette again, also when the file was an extra
    // before.
    case MediaKind::PickerKind::extra:
        metadata.kind = MediaKind::extra(isFilmOrFilmExtra(old) ? ExtraScope::film : ExtraScope::episode,
                                         ExtraCategory::featurette);
        return;
    case MediaKind::PickerKind::alternativeVersion:
        // On the film side an alternative version is still a film, told apart by its edition, and
        // it keeps the version label; otherwise it becomes a TV alternate cut.
        if (isFilmOrFilmExtra(old)) {
            metadata.kind = MediaKind::film("Director's Cut", filmVersionLabelOf(old));
        } else {
            metadata.kind = MediaKind::tvAlternateCut("Original Broadcast");
        }
        return;
    }
}

} // namespace

MetadataEdit title(std::string text) {
    return made(Key::title, [text = std::move(text)](MediaMetadata& m) { m.item.title = text; });
}

MetadataEdit originalTitle(std::string text) {
    return made(Key::originalTitle,
                [value = textOrNone(std::move(text))](MediaMetadata& m) { m.item.originalTitle = value; });
}

MetadataEdit sortTitle(std::string text) {
    return made(Key::sortTitle, [value = textOrNone(std::move(text))](MediaMetadata& m) { m.item.sortTitle = value; });
}

MetadataEdit tagline(std::string text) {
    return made(Key::tagline, [value = textOrNone(std::move(text))](MediaMetadata& m) { m.item.tagline = value; });
}

MetadataEdit summary(std::string text) {
    return made(Key::summary, [value = textOrNone(std::move(text))](MediaMetadata& m) { m.item.summary = value; });
}

MetadataEdit studio(std::string text) {
    return made(Key::studio, [value = textOrNone(std::move(text))](MediaMetadata& m) { m.item.studio = value; });
}

MetadataEdit identifier(Identifier which, std::string text) {
    return made(Key::externalIDs, [which, value = textOrNone(std::move(text))](MediaMetadata& m) {
        identifierField(m.externalIDs, which) = value;
    });
}

MetadataEdit collectionIdentifier(Identifier which, std::optional<std::string> value) {
    return made(Key::externalIDs, [which, value = std::move(value)](MediaMetadata& m) {
        // The collection is made even when the value is none. Its type is taken from the file's
        // kind when the edit runs.
        if (!m.collection) {
            m.collection = bareCollection(m.isFilmFamily(), std::string());
        }
        identifierField(m.collection->externalIDs, which) = value;
    });
}

MetadataEdit genres(std::vector<std::string> list) {
    return made(Key::genres, [list = std::move(list)](MediaMetadata& m) { m.item.genres = list; });
}

MetadataEdit directors(std::vector<std::string> list) {
    return made(Key::directors, [list = std::move(list)](MediaMetadata& m) { m.item.directors = list; });
}

MetadataEdit writers(std::vector<std::string> list) {
    return made(Key::writers, [list = std::move(list)](MediaMetadata& m) { m.item.writers = list; });
}

MetadataEdit producers(std::vector<std::string> list) {
    return made(Key::producers, [list = std::move(list)](MediaMetadata& m) { m.item.producers = list; });
}

MetadataEdit releaseDate(std::optional<PartialDate> date) {
    return made(Key::releaseDate, [date](MediaMetadata& m) { m.item.releaseDate = date; });
}

MetadataEdit episodeNumber(std::optional<std::int64_t> number) {
    return made(Key::episodeNumber, [number](MediaMetadata& m) { m.item.episodeNumber = number; });
}

MetadataEdit seasonNumber(std::int64_t number) {
    return made(Key::seasonNumber,
                [number](MediaMetadata& m) { InspectorFieldEditing::applySeasonNumber(number, m.season); });
}

MetadataEdit edition(std::string text) {
    return made(Key::edition, [value = textOrNone(std::move(text))](MediaMetadata& m) {
        // The pointer leads into m.kind itself, so the edition changes in place and the version
        // label beside it is untouched.
        if (auto* film = m.kind.asFilm()) {
            film->edition = value;
        }
    });
}

MetadataEdit filmVersionLabel(std::string text) {
    return made(Key::versionLabel, [value = textOrNone(std::move(text))](MediaMetadata& m) {
        if (auto* film = m.kind.asFilm()) {
            film->versionLabel = value;
        }
    });
}

MetadataEdit alternateCutVersionLabel(std::string text) {
    return made(Key::versionLabel, [text = std::move(text)](MediaMetadata& m) {
        if (auto* cut = m.kind.asTVAlternateCut()) {
            cut->versionLabel = text;
            m.item.versionNote = text;
        }
    });
}

MetadataEdit filmCollectionName(std::string text) {
    return made(Key::collectionTitle, [value = textOrNone(std::move(text))](MediaMetadata& m) {
        if (!value) {
            m.collection.reset();
        } else if (!m.collection) {
            m.collection = bareCollection(true, *value);
        } else {
            // Only the title is replaced, so the collection's identifiers, cast and synopses
            // survive a rename.
            m.collection->title = *value;
        }
    });
}

MetadataEdit seriesName(std::string text) {
    return made(Key::collectionTitle, [text = std::move(text)](MediaMetadata& m) {
        if (!m.collection) {
            m.collection = bareCollection(false, text);
        } else {
            m.collection->title = text;
        }
    });
}

MetadataEdit extraCategory(ExtraCategory category) {
    return made(std::nullopt, [category](MediaMetadata& m) {
        if (auto* extra = m.kind.asExtra()) {
            extra->category = category;
        }
    });
}

MetadataEdit ratingCountry(std::string country) {
    return made(Key::contentRating, [country = std::move(country)](MediaMetadata& m) {
        std::string code = m.item.contentRating ? m.item.contentRating->code : std::string();
        const auto& systems = RatingSystems::byCountry();
        // The code is dropped only when the country has a non-empty list of codes that lacks it;
        // with no list there is nothing to check it against.
        if (const auto system = systems.find(country); system != systems.end() && !system->second.empty()) {
            if (std::ranges::find(system->second, code) == system->second.end()) {
                code.clear();
            }
        }
        // A country alone is enough for a rating: if "PG-13" is not in the list for "GB", the
        // result is an empty code with country "GB", which keeps the chosen country until a code
        // is picked. Without a country, a remaining code is stored with none, and an empty code
        // removes the rating.
        if (!country.empty()) {
            m.item.contentRating = ContentRating{.code = std::move(code), .country = country};
        } else if (code.empty()) {
            m.item.contentRating.reset();
        } else {
            m.item.contentRating = ContentRating{.code = std::move(code), .country = std::nullopt};
        }
    });
}

MetadataEdit rating(std::string code, std::string offeredCountry) {
    return made(Key::contentRating, [code = std::move(code), offeredCountry = std::move(offeredCountry)](MediaMetadata& m) {
        // Clearing the code of a rating without a country removes the rating whole; otherwise the
        // offered country, which may be just the preferred one, would be stored on a file that had
        // none. With a country present, {"15", "GB"} cleared under the offered "GB" becomes an
        // empty code with "GB".
        const bool hadCountry = m.item.contentRating && m.item.contentRating->country;
        if (code.empty() && !hadCountry) {
            m.item.contentRating.reset();
            return;
        }
        // An empty offered country is no country, never an empty one.
        m.item.contentRating = ContentRating{
            .code = code,
            .country = offeredCountry.empty() ? std::nullopt : std::optional(offeredCountry),
        };
    });
}

MetadataEdit kind(MediaKind::PickerKind choice) {
    return made(std::nullopt, [choice](MediaMetadata& m) { changeKind(m, choice); });
}

MetadataEdit cast(std::vector<CastMember> list) {
    return made(Key::cast, [list = std::move(list)](MediaMetadata& m) {
        m.item.cast = list;
        // Set for an empty list too, so a cast emptied by hand still counts as arranged.
        m.item.castArranged = true;
    });
}

MetadataEdit seriesCast(std::vector<CastMember> list) {
    return made(Key::seriesCast, [list = std::move(list)](MediaMetadata& m) {
        if (m.collection) {
            m.collection->cast = list;
            m.collection->castArranged = true;
        }
    });
}

MetadataEdit seriesSummary(std::optional<std::string> value) {
    return made(Key::seriesSummary, [value = std::move(value)](MediaMetadata& m) {
        if (m.collection) {
            m.collection->summary = value;
        }
    });
}

MetadataEdit seasonSummary(std::optional<std::string> value) {
    return made(Key::seasonSummary, [value = std::move(value)](MediaMetadata& m) {
        if (!m.season) {
            return;
        }
        m.season->summary = value;
        // The series holds season synopses by season number, so the file's copy and that entry are
        // changed together. For season 2, a text is written to entry 2, and none erases the entry
        // instead of leaving an empty one.
        if (m.collection) {
            if (value) {
                m.collection->seasonSummaries[m.season->number] = *value;
            } else {
                m.collection->seasonSummaries.erase(m.season->number);
            }
        }
    });
}

MetadataEdit seasonTitle(std::string name, std::int64_t seasonNumber) {
    return made(Key::seasonTitle, [name = std::move(name), seasonNumber](MediaMetadata& m) {
        // The number passed selects only the series' entry and is not compared with the file's
        // season, whose title changes regardless. The two agree only if the caller passes that
        // season's own number.
        if (m.season) {
            m.season->title = name;
        }
        if (m.collection) {
            m.collection->namedSeasons[seasonNumber] = name;
        }
    });
}

// Replaces the season whole, so it is meant only for a file that has none: an existing season
// would lose its number and synopsis. The series' own season names are not touched.
MetadataEdit seasonTitleOfNewSeason(std::string name) {
    return made(Key::seasonTitle,
                [name = std::move(name)](MediaMetadata& m) { m.season = SeasonMetadata{.number = 1, .title = name}; });
}

} // namespace tessary::MetadataEdits
