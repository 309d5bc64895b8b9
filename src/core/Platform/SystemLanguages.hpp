#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's preferred languages as language tags, read from the locale
// variables the way gettext reads them: the messages locale is the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; when it is C or POSIX
// (or none is set) there are none; otherwise the entries of the colon-separated
// LANGUAGE come first, then the messages locale itself. Each is turned into a
// tag: its encoding (".UTF-8") and modifier ("@euro") dropped and "_" turned
// into "-" ("en_GB.UTF-8" gives "en-GB"); C, POSIX and empty entries are
// dropped, and so is a tag already listed.
namespace tessary::SystemLanguages {

// Reads one environment variable; absent when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
[[nodiscard]] Environment processEnvironment();

// The preferred languages, most preferred first; may be empty.
[[nodiscard]] std::vector<std::string> preferred(const Environment& environment = processEnvironment());

// One locale name as a language tag; absent for C, POSIX and empty names.
[[nodiscard]] std::optional<std::string> languageTag(std::string_view localeName);

} // namespace tessary::SystemLanguages
