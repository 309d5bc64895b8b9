/*
 * Builds a progress report, limiting its fraction once at construction so that later readers need
 * no check.
 */
#include "Model/TagWriteProgress.hpp"

#include <utility>

namespace tessary {

namespace {

double clampedFraction(double fraction) noexcept {
    // NaN fails every ordered comparison, so the negated test catches it where fraction < 0.0
    // would not.
    if (!(fraction >= 0.0)) return 0.0; // also NaN
    if (fraction > 1.0) return 1.0;
    return fraction;
}

} // namespace

TagWriteProgress::TagWriteProgress(Stage stage, double fraction, std::optional<std::uint64_t> bytesDone,
                                   std::optional<std::uint64_t> bytesTotal)
    : stage_(std::move(stage)),
      fraction_(clampedFraction(fraction)),
      bytesDone_(bytesDone),
      bytesTotal_(bytesTotal) {}

} // namespace tessary
