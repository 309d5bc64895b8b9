#pragma once

#include "model/SystemLocale.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One entry of the metadata-language menu: the code TMDB is asked in
// ("en-GB") and its English name ("English (UK)"). The code is its identifier.
struct MetadataLanguageOption {
    std::string code;
    std::string name;

    [[nodiscard]] const std::string& id() const noexcept { return code; }

    // The two English entries shown above the others: UK, then US.
    [[nodiscard]] static const std::vector<MetadataLanguageOption>& pinned();
    // The other 25 languages by name in the system's order, sorted once on the
    // first call (from any thread) and kept for the rest of the run.
    [[nodiscard]] static const std::vector<MetadataLanguageOption>& others();
    // The other 25 sorted by name in the given locale's order; others() is this
    // for the system's locale of its first call.
    [[nodiscard]] static std::vector<MetadataLanguageOption> sortedOthers(std::string_view localeTag);

    // The menu entry closest to the system's first preferred language; always one
    // of the 27 codes, "en-GB" when nothing fits. Reads the system afresh.
    [[nodiscard]] static std::string systemDefaultCode();
    [[nodiscard]] static std::string systemDefaultCode(const SystemLocale& system);

    bool operator==(const MetadataLanguageOption&) const = default;
};

} // namespace tessary
