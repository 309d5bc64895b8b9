/*
 * Checks the rules that decide what happens when the user closes a window or quits while work is
 * going on, and the wording they show. One BusyWorkState value drives everything: busySummary
 * turns it into a sentence, the close sheet and quit alert build their messages around that
 * sentence, and the should… functions answer yes or no from the same state. Saving and sending are
 * separate flags, and the two are treated differently: a save is finished before quitting, while
 * sends are stopped.
 */
#include "Shell/QuitGuardPolicy.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace QuitGuardPolicy;

// Builds a state that is always saving, so tests of idle or send-only work must construct
// BusyWorkState themselves. The waiting count is signed, which lets rows pass a negative count.
BusyWorkState saving(std::optional<std::string> name, std::int64_t waiting, bool sending = false) {
    return {.isSaving = true, .currentFileName = std::move(name), .waitingFileCount = waiting, .isSendingToPlex = sending};
}

TEST(QuitGuardPolicy, SummaryNamesTheFileAndCountsTheWaitingOnes) {
    struct Row {
        BusyWorkState work;
        std::string summary;
    };
    // An idle state gives an empty summary, and a negative count reads as nobody waiting. Names
    // are trimmed first, so " \n\t " becomes empty and falls back to "A file". One waiting file
    // takes the singular "file is", two the plural "files are". The word "also" appears only when
    // a save is under way too.
    const std::vector<Row> rows{
        {{}, ""},
        {{.isSendingToPlex = true}, "Pictures are being sent to Plex."},
        {saving(std::nullopt, -3), "A file is being saved."},
        {saving("Film.mkv", 0), "Film.mkv is being saved."},
        {saving("Film.mkv", 1), "Film.mkv is being saved, and 1 more file is waiting."},
        {saving("Film.mkv", 2), "Film.mkv is being saved, and 2 more files are waiting."},
        {saving(" \n\t ", 0), "A file is being saved."},
        {saving("", 0), "A file is being saved."},
        {saving("  Film.mkv\n", 0), "Film.mkv is being saved."},
        {saving("Film.mkv", 1, true),
         "Film.mkv is being saved, and 1 more file is waiting. Pictures are also being sent to Plex."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(busySummary(row.work), row.summary) << row.summary;
    }
}

TEST(QuitGuardPolicy, CloseSheetAndQuitAlertEndingsFollowTheWaitingFilesAndTheSends) {
    struct Row {
        std::int64_t waiting;
        bool sending;
        std::string closeEnding;
        std::string quitEnding;
    };
    // The rows cover each pairing of waiting files and sends. The clause about sends follows a
    // semicolon when it stands alone, but ", and" when it comes after the clause about the rest.
    // With -3 waiting, the ending is the same plain one that zero would give.
    const std::vector<Row> rows{
        {-3, false, "Quitting finishes the file being saved now, then stops.",
         "Tessary finishes the file being saved now, then quits."},
        {0, true, "Quitting finishes the file being saved now, then stops; any Plex sends still waiting are stopped.",
         "Tessary finishes the file being saved now, then quits; any Plex sends still waiting are stopped."},
        {1, false, "Quitting finishes the file being saved now, then stops; the rest are left as they were.",
         "Tessary finishes the file being saved now, then quits; the rest are left as they were."},
        {2, true,
         "Quitting finishes the file being saved now, then stops; the rest are left as they were, and any Plex "
         "sends still waiting are stopped.",
         "Tessary finishes the file being saved now, then quits; the rest are left as they were, and any Plex "
         "sends still waiting are stopped."},
    };
    for (const Row& row : rows) {
        const BusyWorkState work = saving("Film.mkv", row.waiting, row.sending);
        const auto close = closeSheetPrompt(work);
        const auto quit = quitAlertPrompt(work);
        // Both prompts are optional, so the test has to stop here before they are dereferenced
        // below.
        ASSERT_TRUE(close && quit);
        EXPECT_EQ(close->title, "Carry on saving with the window closed?");
        // The summary is taken from busySummary itself, so this checks only how the parts are
        // joined. The next test spells out whole messages as literals, which also catches a change
        // in the summary.
        EXPECT_EQ(close->message, busySummary(work) + " Open Tessary again to bring the window back. " + row.closeEnding);
        EXPECT_EQ(close->buttons, (std::vector<std::string>{"Hide Window", "Quit", "Cancel"}));
        EXPECT_EQ(quit->title, "Quit and stop saving?");
        EXPECT_EQ(quit->message, busySummary(work) + " " + row.quitEnding);
        EXPECT_EQ(quit->buttons, (std::vector<std::string>{"Quit", "Cancel"}));
    }
}

TEST(QuitGuardPolicy, WorkedExamples) {
    EXPECT_EQ(closeSheetPrompt(saving("Film.mkv", 2, true))->message,
              "Film.mkv is being saved, and 2 more files are waiting. Pictures are also being sent to Plex. Open "
              "Tessary again to bring the window back. Quitting finishes the file being saved now, then stops; the "
              "rest are left as they were, and any Plex sends still waiting are stopped.");
    EXPECT_EQ(quitAlertPrompt(saving(std::nullopt, 0))->message,
              "A file is being saved. Tessary finishes the file being saved now, then quits.");

    // With sends but no save, the titles speak of sending and the promise to finish the current
    // file gives way to one sentence saying the remaining sends stop. Whole prompts are compared,
    // so the button order counts too: the close sheet alone offers "Hide Window".
    const BusyWorkState sending{.isSendingToPlex = true};
    EXPECT_EQ(quitAlertPrompt(sending),
              (QuitGuardPrompt{.title = "Quit and stop sending to Plex?",
                               .message = "Pictures are being sent to Plex. Quitting stops the sends that are left.",
                               .buttons = {"Quit", "Cancel"}}));
    EXPECT_EQ(closeSheetPrompt(sending),
              (QuitGuardPrompt{.title = "Carry on sending to Plex with the window closed?",
                               .message = "Pictures are being sent to Plex. Open Tessary again to bring the window "
                                          "back. Quitting stops the sends that are left.",
                               .buttons = {"Hide Window", "Quit", "Cancel"}}));
}

TEST(QuitGuardPolicy, DecisionsFollowTheBusyState) {
    const BusyWorkState idle;
    const BusyWorkState sending{.isSendingToPlex = true};
    const BusyWorkState writing = saving("a.mkv", 0);

    // An idle state yields no prompt, so a caller must test the result before reading it.
    EXPECT_FALSE(closeSheetPrompt(idle));
    EXPECT_FALSE(quitAlertPrompt(idle));
    // Closing asks only when work is under way and the count of others is zero or less. So -1 acts
    // like 0, and with 2 even a running save raises no question.
    for (const long long others : {-1LL, 0LL, 2LL}) {
        EXPECT_FALSE(shouldAskOnClose(idle, others));
        EXPECT_EQ(shouldAskOnClose(writing, others), others <= 0);
        EXPECT_EQ(shouldAskOnClose(sending, others), others <= 0);
    }
    EXPECT_FALSE(shouldAskOnQuit(idle, false));
    EXPECT_TRUE(shouldAskOnQuit(sending, false));
    // A true second argument silences the question even during a save; with false, sending alone
    // is enough to ask.
    EXPECT_FALSE(shouldAskOnQuit(writing, true));

    // The app ends with its last window only when idle and the second argument is false. Either
    // kind of work keeps it running, which is what makes hiding the window workable.
    EXPECT_TRUE(shouldTerminateAfterLastWindowClosed(idle, false));
    EXPECT_FALSE(shouldTerminateAfterLastWindowClosed(idle, true));
    EXPECT_FALSE(shouldTerminateAfterLastWindowClosed(sending, false));
    EXPECT_FALSE(shouldTerminateAfterLastWindowClosed(writing, false));

    // Only a save holds up termination. Sends do not, in line with the alert's text that quitting
    // stops those left.
    EXPECT_TRUE(shouldWaitForSaveBeforeTerminating(writing));
    EXPECT_FALSE(shouldWaitForSaveBeforeTerminating(sending));
}

} // namespace
} // namespace tessary
