#include "Model/MetadataLanguage.hpp"

#include "Platform/Text.hpp"

namespace tessary::MetadataLanguage {

bool isEnglish(std::string_view code) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(code);
    if (trimmed.empty()) return false;
    const std::string_view language = std::string_view(trimmed).substr(0, trimmed.find_first_of("-_"));
    return Text::lowercased(language) == "en";
}

} // namespace tessary::MetadataLanguage
