#pragma once

#include <string>
#include <string_view>

namespace tessary {

// The client of the TMDB web API and image service.
class TMDBClient {
public:
    // The language part of a language tag, lower-cased: the tag is trimmed of white
    // space and line breaks and cut at the first "-" or "_" (empty pieces skipped).
    // Its length is not limited ("eng-US" gives "eng"); nothing left gives "en".
    [[nodiscard]] static std::string twoLetterLanguage(std::string_view tag);
};

} // namespace tessary
