/*
 * Spaces out spoken messages so that quick changes do not pile up: NoticePace for single notices,
 * BatchSpeech for the progress of a batch. Both keep what was last told and when, take the time
 * from the caller and return words only when they should be spoken now. Neither owns a timer; when
 * words are held back, due gives the time at which the caller should ask again, through tell or
 * update.
 */
#include "presenters/design/SpokenPace.hpp"

namespace tessary {

std::optional<std::string> NoticePace::show(std::string words, SpeechClock::time_point now) {
    // Replaces words still waiting for their turn, so only the latest notice is told once the gap
    // has passed.
    shown_ = std::move(words);
    return tell(now);
}

std::optional<SpeechClock::time_point> NoticePace::due() const {
    if (shown_.empty() || shown_ == told_ || !toldAt_) return std::nullopt;
    return *toldAt_ + gap_;
}

std::optional<std::string> NoticePace::tell(SpeechClock::time_point now) {
    // Compares with the last words told: a change from A to B and back to A within the gap leaves
    // nothing to say.
    if (shown_.empty() || shown_ == told_) return std::nullopt;
    if (toldAt_ && now < *toldAt_ + gap_) return std::nullopt;
    told_ = shown_;
    toldAt_ = now;
    return told_;
}

// Clearing the time as well as the words lets the next notice be told at once, even if it repeats
// the last one.
void NoticePace::forget() {
    shown_.clear();
    told_.reset();
    toldAt_.reset();
}

namespace {

std::string files(std::int64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

std::string failedPart(const BatchTally& tally) {
    return tally.failed > 0 ? ", " + std::to_string(tally.failed) + " failed" : std::string();
}

} // namespace

std::string BatchSpeech::startText(const BatchTally& tally) { return "Saving " + files(tally.total); }

std::string BatchSpeech::progressText(const BatchTally& tally) {
    return std::to_string(tally.saved) + " of " + files(tally.total) + " saved" + failedPart(tally);
}

std::string BatchSpeech::outcomeText(const BatchTally& tally) {
    const std::int64_t done = tally.saved + tally.failed;
    // With 2 saved and 1 failed of 5, this reads "Stopped after 3 of 5 files: 2 saved, 1 failed".
    if (done < tally.total) {
        return "Stopped after " + std::to_string(done) + " of " + files(tally.total) + ": " +
               std::to_string(tally.saved) + " saved" + failedPart(tally);
    }
    if (tally.failed == 0) return "Saved " + files(tally.total);
    return "Saved " + std::to_string(tally.saved) + " of " + files(tally.total) + failedPart(tally);
}

std::optional<std::string> BatchSpeech::update(const BatchTally& tally, SpeechClock::time_point now) {
    // Returns before any state changes, so a batch of one file leaves the record of the previous
    // batch as it was.
    if (tally.total < 2) return std::nullopt;
    const std::int64_t done = tally.saved + tally.failed;
    if (batch_ != tally.serial) {
        // A batch not told of yet: its start, or its outcome when it ended unseen.
        batch_ = tally.serial;
        ended_ = !tally.running;
        toldDone_ = done;
        toldAt_ = now;
        pending_ = false;
        return tally.running ? startText(tally) : outcomeText(tally);
    }
    // Once its outcome is told, a batch stays silent until a tally with another serial arrives.
    if (ended_) return std::nullopt;
    // The outcome ignores the gap and cancels waiting progress, so it is neither delayed nor
    // followed by an outdated count.
    if (!tally.running) {
        ended_ = true;
        pending_ = false;
        return outcomeText(tally);
    }
    // Failures count as progress too, since done includes them.
    if (done == toldDone_) {
        pending_ = false;
        return std::nullopt;
    }
    if (now < toldAt_ + gap_) {
        // Only the fact that something waits is kept, not the text; the next update after the gap
        // speaks the counts of that moment and skips those in between.
        pending_ = true;
        return std::nullopt;
    }
    toldDone_ = done;
    toldAt_ = now;
    pending_ = false;
    return progressText(tally);
}

std::optional<SpeechClock::time_point> BatchSpeech::due() const {
    if (!pending_) return std::nullopt;
    return toldAt_ + gap_;
}

} // namespace tessary
