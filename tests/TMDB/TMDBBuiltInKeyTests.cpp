/*
 * Checks that a TMDB key stored masked in a resources folder is read back as the key its plain
 * text parses to. Encoding gives the bytes of tmdb.dat, and loading unmasks and parses them. A
 * file that is absent, unreadable as a key or too long gives no key instead of an error.
 */
#include "TMDB/TMDBBuiltInKey.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

using testing::ScratchFolder;

constexpr std::string_view hexKey = "0123456789abcdefABCDEF0123456789";
constexpr std::string_view tokenKey = "eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0.c2ln";

TEST(TMDBBuiltInKey, ARoundTripThroughAResourcesFolder) {
    const ScratchFolder scratch;
    // The second text has blanks around the token. Masking keeps them, so the sizes must match
    // byte for byte, and trimming is left to parsing.
    for (const std::string& text : {std::string(hexKey), " " + std::string(tokenKey) + "\r\n"}) {
        const auto masked = TMDBBuiltInKey::encode(text);
        ASSERT_EQ(masked.size(), text.size());
        EXPECT_NE(std::string(masked.begin(), masked.end()), text);
        scratch.write("Resources/tmdb.dat", masked);
        EXPECT_EQ(TMDBBuiltInKey::loadFromBundle(scratch / "Resources"), TMDBKey::parse(text));
        EXPECT_EQ(TMDBBuiltInKey::decode(scratch / "Resources/tmdb.dat"), TMDBKey::parse(text));
    }
    // Unmasking gives back every text exactly, past the table's 8 bytes and untrimmed.
    for (const std::string_view text : {"a", " 12345678\u00e9\u00e9\n", "\u2028key\u2029"}) {
        EXPECT_EQ(TMDBBuiltInKey::decodeString(TMDBBuiltInKey::encode(text)), text) << text;
    }
    // Empty text is the exception to the round trip: it encodes to no bytes, and no bytes decode
    // to an absent value, not to an empty string.
    EXPECT_TRUE(TMDBBuiltInKey::encode("").empty());
    EXPECT_EQ(TMDBBuiltInKey::decodeString({}), std::nullopt);
}

TEST(TMDBBuiltInKey, EveryProblemSilentlyGivesNoKey) {
    const ScratchFolder scratch;
    // Apart from the blanks this is hexKey again, so its length, 32 + 71680 = 71712 bytes, is what
    // sets it apart.
    const auto padded = std::string(hexKey) + std::string(70 * 1024, ' ');
    // The literal of the row that isn't UTF-8 is split after "\xFE" because a hex escape takes in
    // all hex digits that follow. Its 32 bytes match hexKey's length.
    const struct {
        const char* name;
        std::optional<Bytes> contents; // absent: no file at all
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", Bytes{}},
        {"not UTF-8", TMDBBuiltInKey::encode("\xFF\xFE" "0123456789abcdef0123456789abcd")},
        {"not a key", TMDBBuiltInKey::encode("not a TMDB key")},
        {"unmasked", Bytes(hexKey.begin(), hexKey.end())},
        {"far too long to be a key", TMDBBuiltInKey::encode(padded)},
    };
    for (const auto& c : cases) {
        const auto folder = scratch.folder(c.name);
        if (c.contents) scratch.write(std::string(c.name) + "/tmdb.dat", *c.contents);
        EXPECT_EQ(TMDBBuiltInKey::loadFromBundle(folder), std::nullopt) << c.name;
    }
    EXPECT_EQ(TMDBBuiltInKey::loadFromBundle(scratch / "no such folder"), std::nullopt);
    // Here tmdb.dat is itself a folder, so the path exists but can't be read as a file.
    scratch.folder("folder/tmdb.dat");
    EXPECT_EQ(TMDBBuiltInKey::loadFromBundle(scratch / "folder"), std::nullopt);
}

} // namespace
} // namespace tessary
