#pragma once

#include "Model/MediaKind.hpp"
#include "Model/PartialDate.hpp"
#include "model/MetadataEdit.hpp"
#include "model/QueuedFileItem.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// Which rows the Details card shows under its Kind row.
enum class DetailsFieldGroup { film, episode, alternateCut, extra };

// What the Details card shows of one queued file. Texts are the fields' texts
// (the empty text for an absent value); the draft fields get their values.
struct DetailsCardState {
    std::string cardTitle;
    MediaKind::PickerKind pickerKind = MediaKind::PickerKind::film;
    DetailsFieldGroup group = DetailsFieldGroup::film;
    bool enabled = true; // false while the file is read, or after its read failed (takesEdits)

    std::string title;
    std::string sortTitle;
    std::string originalTitle;
    std::string tagline;
    std::string edition;       // film
    std::string versionLabel;  // film or alternate cut
    std::string collectionTitle;

    std::int64_t seasonNumber = 1; // 1 without a season
    std::string seasonName;        // "Season 1" without a season
    std::optional<std::int64_t> episodeNumber;

    ExtraCategory category = ExtraCategory::featurette;
    std::string parentSummary; // empty without a parent

    bool showsReleaseRows = true; // every kind but extras
    std::optional<PartialDate> releaseDate;
    std::optional<PartialDate> collectionReleaseDate;
    std::string studio;
    std::vector<std::string> genres;

    // Films and film extras edit their own three identifiers; the others the
    // series' three and their own TMDB identifier.
    bool seriesIdentifiers = false;
    std::string tmdb, imdb, tvdb;
    std::optional<std::string> seriesTmdb, seriesImdb, seriesTvdb;

    bool operator==(const DetailsCardState&) const = default;
};

[[nodiscard]] DetailsCardState detailsCardState(const QueuedFileItem& item);

// The film's collection name while its field has focus: a blank name keeps the
// collection (identifiers, dates, synopsis, cast) with an empty title, so that
// deleting the name to retype it loses nothing. Once the field is left still
// blank, MetadataEdits::filmCollectionName removes the collection.
[[nodiscard]] MetadataEdit filmCollectionNameWhileTyping(std::string text);

} // namespace tessary
