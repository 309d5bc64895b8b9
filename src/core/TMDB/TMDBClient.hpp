#pragma once

#include "Model/MetadataLanguage.hpp"

#include <string>
#include <string_view>

namespace tessary {

// The client of the TMDB web API and image service.
class TMDBClient {
public:
    // The language part of a language tag (see MetadataLanguage::twoLetterLanguage).
    [[nodiscard]] static std::string twoLetterLanguage(std::string_view tag) {
        return MetadataLanguage::twoLetterLanguage(tag);
    }
};

} // namespace tessary
