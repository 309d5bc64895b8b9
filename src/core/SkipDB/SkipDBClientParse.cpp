// The reading of SkipDB answers, apart from the rest of the client so that the
// fuzz build, which leaves out the cache and the network, can reach it.
#include "SkipDB/SkipDBClient.hpp"

#include "Platform/JSON.hpp"
#include "SkipDB/SkipLookupError.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace tessary {

namespace {

// One timing of an answer; every member may be missing or null.
struct AnswerSegment {
    std::optional<double> startMs;
    std::optional<double> endMs;
    std::optional<std::string> match;
    std::optional<double> confidence;
};

AnswerSegment decodeJSON(const JSON::Object& object, JSON::Tag<AnswerSegment>) {
    return {.startMs = object.optional<double>("start_ms"),
            .endMs = object.optional<double>("end_ms"),
            .match = object.optional<std::string>("match"),
            .confidence = object.optional<double>("confidence")};
}

// Every member of "segments", by the service's kind word; null is no segment.
// Members under names the client does not use are read too: a value of the
// wrong type anywhere makes the whole answer unreadable.
struct Answer {
    std::map<std::string, std::optional<AnswerSegment>> segments;
};

Answer decodeJSON(const JSON::Object& object, JSON::Tag<Answer>) {
    const JSON::KeyPath path = object.path().member("segments");
    const JSON::Value value = object.member("segments", path);
    if (value.isMissing()) value.fail("missing required key");
    const JSON::Object segments = value.object();
    Answer answer;
    for (const std::string& name : segments.keys()) {
        const JSON::KeyPath memberPath = path.member(name);
        const JSON::Value member = segments.member(name, memberPath);
        answer.segments[name] =
            member.isMissingOrNull() ? std::nullopt : std::optional(JSON::read<AnswerSegment>(member));
    }
    return answer;
}

struct KindRow {
    std::string_view word;
    SkipKind kind;
};

// The answer's members that are used, in the order equal starts keep.
constexpr std::array<KindRow, 4> kindTable{{
    {"intro", SkipKind::intro},
    {"recap", SkipKind::recap},
    {"outro", SkipKind::credits},
    {"preview", SkipKind::preview},
}};

// A number rounded half away from zero; absent when it is not finite or does
// not fit in 64 signed bits.
std::optional<std::int64_t> roundedWhole(double value) noexcept {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exact as a double; every double below it converts safely.
    constexpr double bound = 9223372036854775808.0;
    if (!(rounded >= -bound && rounded < bound)) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::optional<SkipSegment> segmentOf(SkipKind kind, const AnswerSegment& answer, std::int64_t durationMs,
                                     bool clampEndToDuration) {
    if (!answer.startMs) return std::nullopt;
    const auto start = roundedWhole(*answer.startMs);
    if (!start) return std::nullopt;
    const std::int64_t startMs = std::max<std::int64_t>(*start, 0);
    std::int64_t endMs = durationMs;
    if (answer.endMs) {
        const auto end = roundedWhole(*answer.endMs);
        if (!end) return std::nullopt;
        endMs = *end;
    }
    if (clampEndToDuration && durationMs > 0) endMs = std::min(endMs, durationMs);
    // Start is not negative here, so the difference cannot overflow.
    if (endMs < startMs || endMs - startMs < 1000) return std::nullopt;
    std::string match = answer.match.value_or("agnostic");
    const double confidence = answer.confidence.value_or(0);
    const bool include = match != "out-of-range" && confidence >= 0.5;
    return SkipSegment{.kind = kind,
                       .startMs = startMs,
                       .endMs = endMs,
                       .match = std::move(match),
                       .confidence = confidence,
                       .source = std::string(SkipDBClient::sourceName),
                       .include = include};
}

} // namespace

std::optional<std::int64_t> SkipDBClient::wholeMilliseconds(double seconds) noexcept {
    return roundedWhole(seconds * 1000);
}

std::optional<std::int64_t> SkipDBClient::wholeSeconds(double seconds) noexcept {
    // Only lengths that have whole milliseconds have whole seconds, so that the
    // key, the request and the reading of the answer agree on what is usable.
    if (!wholeMilliseconds(seconds)) return std::nullopt;
    return roundedWhole(seconds);
}

std::vector<SkipSegment> SkipDBClient::parse(ByteView body, std::int64_t durationMs, bool clampEndToDuration) {
    Answer answer;
    try {
        answer = JSON::decode<Answer>(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    } catch (const JSONError& error) {
        throw SkipLookupError::badResponse(error.errorDescription());
    }
    std::vector<SkipSegment> segments;
    for (const auto& row : kindTable) {
        const auto found = answer.segments.find(std::string(row.word));
        if (found == answer.segments.end() || !found->second) continue;
        if (auto segment = segmentOf(row.kind, *found->second, durationMs, clampEndToDuration)) {
            segments.push_back(std::move(*segment));
        }
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const SkipSegment& a, const SkipSegment& b) { return a.startMs < b.startMs; });
    return segments;
}

} // namespace tessary
