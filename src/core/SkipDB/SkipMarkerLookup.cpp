/*
 * Turns a file's metadata and parsed contents into a lookup outcome. A query is made first; if
 * that works, the client supplies timings, which are then checked against the file's length,
 * chapters and keyframes. Query problems and client failures come back as states rather than
 * exceptions. The query's key travels with a finished outcome, and later calls compare it with a
 * newly made key to decide whether that outcome still holds.
 */
#include "SkipDB/SkipMarkerLookup.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Network/HTTPTransportError.hpp"
#include "Platform/Error.hpp"
#include "Skip/SkipFitCheck.hpp"
#include "SkipDB/SkipQuery.hpp"

#include <cmath>
#include <exception>
#include <utility>

namespace tessary {

namespace {

// A stop of the caller, or the transfer it stopped.
bool isStop(const std::exception& error) noexcept {
    // Two types are tested because a stop can show in two ways: as Cancelled while waiting for the
    // gate, or as a transport error with the cancelled code once a transfer runs.
    if (dynamic_cast<const Cancelled*>(&error) != nullptr) return true;
    const auto* transport = dynamic_cast<const HTTPTransportError*>(&error);
    return transport != nullptr && transport->code() == HTTPTransportErrorCode::cancelled;
}

std::uint64_t nanoseconds(double seconds) noexcept {
    // The negated comparison also catches NaN, which gives 0 like zero and negative lengths; 1.5
    // seconds goes on to give 1500000000.
    if (!(seconds > 0)) return 0;
    const double ns = std::floor(seconds * 1e9);
    // 2^64, exact as a double; a longer time saturates.
    constexpr double bound = 18446744073709551616.0;
    // Converting a double of 2^64 or more to this integer type is undefined, so 2e10 seconds,
    // which is 2e19 nanoseconds, must stop here.
    if (ns >= bound) return UINT64_MAX;
    return static_cast<std::uint64_t>(ns);
}

SkipLookupOutcome unavailable(const SkipQueryProblem& problem) {
    return {.state = SkipLookupState::unavailable(problem.reason())};
}

} // namespace

SkipMarkerLookup::SkipMarkerLookup(SkipDBClient skipClient, KeyframeReader keyframeReader)
    : client(std::move(skipClient)), readKeyframes(std::move(keyframeReader)) {}

SkipMarkerLookup::KeyframeReader SkipMarkerLookup::defaultKeyframeReader() {
    return [](const MatroskaFile& file) { return MatroskaParser::readVideoKeyframeTimes(file); };
}

std::optional<double> SkipMarkerLookup::durationSeconds(const MatroskaFile* mkv) noexcept {
    if (mkv == nullptr || !mkv->info) return std::nullopt;
    return mkv->info->durationSeconds;
}

// The two chapter lists are parallel: hidden atoms are left out of both, so one index means the
// same chapter in each. Only the first edition is read.
SkipMarkerLookup::ReferencePoints SkipMarkerLookup::referencePoints(const MatroskaFile& mkv, double durationSeconds) {
    ReferencePoints points{.durationNs = nanoseconds(durationSeconds), .chapterStartsNs = {}, .chapterNames = {}};
    if (mkv.chapters.editions.empty()) return points;
    for (const ChapterAtom& atom : mkv.chapters.editions.front().atoms) {
        if (atom.isHidden) continue;
        points.chapterStartsNs.push_back(atom.startNs);
        points.chapterNames.push_back(atom.name);
    }
    return points;
}

std::vector<SkipSegment> SkipMarkerLookup::fitted(std::vector<SkipSegment> segments, const MatroskaFile& mkv,
                                                  double durationSeconds) const {
    const ReferencePoints points = referencePoints(mkv, durationSeconds);
    std::vector<std::uint64_t> keyframes;
    try {
        // An empty reader is allowed and leaves the keyframe list empty, the same result as a
        // failed read.
        if (readKeyframes) keyframes = readKeyframes(mkv);
    } catch (const std::exception&) {
        // Unreadable Cues: the timings are checked against the end and the chapters alone.
        keyframes.clear();
    }
    return SkipFitCheck::apply(std::move(segments), points.durationNs, points.chapterStartsNs, keyframes,
                               points.chapterNames);
}

SkipLookupOutcome SkipMarkerLookup::lookUp(const MediaMetadata& metadata, const MatroskaFile* mkv, bool force,
                                           std::chrono::system_clock::time_point now, std::stop_token stop) const {
    const std::optional<double> length = durationSeconds(mkv);
    const auto query = SkipQuery::make(metadata, length);
    if (!query) return unavailable(query.error());

    std::vector<SkipSegment> segments;
    try {
        segments = client.lookUp(query->imdbID, query->season, query->episode, query->durationSeconds, force, now,
                                 std::move(stop));
    } catch (const std::exception& error) {
        // Tested first so that a stopped lookup goes back to idle instead of showing a failure; as
        // idle is not done, needsLookup will ask for it again.
        if (isStop(error)) return {.state = SkipLookupState::idle()};
        return {.state = SkipLookupState::failed(describe(error).sentence)};
    }
    const std::string key = query->key();
    // Without timings there is nothing to check, and the file is not read.
    if (segments.empty()) return {.state = SkipLookupState::done(), .queryKey = key, .segments = std::move(segments)};
    // The length came from the parsed file, so it is present here.
    return {.state = SkipLookupState::done(),
            .queryKey = key,
            .segments = fitted(std::move(segments), *mkv, query->durationSeconds)};
}

// A lookup is wanted only if it is enabled and a query can be made. Then any state but done asks
// for one, so a failed lookup is tried again, and a done state counts only while its key matches.
// An absent key matches no query.
bool SkipMarkerLookup::needsLookup(const MediaMetadata& metadata, std::optional<double> durationSeconds,
                                   const SkipLookupState& currentState, const std::optional<std::string>& currentKey,
                                   bool enabled) {
    if (!enabled) return false;
    const auto query = SkipQuery::make(metadata, durationSeconds);
    if (!query) return false;
    if (!currentState.isDone()) return true;
    return currentKey != query->key();
}

SkipLookupOutcome SkipMarkerLookup::prepareForWrite(const MediaMetadata& metadata, const MatroskaFile* mkv,
                                                    const SkipLookupState& currentState,
                                                    const std::optional<std::string>& currentKey,
                                                    const std::optional<std::vector<SkipSegment>>& currentSegments,
                                                    bool enabled, std::chrono::system_clock::time_point now,
                                                    std::stop_token stop) const {
    // When disabled, the caller's outcome comes back untouched, before a query is tried; otherwise
    // a query that cannot be made would replace its segments with an unavailable state.
    if (!enabled) return {.state = currentState, .queryKey = currentKey, .segments = currentSegments};
    const auto query = SkipQuery::make(metadata, durationSeconds(mkv));
    if (!query) return unavailable(query.error());
    // A finished outcome for the same query is handed back as it is, even with an empty list,
    // without a request or a second fit check.
    if (currentState.isDone() && currentKey == query->key()) {
        return {.state = currentState, .queryKey = currentKey, .segments = currentSegments};
    }
    return lookUp(metadata, mkv, false, now, std::move(stop));
}

} // namespace tessary
