#pragma once

#include "Platform/Base64.hpp"
#include "TMDB/TMDBKey.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The TMDB key a build may ship with, kept masked in the resource file
// "tmdb.dat": the UTF-8 text of one credential, each byte combined by
// exclusive-or with an 8-byte table of ours. The masking only keeps the key
// out of plain sight; it is no protection. None of these reports a problem:
// every problem gives absent, which means there is no built-in key.
namespace tessary::TMDBBuiltInKey {

inline constexpr std::string_view resourceFileName = "tmdb.dat";

// The key in "tmdb.dat" of the resources folder the caller names.
[[nodiscard]] std::optional<TMDBKey> loadFromBundle(const std::filesystem::path& resourcesFolder);
// The key in the file: absent when it cannot be read, is empty, does not
// unmask to UTF-8 or is no TMDB key.
[[nodiscard]] std::optional<TMDBKey> decode(const std::filesystem::path& file);
// The unmasked text, untrimmed; absent for no bytes or when it is not UTF-8.
[[nodiscard]] std::optional<std::string> decodeString(ByteView data);
// The resource's bytes for a text (how a build prepares "tmdb.dat").
[[nodiscard]] Bytes encode(std::string_view text);

} // namespace tessary::TMDBBuiltInKey
