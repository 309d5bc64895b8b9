#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The credits and notices the application shows: the About credits, the TMDB
// attribution and the legal notices text. Plain strings, lines joined by "\n".
namespace tessary::AppNotices {

[[nodiscard]] const std::string& tmdbAttributionNotice();
[[nodiscard]] const std::string& aboutLines();
// What the program sends where, one paragraph.
[[nodiscard]] const std::string& whatLeavesThisComputer();

// The addresses the notices name.
inline constexpr std::string_view tmdbAddress = "https://www.themoviedb.org";
inline constexpr std::string_view skipDBAddress = "https://skipdb.app";
inline constexpr std::string_view odblAddress = "https://opendatacommons.org/licenses/odbl/1-0/";
// The rights line when the build carries none of its own.
inline constexpr std::string_view builtInCopyrightLine = "Copyright © 2026 the Tessary authors";

// Software shipped with the program whose licence asks to be reproduced.
struct SoftwareNotice {
    std::string name;    // the line naming it and what it is for
    std::string address; // its project's web address
    std::string licence; // the licence text, exactly as shipped

    bool operator==(const SoftwareNotice&) const = default;
};

// The legal notices without a software section, ending with the last word of the
// "WHAT LEAVES THIS COMPUTER" paragraph (no line feed after it).
[[nodiscard]] std::string legalNoticesText(std::string_view versionLine, std::string_view copyrightLine);

// The legal notices text with a software section appended when there is software
// to list: each notice's name, address and licence, in the order given.
[[nodiscard]] std::string legalNoticesText(std::string_view versionLine, std::string_view copyrightLine,
                                           const std::vector<SoftwareNotice>& software);

// "Tessary " and the version, or "Tessary" alone when the version is absent or empty.
[[nodiscard]] std::string versionLine(const std::optional<std::string>& version);

} // namespace tessary::AppNotices
