#pragma once

#include "Model/TagWriteProgress.hpp"
#include "SafeWrite/WriteCheck.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace tessary {

// What a report of a fraction of a write's stage says besides the fraction.
struct FractionDetails {
    std::optional<std::uint64_t> bytesDone = std::nullopt;
    std::optional<std::uint64_t> bytesTotal = std::nullopt;
    // Sent even under the throttle.
    bool force = false;
};

// Turns the stages of one write into one overall fraction from 0 to 1 that never
// goes back. Each stage owns a fixed share of the bar, depending on the check;
// updates within a stage are sent at most once per percent and per 50 ms, while
// stage entries, the end of a stage's bytes and the finish always go out. Used on
// the write's thread only.
class WriteProgressEmitter final {
public:
    // The stages that own a share of the bar, in bar order. copyingFile,
    // writingSidecars and rollingBack have none.
    enum class StageKey {
        readingStructure,
        hashingBeforeWrite,
        fingerprintingGuards,
        writingJournal,
        applyingPatches,
        verifyingStructure,
        verifyingHash,
        verifyingWrittenParts,
    };

    struct Range {
        double start = 0;
        double end = 0;
        bool operator==(const Range&) const = default;
    };

    // Nanoseconds of a monotonic clock.
    using Clock = std::function<std::uint64_t()>;
    [[nodiscard]] static std::uint64_t uptimeNanoseconds() noexcept;

    // What the bar is shared among.
    struct Shares {
        // wholeFile or writtenParts (automatic counts as writtenParts).
        WriteCheck check = WriteCheck::wholeFile;
        // The first quarter of the bar went to a copy.
        bool includesCopy = false;
        // False when a known structure is reused, so the parse gets no share.
        bool includesStructureParse = true;
        // The write has nothing to write.
        bool noOp = false;
    };

    // Sends nothing.
    WriteProgressEmitter(const Shares& shares, TagWriteProgressCallback callback, Clock clock = uptimeNanoseconds);

    // Marks the start of a stage; always sends one report.
    void enter(const TagWriteProgress::Stage& stage, std::optional<std::uint64_t> bytesDone = std::nullopt,
               std::optional<std::uint64_t> bytesTotal = std::nullopt);
    // Progress in bytes; the report at the end of the bytes (done >= total) always goes out.
    void updateBytes(const TagWriteProgress::Stage& stage, std::uint64_t done, std::uint64_t total);
    // Progress as a fraction of the stage; held back under the throttle unless forced.
    void updateFraction(const TagWriteProgress::Stage& stage, double fraction, const FractionDetails& details = {});
    // The final report, fraction 1, whatever was reported before.
    void finish(const TagWriteProgress::Stage& stage);

    [[nodiscard]] static std::optional<StageKey> stageKey(const TagWriteProgress::Stage& stage) noexcept;
    // The part of the bar the stage fills; absent when it has none.
    [[nodiscard]] std::optional<Range> range(StageKey key) const;
    // The fraction of the last report sent.
    [[nodiscard]] double lastFraction() const noexcept { return lastFraction_; }

private:
    [[nodiscard]] std::optional<Range> rangeOf(const TagWriteProgress::Stage& stage) const;
    void send(const TagWriteProgress::Stage& stage, double fraction, std::optional<std::uint64_t> bytesDone,
              std::optional<std::uint64_t> bytesTotal) const;

    TagWriteProgressCallback callback_;
    Clock clock_;
    std::map<StageKey, Range> ranges_;
    double lastFraction_ = 0;
    std::uint64_t lastEmitNs_ = 0;
};

} // namespace tessary
