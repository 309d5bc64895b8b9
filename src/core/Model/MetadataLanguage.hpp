#pragma once

#include <string_view>

namespace tessary::MetadataLanguage {

// Whether a language code names English: its part before the first "-" or "_",
// once trimmed of white space and line breaks, is "en" in any letter case.
[[nodiscard]] bool isEnglish(std::string_view code);

} // namespace tessary::MetadataLanguage
