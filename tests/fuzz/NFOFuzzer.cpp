// NFO documents as a user's folder may hold them, in any encoding and any shape:
// reading one never fails, and every text it gives is NFC, trimmed and not
// blank; a cast arranged by hand names only actors the actor names list too.
#include "FuzzSupport.hpp"

#include "Platform/Text.hpp"
#include "Sidecars/LocalNFOSynopses.hpp"

using namespace tessary;

namespace {

void expectText(const std::string& text) {
    FUZZ_EXPECT(Text::isValidUTF8(text));
    FUZZ_EXPECT(Text::isNFC(text));
    FUZZ_EXPECT(!text.empty());
    FUZZ_EXPECT(Text::trimmingWhitespaceAndNewlines(text) == text);
}

void expectText(const std::optional<std::string>& text) {
    if (text) expectText(*text);
}

void checkCast(const XMLDocument& document, std::string_view root) {
    const auto names = LocalNFOSynopses::actorNames(document, root);
    for (const auto& name : names) expectText(name);
    const auto arranged = LocalNFOSynopses::arrangedCast(document, root);
    if (!arranged) return;
    FUZZ_EXPECT(arranged->size() <= names.size());
    for (const auto& member : *arranged) {
        expectText(member.actor);
        expectText(member.character);
        expectText(member.thumbURL);
        FUZZ_EXPECT(!member.photo);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = XMLDocument::parse(Bytes(data, data + size));
    if (!document) return 0;
    for (const auto root : {"/movie", "/episodedetails", "/tvshow"}) checkCast(*document, root);
    expectText(LocalNFOSynopses::text(*document, "/tvshow/plot"));
    expectText(LocalNFOSynopses::text(*document, "/season/title"));
    for (const auto path : {"/tvshow/seasonplot", "/tvshow/namedseason"}) {
        for (const auto& [number, text] : LocalNFOSynopses::numberedTexts(*document, path)) expectText(text);
    }
    // Queries the documents never make still end in nodes or in nothing.
    for (const auto query : {"//*", "//comment()", "/*/@*", "//text()"}) {
        if (const auto nodes = document->select(query)) {
            for (const auto& node : *nodes) FUZZ_EXPECT(Text::isNFC(node.stringValue()));
        }
    }
    return 0;
}
