#pragma once

#include "model/QueuedFileItem.hpp"

#include <cstdint>
#include <optional>

// A queued file's length as the chapter import, the skip-chapter plan and the
// skip-timing query use it. A damaged file may store a Duration that is not a
// number, infinite, or longer than 64-bit nanoseconds hold: such a length counts
// as unknown everywhere, so the three never disagree.
namespace tessary::FileDuration {

// The Duration of the parsed file in seconds; absent when the file has not been
// read, has no Info or Duration, or its Duration is unusable as above.
[[nodiscard]] std::optional<double> seconds(const QueuedFileItem& item) noexcept;

// The same in nanoseconds: a negative length counts as 0, fractions are cut off.
[[nodiscard]] std::optional<std::uint64_t> nanoseconds(const QueuedFileItem& item) noexcept;

} // namespace tessary::FileDuration
