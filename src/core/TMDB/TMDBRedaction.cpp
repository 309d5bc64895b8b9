/*
 * Masks a known secret by exact text first, then key parameters and bearer tokens by pattern, so
 * credentials other than the given secret are caught too.
 */
#include "TMDB/TMDBRedaction.hpp"

#include "Platform/Regex.hpp"

namespace tessary::TMDBRedaction {

namespace {

// The target must not be empty, or the search would never advance; sanitiseText checks this.
// Inserted replacements are not searched again.
std::string replacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(target); at != std::string_view::npos; at = text.find(target, from)) {
        result.append(text.substr(from, at - from)).append(replacement);
        from = at + target.size();
    }
    result.append(text.substr(from));
    return result;
}

} // namespace

std::string sanitiseText(std::string_view text, std::optional<std::string_view> secret) {
    static const Regex apiKeyItem(R"((?i)([?&])api_key=[^&\s]+)");
    static const Regex bearer(R"((?i)Bearer\s+\S+)");

    std::string result(text);
    if (secret && !secret->empty()) result = replacingOccurrences(result, *secret, "[redacted]");
    // "?api_key=abc&page=2" becomes "?api_key=[redacted]&page=2".
    result = apiKeyItem.replacingAll(result, "$1api_key=[redacted]");
    return bearer.replacingAll(result, "Bearer [redacted]");
}

} // namespace tessary::TMDBRedaction
