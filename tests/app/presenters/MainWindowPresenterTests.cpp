/*
 * Pins what the main window's presenter functions return for the toolbar, banners, drop targets,
 * file rows and saved list. Each test fills an input struct or value, calls a free function and
 * compares fields of the state it returns, so no widget is built. The tests share no fixture; the
 * one thing they have in common is the process-wide default locale, which some of them set through
 * a scoped guard because it decides how counts are grouped. Colours are compared as named
 * references such as warnBg.
 */
#include "presenters/main/FileListState.hpp"
#include "presenters/main/MainWindowState.hpp"

#include <QLocale>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Sets the process's default locale for one test.
class DefaultLocale {
public:
    // Qt applies the default locale to QLocale objects default-constructed after this call, so the
    // guard has to exist before the presenter function runs.
    explicit DefaultLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    // Goes back to the C locale, not to whatever was set before. Guards therefore must not be
    // nested: the inner one would leave the rest of the outer scope in C.
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;
};

TEST(MainToolbar, EmptyQueueShowsOnlySettingsAddAndPlexWhenConfigured) {
    DefaultLocale locale("en_GB");
    for (const bool plex : {false, true}) {
        // Inputs not named here keep their defaults, which stand for a window with no files. The
        // Plex button follows its own flag, so it can show while the queue is empty.
        const ToolbarState state = toolbarState({.hasPlexServers = plex});
        EXPECT_TRUE(state.settings.shown);
        EXPECT_TRUE(state.addFiles.shown);
        EXPECT_EQ(state.sendToPlex.shown, plex);
        EXPECT_FALSE(state.lookUp.shown);
        EXPECT_FALSE(state.spacerShown);
        EXPECT_FALSE(state.save.shown);
        EXPECT_FALSE(state.stop.shown);
    }
}

TEST(MainToolbar, SaveTitleCountsReadyFilesInTheLocale) {
    struct Case {
        const char* locale;
        std::int64_t ready;
        const char* title;
        bool enabled;
    };
    // Zero takes the plural and disables the button, one takes the singular, and 1234 appears
    // under two locales to show that the separator comes from the default locale: a comma for
    // en_GB, a full stop for de_DE.
    for (const Case& c : {Case{"en_GB", 0, "Save 0 Files", false}, Case{"en_GB", 1, "Save 1 File", true},
                          Case{"en_GB", 2, "Save 2 Files", true}, Case{"en_GB", 1234, "Save 1,234 Files", true},
                          Case{"de_DE", 1234, "Save 1.234 Files", true}}) {
        // Lives for one pass of the loop, so its destructor has run before the next case sets its
        // own locale.
        DefaultLocale locale(c.locale);
        const ToolbarState state = toolbarState({.hasItems = true, .readyCount = c.ready, .canLookUp = true});
        EXPECT_EQ(state.save.title, c.title) << c.locale << " " << c.ready;
        EXPECT_EQ(state.save.enabled, c.enabled) << c.ready;
        EXPECT_TRUE(state.save.shown);
        EXPECT_TRUE(state.spacerShown);
    }
}

TEST(MainToolbar, LookUpIsDisabledWhileBusyOrWithoutAKey) {
    struct Case {
        ToolbarInputs in;
        bool enabled;
        const char* tooltip;
    };
    // The two busy cases disable the button but keep the usual tooltip. Only a false canLookUp
    // swaps in the text that sends the user to Settings, and the button stays visible in all four
    // cases.
    for (const Case& c :
         {Case{{.hasItems = true, .canLookUp = true}, true, "Look up files on TMDB"},
          Case{{.hasItems = true, .canLookUp = true, .isLookingUp = true}, false, "Look up files on TMDB"},
          Case{{.hasItems = true, .canLookUp = true, .isWritingBatch = true}, false, "Look up files on TMDB"},
          Case{{.hasItems = true, .canLookUp = false}, false, "Add a TMDB key in Settings to look files up"}}) {
        const ToolbarState state = toolbarState(c.in);
        EXPECT_TRUE(state.lookUp.shown);
        EXPECT_EQ(state.lookUp.enabled, c.enabled);
        EXPECT_EQ(state.lookUp.tooltip, c.tooltip);
    }
}

TEST(MainToolbar, StopTakesTheSaveButtonsPlaceWhileABatchWrites) {
    const ToolbarState writing = toolbarState({.hasItems = true, .readyCount = 3, .isWritingBatch = true});
    EXPECT_FALSE(writing.save.shown);
    // Save is hidden even though three files are ready, because a running batch takes precedence
    // over the ready count.
    ASSERT_TRUE(writing.stop.shown);
    EXPECT_EQ(writing.stop.title, "Stop");
    EXPECT_TRUE(writing.stop.enabled);
    EXPECT_EQ(writing.stop.tooltip, "Stop after the current file finishes");

    // Stopping is a phase of writing, so both flags are set. The button keeps its place until the
    // current file is done, but is disabled so the request can't be made twice.
    const ToolbarState stopping =
        toolbarState({.hasItems = true, .isWritingBatch = true, .isStoppingBatch = true});
    EXPECT_EQ(stopping.stop.title, "Stopping…");
    EXPECT_FALSE(stopping.stop.enabled);
    EXPECT_EQ(stopping.stop.tooltip, "Finishing the current file safely before stopping");
}

TEST(MainBanners, ShowInOrderWithTheirColoursAndButtons) {
    const RecoveryNotice restored{.id = UUID::random(), .path = "/a.mkv", .text = "Restored a.mkv", .isWarning = false};
    const RecoveryNotice waiting{.id = UUID::random(), .path = "/b.mkv", .text = "Waiting for b", .isWarning = true};

    // Four messages give three banners: the two recovery notices become two lines of a single
    // banner, placed between the lookup problem and the drop notice.
    const auto all = bannerStates(LookupBannerProblem{.message = "TMDB refused the key", .showOpenSourcesButton = true},
                                  {restored, waiting}, std::string("Nothing added"));
    // An assertion that ends the test here, since indexing a shorter vector below would be
    // undefined behaviour.
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[0].kind, BannerState::Kind::lookupProblem);
    EXPECT_EQ(all[0].extraButton, "Open Sources Settings…");
    EXPECT_EQ(all[0].background, ColourRef{"warnBg"});
    EXPECT_EQ(all[0].dismissAccessibleName, "Dismiss notice");
    EXPECT_EQ(all[1].kind, BannerState::Kind::recovery);
    EXPECT_EQ(all[1].dismissAccessibleName, "Dismiss recovery notice");
    EXPECT_TRUE(all[1].alignTop);
    ASSERT_EQ(all[1].lines.size(), 2U);
    EXPECT_EQ(all[1].lines[0].symbol, "checkmark.shield.fill");
    EXPECT_EQ(all[1].lines[0].symbolColour, ColourRef{"ok"});
    EXPECT_EQ(all[1].lines[1].symbol, "exclamationmark.triangle.fill");
    // One warning turns the whole banner to the warning colours.
    EXPECT_EQ(all[1].background, ColourRef{"warnBg"});
    EXPECT_EQ(all[1].line, ColourRef{"warnLine"});
    EXPECT_EQ(all[2].kind, BannerState::Kind::dropNotice);
    EXPECT_EQ(all[2].background, ColourRef{"accentBg"});
    EXPECT_EQ(all[2].lines.at(0).text, "Nothing added");

    // showOpenSourcesButton is left at its default, and the banner then carries no extra button.
    // With no warning among the notices, the recovery banner takes the ok colours.
    const auto quiet = bannerStates(LookupBannerProblem{.message = "Offline"}, {restored}, std::nullopt);
    ASSERT_EQ(quiet.size(), 2U);
    EXPECT_EQ(quiet[0].extraButton, std::nullopt);
    EXPECT_EQ(quiet[1].background, ColourRef{"okBg"});
    EXPECT_EQ(quiet[1].line, ColourRef{"okLine"});

    // An empty notice list adds no recovery banner, so there is no frame without lines.
    EXPECT_TRUE(bannerStates(std::nullopt, {}, std::nullopt).empty());
}

TEST(MainDropTargets, HighlightTurnsDashedAccent) {
    EXPECT_EQ(dropZoneLook(true).fill, ColourRef{"accentBg"});
    EXPECT_TRUE(dropZoneLook(true).dashed);
    EXPECT_EQ(dropZoneLook(true).strokeWidth, 2);
    EXPECT_EQ(dropZoneLook(true).symbolColour, ColourRef{"accentText"});
    EXPECT_EQ(dropZoneLook(false).fill, ColourRef{"subtle"});
    EXPECT_FALSE(dropZoneLook(false).dashed);
    EXPECT_EQ(dropZoneLook(false).symbolColour, ColourRef{"text4"});
    // Unlike the zone, the row is dashed even when idle, and its idle fill is a default ColourRef
    // instead of a named colour.
    EXPECT_EQ(dropRowLook(false).fill, ColourRef{});
    EXPECT_TRUE(dropRowLook(false).dashed);
    // 1.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(dropRowLook(true).strokeWidth, 1.5);
    EXPECT_EQ(dropRowLook(true).textColour, ColourRef{"accentText"});
}

// Carries a reason but no suggested title or candidates, so the tables below depend on the kind of
// status alone.
MatchStatus checkMatch() { return MatchStatus::checkMatch(CheckMatchSuggestion{.reason = "year differs"}); }

TEST(FileListPills, StatusDecidesFirstAndMatchOnlyForReadyFiles) {
    using S = QueuedFileStatus;
    struct Case {
        S status;
        MatchStatus match;
        StatusVisuals visuals;
    };
    // Several rows pair a status with a match that would give another pill on its own: finished
    // with needsMatch must read Saved, and reading with lookingUp must read Reading…. The match
    // text appears only in the ready rows.
    const std::vector<Case> cases{
        {S::reading, MatchStatus::lookingUp(), {{"text4"}, "Reading…", {"text3"}, {"track"}}},
        {S::ready, MatchStatus::matched(MatchInfo{}), {{"okDot"}, "Matched", {"ok"}, {"okBg"}}},
        {S::ready, checkMatch(), {{"warnDot"}, "Check match", {"warnText"}, {"warnBg"}}},
        {S::ready, MatchStatus::needsMatch({}), {{"bad"}, "Needs match", {"bad"}, {"delBg"}}},
        {S::ready, MatchStatus::extra({}), {{"tag"}, "Extra", {"tag"}, {"tagBg"}}},
        {S::ready, MatchStatus::notLookedUp(), {{"text4"}, "Not looked up", {"text3"}, {"track"}}},
        {S::ready, MatchStatus::lookingUp(), {{"accentText"}, "Looking up…", {"blueChipFg"}, {"blueChipBg"}}},
        {S::writing, checkMatch(), {{"accentText"}, "Saving…", {"blueChipFg"}, {"blueChipBg"}}},
        {S::finished, MatchStatus::needsMatch({}), {{"ok"}, "Saved", {"ok"}, {"okBg"}}},
        {S::failed, MatchStatus::matched(MatchInfo{}), {{"bad"}, "Stopped", {"bad"}, {"delBg"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusVisuals(c.status, c.match), c.visuals) << c.visuals.pillText;
    }
}

TEST(FileListRows, FillLineAndSummaryColourFirstMatchWins) {
    using S = QueuedFileStatus;
    struct Case {
        bool selected;
        S status;
        MatchStatus match;
        RowColours row;
        ColourRef summary;
    };
    // Order matters for the row colours: selection beats failure, failure beats check match, and
    // the rest fall back to the window fill. The summary colour has its own order, so a finished
    // file with a doubtful match keeps the warning row but gets the ok summary.
    const std::vector<Case> cases{
        {true, S::failed, checkMatch(), {{"navOn"}, {"line"}}, {"bad"}},
        {false, S::failed, checkMatch(), {{"delBg", 0.35}, {"badLine"}}, {"bad"}},
        {false, S::finished, checkMatch(), {{"warnRow"}, {"warnLine"}}, {"ok"}},
        {false, S::writing, checkMatch(), {{"warnRow"}, {"warnLine"}}, {"text3"}},
        {false, S::ready, checkMatch(), {{"warnRow"}, {"warnLine"}}, {"warnText"}},
        {false, S::ready, MatchStatus::needsMatch({}), {{"window", 0.55}, {"rowLine"}}, {"bad"}},
        {false, S::reading, MatchStatus::notLookedUp(), {{"window", 0.55}, {"rowLine"}}, {"text3"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Selection is passed to rowColours only, which is why the first two cases differ in row
        // colours and share the summary colour.
        EXPECT_EQ(rowColours(c.selected, c.status, c.match), c.row) << "case " << i;
        EXPECT_EQ(summaryColour(c.status, c.match), c.summary) << "case " << i;
    }
}

TEST(FileListRows, WritingFileShowsItsBarAndCannotBeRemoved) {
    QueuedFileItem item;
    item.url = "/films/Alien (1979).mkv";
    item.status = QueuedFileStatus::writing;
    item.writeProgress = 0.4;
    const FileRowState writing = fileRowState(item, false, {});
    EXPECT_EQ(writing.name, "Alien (1979).mkv");
    EXPECT_EQ(writing.progress, 0.4);
    EXPECT_FALSE(writing.removable);

    // writeProgress still holds 0.4 from above, so the empty progress expected below shows that
    // the status decides whether the bar appears, not the stored number.
    item.status = QueuedFileStatus::ready;
    const FileRowState ready = fileRowState(item, true, {});
    EXPECT_EQ(ready.progress, std::nullopt);
    EXPECT_TRUE(ready.removable);
    EXPECT_EQ(ready.removeAccessibleName, "Remove Alien (1979).mkv from list");
}

TEST(FileListRows, NameWithInvalidUTF8StillShows) {
    QueuedFileItem item;
    // In UTF-8 the byte E9 opens a three-byte sequence, but a full stop follows it, so the name is
    // malformed. File names on POSIX systems are plain bytes and may hold this.
    item.url = std::filesystem::path("/films/Caf\xE9.mkv");
    const FileRowState row = fileRowState(item, false, {});
    // The one bad byte turns into one U+FFFD replacement character, and the text on both sides of
    // it is kept.
    EXPECT_EQ(row.name, "Caf\uFFFD.mkv");
}

TEST(FileListHeaders, CountsGroupedAndClearHiddenDuringABatch) {
    // The comma in 1,500 depends on this locale.
    DefaultLocale locale("en_GB");
    EXPECT_EQ(queueHeaderState(1500, false), (QueueHeaderState{"1,500", true}));
    // The second member turns false while a batch runs, which hides Clear.
    EXPECT_EQ(queueHeaderState(3, true), (QueueHeaderState{"3", false}));

    EXPECT_EQ(batchCardState(false, "Saving", "", 0.5), std::nullopt);
    const auto card = batchCardState(true, "Saving 2 of 5", "", 0.5);
    ASSERT_TRUE(card);
    // An empty detail string is turned into no detail, so the card needn't lay out a blank line.
    EXPECT_EQ(card->detail, std::nullopt);
    EXPECT_EQ(batchCardState(true, "Saving", "Hashing", 0.1)->detail, "Hashing");
}

TEST(FileListSaved, RowsNewestFirstUpToTheLimit) {
    std::vector<FinishedTagRecord> finished;
    for (int i = 0; i < 8; ++i) {
        // All eight records share one output path, so the size checks below also show that rows
        // aren't merged by path.
        finished.push_back({.fileName = "f" + std::to_string(i) + ".mkv", .outputURL = "/out/f.mkv"});
    }
    const auto six = finishedRows(finished, 6);
    ASSERT_EQ(six.size(), 6U);
    // f0 was pushed first and stays first: the list is taken in the order given, and the limit
    // cuts from the end, here dropping f6 and f7.
    EXPECT_EQ(six.front().fileName, "f0.mkv");
    EXPECT_EQ(six.front().revealAccessibleName, "Show f0.mkv in file manager");
    // No limit returns the whole list.
    EXPECT_EQ(finishedRows(finished, std::nullopt).size(), 8U);
}

} // namespace
} // namespace tessary
