/*
 * Turns the text of one discovery reply into a server record. The text is decoded to code points,
 * cut into lines and gathered into a map with lower-case keys, from which the identifier, type,
 * port and name are then read. Nothing is kept between calls, and a reply that fails a check gives
 * no server rather than an error.
 */
#include "Plex/PlexDiscovery.hpp"

#include "Platform/Text.hpp"

#include <charconv>
#include <map>

namespace tessary::PlexDiscovery {
namespace {

constexpr std::int64_t defaultPort = 32400;

bool isLineBreak(char32_t c) noexcept {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U'\u0085' || c == U'\u2028' ||
           c == U'\u2029';
}

// The non-empty lines, split at every line break (CR LF counts as one, which
// only leaves no empty line behind).
std::vector<std::u32string> lines(std::u32string_view text) {
    std::vector<std::u32string> found;
    std::u32string line;
    for (const char32_t c : text) {
        if (isLineBreak(c)) {
            if (!line.empty()) found.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // line is built.
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) found.push_back(std::move(line));
    return found;
}

// A decimal integer with an optional sign, within 64 bits.
std::optional<std::int64_t> integer(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so one plus is dropped first: "+32401" gives
    // 32401, while "++1" is refused below.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+')) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "32401x" stops at the "x" and gives nothing.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<PlexFoundServer> parseReply(std::string_view reply, std::string_view senderAddress) {
    std::map<std::string, std::string> fields;
    for (const auto& line : lines(Text::codePoints(reply))) {
        // Only the first colon separates, so a value may hold more of them: "Name: Den: TV" gives
        // the name "Den: TV".
        const auto colon = line.find(U':');
        if (colon == std::u32string::npos) continue;
        const std::string key = Text::lowercased(Text::trimmingWhitespace(Text::fromCodePoints(line.substr(0, colon))));
        // A key that occurs twice keeps its last value.
        fields[key] = Text::trimmingWhitespace(Text::fromCodePoints(line.substr(colon + 1)));
    }

    const auto identifier = fields.find("resource-identifier");
    if (identifier == fields.end() || identifier->second.empty()) return std::nullopt;
    if (const auto type = fields.find("content-type"); type != fields.end()) {
        if (Text::lowercased(type->second).find("plex/media-server") == std::string::npos) return std::nullopt;
    }

    std::int64_t port = defaultPort;
    if (const auto written = fields.find("port"); written != fields.end()) {
        const auto value = integer(written->second);
        // A port no socket can have would make an address that cannot be used.
        if (value && *value >= 1 && *value <= 65535) port = *value;
    }
    const auto name = fields.find("name");
    return PlexFoundServer{
        .name = name != fields.end() ? name->second : std::string(senderAddress),
        .address = port == defaultPort ? std::string(senderAddress)
                                       : std::string(senderAddress) + ":" + std::to_string(port),
        .machineIdentifier = identifier->second,
    };
}

} // namespace tessary::PlexDiscovery
