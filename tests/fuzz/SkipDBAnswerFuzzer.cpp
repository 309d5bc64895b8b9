// SkipDB answers as the client receives them: each input is read with a few
// lengths, clamped and not, which gives segments or fails as a whole with the
// client's unreadable-answer error. Every segment is at least a second long,
// starts at 0 or later, keeps to the kind order among equal starts, and is
// included only when the service is sure of it.
#include "FuzzSupport.hpp"

#include "SkipDB/SkipDBClient.hpp"
#include "SkipDB/SkipLookupError.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tessary;

namespace {

void check(ByteView body, std::int64_t durationMs, bool clamp) {
    std::vector<SkipSegment> segments;
    try {
        segments = SkipDBClient::parse(body, durationMs, clamp);
    } catch (const SkipLookupError& error) {
        FUZZ_EXPECT(error.kind() == SkipLookupError::Kind::badResponse);
        return;
    }
    FUZZ_EXPECT(segments.size() <= 4);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SkipSegment& segment = segments[i];
        FUZZ_EXPECT(segment.startMs >= 0);
        FUZZ_EXPECT(segment.endMs - segment.startMs >= 1000);
        if (clamp && durationMs > 0) FUZZ_EXPECT(segment.endMs <= durationMs);
        FUZZ_EXPECT(segment.source == "SkipDB");
        FUZZ_EXPECT(segment.include == (segment.match != "out-of-range" && segment.confidence >= 0.5));
        FUZZ_EXPECT(!segment.fitProblem);
        if (i > 0) {
            const SkipSegment& before = segments[i - 1];
            FUZZ_EXPECT(before.startMs < segment.startMs ||
                        (before.startMs == segment.startMs && before.kind < segment.kind));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView body(data, size);
    constexpr std::array<std::int64_t, 3> lengths{0, 1'800'000, std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t durationMs : lengths) {
        check(body, durationMs, false);
        check(body, durationMs, true);
    }
    return 0;
}
