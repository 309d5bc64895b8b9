#include "TMDB/TMDBRedaction.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"

#include <algorithm>

namespace tessary::TMDBRedaction {

namespace {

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

std::string sanitiseURL(std::string_view address) {
    auto items = WebAddress::queryItems(address);
    // An address that cannot be split may still carry a key: its value is
    // redacted where it stands rather than passed on.
    if (!items) return sanitiseText(address, std::nullopt);
    if (items->empty()) return std::string(address);
    std::erase_if(*items, [](const WebAddress::QueryItem& item) { return Text::lowercased(item.name) == "api_key"; });
    auto rebuilt = WebAddress::replacingQuery(
        address, items->empty() ? std::nullopt : std::optional<std::vector<WebAddress::QueryItem>>(std::move(*items)));
    return rebuilt ? std::move(*rebuilt) : sanitiseText(address, std::nullopt);
}

std::string sanitiseText(std::string_view text, std::optional<std::string_view> secret) {
    static const Regex apiKeyItem(R"((?i)([?&])api_key=[^&\s]+)");
    static const Regex bearer(R"((?i)Bearer\s+\S+)");

    std::string result(text);
    if (secret && !secret->empty()) result = replacingOccurrences(result, *secret, "[redacted]");
    result = apiKeyItem.replacingAll(result, "$1api_key=[redacted]");
    return bearer.replacingAll(result, "Bearer [redacted]");
}

} // namespace tessary::TMDBRedaction
