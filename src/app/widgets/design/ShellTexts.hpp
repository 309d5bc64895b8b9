#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tessary::ShellTexts {

// Registers the shell's resources (logos, licences); safe to call again.
void registerResources();

// The logos as resources (SVG): TMDB's short and long logos, and the program's icon.
inline constexpr const char* tmdbShortLogo = ":/shell/tmdb-short.svg";
inline constexpr const char* tmdbLongLogo = ":/shell/tmdb-long.svg";
inline constexpr const char* appIcon = ":/shell/tessary.svg";

// This build's version ("0.1.0").
[[nodiscard]] QString version();

// The sentence shown next to the TMDB logo.
[[nodiscard]] QString tmdbNotice();

// The full legal notices text of this build (its version, the rights line, and the
// software section when the program ships software whose licence asks for it).
[[nodiscard]] QString legalNotices();

} // namespace tessary::ShellTexts
