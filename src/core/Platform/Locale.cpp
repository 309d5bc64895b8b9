#include "Platform/Locale.hpp"

#include <unicode/coll.h>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/region.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>

namespace tessary::Locale {
namespace {

std::string fromICU(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::Locale localeFor(std::string_view tag) {
    std::string bcp47(tag);
    std::replace(bcp47.begin(), bcp47.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(bcp47, status);
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getRoot();
    return locale;
}

// "No substitution" makes a missing name come back bogus instead of as the code.
std::unique_ptr<icu::LocaleDisplayNames> displayNames(std::string_view localeTag) {
    UDisplayContext contexts[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_NO_SUBSTITUTE};
    std::unique_ptr<icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(localeFor(localeTag), contexts, 2));
    if (!names) throw std::runtime_error("ICU display names are unavailable");
    return names;
}

std::optional<std::string> present(const icu::UnicodeString& name) {
    if (name.isBogus() || name.isEmpty()) return std::nullopt;
    return fromICU(name);
}

void appendRegions(URegionType type, std::vector<std::string>& out) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> regions(icu::Region::getAvailable(type, status));
    if (U_FAILURE(status) || !regions) return;
    while (const char* code = regions->next(nullptr, status)) {
        if (U_FAILURE(status)) break;
        out.emplace_back(code);
    }
}

} // namespace

std::vector<std::string> isoRegions() {
    std::vector<std::string> out;
    for (auto type : {URGN_TERRITORY, URGN_WORLD, URGN_CONTINENT, URGN_SUBCONTINENT}) appendRegions(type, out);
    return out;
}

std::optional<std::string> regionName(std::string_view regionCode, std::string_view localeTag) {
    if (regionCode.empty()) return std::nullopt;
    icu::UnicodeString name;
    displayNames(localeTag)->regionDisplayName(std::string(regionCode).c_str(), name);
    return present(name);
}

std::optional<std::string> languageName(std::string_view languageCode, std::string_view localeTag) {
    // Only the language subtag is named; a malformed code has none.
    std::string bcp47(languageCode);
    std::replace(bcp47.begin(), bcp47.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale parsed = icu::Locale::forLanguageTag(bcp47, status);
    if (U_FAILURE(status) || parsed.isBogus()) return std::nullopt;
    const std::string_view language = parsed.getLanguage();
    if (language.empty()) return std::nullopt;
    icu::UnicodeString name;
    displayNames(localeTag)->languageDisplayName(std::string(language).c_str(), name);
    return present(name);
}

std::string capitalizingWords(std::string_view text, std::string_view localeTag) {
    auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toTitle(nullptr, localeFor(localeTag), U_TITLECASE_NO_LOWERCASE);
    return fromICU(s);
}

struct StandardCollator::Implementation {
    std::unique_ptr<icu::Collator> collator;
};

StandardCollator::StandardCollator(std::string_view localeTag) : implementation_(std::make_unique<Implementation>()) {
    UErrorCode status = U_ZERO_ERROR;
    implementation_->collator.reset(icu::Collator::createInstance(localeFor(localeTag), status));
    if (U_FAILURE(status) || !implementation_->collator) throw std::runtime_error("ICU collation data is missing");
    // Tertiary strength: letters and accents decide first, letter case and width
    // only break ties, so equal-looking names still come out in a fixed order.
    implementation_->collator->setStrength(icu::Collator::TERTIARY);
    implementation_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU collation data is missing");
}

StandardCollator::~StandardCollator() = default;
StandardCollator::StandardCollator(StandardCollator&&) noexcept = default;
StandardCollator& StandardCollator::operator=(StandardCollator&&) noexcept = default;

int StandardCollator::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = implementation_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return static_cast<int>(result);
}

} // namespace tessary::Locale
