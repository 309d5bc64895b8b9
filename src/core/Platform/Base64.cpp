/*
 * Converts between bytes and padded Base64 text, three bytes to four letters. Both directions size
 * the output buffer up front and write into it through a pointer, then treat the last group apart
 * because it alone may carry padding. encoded and decoded wrap encode and decode with a fresh
 * buffer.
 */
#include "Platform/Base64.hpp"

#include <array>

namespace tessary::Base64 {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet, "=" among them, stay at -1, and decode relies on that sign to reject
// them.
constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr auto reverse = makeReverse();

} // namespace

std::string encoded(ByteView bytes) {
    std::string out;
    encode(bytes, out);
    return out;
}

void encode(ByteView bytes, std::string& out) {
    // Written in place: journals encode hundreds of megabytes.
    out.assign((bytes.size() + 2) / 3 * 4, '=');
    char* next = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes of "Man", 4D 61 6E in hex, form 24 bits that split into 19, 22, 5 and 46:
        // "TWFu".
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        next[0] = alphabet[(v >> 18) & 0x3F];
        next[1] = alphabet[(v >> 12) & 0x3F];
        next[2] = alphabet[(v >> 6) & 0x3F];
        next[3] = alphabet[v & 0x3F];
        next += 4;
    }
    // One or two bytes may remain. The buffer was filled with "=", so the places not written here
    // are already the padding: the single byte 4D becomes "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        next[0] = alphabet[(v >> 18) & 0x3F];
        next[1] = alphabet[(v >> 12) & 0x3F];
        if (rest == 2) next[2] = alphabet[(v >> 6) & 0x3F];
    }
}

std::optional<Bytes> decoded(std::string_view text) {
    Bytes out;
    if (!decode(text, out)) return std::nullopt;
    return out;
}

bool decode(std::string_view text, Bytes& out) {
    // Empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0) return false;
    out.resize(text.size() / 4 * 3);
    std::size_t length = 0;
    // Every group but the last holds four letters of the alphabet: taken
    // through plain pointers, since journals decode hundreds of megabytes.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t* next = out.data();
    const int* table = reverse.data();
    // The sizes are unsigned, so without the check for empty text the subtraction would wrap to a
    // huge count.
    const std::size_t whole = text.empty() ? 0 : text.size() - 4;
    for (std::size_t i = 0; i < whole; i += 4, in += 4, next += 3) {
        const int a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        // The combined value is negative as soon as one of the four is -1, so a single test covers
        // the group. This also refuses padding before the last group.
        if ((a | b | c | d) < 0) return false;
        const auto v = (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(b) << 12) |
                       (static_cast<std::uint32_t>(c) << 6) | static_cast<std::uint32_t>(d);
        next[0] = static_cast<std::uint8_t>(v >> 16);
        next[1] = static_cast<std::uint8_t>(v >> 8);
        next[2] = static_cast<std::uint8_t>(v);
    }
    length = whole / 4 * 3;
    for (std::size_t i = whole; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t v = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding may stand only in the last two places; an "=" earlier falls through to the
            // table and is refused.
            if (c == '=' && last && k >= 2) {
                ++padding;
                v <<= 6;
                continue;
            }
            const int d = reverse[static_cast<unsigned char>(c)];
            // The second condition refuses a letter after padding, as in "TQ=A".
            if (d < 0 || padding > 0) return false;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        // Canonical text leaves the bits below the last byte at zero: "Ga9=" and
        // "Ga8=" would otherwise decode to the same bytes.
        if (padding == 1 && (v & 0xFF) != 0) return false;
        // "TQ==" gives 4D0000 in hex and passes; "TR==" gives 4D1000, whose stray bit would be
        // lost, and is refused.
        if (padding == 2 && (v & 0xFFFF) != 0) return false;
        out[length++] = static_cast<std::uint8_t>(v >> 16);
        if (padding < 2) out[length++] = static_cast<std::uint8_t>(v >> 8);
        if (padding < 1) out[length++] = static_cast<std::uint8_t>(v);
    }
    // The buffer was sized as if there were no padding: eight characters ending in "==" reserve
    // six bytes and keep four.
    out.resize(length);
    return true;
}

} // namespace tessary::Base64
