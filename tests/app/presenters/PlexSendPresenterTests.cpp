/*
 * Checks the texts, symbols and colours shown when episode backgrounds and extra pictures are sent
 * to Plex. The tests take plain items, listings and libraries and compare what the view functions
 * return, so no server is needed. They cover the line of counts, the row of each item, the column
 * of films or shows, and the key that identifies a load.
 */
#include "presenters/plexsend/SendToPlexView.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace SendToPlexView;
using Kind = PlexSendItem::Kind;
using Outcome = PlexSendItem::Outcome;
using design::Token;

// The picture and the outcome are set separately, so a test that wants a file without a picture
// has to pass noPicture() as well.
PlexSendItem file(Kind kind, bool picture, Outcome outcome = Outcome::waiting(), std::string name = "Clip") {
    return {.localURL = "/tv/Show/" + name + ".mkv",
            .serverPath = "/data/tv/Show/" + name + ".mkv",
            .kind = kind,
            .picture = picture ? std::optional<std::filesystem::path>("/tv/Show/" + name + ".jpg") : std::nullopt,
            .outcome = std::move(outcome)};
}

TEST(PlexSendPresenter, CountsLineNamesEpisodesExtrasAndFilesWithoutAPicture) {
    const auto episode = file(Kind::episode, true);
    const auto bare = file(Kind::episode, false, Outcome::noPicture());
    const auto extra = file(Kind::extra, true);
    const auto bareExtra = file(Kind::extra, false, Outcome::noPicture());
    // The last count overlaps the others: two episodes and one bare extra are three files, yet the
    // extra is counted again as without a picture. Zero counts are dropped, so no items give an
    // empty line.
    const std::vector<std::pair<std::vector<PlexSendItem>, std::string>> cases{
        {{episode, episode, bareExtra}, "2 episodes \u00b7 1 extra \u00b7 1 without a picture"},
        {{bare, bare, bare}, "3 episodes \u00b7 3 without a picture"},
        {{extra, extra}, "2 extras"},
        {{episode}, "1 episode"},
        {{bareExtra}, "1 extra \u00b7 1 without a picture"},
        {{}, ""},
    };
    for (const auto& [items, line] : cases) {
        EXPECT_EQ(countsLine(items), line);
    }
}

TEST(PlexSendPresenter, EachOutcomeHasItsSymbolColourAndMessage) {
    struct Case {
        Outcome outcome;
        std::string symbol;
        Token colour;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases{
        {Outcome::notInPlex("plex hasn't found it yet"), "schedule-fill", Token::warnDot, "Plex hasn't found it yet"},
        {Outcome::notInPlex("\u00e9t\u00e9 missing"), "schedule-fill", Token::warnDot, "\u00c9t\u00e9 missing"},
        {Outcome::failed("upload refused"), "warning-fill", Token::bad, "upload refused"},
        {Outcome::waiting(), "circle", Token::text4, std::nullopt},
        {Outcome::sent(), "check_circle-fill", Token::okDot, std::nullopt},
        {Outcome::noPicture(), "image", Token::text4, "No picture beside it"},
    };
    for (const auto& each : cases) {
        // Every item here has a picture, even the noPicture case, so symbol, message and name
        // colour must follow the outcome alone.
        const auto row = itemRow(file(Kind::episode, true, each.outcome));
        EXPECT_EQ(row.symbol, each.symbol);
        EXPECT_EQ(row.symbolColour, each.colour) << each.symbol;
        EXPECT_EQ(row.message, each.message);
        EXPECT_EQ(row.nameColour, each.outcome.isNoPicture() ? Token::text3 : Token::text);
    }
    EXPECT_EQ(itemRow(file(Kind::episode, true)).kindLabel, "Background");
    EXPECT_EQ(itemRow(file(Kind::extra, true)).kindLabel, "Picture");
    EXPECT_EQ(itemRow(file(Kind::extra, true, Outcome::sent(), "Making Of")).name, "Making Of");
}

TEST(PlexSendPresenter, TheOwnerColumnShowsTheListingTheFailureOrWhyItIsEmpty) {
    using Shows = OwnerColumn::Shows;
    using Listing = PlexSendModel::Listing;
    // Loading and failure come before the search text. The search is trimmed first: blanks and a
    // tab count as no search, and "  alien " is quoted without its spaces. An idle listing shows
    // an empty list, not the message that the library has nothing.
    const std::vector<std::tuple<Listing, std::string, std::size_t, OwnerColumn>> cases{
        {Listing::loading(), "", 0, {Shows::spinner, ""}},
        {Listing::failed("No token."), "x", 0, {Shows::failure, "No token."}},
        {Listing::loaded(), "  \t", 0, {Shows::message, "Nothing in this library."}},
        {Listing::loaded(), "  alien ", 0, {Shows::message, "No matches for \u201calien\u201d."}},
        {Listing::loaded(), "alien", 3, {Shows::list, ""}},
        {Listing::idle(), "", 0, {Shows::list, ""}},
    };
    for (const auto& [listing, search, shown, expected] : cases) {
        EXPECT_EQ(ownerColumn(listing, search, shown), expected) << "search \"" << search << "\"";
    }
}

TEST(PlexSendPresenter, PlaceholdersRowsAndTheLoadKey) {
    const PlexSendModel::Library films{"2", "Films", "movie"};
    const PlexSendModel::Library tv{"1", "TV", "show"};
    EXPECT_EQ(searchPlaceholder(films), "Find a film");
    EXPECT_EQ(searchPlaceholder(tv), "Find a show");
    // With no library chosen, the wording is that for shows.
    EXPECT_EQ(searchPlaceholder(std::nullopt), "Find a show");
    EXPECT_EQ(detailPlaceholder(films), "Choose a film");
    EXPECT_EQ(detailPlaceholder(std::nullopt), "Choose a show");

    // The third field is true when the item's ratingKey equals the selected one. A missing title
    // becomes "Untitled" and a missing year an empty text.
    EXPECT_EQ(ownerRow(PlexItem{.ratingKey = "7"}, std::string("7")), (OwnerRow{"Untitled", "", true}));
    EXPECT_EQ(ownerRow(PlexItem{.ratingKey = "8", .title = "Alien", .year = 1979}, std::string("7")),
              (OwnerRow{"Alien", "1979", false}));

    // Absent parts stay as empty fields between the bars, so a missing first part cannot be
    // confused with a missing second one.
    EXPECT_EQ(loadKey(std::nullopt, std::nullopt, 2), "||2");
    EXPECT_EQ(loadKey(std::string("abc"), std::string("1"), 1), "abc|1|1");
}

} // namespace
} // namespace tessary
