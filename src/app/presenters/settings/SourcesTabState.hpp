#pragma once

#include "model/ModelRecords.hpp"
#include "presenters/design/ColourTokens.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Sources tab and the key guide sheet, without widgets: the TMDB card's
// badge, sentence, test button and result row, what an edit of the key field
// does, the guide's texts and buttons, the cache line and the language menu.
namespace tessary::settings {

// The result row under a key field. Absent while the test result is idle.
struct KeyResultRow {
    enum class Kind { passed, failed, testing };
    Kind kind = Kind::testing;
    std::string text;
    std::string symbol;           // empty while testing: a spinner instead
    design::Token colour = design::Token::text3;
    design::Token cardLine = design::Token::cardLine; // the guide draws the row as a card
    design::Token cardFill = design::Token::subtle;
    double cardFillOpacity = 1.0;

    bool operator==(const KeyResultRow&) const = default;
};

// Where the row is shown: the card's row is terse; the guide's names TMDB while
// testing and adds that a working key is ready.
enum class KeyResultPlace { card, guide };
[[nodiscard]] std::optional<KeyResultRow> keyResultRow(const KeyTestResult& result, KeyResultPlace place);

struct KeyCardState {
    std::string badgeText;
    design::Token badgeForeground = design::Token::ok;
    design::Token badgeBackground = design::Token::okBg;
    std::optional<std::string> statusSentence; // only while no key is ready
    bool testEnabled = false;
    bool testBusy = false; // a spinner in place of the test button's symbol
    std::optional<KeyResultRow> result;

    bool operator==(const KeyCardState&) const = default;
};

// usesOwnKey: the personal key is the one in use (the preference is on). A
// ready personal key whose last test failed is not shown as fine: the badge
// keeps its text in the warning colours while the result row says why.
[[nodiscard]] KeyCardState keyCardState(bool keyStatusIsReady, const std::string& keyStatusLabel, bool usesOwnKey,
                                        const std::string& personalKeyDraft, const KeyTestResult& result);

// The subtitle of "Use my own key": the key it replaces only when this build ships one.
[[nodiscard]] std::string ownKeySubtitle(bool hasBuiltInKey);

// What a new text of the card's key field asks for: blank deletes the stored
// key, a well-formed key (trimmed) is stored, anything else is left alone.
struct KeyFieldEdit {
    enum class Kind { clear, store, keep };
    Kind kind = Kind::keep;
    std::string trimmed;

    bool operator==(const KeyFieldEdit&) const = default;
};
[[nodiscard]] KeyFieldEdit keyFieldEdit(const std::string& text);

// The key guide sheet.
inline constexpr std::string_view tmdbHost = "www.themoviedb.org";
inline constexpr std::string_view tmdbAPISettingsAddress = "https://www.themoviedb.org/settings/api";
[[nodiscard]] std::string guideStepOneTitle();
[[nodiscard]] std::string guideOpenSettingsTooltip();

struct KeyGuideButtons {
    bool testEnabled = false;
    bool testBusy = false;
    bool saveEnabled = false;

    bool operator==(const KeyGuideButtons&) const = default;
};
[[nodiscard]] KeyGuideButtons keyGuideButtons(const std::string& input, const KeyTestResult& result);

// The cache card's first line: the size as a file manager writes it and
// " cached locally", or "Cache is empty".
[[nodiscard]] std::string cacheSizeLine(std::uint64_t bytes);

// The metadata-language menu: the two pinned entries, a separator, the others.
struct LanguageMenuEntry {
    bool isSeparator = false;
    std::string code;
    std::string name;

    bool operator==(const LanguageMenuEntry&) const = default;
};
[[nodiscard]] std::vector<LanguageMenuEntry> languageMenu();

// "Timings from SkipDB (<host>), community data under …", naming the host of
// the address SkipDB is asked at.
[[nodiscard]] std::string skipDBCredit(std::string_view skipDBAddress);

} // namespace tessary::settings
