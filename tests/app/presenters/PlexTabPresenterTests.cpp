#include "presenters/plextab/PlexTabView.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace plextab;
using design::Token;

TEST(PlexTabAddCard, TokenPlaceholderFollowsWhetherAServerIsConfigured) {
    EXPECT_EQ(tokenPlaceholder(0), "Plex token");
    EXPECT_EQ(tokenPlaceholder(1), "Plex token (empty: use the one already given)");
    EXPECT_EQ(tokenPlaceholder(2), "Plex token (empty: use the one already given)");
}

TEST(PlexTabAddCard, AddNeedsAnAddressAndNoAddRunningWhileFindOnlyWaitsForItsOwnSearch) {
    struct Case {
        std::string_view address;
        bool adding;
        bool finding;
        ActionButtonView add;
        ActionButtonView find;
    };
    const Case cases[] = {
        {"", false, false, {.enabled = false}, {.enabled = true}},
        {" \t  ", false, false, {.enabled = false}, {.enabled = true}},
        {" 10.0.0.2 ", false, false, {.enabled = true}, {.enabled = true}},
        {"10.0.0.2", true, false, {.enabled = false, .busy = true}, {.enabled = true}},
        {"10.0.0.2", false, true, {.enabled = true}, {.enabled = false, .busy = true}},
        {"10.0.0.2", true, true, {.enabled = false, .busy = true}, {.enabled = false, .busy = true}},
    };
    for (const auto& each : cases) {
        const auto view = addServerCardView({.addressDraft = each.address, .isAdding = each.adding,
                                             .isFinding = each.finding});
        EXPECT_EQ(view.add, each.add) << "\"" << each.address << "\" adding " << each.adding;
        EXPECT_EQ(view.find, each.find) << "\"" << each.address << "\" finding " << each.finding;
    }
}

TEST(PlexTabAddCard, FoundRowsKeepTheModelsOrderAndAreDisabledWhileAnAddRuns) {
    const std::vector<PlexFoundServer> found{{.name = "Den", .address = "10.0.0.3", .machineIdentifier = "b"},
                                             {.name = "Attic", .address = "10.0.0.2", .machineIdentifier = "a"}};
    const std::optional<std::string> problem = "Paste your Plex token first.";
    auto view = addServerCardView({.addressDraft = "", .found = &found, .problem = &problem});
    ASSERT_EQ(view.found.size(), 2U);
    EXPECT_EQ(view.found[0], (FoundServerRowView{.id = "b", .name = "Den", .address = "10.0.0.3",
                                                 .addLabel = "Add Den", .addEnabled = true}));
    EXPECT_EQ(view.found[1].id, "a");
    EXPECT_EQ(view.problem, problem);

    view = addServerCardView({.addressDraft = "", .isAdding = true, .found = &found});
    EXPECT_FALSE(view.found[0].addEnabled);
    EXPECT_FALSE(view.found[1].addEnabled);
    EXPECT_EQ(view.problem, std::nullopt);
}

TEST(PlexTabServerCard, OnlyTheExactConnectedTextIsConnected) {
    const struct {
        std::string text;
        StatusLineView line;
    } cases[] = {
        {"Connected", {.symbol = "checkmark.circle.fill", .text = "Connected", .colour = Token::ok}},
        {"Checking\u2026", {.symbol = "clock", .text = "Checking\u2026", .colour = Token::text3}},
        {"Connected, but this address is now a different Plex server.",
         {.symbol = "xmark.circle.fill", .text = "Connected, but this address is now a different Plex server.",
          .colour = Token::bad}},
        {"connected", {.symbol = "xmark.circle.fill", .text = "connected", .colour = Token::bad}},
        {"Paste this server's Plex token.",
         {.symbol = "xmark.circle.fill", .text = "Paste this server's Plex token.", .colour = Token::bad}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(statusLine(each.text), each.line) << each.text;
    }
}

TEST(PlexTabServerCard, FolderRowsNameTheLibraryKindAndTheFolderOnThisComputer) {
    const struct {
        PlexFolderLink link;
        std::string symbol;
        std::string localText;
        bool hasLocal;
    } cases[] = {
        {{"1", "TV", "show", "/data/tv", "/mnt/tv"}, "tv", "/mnt/tv", true},
        {{"2", "Films", "movie", "/data/films", std::nullopt}, "film", "Choose this folder on this computer", false},
        // An empty stored folder is no folder: nothing to clear.
        {{"2", "Films", "movie", "/data/films", ""}, "film", "Choose this folder on this computer", false},
    };
    for (const auto& each : cases) {
        const auto row = folderRow(each.link);
        EXPECT_EQ(row.id, each.link.libraryKey + "|" + each.link.serverPath);
        EXPECT_EQ(row.librarySymbol, each.symbol) << each.link.libraryType;
        EXPECT_EQ(row.localText, each.localText);
        EXPECT_EQ(row.hasLocalFolder, each.hasLocal);
        EXPECT_EQ(row.chooseHelp, "Choose the folder on this computer that Plex calls " + each.link.serverPath);
    }
}

TEST(PlexTabServerCard, ReadsItsTokenAndStatusByIdentifierAndWaitsWhileChecking) {
    const PlexServerConfig home{.id = "home",
                                .name = "Home",
                                .address = "10.0.0.2",
                                .folders = {{"1", "TV", "show", "/data/tv", "/mnt/tv"},
                                            {"1", "TV", "show", "/data/tv2", std::nullopt}}};
    auto view = serverCardView(home, {{"other", "x"}}, {{"other", "Connected"}});
    EXPECT_EQ(view.title, "Home");
    EXPECT_EQ(view.address, "10.0.0.2");
    EXPECT_EQ(view.token, "");
    EXPECT_EQ(view.removeHelp, "Remove Home");
    EXPECT_EQ(view.status, std::nullopt);
    EXPECT_EQ(view.check, (ActionButtonView{.enabled = true, .busy = false}));
    EXPECT_FALSE(view.showsNoLibraries);
    ASSERT_EQ(view.folders.size(), 2U) << "two locations of one library: two rows";
    EXPECT_EQ(view.folders[0].libraryTitle, view.folders[1].libraryTitle);

    view = serverCardView(home, {{"home", "tok"}}, {{"home", "Checking\u2026"}});
    EXPECT_EQ(view.token, "tok");
    EXPECT_EQ(view.check, (ActionButtonView{.enabled = false, .busy = true}));
    EXPECT_EQ(view.status->symbol, "clock");

    const PlexServerConfig bare{.id = "bare", .name = "Bare", .address = "h"};
    EXPECT_TRUE(serverCardView(bare, {}, {}).showsNoLibraries);
    EXPECT_TRUE(serverCardView(bare, {}, {}).folders.empty());
}

} // namespace
} // namespace tessary
