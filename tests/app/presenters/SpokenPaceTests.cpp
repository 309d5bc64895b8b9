#include "presenters/design/SpokenPace.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;

const SpeechClock::time_point start{};

TEST(NoticePace, TellsEachNewWordsOnceAndQuickStepsAsTheStepThenUnderWay) {
    NoticePace pace(1s);
    EXPECT_EQ(pace.show("Checking before writing", start), "Checking before writing");
    // Its bytes move the text, never the words.
    EXPECT_FALSE(pace.show("Checking before writing", start + 100ms));
    EXPECT_FALSE(pace.due());
    // Three steps within the gap: held back, and only the last told, once.
    EXPECT_FALSE(pace.show("Saving a backup", start + 200ms));
    EXPECT_FALSE(pace.show("Writing", start + 300ms));
    EXPECT_FALSE(pace.show("Checking afterwards", start + 400ms));
    ASSERT_EQ(pace.due(), start + 1s);
    EXPECT_FALSE(pace.tell(start + 999ms));
    EXPECT_EQ(pace.tell(start + 1s), "Checking afterwards");
    EXPECT_FALSE(pace.tell(start + 5s));
    // The same words again, from steps that say the same: nothing new to tell.
    EXPECT_FALSE(pace.show("Checking afterwards", start + 3s));
    // Words back to those told before the gap ends: nothing held back.
    EXPECT_FALSE(pace.show("Saving NFO and pictures", start + 1500ms));
    EXPECT_FALSE(pace.show("Checking afterwards", start + 1600ms));
    EXPECT_FALSE(pace.due());
    // A new save: its first step at once, even within the gap.
    pace.forget();
    EXPECT_EQ(pace.show("Checking afterwards", start + 1700ms), "Checking afterwards");
}

BatchTally tally(std::uint64_t serial, std::int64_t total, std::int64_t saved, std::int64_t failed, bool running) {
    return {.serial = serial, .total = total, .saved = saved, .failed = failed, .running = running};
}

TEST(BatchSpeech, StartProgressAtItsPaceAndOutcomeEachOnce) {
    BatchSpeech speech(15s);
    EXPECT_EQ(speech.update(tally(1, 5, 0, 0, true), start), "Saving 5 files");
    EXPECT_FALSE(speech.update(tally(1, 5, 0, 0, true), start + 1s));
    // Outcomes within the gap wait for its end, and are told as they stand then.
    EXPECT_FALSE(speech.update(tally(1, 5, 1, 0, true), start + 2s));
    EXPECT_FALSE(speech.update(tally(1, 5, 1, 1, true), start + 3s));
    ASSERT_EQ(speech.due(), start + 15s);
    EXPECT_EQ(speech.update(tally(1, 5, 2, 1, true), start + 15s), "2 of 5 files saved, 1 failed");
    EXPECT_FALSE(speech.due());
    EXPECT_FALSE(speech.update(tally(1, 5, 2, 1, true), start + 40s));
    // After a long file, the next outcome is told as it comes.
    EXPECT_EQ(speech.update(tally(1, 5, 3, 1, true), start + 41s), "3 of 5 files saved, 1 failed");
    // The end at once, whatever the pace, and nothing after it.
    EXPECT_EQ(speech.update(tally(1, 5, 4, 1, false), start + 42s), "Saved 4 of 5 files, 1 failed");
    EXPECT_FALSE(speech.update(tally(1, 5, 4, 1, false), start + 60s));
    EXPECT_FALSE(speech.due());
    // The next batch is told of afresh; one that ended unseen, by its outcome.
    EXPECT_EQ(speech.update(tally(2, 2, 2, 0, false), start + 61s), "Saved 2 files");
    // A one-file save tells its outcome in the inspector.
    EXPECT_FALSE(speech.update(tally(3, 1, 0, 0, true), start + 62s));
    EXPECT_FALSE(speech.update(tally(3, 1, 1, 0, false), start + 63s));
}

TEST(BatchSpeech, OutcomeTexts) {
    const std::vector<std::pair<BatchTally, std::string>> cases{
        {tally(1, 5, 5, 0, false), "Saved 5 files"},
        {tally(1, 5, 3, 2, false), "Saved 3 of 5 files, 2 failed"},
        {tally(1, 5, 0, 5, false), "Saved 0 of 5 files, 5 failed"},
        {tally(1, 5, 2, 0, false), "Stopped after 2 of 5 files: 2 saved"},
        {tally(1, 5, 1, 1, false), "Stopped after 2 of 5 files: 1 saved, 1 failed"},
    };
    for (const auto& [counts, text] : cases) EXPECT_EQ(BatchSpeech::outcomeText(counts), text);
}

} // namespace
} // namespace tessary
