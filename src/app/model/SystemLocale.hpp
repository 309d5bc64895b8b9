#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessary {

namespace Locale {
class StandardCollator;
}

// What the system says of the user's languages and region, read afresh by
// current(); tests build one by hand so that defaults do not depend on the
// machine's locale.
struct SystemLocale {
    // Most preferred first, as language tags ("de-DE", "fr-CA"); empty when the
    // system names none (the "C" and "POSIX" locales).
    std::vector<std::string> preferredLanguages;
    // The two-letter region as the system gives it ("US"); absent when there is none.
    std::optional<std::string> region;
    // The locale whose order names are sorted in ("en", "de").
    std::string collationTag = "en";

    // The process's locale as Qt reads it from the environment.
    [[nodiscard]] static SystemLocale current();
    // The order queued files' names are sorted in: the collation of current() at
    // the first call, made then and kept, so that every view of the queue sorts
    // its names alike.
    [[nodiscard]] static const Locale::StandardCollator& fileNameCollator();

    bool operator==(const SystemLocale&) const = default;
};

} // namespace tessary
