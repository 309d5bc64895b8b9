#pragma once

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>

namespace tessary::design {

// A media duration: "42 s" under a minute, "17 min" under an hour of whole minutes,
// else "1 h 30 min". Seconds and minutes are rounded half away from zero; a negative
// or non-finite duration reads "0 s", and minutes beyond a 64-bit count are held there.
// Unit words are not localised.
[[nodiscard]] std::string formatDuration(double seconds);

// Counts as the user's locale writes them, with grouping separators ("1,234", "1.234").
class GroupedFormatter {
public:
    explicit GroupedFormatter(QLocale locale);

    // The grouped text; nullopt where the locale gives none.
    [[nodiscard]] std::optional<std::string> text(std::int64_t count) const;
    // The grouped text, else the plain decimal digits.
    [[nodiscard]] std::string countText(std::int64_t count) const;

private:
    QLocale locale_;
};

// The one shared formatter, made on first use from the default locale (the user's unless
// a test set another) and kept for the run. Main thread.
[[nodiscard]] const GroupedFormatter& groupedFormatter();

} // namespace tessary::design
