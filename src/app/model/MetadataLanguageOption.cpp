#include "model/MetadataLanguageOption.hpp"

#include "Model/MetadataLanguage.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary {

namespace {

// In English order; sortedOthers puts them in a locale's order.
const std::vector<MetadataLanguageOption>& unsortedOthers() {
    static const std::vector<MetadataLanguageOption> entries{
        {"ar-SA", "Arabic"},       {"zh-CN", "Chinese (Simplified)"}, {"zh-TW", "Chinese (Traditional)"},
        {"cs-CZ", "Czech"},        {"da-DK", "Danish"},               {"nl-NL", "Dutch"},
        {"fi-FI", "Finnish"},      {"fr-FR", "French"},               {"de-DE", "German"},
        {"el-GR", "Greek"},        {"he-IL", "Hebrew"},               {"hi-IN", "Hindi"},
        {"hu-HU", "Hungarian"},    {"it-IT", "Italian"},              {"ja-JP", "Japanese"},
        {"ko-KR", "Korean"},       {"nb-NO", "Norwegian"},            {"pl-PL", "Polish"},
        {"pt-BR", "Portuguese (Brazil)"}, {"pt-PT", "Portuguese (Portugal)"}, {"ru-RU", "Russian"},
        {"es-ES", "Spanish"},      {"sv-SE", "Swedish"},              {"tr-TR", "Turkish"},
        {"uk-UA", "Ukrainian"},
    };
    return entries;
}

// The first of pinned, then others, that satisfies the test. The entries that
// share a language (Chinese, Portuguese) keep their English order in every
// locale's sort, so the unsorted list gives the same answer without building a
// collator, which the start-up would otherwise wait for.
template <class Test> const MetadataLanguageOption* firstEntry(Test test) {
    for (const auto* list : {&MetadataLanguageOption::pinned(), &unsortedOthers()}) {
        if (const auto found = std::ranges::find_if(*list, test); found != list->end()) {
            return &*found;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<MetadataLanguageOption>& MetadataLanguageOption::pinned() {
    static const std::vector<MetadataLanguageOption> entries{{"en-GB", "English (UK)"}, {"en-US", "English (US)"}};
    return entries;
}

std::vector<MetadataLanguageOption> MetadataLanguageOption::sortedOthers(std::string_view localeTag) {
    std::vector<MetadataLanguageOption> entries = unsortedOthers();
    const Locale::StandardCollator collator(localeTag);
    std::ranges::stable_sort(entries, [&](const MetadataLanguageOption& a, const MetadataLanguageOption& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

const std::vector<MetadataLanguageOption>& MetadataLanguageOption::others() {
    // A changed locale later in the run does not reorder the menu.
    static const std::vector<MetadataLanguageOption> entries = sortedOthers(SystemLocale::current().collationTag);
    return entries;
}

std::string MetadataLanguageOption::systemDefaultCode() { return systemDefaultCode(SystemLocale::current()); }

std::string MetadataLanguageOption::systemDefaultCode(const SystemLocale& system) {
    std::string preferred = system.preferredLanguages.empty() ? std::string("en-GB") : system.preferredLanguages.front();
    std::ranges::replace(preferred, '_', '-');
    const std::string folded = Text::lowercased(preferred);
    if (const auto* exact = firstEntry([&](const auto& entry) { return Text::lowercased(entry.code) == folded; })) {
        return exact->code;
    }
    const std::string language = MetadataLanguage::twoLetterLanguage(preferred);
    if (language == "en") {
        // Only the region of the system decides between the two English entries.
        const std::string region = system.region ? Text::uppercased(*system.region) : std::string("GB");
        return region == "US" ? "en-US" : "en-GB";
    }
    if (const auto* same = firstEntry(
            [&](const auto& entry) { return MetadataLanguage::twoLetterLanguage(entry.code) == language; })) {
        return same->code;
    }
    return "en-GB";
}

} // namespace tessary
