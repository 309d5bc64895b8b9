// Plex answers as the client receives them, and discovery replies as the search
// receives them: each input is decoded as every kind of answer, which gives
// whole records with their text in NFC or fails as a whole as an unreadable
// answer; read as a reply it names a server with an identifier and a usable
// address, or none.
#include "FuzzSupport.hpp"

#include "Platform/Text.hpp"
#include "Plex/PlexAnswers.hpp"
#include "Plex/PlexDiscovery.hpp"
#include "Plex/PlexError.hpp"

#include <charconv>
#include <optional>
#include <string>

using namespace tessary;

namespace {

template <typename Decode>
auto decoded(const Decode& decode) -> std::optional<decltype(decode())> {
    try {
        return decode();
    } catch (const PlexError& error) {
        FUZZ_EXPECT(error.kind() == PlexError::Kind::unreadableAnswer);
        return std::nullopt;
    }
}

bool allNFC(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        if (!Text::isNFC(text)) return false;
    }
    return true;
}

void checkReply(std::string_view reply) {
    constexpr std::string_view sender = "192.0.2.7";
    const auto server = PlexDiscovery::parseReply(reply, sender);
    if (!server) return;
    FUZZ_EXPECT(!server->machineIdentifier.empty());
    FUZZ_EXPECT(server->address.starts_with(sender));
    if (server->address != sender) {
        // Only a port a socket can have, and never the default one, is written out.
        const std::string_view port = std::string_view(server->address).substr(sender.size() + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        FUZZ_EXPECT(error == std::errc() && end == port.data() + port.size());
        FUZZ_EXPECT(value >= 1 && value <= 65535 && value != 32400);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView body(data, size);
    if (const auto items = decoded([&] { return PlexAnswers::items(body); })) {
        for (const auto& item : *items) {
            FUZZ_EXPECT(Text::isNFC(item.ratingKey));
            FUZZ_EXPECT(!item.title || Text::isNFC(*item.title));
            FUZZ_EXPECT(allNFC(item.locations) && allNFC(item.files) && allNFC(item.lockedFields));
        }
    }
    if (const auto info = decoded([&] { return PlexAnswers::serverInfo(body, "fallback"); })) {
        FUZZ_EXPECT(!info->machineIdentifier.empty());
    }
    if (const auto libraries = decoded([&] { return PlexAnswers::libraries(body); })) {
        for (const auto& library : *libraries) FUZZ_EXPECT(allNFC(library.locations));
    }
    (void)decoded([&] { return PlexAnswers::matchCandidates(body); });

    const std::string_view text = Fuzz::textOf(body);
    checkReply(text);
    checkReply(Text::replacingInvalidUTF8(text));
    return 0;
}
