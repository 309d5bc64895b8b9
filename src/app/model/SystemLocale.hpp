#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessary {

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

    bool operator==(const SystemLocale&) const = default;
};

} // namespace tessary
