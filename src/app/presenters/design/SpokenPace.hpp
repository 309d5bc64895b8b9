#pragma once

#include "model/ModelRecords.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

using SpeechClock = std::chrono::steady_clock;

// When a notice that moves through steps (a save's stages) tells a screen reader
// its words. A screen reader reads a shown notice's name when it gets to the
// event, which can be after later steps came and went: steps quicker than that
// were each read with the words then current, the same words over and over. So
// the words are told when they differ from those told last, no sooner than
// `gap` after them; words that change within the gap are told as it ends, if
// they still differ. What the notice's name says is what it told last.
class NoticePace {
public:
    explicit NoticePace(SpeechClock::duration gap) : gap_(gap) {}

    // The words now shown. Gives the words to tell now, if any.
    [[nodiscard]] std::optional<std::string> show(std::string words, SpeechClock::time_point now);
    // When to ask tell() again for words held back; absent when none are.
    [[nodiscard]] std::optional<SpeechClock::time_point> due() const;
    // At or after due(): the words held back, if they are still to be told.
    [[nodiscard]] std::optional<std::string> tell(SpeechClock::time_point now);
    // A new run of steps (the next save): nothing told yet.
    void forget();

private:
    SpeechClock::duration gap_;
    std::string shown_;
    std::optional<std::string> told_;
    std::optional<SpeechClock::time_point> toldAt_;
};

// What a screen reader is told of a batch of two files or more: its start, its
// progress no more often than every `progressGap`, and its outcome, each once.
// A one-file save tells its outcome in the inspector, which shows that file.
class BatchSpeech {
public:
    explicit BatchSpeech(SpeechClock::duration progressGap) : gap_(progressGap) {}

    // The batch's tally as it now stands; the words to tell now, if any.
    [[nodiscard]] std::optional<std::string> update(const BatchTally& tally, SpeechClock::time_point now);
    // When to ask update() again, with the tally then, for progress held back.
    [[nodiscard]] std::optional<SpeechClock::time_point> due() const;

    // "Saving 5 files"; "3 of 5 files saved, 1 failed"; "Saved 5 files",
    // "Saved 4 of 5 files, 1 failed", "Stopped after 2 of 5 files: 2 saved".
    [[nodiscard]] static std::string startText(const BatchTally& tally);
    [[nodiscard]] static std::string progressText(const BatchTally& tally);
    [[nodiscard]] static std::string outcomeText(const BatchTally& tally);

private:
    SpeechClock::duration gap_;
    std::optional<std::uint64_t> batch_; // the serial of the batch told of
    bool ended_ = false;
    std::int64_t toldDone_ = 0;
    SpeechClock::time_point toldAt_{};
    bool pending_ = false;
};

} // namespace tessary
