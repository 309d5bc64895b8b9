/*
 * Checks the hash against published vectors, then checks that feeding data in parts gives the same
 * digest as hashing it in one call. A hasher takes any number of updates, and finish both returns
 * the digest and resets it for the next message.
 */
#include "Platform/SHA256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tessary {
namespace {

// Spells the digest out itself, high half of a byte first (0xE3 gives "e3"), so that SHA256::hex
// can be compared with it below.
std::string hexDigest(std::string_view text) {
    const auto digest = SHA256::digest(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    std::string out;
    for (auto byte : digest) {
        constexpr std::string_view digits = "0123456789abcdef";
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

TEST(SHA256, MatchesTheStandardTestVectors) {
    EXPECT_EQ(hexDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hexDigest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(SHA256, HashesInPartsLikeAtOnce) {
    Bytes data(9 * 1024 * 1024 + 5);
    // i * 31 alone repeats every 256 bytes; adding i >> 12 shifts the pattern every 4096, so
    // blocks swapped or hashed twice would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    SHA256::Hasher hasher;
    hasher.update(ByteView(data).first(3));
    hasher.update(ByteView(data).subspan(3)); // larger than one piece
    EXPECT_EQ(hasher.finish(), SHA256::digest(data));
    // Finishing starts over.
    EXPECT_EQ(SHA256::hex(hasher.finish()), hexDigest(""));
    hasher.update(ByteView(reinterpret_cast<const std::uint8_t*>("abc"), 3));
    EXPECT_EQ(SHA256::hex(hasher.finish()), hexDigest("abc"));
}

} // namespace
} // namespace tessary
