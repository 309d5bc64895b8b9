#pragma once

#include "Model/CastMember.hpp"
#include "Model/MediaKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"
#include "Model/PartialDate.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// One edit of a queued file's details: the field it records as edited by hand
// (none for edits that lookups never fill) and the change it makes. The
// inspector's cards take their edits from MetadataEdits and hand them to
// TessaryModel::updateMetadata, so that every card changes a field the same way.
struct MetadataEdit {
    std::optional<MetadataFieldKey> key;
    std::function<void(MediaMetadata&)> change;
};

// The edits of a file's details. "Text or none": a blank text (empty once white
// space, not line breaks, is trimmed from both ends) stores no value; any other
// text is stored as passed, untrimmed.
namespace MetadataEdits {

enum class Identifier { tmdb, imdb, tvdb };

// The title as passed; an empty text gives the empty title.
[[nodiscard]] MetadataEdit title(std::string text);
[[nodiscard]] MetadataEdit originalTitle(std::string text);
[[nodiscard]] MetadataEdit sortTitle(std::string text);
[[nodiscard]] MetadataEdit tagline(std::string text);
// The file's synopsis typed by hand; the model makes the hand edit the active synopsis.
[[nodiscard]] MetadataEdit summary(std::string text);
[[nodiscard]] MetadataEdit studio(std::string text);
// The file's own identifier, text or none.
[[nodiscard]] MetadataEdit identifier(Identifier which, std::string text);
// The identifier of the file's collection or series, as passed. A file without
// one gets a collection first: a film collection for films and film extras, a
// series otherwise, untitled.
[[nodiscard]] MetadataEdit collectionIdentifier(Identifier which, std::optional<std::string> value);
[[nodiscard]] MetadataEdit genres(std::vector<std::string> list);
[[nodiscard]] MetadataEdit directors(std::vector<std::string> list);
[[nodiscard]] MetadataEdit writers(std::vector<std::string> list);
[[nodiscard]] MetadataEdit producers(std::vector<std::string> list);
[[nodiscard]] MetadataEdit releaseDate(std::optional<PartialDate> date);
[[nodiscard]] MetadataEdit episodeNumber(std::optional<std::int64_t> number);
// By InspectorFieldEditing::applySeasonNumber.
[[nodiscard]] MetadataEdit seasonNumber(std::int64_t number);
// A film's edition, text or none, its version label kept. Other kinds keep their kind.
[[nodiscard]] MetadataEdit edition(std::string text);
// A film's version label, text or none, its edition kept. Other kinds keep their kind.
[[nodiscard]] MetadataEdit filmVersionLabel(std::string text);
// A TV alternate cut's label as passed, also its version note. Other kinds keep their kind.
[[nodiscard]] MetadataEdit alternateCutVersionLabel(std::string text);
// A film's collection: a blank name removes it whole; any other name titles it,
// making a film collection when there is none.
[[nodiscard]] MetadataEdit filmCollectionName(std::string text);
// An episode's series: named as passed (blank included), made when there is none.
[[nodiscard]] MetadataEdit seriesName(std::string text);
// An extra's category; its scope and parent stay. Other kinds are left alone.
[[nodiscard]] MetadataEdit extraCategory(ExtraCategory category);
// The age rating's country: a two-letter region, or the empty text for none. A
// code that country's rating system does not know is dropped; a country without
// a known system keeps the code.
[[nodiscard]] MetadataEdit ratingCountry(std::string country);
// The age rating's code (empty for none) chosen among the codes of the offered
// country: the current rating's country, else the preferred rating country.
[[nodiscard]] MetadataEdit rating(std::string code, std::string offeredCountry);
// The kind picker's choice; the collection, season and episode number follow it.
[[nodiscard]] MetadataEdit kind(MediaKind::PickerKind choice);
// The file's cast, arranged by hand.
[[nodiscard]] MetadataEdit cast(std::vector<CastMember> list);
// The series cast, arranged by hand; a file without a collection keeps none.
[[nodiscard]] MetadataEdit seriesCast(std::vector<CastMember> list);
// The series synopsis; a file without a collection keeps none.
[[nodiscard]] MetadataEdit seriesSummary(std::optional<std::string> value);
// The season synopsis, also its entry in the series' season synopses; a file
// without a season changes nothing.
[[nodiscard]] MetadataEdit seasonSummary(std::optional<std::string> value);
// The name of season n: the file's own season's title when it has a season, and
// the series' name of season n when it has a collection.
[[nodiscard]] MetadataEdit seasonTitle(std::string name, std::int64_t seasonNumber);
// The name given to a file without a season: it gets season 1 with that name.
[[nodiscard]] MetadataEdit seasonTitleOfNewSeason(std::string name);

} // namespace MetadataEdits

} // namespace tessary
