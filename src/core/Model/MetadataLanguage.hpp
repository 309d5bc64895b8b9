#pragma once

#include <string>
#include <string_view>

namespace tessary::MetadataLanguage {

// Whether a language code names English: its part before the first "-" or "_",
// once trimmed of white space and line breaks, is "en" in any letter case.
[[nodiscard]] bool isEnglish(std::string_view code);

// The language part of a language tag, lower-cased: the tag is trimmed of white
// space and line breaks and cut at the first "-" or "_" (empty pieces skipped).
// Its length is not limited ("eng-US" gives "eng"); nothing left gives "en".
[[nodiscard]] std::string twoLetterLanguage(std::string_view tag);

} // namespace tessary::MetadataLanguage
