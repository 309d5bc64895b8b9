/*
 * Checks two presenters of the editing cards: the rows that choose an age rating and its country,
 * and the state built for the Details card. A rating choice is a value holding an edit and a
 * preferred country, so the tests run the edit on a small metadata record and compare what it
 * leaves. The Details card is checked by building a queued item, turning it into a state and
 * comparing the fields. The last test takes one collection through several name edits, where a
 * step starts from what the step before it left.
 */
#include "presenters/editors/DetailsCardState.hpp"
#include "presenters/editors/RatingRows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

// The age-rating controls and what the Details card shows per kind of file.
namespace tessary {
namespace {

using Rating = std::optional<ContentRating>;

Rating rated(std::string code, std::optional<std::string> country) {
    return ContentRating{.code = std::move(code), .country = std::move(country)};
}

// Runs the choice's edit on metadata given just the starting rating and returns the rating left
// behind. The key check in here means every row of the table below also tests which field the edit
// is filed under.
Rating applied(const RatingRows::Choice& choice, const Rating& start) {
    MediaMetadata metadata;
    metadata.item.contentRating = start;
    choice.edit.change(metadata);
    EXPECT_EQ(choice.edit.key, MetadataFieldKey::contentRating);
    return metadata.item.contentRating;
}

TEST(RatingRows, ChoicesStoreTheRatingAndThePreferredCountry) {
    struct Row {
        std::string name;
        Rating start;
        // chooseCountry is not told the current rating, so its edit has to read the code from the
        // metadata it is applied to. chooseCode is handed the current rating, because whether that
        // has a country decides if the preferred one is filled in.
        RatingRows::Choice choice;
        Rating expected;
        // The country the choice asks to have remembered; nullopt means the choice makes no
        // statement about the preference.
        std::optional<std::string> preferred;
    };
    // 12A separates the country cases: moving to US empties the code because US lacks it, IE keeps
    // it because it lists it, and SE keeps it because there is no table to check it against.
    const Rating gb12A = rated("12A", "GB");
    const std::vector<Row> rows{
        {"no country keeps the code", gb12A, RatingRows::chooseCountry(""), rated("12A", std::nullopt), std::nullopt},
        {"no country on an empty code removes it", rated("", "GB"), RatingRows::chooseCountry(""), std::nullopt,
         std::nullopt},
        {"US lacks 12A", gb12A, RatingRows::chooseCountry("US"), rated("", "US"), "US"},
        {"IE has 12A", gb12A, RatingRows::chooseCountry("IE"), rated("12A", "IE"), "IE"},
        {"a country without a table keeps the code", gb12A, RatingRows::chooseCountry("SE"), rated("12A", "SE"), "SE"},
        {"a country on a file without a rating", std::nullopt, RatingRows::chooseCountry("FR"), rated("", "FR"), "FR"},
        {"a code without a rating takes the preferred country", std::nullopt,
         RatingRows::chooseCode("PG-13", std::nullopt, "US"), rated("PG-13", "US"), "US"},
        {"a code on a rating without a country", rated("R", std::nullopt),
         RatingRows::chooseCode("PG", rated("R", std::nullopt), "GB"), rated("PG", "GB"), "GB"},
        {"a code on a rating with a country leaves the preference", gb12A, RatingRows::chooseCode("15", gb12A, "GB"),
         rated("15", "GB"), std::nullopt},
        {"\"Rating\" without a country removes the rating", rated("R", std::nullopt),
         RatingRows::chooseCode("", rated("R", std::nullopt), "GB"), std::nullopt, "GB"},
        {"\"Rating\" with a country keeps the country", gb12A, RatingRows::chooseCode("", gb12A, "GB"), rated("", "GB"),
         std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(applied(row.choice, row.start), row.expected) << row.name;
        EXPECT_EQ(row.choice.preferredCountry, row.preferred) << row.name;
    }
}

TEST(RatingRows, MenusOfferTheCountryInUse) {
    const RatingRows::CountryMenu countries = RatingRows::countryMenu(rated("12A", "GB"), "en-GB");
    EXPECT_EQ(countries.selected, "GB");
    // Stops the test unless index 14, the first entry after the divider, exists; the checks below
    // index and iterate from there.
    ASSERT_GT(countries.entries.size(), 14U);
    EXPECT_EQ(countries.entries[0], (RatingRows::MenuEntry{.title = "Country", .value = ""}));
    EXPECT_EQ(countries.entries[1], (RatingRows::MenuEntry{.title = "United Kingdom", .value = "GB"}));
    // With the "Country" entry at 0 and the divider at 13, the group above the divider runs from 1
    // to 12, so this is its last country.
    EXPECT_EQ(countries.entries[12].value, "JP");
    EXPECT_TRUE(countries.entries[13].divider);
    // The country in use already stands above the divider, so the list below must not offer it a
    // second time.
    EXPECT_TRUE(std::ranges::none_of(countries.entries.begin() + 14, countries.entries.end(),
                                     [](const auto& entry) { return entry.value == "GB"; }));
    EXPECT_EQ(RatingRows::countryMenu(rated("PG", std::nullopt), "en-GB").selected, "");

    // No rating: the preferred country's codes.
    const RatingRows::RatingMenu preferred = RatingRows::ratingMenu(std::nullopt, "GB", "en-GB");
    EXPECT_EQ(preferred.countryInUse, "GB");
    EXPECT_TRUE(preferred.offersCodes);
    EXPECT_EQ(preferred.help, "The age rating in United Kingdom");
    ASSERT_EQ(preferred.entries.size(), 8U);
    EXPECT_EQ(preferred.entries.front().title, "Rating");
    EXPECT_EQ(preferred.entries.back().value, "R18");

    // A code the country does not list still shows, last.
    const RatingRows::RatingMenu foreign = RatingRows::ratingMenu(rated("PG-13", "GB"), "US", "en-GB");
    // The rating's own country wins over the preferred US. GB's menu has 8 entries, as checked
    // above, and the unlisted PG-13 is appended, which gives 9.
    EXPECT_EQ(foreign.countryInUse, "GB");
    EXPECT_EQ(foreign.entries.back().value, "PG-13");
    EXPECT_EQ(foreign.entries.size(), 9U);

    // A country without a table: a text field over the code.
    const RatingRows::RatingMenu untabled = RatingRows::ratingMenu(rated("15", "SE"), "GB", "en-GB");
    EXPECT_EQ(untabled.countryInUse, "SE");
    EXPECT_FALSE(untabled.offersCodes);
    EXPECT_EQ(untabled.currentCode, "15");
    // An empty country counts as none.
    EXPECT_EQ(RatingRows::ratingMenu(rated("PG", ""), "US", "en-GB").countryInUse, "US");
}

// A ready item with a kind and a title, and no season or collection, so the tests see the defaults
// until they fill those in.
QueuedFileItem itemOf(MediaKind kind) {
    QueuedFileItem item;
    item.status = QueuedFileStatus::ready;
    item.metadata.kind = std::move(kind);
    item.metadata.item.title = "T";
    return item;
}

TEST(DetailsCardState, TitleGroupAndIdentifiersFollowTheKind) {
    struct Row {
        MediaKind kind;
        std::string title;
        MediaKind::PickerKind picker;
        DetailsFieldGroup group;
        bool releaseRows;
        bool seriesIdentifiers;
    };
    using P = MediaKind::PickerKind;
    using G = DetailsFieldGroup;
    // Series identifiers follow the scope of an extra and not its kind alone: a film trailer has
    // none, while a season trailer has them. Release rows are absent for both extras.
    const std::vector<Row> rows{
        {MediaKind::film(), "Film Details", P::film, G::film, true, false},
        {MediaKind::film("Director's Cut", "4K"), "Film Details", P::alternativeVersion, G::film, true, false},
        {MediaKind::episode(), "Episode & Series Details", P::episode, G::episode, true, true},
        {MediaKind::tvAlternateCut("Broadcast"), "Alternative Version Details", P::alternativeVersion, G::alternateCut,
         true, true},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), "Extra Details", P::extra, G::extra, false, false},
        {MediaKind::extra(ExtraScope::season, ExtraCategory::trailer), "Extra Details", P::extra, G::extra, false, true},
    };
    for (const Row& row : rows) {
        const DetailsCardState state = detailsCardState(itemOf(row.kind));
        EXPECT_EQ(state.cardTitle, row.title);
        EXPECT_EQ(state.pickerKind, row.picker) << row.title;
        EXPECT_EQ(state.group, row.group) << row.title;
        EXPECT_EQ(state.showsReleaseRows, row.releaseRows) << row.title;
        EXPECT_EQ(state.seriesIdentifiers, row.seriesIdentifiers) << row.title;
    }
}

TEST(DetailsCardState, FieldsShowTheStoredValues) {
    QueuedFileItem episode = itemOf(MediaKind::episode());
    EXPECT_EQ(detailsCardState(episode).seasonNumber, 1); // no season yet
    EXPECT_EQ(detailsCardState(episode).seasonName, "Season 1");
    EXPECT_EQ(detailsCardState(episode).seriesTmdb, std::nullopt);
    episode.metadata.season = SeasonMetadata{.number = 3, .title = "The End"};
    episode.metadata.collection = CollectionMetadata{.title = "Show"};
    episode.metadata.collection->externalIDs.tvdb = "76107";
    episode.metadata.item.episodeNumber = 7;
    // Reading disables the card, yet the values below must still show; the two are independent.
    episode.status = QueuedFileStatus::reading;
    const DetailsCardState state = detailsCardState(episode);
    EXPECT_EQ(state.seasonNumber, 3);
    EXPECT_EQ(state.seasonName, "The End");
    EXPECT_EQ(state.collectionTitle, "Show");
    EXPECT_EQ(state.seriesTvdb, "76107");
    EXPECT_EQ(state.episodeNumber, 7);
    EXPECT_FALSE(state.enabled);

    QueuedFileItem extra = itemOf(MediaKind::extra(ExtraScope::film, ExtraCategory::interview, ParentRef{.title = "Heat"}));
    EXPECT_EQ(detailsCardState(extra).category, ExtraCategory::interview);
    EXPECT_FALSE(detailsCardState(extra).parentSummary.empty());
}

// Deleting a collection's name to retype it keeps the collection; leaving the
// field blank removes it.
TEST(DetailsCardState, ABlankCollectionNameWhileTypingKeepsTheCollection) {
    MediaMetadata film;
    film.collection = CollectionMetadata{.isFilmCollection = true, .title = "Saga"};
    film.collection->externalIDs.tmdb = "collection/10";
    film.collection->summary = "Text";

    MediaMetadata typing = film;
    // Spaces and tabs count as blank, so the title becomes empty and does not keep the typed
    // whitespace.
    const MetadataEdit blank = filmCollectionNameWhileTyping(" \t");
    EXPECT_EQ(blank.key, MetadataFieldKey::collectionTitle);
    blank.change(typing);
    ASSERT_TRUE(typing.collection);
    EXPECT_EQ(typing.collection->title, "");
    EXPECT_EQ(typing.collection->externalIDs.tmdb, "collection/10");
    EXPECT_EQ(typing.collection->summary, "Text");
    // Applied to the collection just blanked, so the identifier can only be there if the blank
    // step kept it.
    filmCollectionNameWhileTyping("Sequels").change(typing);
    EXPECT_EQ(typing.collection->title, "Sequels");
    EXPECT_EQ(typing.collection->externalIDs.tmdb, "collection/10");

    // Without a collection to keep, a blank name must not create one. A real name does, and marks
    // it as a film collection.
    MediaMetadata none;
    filmCollectionNameWhileTyping("").change(none);
    EXPECT_FALSE(none.collection);
    filmCollectionNameWhileTyping("New").change(none);
    ASSERT_TRUE(none.collection);
    EXPECT_TRUE(none.collection->isFilmCollection);

    MetadataEdits::filmCollectionName(" ").change(typing); // the field left blank
    EXPECT_FALSE(typing.collection);
}

} // namespace
} // namespace tessary
