/*
 * Places each report of a write on one overall bar. The constructor scales a table of stage
 * weights into ranges laid end to end, and these stay fixed afterwards. enter and updateFraction
 * look up the stage's range, raise the result to the last fraction if it is lower, and hand it to
 * the callback through send; updateBytes is a front for updateFraction. Both share the last
 * fraction and the time of the last report, which change only when a report goes out, so updates
 * held back add up until one passes the throttle.
 */
#include "SafeWrite/WriteProgressEmitter.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace tessary {
namespace {

using Stage = TagWriteProgress::Stage;
using Key = WriteProgressEmitter::StageKey;

constexpr double minimumStep = 0.01;
constexpr std::uint64_t minimumIntervalNs = 50'000'000;

struct Weight {
    Key key;
    double weight;
};

// The remainder is a part of the bar that no stage fills. With wholeFile the stage weights add up
// to 0.99, so the last range ends there and finish makes the final jump to 1.
struct Weights {
    std::vector<Weight> list;
    double remainder;
};

Weights weightsFor(WriteCheck check, bool noOp) {
    const bool wholeFile = check == WriteCheck::wholeFile;
    if (noOp) {
        // No remainder here, so the end of the last stage already reaches 1.
        if (wholeFile) return {{{Key::readingStructure, 0.04}, {Key::hashingBeforeWrite, 0.96}}, 0};
        return {{{Key::readingStructure, 1.0}}, 0};
    }
    if (wholeFile) {
        return {{{Key::readingStructure, 0.02},
                 {Key::hashingBeforeWrite, 0.46},
                 {Key::writingJournal, 0.02},
                 {Key::applyingPatches, 0.03},
                 {Key::verifyingStructure, 0.02},
                 {Key::verifyingHash, 0.44}},
                0.01};
    }
    return {{{Key::readingStructure, 0.15},
             {Key::fingerprintingGuards, 0.15},
             {Key::writingJournal, 0.15},
             {Key::applyingPatches, 0.20},
             {Key::verifyingStructure, 0.15},
             {Key::verifyingWrittenParts, 0.18}},
            0.02};
}

double clamped(double fraction) noexcept {
    if (!(fraction >= 0.0)) return 0.0; // also NaN
    return std::min(fraction, 1.0);
}

} // namespace

std::uint64_t WriteProgressEmitter::uptimeNanoseconds() noexcept {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

WriteProgressEmitter::WriteProgressEmitter(const Shares& shares, TagWriteProgressCallback callback, Clock clock)
    : callback_(std::move(callback)), clock_(std::move(clock)) {
    const double base = shares.includesCopy ? 0.25 : 0.0;
    // Starting at the base keeps a report of a stage without a range at 0.25 after a copy, not at
    // 0.
    lastFraction_ = base;

    Weights weights = weightsFor(shares.check, shares.noOp);
    // The weight is zeroed before the total is taken, so the other stages grow to fill the gap:
    // with wholeFile the total falls from 1 to 0.98 and hashingBeforeWrite gets 0.46 / 0.98, about
    // 0.47 of the bar.
    if (!shares.includesStructureParse) {
        for (Weight& entry : weights.list) {
            if (entry.key == Key::readingStructure) entry.weight = 0;
        }
    }
    double total = weights.remainder;
    for (const Weight& entry : weights.list) total += entry.weight;
    // A no-op writtenParts write without a parse has a total of 0. Leaving here avoids dividing by
    // it; no stage has a range then, and the fraction stays at the base until finish.
    if (!(total > 0)) return;

    double start = base;
    for (const Weight& entry : weights.list) {
        if (!(entry.weight > 0)) continue;
        // With a copy and wholeFile, readingStructure runs from 0.25 to 0.25 + 0.75 * 0.02 =
        // 0.265.
        const double end = start + (1 - base) * entry.weight / total;
        ranges_[entry.key] = {.start = start, .end = end};
        start = end;
    }
}

std::optional<WriteProgressEmitter::StageKey> WriteProgressEmitter::stageKey(const Stage& stage) noexcept {
    if (stage.is<Stage::ReadingStructure>()) return Key::readingStructure;
    if (stage.is<Stage::HashingBeforeWrite>()) return Key::hashingBeforeWrite;
    if (stage.is<Stage::FingerprintingGuards>()) return Key::fingerprintingGuards;
    if (stage.is<Stage::WritingJournal>()) return Key::writingJournal;
    if (stage.is<Stage::ApplyingPatches>()) return Key::applyingPatches;
    if (stage.is<Stage::VerifyingStructure>()) return Key::verifyingStructure;
    if (stage.is<Stage::VerifyingHash>()) return Key::verifyingHash;
    if (stage.is<Stage::VerifyingWrittenParts>()) return Key::verifyingWrittenParts;
    return std::nullopt;
}

std::optional<WriteProgressEmitter::Range> WriteProgressEmitter::range(StageKey key) const {
    const auto found = ranges_.find(key);
    if (found == ranges_.end()) return std::nullopt;
    return found->second;
}

std::optional<WriteProgressEmitter::Range> WriteProgressEmitter::rangeOf(const Stage& stage) const {
    const auto key = stageKey(stage);
    return key ? range(*key) : std::nullopt;
}

void WriteProgressEmitter::enter(const Stage& stage, std::optional<std::uint64_t> bytesDone,
                                 std::optional<std::uint64_t> bytesTotal) {
    const auto stageRange = rangeOf(stage);
    // A stage without a range repeats the last fraction, so its entry is reported without moving
    // the bar.
    const double start = stageRange ? stageRange->start : lastFraction_;
    const double fraction = std::min(std::max(start, lastFraction_), 1.0);
    lastFraction_ = fraction;
    // Entries count for the throttle too: an unforced update within 50 ms of one is held back.
    lastEmitNs_ = clock_();
    send(stage, fraction, bytesDone, bytesTotal);
}

void WriteProgressEmitter::updateBytes(const Stage& stage, std::uint64_t done, std::uint64_t total) {
    // A total of 0 counts as complete, which avoids the division; done >= total then holds as
    // well, so that report is forced.
    const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    updateFraction(stage, fraction, {.bytesDone = done, .bytesTotal = total, .force = done >= total});
}

void WriteProgressEmitter::updateFraction(const Stage& stage, double fraction, const FractionDetails& details) {
    const double part = clamped(fraction);
    const auto stageRange = rangeOf(stage);
    // Half of applyingPatches with writtenParts, whose range is 0.45 to 0.65 without a copy, gives
    // 0.45 + 0.5 * 0.2 = 0.55.
    const double target =
        stageRange ? stageRange->start + part * (stageRange->end - stageRange->start) : lastFraction_;
    const double next = std::min(std::max(target, lastFraction_), 1.0);
    const std::uint64_t now = clock_();
    if (!details.force) {
        // The step is measured on the whole bar, not within the stage, so a stage holding 0.02 of
        // it must get about half done before an unforced update passes. A stage without a range
        // never moves the bar, so only its forced updates go out.
        if (next - lastFraction_ < minimumStep) return;
        // A clock that reads earlier than the last report leaves the step test alone to decide.
        if (now >= lastEmitNs_ && now - lastEmitNs_ < minimumIntervalNs) return;
    }
    lastFraction_ = next;
    lastEmitNs_ = now;
    send(stage, next, details.bytesDone, details.bytesTotal);
}

void WriteProgressEmitter::finish(const Stage& stage) {
    // Later reports stay at 1, since the other methods never go below the last fraction.
    lastFraction_ = 1.0;
    lastEmitNs_ = clock_();
    send(stage, 1.0, std::nullopt, std::nullopt);
}

void WriteProgressEmitter::send(const Stage& stage, double fraction, std::optional<std::uint64_t> bytesDone,
                                std::optional<std::uint64_t> bytesTotal) const {
    // Without a callback nothing is sent, but the fraction and the time have already moved on in
    // the calling method.
    if (callback_) callback_(TagWriteProgress(stage, clamped(fraction), bytesDone, bytesTotal));
}

} // namespace tessary
