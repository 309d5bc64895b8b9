#pragma once

#include <optional>
#include <string>
#include <string_view>

// Removes TMDB credentials and bearer tokens from addresses and texts before
// they are shown, stored, recorded or used as a cache name.
namespace tessary::TMDBRedaction {

// The address without its "api_key" query items (name in any letter case); the
// other items keep their order, re-encoded, and a query left empty goes with its
// "?". An address that does not parse (or whose query holds a malformed escape)
// comes back as sanitiseText gives it, so a key in it is redacted all the same.
[[nodiscard]] std::string sanitiseURL(std::string_view address);

// Every occurrence of the secret (exact text, letter case kept; skipped when
// absent or empty), then every "?api_key=…" or "&api_key=…" value (name in any
// letter case) and every "Bearer <token>" become "[redacted]". A key written at
// the very start of the text or after a space is not a query item and stays.
[[nodiscard]] std::string sanitiseText(std::string_view text, std::optional<std::string_view> secret);

} // namespace tessary::TMDBRedaction
