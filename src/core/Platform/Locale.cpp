#include "Platform/Locale.hpp"

#include "Platform/ICUText.hpp"
#include "Platform/TextError.hpp"

#include <unicode/coll.h>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/region.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace tessary::Locale {
namespace {

using ICUText::fromICU;

icu::Locale localeFor(std::string_view tag) {
    std::string bcp47(tag);
    std::replace(bcp47.begin(), bcp47.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(bcp47, status);
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getRoot();
    return locale;
}

// ICU fills gaps in a locale's data from the process's default locale before
// the root; for a locale it does not cover at all that would name things in the
// user's environment language. Such a locale is replaced by the root, which
// names nothing.
icu::Locale coveredLocale(std::string_view tag) {
    icu::Locale locale = localeFor(tag);
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(U_ICUDATA_NAME "-lang", locale.getName(), &status);
    const bool covered = U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
    if (bundle != nullptr) ures_close(bundle);
    return covered ? locale : icu::Locale::getRoot();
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

struct DisplayNames::Implementation {
    std::unique_ptr<icu::LocaleDisplayNames> names;
};

DisplayNames::DisplayNames(std::string_view localeTag) : implementation_(std::make_unique<Implementation>()) {
    // "No substitution" makes a missing name come back bogus instead of as the code.
    UDisplayContext contexts[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_NO_SUBSTITUTE};
    implementation_->names.reset(icu::LocaleDisplayNames::createInstance(coveredLocale(localeTag), contexts, 2));
    if (!implementation_->names) throw TextError("ICU display names are unavailable");
}

DisplayNames::~DisplayNames() = default;
DisplayNames::DisplayNames(DisplayNames&&) noexcept = default;
DisplayNames& DisplayNames::operator=(DisplayNames&&) noexcept = default;

std::optional<std::string> DisplayNames::regionName(std::string_view regionCode) const {
    if (regionCode.empty()) return std::nullopt;
    icu::UnicodeString name;
    implementation_->names->regionDisplayName(std::string(regionCode).c_str(), name);
    return present(name);
}

std::optional<std::string> DisplayNames::languageName(std::string_view languageCode) const {
    // Only the language subtag is named; a malformed code has none.
    std::string bcp47(languageCode);
    std::replace(bcp47.begin(), bcp47.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale parsed = icu::Locale::forLanguageTag(bcp47, status);
    if (U_FAILURE(status) || parsed.isBogus()) return std::nullopt;
    const std::string_view language = parsed.getLanguage();
    if (language.empty()) return std::nullopt;
    icu::UnicodeString name;
    implementation_->names->languageDisplayName(std::string(language).c_str(), name);
    return present(name);
}

std::optional<std::string> regionName(std::string_view regionCode, std::string_view localeTag) {
    return DisplayNames(localeTag).regionName(regionCode);
}

std::optional<std::string> languageName(std::string_view languageCode, std::string_view localeTag) {
    return DisplayNames(localeTag).languageName(languageCode);
}

std::string capitalizingWords(std::string_view text, std::string_view localeTag) {
    icu::UnicodeString s = ICUText::toICU(text);
    s.toTitle(nullptr, localeFor(localeTag), U_TITLECASE_NO_LOWERCASE);
    return fromICU(s);
}

struct StandardCollator::Implementation {
    std::unique_ptr<icu::Collator> collator;
};

StandardCollator::StandardCollator(std::string_view localeTag) : implementation_(std::make_unique<Implementation>()) {
    UErrorCode status = U_ZERO_ERROR;
    implementation_->collator.reset(icu::Collator::createInstance(localeFor(localeTag), status));
    if (U_FAILURE(status) || !implementation_->collator) throw TextError("ICU collation data is missing");
    // Tertiary strength: letters and accents decide first, letter case and width
    // only break ties, so equal-looking names still come out in a fixed order.
    implementation_->collator->setStrength(icu::Collator::TERTIARY);
    implementation_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) throw TextError("ICU collation data is missing");
}

StandardCollator::~StandardCollator() = default;
StandardCollator::StandardCollator(StandardCollator&&) noexcept = default;
StandardCollator& StandardCollator::operator=(StandardCollator&&) noexcept = default;

int StandardCollator::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        implementation_->collator->compareUTF8(ICUText::piece(a), ICUText::piece(b), status);
    if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return static_cast<int>(result);
}

} // namespace tessary::Locale
