#include "presenters/design/Formatting.hpp"

#include <cmath>
#include <limits>

namespace tessary::design {

namespace {

// Rounded half away from zero, negatives as 0, held within a signed 64-bit count.
std::int64_t wholeCount(double value) {
    const double rounded = std::round(value);
    if (!(rounded > 0)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (rounded >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(rounded);
}

} // namespace

std::string formatDuration(double seconds) {
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    if (seconds < 60) {
        return std::to_string(wholeCount(seconds)) + " s";
    }
    const std::int64_t minutes = wholeCount(seconds / 60);
    if (minutes <= 59) {
        return std::to_string(minutes) + " min";
    }
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

GroupedFormatter::GroupedFormatter(QLocale locale) : locale_(std::move(locale)) {
    // Some locales (C among them) leave grouping out by default; counts always group.
    locale_.setNumberOptions(locale_.numberOptions() & ~QLocale::OmitGroupSeparator);
}

std::optional<std::string> GroupedFormatter::text(std::int64_t count) const {
    const QString text = locale_.toString(static_cast<qlonglong>(count));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::string GroupedFormatter::countText(std::int64_t count) const {
    return text(count).value_or(std::to_string(count));
}

const GroupedFormatter& groupedFormatter() {
    static const GroupedFormatter shared{QLocale()};
    return shared;
}

} // namespace tessary::design
