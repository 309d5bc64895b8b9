/*
 * Gives each skip kind its three words, converts segment times to nanoseconds, and turns a segment
 * into keyed JSON and back. The raw word is kept apart from the two display words, so a label can
 * be reworded without changing what fromRaw matches.
 */
#include "Model/SkipSegment.hpp"

#include "Platform/CheckedArithmetic.hpp"

#include <cstdint>

namespace tessary {

std::string_view rawValue(SkipKind kind) noexcept {
    switch (kind) {
    case SkipKind::intro: return "intro";
    case SkipKind::recap: return "recap";
    case SkipKind::credits: return "credits";
    case SkipKind::preview: return "preview";
    }
    return {};
}

std::string_view label(SkipKind kind) noexcept {
    switch (kind) {
    case SkipKind::intro: return "Opening titles";
    case SkipKind::recap: return "Recap";
    case SkipKind::credits: return "End credits";
    case SkipKind::preview: return "Next-episode preview";
    }
    return {};
}

std::string_view chapterName(SkipKind kind) noexcept {
    switch (kind) {
    case SkipKind::intro: return "Intro";
    case SkipKind::recap: return "Recap";
    case SkipKind::credits: return "Credits";
    case SkipKind::preview: return "Preview";
    }
    return {};
}

std::optional<std::uint64_t> skipNanoseconds(std::int64_t ms) noexcept {
    // Must come before the cast, which would turn -1 into 18446744073709551615.
    if (ms < 0) return std::nullopt;
    // One millisecond is 1,000,000 ns, so 90,000 ms gives 90,000,000,000. The largest input that
    // fits is 18,446,744,073,709 ms.
    return CheckedArithmetic::multiply(static_cast<std::uint64_t>(ms), 1'000'000);
}

// Only the stored fields are written; id, fits and isUncertain are worked out from them again
// after decoding.
KeyedCoding::Json encodeKeyed(const SkipSegment& value) {
    return KeyedCoding::ObjectWriter{}
        .field("kind", value.kind)
        .field("startMs", value.startMs)
        .field("endMs", value.endMs)
        .field("match", value.match)
        .field("confidence", value.confidence)
        .field("source", value.source)
        .field("include", value.include)
        .field("fitProblem", value.fitProblem)
        .done();
}

SkipSegment decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SkipSegment>) {
    const KeyedCoding::ObjectReader in(json);
    return SkipSegment{
        .kind = in.field<SkipKind>("kind"),
        .startMs = in.field<std::int64_t>("startMs"),
        .endMs = in.field<std::int64_t>("endMs"),
        .match = in.field<std::string>("match"),
        .confidence = in.field<double>("confidence"),
        .source = in.field<std::string>("source"),
        .include = in.field<bool>("include"),
        .fitProblem = in.field<std::optional<std::string>>("fitProblem"),
    };
}

} // namespace tessary
