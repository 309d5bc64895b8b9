#include "Platform/Collation.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <stdexcept>
#include <string>

namespace tessary::Collation {

struct NumericCollator::Implementation {
    std::unique_ptr<icu::Collator> collator;
};

NumericCollator::NumericCollator(std::string_view localeTag) : implementation_(std::make_unique<Implementation>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getRoot();
    if (!localeTag.empty()) {
        icu::Locale tagged = icu::Locale::forLanguageTag(
            icu::StringPiece(localeTag.data(), static_cast<int32_t>(localeTag.size())), status);
        if (U_SUCCESS(status)) {
            locale = tagged;
        } else {
            // An unreadable tag sorts by the root rules rather than failing a listing.
            status = U_ZERO_ERROR;
        }
    }
    implementation_->collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !implementation_->collator) throw std::runtime_error("ICU collation data is missing");
    // Secondary strength: base letters and accents count, letter case does not.
    implementation_->collator->setStrength(icu::Collator::SECONDARY);
    implementation_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU numeric collation is unavailable");
}

NumericCollator::~NumericCollator() = default;
NumericCollator::NumericCollator(NumericCollator&&) noexcept = default;
NumericCollator& NumericCollator::operator=(NumericCollator&&) noexcept = default;

int NumericCollator::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        implementation_->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        // Only on input ICU cannot take at all; fall back to the bytes so a sort stays a sort.
        return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    }
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

int compareNumeric(std::string_view a, std::string_view b, std::string_view localeTag) {
    return NumericCollator(localeTag).compare(a, b);
}

} // namespace tessary::Collation
