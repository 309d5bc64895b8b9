#pragma once

#include <optional>
#include <string>
#include <string_view>

// Removes TMDB credentials and bearer tokens from texts before they are shown,
// stored or recorded.
namespace tessary::TMDBRedaction {

// Every occurrence of the secret (exact text, letter case kept; skipped when
// absent or empty), then every "?api_key=…" or "&api_key=…" value (name in any
// letter case) and every "Bearer <token>" become "[redacted]". A key written at
// the very start of the text or after a space is not a query item and stays.
[[nodiscard]] std::string sanitiseText(std::string_view text, std::optional<std::string_view> secret);

} // namespace tessary::TMDBRedaction
