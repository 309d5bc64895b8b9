#pragma once

#include "Matroska/MatroskaFile.hpp"
#include "Model/MediaMetadata.hpp"
#include "SkipDB/SkipDBClient.hpp"
#include "SkipDB/SkipLookupOutcome.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tessary {

// The skip-timing lookup of one file: what SkipDB is asked (SkipQuery), the
// client's lookup with its cache and gate, and the check of every timing
// against this copy's own chapters and keyframes, so that only timings that fit
// are included. It never fails: every failure becomes the outcome's state.
//
// A plain value holding the client and the keyframe reader. The lookups block
// (cache, gate, network, reading the file's Cues) and run entirely on the
// calling worker thread.
struct SkipMarkerLookup {
    // The video keyframe times of a file in nanoseconds; may throw.
    using KeyframeReader = std::function<std::vector<std::uint64_t>(const MatroskaFile&)>;

    // What a copy's timings are checked against.
    struct ReferencePoints {
        std::uint64_t durationNs;
        // The visible top-level chapters of the first edition, in stored order.
        std::vector<std::uint64_t> chapterStartsNs;
        std::vector<std::optional<std::string>> chapterNames;

        bool operator==(const ReferencePoints&) const = default;
    };

    SkipDBClient client;
    KeyframeReader readKeyframes;

    // readKeyframes defaults to reading the file's Cues.
    explicit SkipMarkerLookup(SkipDBClient skipClient, KeyframeReader keyframeReader = defaultKeyframeReader());

    [[nodiscard]] static KeyframeReader defaultKeyframeReader();

    // A file's length: the Segment duration of its parsed file; absent without
    // the file, its Info or its duration.
    [[nodiscard]] static std::optional<double> durationSeconds(const MatroskaFile* mkv) noexcept;
    // The length in nanoseconds (negative as 0, fractions dropped, saturating)
    // and the first edition's visible chapters; hidden chapters and the other
    // editions are no reference points.
    [[nodiscard]] static ReferencePoints referencePoints(const MatroskaFile& mkv, double durationSeconds);

    // The file's timings. force asks SkipDB again instead of reading the stored
    // answer; now judges freshness and stamps a new answer. A stop, or a transfer
    // stopped, gives idle; a file that cannot be asked for gives unavailable with
    // the reason, before any cache access or request; any other failure gives
    // failed with its user sentence.
    [[nodiscard]] SkipLookupOutcome lookUp(const MediaMetadata& metadata, const MatroskaFile* mkv, bool force,
                                           std::chrono::system_clock::time_point now, std::stop_token stop) const;

    // Whether a file needs a (new) lookup: enabled, a query can be made, and the
    // current result is not a done one for the query's key.
    [[nodiscard]] static bool needsLookup(const MediaMetadata& metadata, std::optional<double> durationSeconds,
                                          const SkipLookupState& currentState,
                                          const std::optional<std::string>& currentKey, bool enabled);

    // The outcome to write a file with: the current values when switched off or
    // when they are a done result for the file's present query, else a lookup
    // (reading the stored answer).
    [[nodiscard]] SkipLookupOutcome prepareForWrite(const MediaMetadata& metadata, const MatroskaFile* mkv,
                                                    const SkipLookupState& currentState,
                                                    const std::optional<std::string>& currentKey,
                                                    const std::optional<std::vector<SkipSegment>>& currentSegments,
                                                    bool enabled, std::chrono::system_clock::time_point now,
                                                    std::stop_token stop) const;

private:
    // The segments checked against the copy; reads its keyframes.
    [[nodiscard]] std::vector<SkipSegment> fitted(std::vector<SkipSegment> segments, const MatroskaFile& mkv,
                                                  double durationSeconds) const;
};

} // namespace tessary
