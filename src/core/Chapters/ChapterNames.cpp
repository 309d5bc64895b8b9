#include "Chapters/ChapterNames.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

namespace tessary::ChapterNames {
namespace {

const Regex& bareNumber() {
    static const Regex regex(R"(^#?\s*0*\d+\.?$)");
    return regex;
}

const Regex& timestamp() {
    static const Regex regex(R"(^\d{1,2}:\d{2}(:\d{2})?([.,]\d{1,9})?$)");
    return regex;
}

const Regex& genericWord() {
    static const Regex regex(
        R"(^(?:chapter|chap\.?|ch\.?|chapitre|kapitel|cap[ií]tulo|capitolo|hoofdstuk|kapittel|kapitola|rozdzia[łl]|b[öo]l[üu]m|fejezet|avsnitt|глава|チャプター)[\s._:\-#]*0*\d+\.?$)",
        Regex::Options{.caseInsensitive = true});
    return regex;
}

} // namespace

bool isGeneric(std::string_view name) {
    const std::string trimmed = Text::trimmingWhitespaceAndNewlines(name);
    if (trimmed.empty()) return true;
    // Every generic form ends in a digit or a full stop; a name ending in any
    // other ASCII character needs no regular expression (a digit of another
    // script is not ASCII and still goes to them).
    const auto last = static_cast<unsigned char>(trimmed.back());
    if (last < 0x80 && last != '.' && (last < '0' || last > '9')) return false;
    return bareNumber().contains(trimmed) || timestamp().contains(trimmed) || genericWord().contains(trimmed);
}

std::vector<std::int64_t> placesToTidy(const std::vector<std::optional<std::string>>& names,
                                       const std::set<std::int64_t>& handEdited) {
    std::vector<std::int64_t> places;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        if (handEdited.contains(index)) continue;
        if (needsTidy(index, names[i] ? std::string_view(*names[i]) : std::string_view())) places.push_back(index);
    }
    return places;
}

bool needsTidy(std::int64_t index, std::string_view name) {
    // A name already tidy is the common case of a long list: one comparison
    // spares it the regular expressions.
    return name != tidyName(index + 1) && isGeneric(name);
}

std::string tidyName(std::int64_t position) { return "Chapter " + std::to_string(position); }

} // namespace tessary::ChapterNames
