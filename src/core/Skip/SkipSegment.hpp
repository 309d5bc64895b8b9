#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/RawValue.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The part of a video a skip segment covers.
enum class SkipKind { intro, recap, credits, preview };

[[nodiscard]] std::string_view rawValue(SkipKind kind) noexcept;

template <>
struct CaseList<SkipKind> {
    static constexpr std::array cases{SkipKind::intro, SkipKind::recap, SkipKind::credits, SkipKind::preview};
};

// One timed intro, recap, credits or preview segment, in whole milliseconds.
struct SkipSegment {
    SkipKind kind;
    std::int64_t startMs;
    std::int64_t endMs;
    std::string match;   // the timing source's word for how its timing fits this copy
    double confidence;   // 0 to 1
    std::string source;  // the timing source's name
    bool include;        // whether the segment becomes chapters
    std::optional<std::string> fitProblem = std::nullopt; // why it does not fit this copy; absent when it fits

    bool operator==(const SkipSegment&) const = default;
};

KeyedCoding::Json encodeKeyed(const SkipSegment& value);
SkipSegment decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SkipSegment>);

} // namespace tessary
