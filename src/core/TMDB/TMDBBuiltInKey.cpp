/*
 * Turns a masked resource file into a TMDBKey. loadFromBundle adds the fixed file name, decode
 * reads the file, decodeString unmasks it and TMDBKey::parse judges the text; encode goes the
 * other way through the same helper. FileError, TMDBError, empty contents and invalid UTF-8 all
 * end as nullopt.
 */
#include "TMDB/TMDBBuiltInKey.hpp"

#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Text.hpp"
#include "TMDB/TMDBError.hpp"

#include <array>
#include <cstdint>

namespace tessary::TMDBBuiltInKey {

namespace {

// Bytes encoded with one table decode only with the same one, so a change here means preparing the
// resource file anew.
constexpr std::array<std::uint8_t, 8> maskBytes = {0x5A, 0xC3, 0x1E, 0x97, 0x6D, 0x28, 0xB4, 0xF1};

// Far more than any credential; a larger file is not a key and is not read whole.
constexpr std::uint64_t largestResource = 64 * 1024;

Bytes masked(ByteView data) {
    Bytes result(data.begin(), data.end());
    // Exclusive-or with the same byte undoes itself, so this both masks and unmasks. The table
    // repeats: byte 8 meets entry 0 again.
    for (std::size_t i = 0; i < result.size(); ++i) result[i] ^= maskBytes[i % maskBytes.size()];
    return result;
}

} // namespace

std::optional<TMDBKey> loadFromBundle(const std::filesystem::path& resourcesFolder) {
    return decode(resourcesFolder / resourceFileName);
}

std::optional<TMDBKey> decode(const std::filesystem::path& file) {
    std::optional<Bytes> contents;
    try {
        contents = FileSystemCalls::readWholeFile(file, largestResource);
    } catch (const FileError&) {
        return std::nullopt; // no resource: this build has no built-in key
    }
    if (!contents || contents->empty()) return std::nullopt;
    const auto text = decodeString(*contents);
    if (!text) return std::nullopt;
    try {
        return TMDBKey::parse(*text);
    } catch (const TMDBError&) {
        return std::nullopt;
    }
}

std::optional<std::string> decodeString(ByteView data) {
    if (data.empty()) return std::nullopt;
    const Bytes plain = masked(data);
    std::string text(plain.begin(), plain.end());
    if (!Text::isValidUTF8(text)) return std::nullopt;
    return text;
}

Bytes encode(std::string_view text) {
    return masked(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace tessary::TMDBBuiltInKey
