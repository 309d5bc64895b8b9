/*
 * Reduces language tags to their leading language part, working on a trimmed local copy that the
 * string views point into.
 */
#include "Model/MetadataLanguage.hpp"

#include "Platform/Text.hpp"

namespace tessary::MetadataLanguage {

bool isEnglish(std::string_view code) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(code);
    if (trimmed.empty()) return false;
    // Without a separator the search gives npos and substr keeps the whole text. "en_GB" gives
    // "en", while "-en" gives an empty part and so false.
    const std::string_view language = std::string_view(trimmed).substr(0, trimmed.find_first_of("-_"));
    return Text::lowercased(language) == "en";
}

std::string twoLetterLanguage(std::string_view tag) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(tag);
    const std::string_view text(trimmed);
    // Leading separators are skipped here, so "-en" gives "en".
    const auto start = text.find_first_not_of("-_");
    if (start == std::string_view::npos) return "en";
    const auto end = text.find_first_of("-_", start);
    const auto length = end == std::string_view::npos ? std::string_view::npos : end - start;
    const std::string language = Text::lowercased(text.substr(start, length));
    return language.empty() ? "en" : language;
}

} // namespace tessary::MetadataLanguage
