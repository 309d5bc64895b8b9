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
#include <array>
#include <cstdint>
#include <numeric>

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

std::string StandardCollator::sortKey(std::string_view text) const {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(ICUText::piece(text));
    std::string key(text.size() * 4 + 16, '\0');
    auto length = implementation_->collator->getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()),
                                                        static_cast<std::int32_t>(key.size()));
    if (static_cast<std::size_t>(length) > key.size()) {
        key.resize(static_cast<std::size_t>(length));
        length = implementation_->collator->getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()), length);
    }
    // The length counts the key's closing zero byte, which every key has.
    key.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return key;
}

namespace {

// A guess at the collation of names in plain ASCII, cheap to make and compare:
// every character by its own place in the collator's order (letter case set
// aside), digit runs by numeric value, then letter case breaking ties. Locales
// with their own rules for letter pairs, ignorable characters and other scripts
// make it wrong; stableOrder checks every guess with the collator.
class QuickNameKeys {
public:
    explicit QuickNameKeys(const StandardCollator& collator) {
        std::string characters;
        for (char c = ' '; c < 0x7F; ++c) {
            if (c < 'A' || c > 'Z') characters.push_back(c);
        }
        std::ranges::stable_sort(characters, [&](char a, char b) {
            return collator.compare(std::string_view(&a, 1), std::string_view(&b, 1)) < 0;
        });
        // Weight 0 ends the letters' part of a key; characters the collator
        // ranks alike share a weight.
        std::uint8_t weight = 1;
        for (std::size_t index = 0; index < characters.size(); ++index) {
            if (index > 0 && collator.compare(std::string_view(&characters[index - 1], 1),
                                              std::string_view(&characters[index], 1)) != 0) {
                ++weight;
            }
            weights_[static_cast<unsigned char>(characters[index])] = weight;
        }
        for (char c = 'A'; c <= 'Z'; ++c) {
            weights_[static_cast<unsigned char>(c)] = weights_[static_cast<unsigned char>(c - 'A' + 'a')];
        }
        lowerFirst_ = collator.compare("a", "A") < 0;
    }

    [[nodiscard]] std::string key(std::string_view text) const {
        // At most one byte per character and two more per digit run, a zero, then
        // one byte per letter: written in place, then cut to length.
        std::string key(text.size() * 4 + 1, '\0');
        char* out = key.data();
        std::size_t letters = 0;
        for (std::size_t index = 0; index < text.size();) {
            const auto c = static_cast<unsigned char>(text[index]);
            if (c >= '0' && c <= '9') {
                std::size_t end = index;
                while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
                while (index + 1 < end && text[index] == '0') ++index; // leading zeros count for nothing
                *out++ = static_cast<char>(weights_['0']);
                *out++ = static_cast<char>(std::min<std::size_t>(end - index, 0xFF));
                out = std::copy(text.begin() + static_cast<std::ptrdiff_t>(index),
                                text.begin() + static_cast<std::ptrdiff_t>(end), out);
                index = end;
                continue;
            }
            *out++ = c >= 0x80 ? static_cast<char>(0xFF) : static_cast<char>(std::max<std::uint8_t>(weights_[c], 1));
            letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
            ++index;
        }
        *out++ = '\0';
        if (letters > 0) {
            for (const char c : text) {
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                    *out++ = (c >= 'a') == lowerFirst_ ? '\x01' : '\x02';
                }
            }
        }
        key.resize(static_cast<std::size_t>(out - key.data()));
        return key;
    }

private:
    std::array<std::uint8_t, 0x80> weights_{};
    bool lowerFirst_ = true;
};

} // namespace

std::vector<std::size_t> StandardCollator::stableOrder(const std::vector<std::string_view>& texts) const {
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (texts.size() < 2) return order;

    // Paths found in one dropped folder share that folder: keys are made of what
    // follows the last "/" all the texts share, which weighs alike in every key
    // and splits no digit run.
    std::size_t shared = texts.front().size();
    for (const std::string_view text : texts) {
        const auto mismatch = std::ranges::mismatch(texts.front().substr(0, shared), text);
        shared = static_cast<std::size_t>(mismatch.in1 - texts.front().begin());
    }
    const std::size_t slash = texts.front().substr(0, shared).rfind('/');
    const std::size_t skipped = slash == std::string_view::npos ? 0 : slash + 1;

    // Sorted by the guess, the order is the collator's exactly when every
    // neighbour follows its predecessor, equal texts in their given order: the
    // check costs one collation per text, the sort about log2(n).
    const QuickNameKeys quick(*this);
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const std::string_view text : texts) keys.push_back(quick.key(text.substr(skipped)));
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    const bool ordered = std::ranges::adjacent_find(order, [&](std::size_t a, std::size_t b) {
                             const int result = compare(texts[a], texts[b]);
                             return result > 0 || (result == 0 && a > b);
                         }) == order.end();
    if (ordered) return order;

    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return compare(texts[a], texts[b]) < 0; });
    return order;
}

} // namespace tessary::Locale
