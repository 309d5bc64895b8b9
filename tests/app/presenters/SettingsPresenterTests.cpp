#include "presenters/settings/SettingsFrame.hpp"
#include "presenters/settings/SourcesTabState.hpp"
#include "presenters/settings/WritingTabState.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessary::settings {
namespace {

using design::Token;
using enum SidecarRow;

TEST(SettingsFrame, TabsInOrderWithTheModelsTabSelected) {
    const auto buttons = tabButtons(SettingsTab::sources);
    ASSERT_EQ(buttons.size(), 3U);
    EXPECT_EQ(buttons[0], (TabButtonState{.tab = SettingsTab::writing, .title = "Writing", .symbol = "sell"}));
    EXPECT_EQ(buttons[1],
              (TabButtonState{.tab = SettingsTab::sources, .title = "Sources", .symbol = "language", .selected = true}));
    EXPECT_EQ(buttons[2], (TabButtonState{.tab = SettingsTab::plex, .title = "Plex", .symbol = "live_tv"}));
}

TEST(SettingsWritingTab, SidecarRowsForEachSwitchCombination) {
    struct Case {
        bool nfo;
        bool artwork;
        std::vector<SidecarRow> rows;
    };
    const std::vector<Case> cases{
        {false, false, {nfoSwitch, divider, artworkSwitch, divider, replaceSwitch}},
        {true, false, {nfoSwitch, divider, artworkSwitch, divider, filmNamingSwitch, divider, replaceSwitch}},
        {false, true,
         {nfoSwitch, divider, artworkSwitch, folderAndSquareCheck, divider, filmNamingSwitch, divider, replaceSwitch}},
        {true, true,
         {nfoSwitch, divider, artworkSwitch, folderAndSquareCheck, divider, filmNamingSwitch, divider, replaceSwitch}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sidecarRows(c.nfo, c.artwork), c.rows) << "nfo " << c.nfo << ", artwork " << c.artwork;
    }
}

TEST(SettingsKeyCard, BadgeAndSentencePerStatus) {
    struct Case {
        bool ready;
        std::string label;
        std::string badge;
        Token foreground;
        Token background;
        std::optional<std::string> sentence;
    };
    const std::string noBuiltIn =
        "This copy of Tessary has no built-in TMDB key. Add your own free key to look files up.";
    const std::vector<Case> cases{
        {true, "Using your own key", "Using your own key", Token::ok, Token::okBg, std::nullopt},
        {false, "Add your own free key to look files up.", "Key needed", Token::warnText, Token::warnBg,
         "Add your own free key to look files up."},
        {true, "Built-in key ready", "Built-in key ready", Token::ok, Token::okBg, std::nullopt},
        {false, noBuiltIn, "Key needed", Token::warnText, Token::warnBg, noBuiltIn},
    };
    for (const Case& c : cases) {
        const KeyCardState state =
            keyCardState(c.ready, c.label, c.label.find("own") != std::string::npos, "", KeyTestResult::idle());
        EXPECT_EQ(state.badgeText, c.badge) << c.label;
        EXPECT_EQ(state.badgeForeground, c.foreground) << c.label;
        EXPECT_EQ(state.badgeBackground, c.background) << c.label;
        EXPECT_EQ(state.statusSentence, c.sentence) << c.label;
    }
}

TEST(SettingsKeyCard, ResultRowAndTestButtonPerTestResult) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    struct Case {
        KeyTestResult result;
        std::optional<std::string> card;
        std::optional<std::string> guide;
        Token colour;
        bool testEnabled;
    };
    const std::vector<Case> cases{
        {KeyTestResult::idle(), std::nullopt, std::nullopt, Token::text3, true},
        {KeyTestResult::testing(), "Checking key…", "Checking key with TMDB…", Token::text3, false},
        {KeyTestResult::passed("Key works."), "Key works.", "Key works. Your personal key is ready to use.", Token::ok,
         true},
        {KeyTestResult::passed("Key works. Save Key to use it."), "Key works. Save Key to use it.",
         "Key works. Save Key to use it. Your personal key is ready to use.", Token::ok, true},
        {KeyTestResult::failed("TMDB didn't accept this key."), "TMDB didn't accept this key.",
         "TMDB didn't accept this key.", Token::bad, true},
    };
    for (const Case& c : cases) {
        const KeyCardState state = keyCardState(true, "Using your own key", true, key, c.result);
        const auto guide = keyResultRow(c.result, KeyResultPlace::guide);
        EXPECT_EQ(state.result ? std::optional(state.result->text) : std::nullopt, c.card);
        EXPECT_EQ(guide ? std::optional(guide->text) : std::nullopt, c.guide);
        if (state.result) {
            EXPECT_EQ(state.result->colour, c.colour) << state.result->text;
        }
        EXPECT_EQ(state.testEnabled, c.testEnabled);
        EXPECT_EQ(state.testBusy, !c.testEnabled);
    }
    // A blank field cannot be tested, whatever the result says.
    EXPECT_FALSE(keyCardState(true, "", true, " \n\t", KeyTestResult::idle()).testEnabled);
    const auto failed = keyResultRow(KeyTestResult::failed("x"), KeyResultPlace::guide);
    EXPECT_EQ(failed->cardFill, Token::delBg);
    EXPECT_DOUBLE_EQ(failed->cardFillOpacity, 0.6);
}

TEST(SettingsKeyCard, AKeyInUseThatFailedItsTestIsNotShownAsFine) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const auto refused = KeyTestResult::failed("TMDB didn't accept this key.");
    struct Case {
        std::string name;
        bool usesOwnKey;
        std::string label;
        std::string draft;
        KeyTestResult result;
        Token foreground;
        Token background;
    };
    const std::vector<Case> cases{
        {"own key refused", true, "Using your own key", key, refused, Token::warnText, Token::warnBg},
        {"own key offline", true, "Using your own key", key,
         KeyTestResult::failed("Tessary couldn't reach TMDB. Check the internet connection and try again."),
         Token::warnText, Token::warnBg},
        {"own key works", true, "Using your own key", key, KeyTestResult::passed("Key works."), Token::ok, Token::okBg},
        // A malformed text in the field was never stored: the key in use is untested.
        {"malformed text refused", true, "Using your own key", key + "0",
         KeyTestResult::failed("That doesn't look like a TMDB key."), Token::ok, Token::okBg},
        // The built-in key is in use; the refused key is only the field's.
        {"built-in key in use", false, "Built-in key ready", key, refused, Token::ok, Token::okBg},
    };
    for (const Case& c : cases) {
        const KeyCardState state = keyCardState(true, c.label, c.usesOwnKey, c.draft, c.result);
        EXPECT_EQ(state.badgeText, c.label) << c.name;
        EXPECT_EQ(state.badgeForeground, c.foreground) << c.name;
        EXPECT_EQ(state.badgeBackground, c.background) << c.name;
        EXPECT_EQ(state.statusSentence, std::nullopt) << c.name;
    }
}

TEST(SettingsKeyCard, WhatAnEditOfTheKeyFieldAsksFor) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0.c2lnbmF0dXJl";
    using Kind = KeyFieldEdit::Kind;
    EXPECT_EQ(keyFieldEdit(key + "\n"), (KeyFieldEdit{Kind::store, key}));
    EXPECT_EQ(keyFieldEdit("  " + token + " "), (KeyFieldEdit{Kind::store, token}));
    EXPECT_EQ(keyFieldEdit(key.substr(0, 31)), (KeyFieldEdit{Kind::keep}));
    EXPECT_EQ(keyFieldEdit(key + "0"), (KeyFieldEdit{Kind::keep}));
    EXPECT_EQ(keyFieldEdit(""), (KeyFieldEdit{Kind::clear}));
    EXPECT_EQ(keyFieldEdit(" \n "), (KeyFieldEdit{Kind::clear}));
}

TEST(SettingsKeyGuide, ButtonsFollowTheTrimmedInputAndARunningTest) {
    EXPECT_EQ(keyGuideButtons("  \n", KeyTestResult::idle()), (KeyGuideButtons{}));
    EXPECT_EQ(keyGuideButtons("abc", KeyTestResult::idle()),
              (KeyGuideButtons{.testEnabled = true, .saveEnabled = true}));
    // Save stays enabled during a test.
    EXPECT_EQ(keyGuideButtons("abc", KeyTestResult::testing()),
              (KeyGuideButtons{.testBusy = true, .saveEnabled = true}));
    EXPECT_EQ(guideStepOneTitle(), "Sign in or create a free account at www.themoviedb.org");
}

TEST(SettingsSourcesTab, CacheLineLanguageMenuAndCredit) {
    EXPECT_EQ(cacheSizeLine(0), "Cache is empty");
    EXPECT_EQ(cacheSizeLine(1), "1 byte cached locally");
    EXPECT_EQ(cacheSizeLine(1'234'567), "1.2 MB cached locally");

    const auto menu = languageMenu();
    ASSERT_EQ(menu.size(), 2U + 1U + 25U);
    EXPECT_EQ(menu[0], (LanguageMenuEntry{.code = "en-GB", .name = "English (UK)"}));
    EXPECT_EQ(menu[1], (LanguageMenuEntry{.code = "en-US", .name = "English (US)"}));
    EXPECT_TRUE(menu[2].isSeparator);
    EXPECT_EQ(menu[3].name, "Arabic");
    EXPECT_EQ(menu.back().name, "Ukrainian");
    const auto german = std::ranges::find(menu, std::string("German"), &LanguageMenuEntry::name);
    ASSERT_NE(german, menu.end());
    EXPECT_EQ(german->code, "de-DE");

    EXPECT_EQ(skipDBCredit("https://api.skipdb.app/"),
              "Timings from SkipDB (api.skipdb.app), community data under the Open Database Licence (ODbL 1.0).");
}

} // namespace
} // namespace tessary::settings
