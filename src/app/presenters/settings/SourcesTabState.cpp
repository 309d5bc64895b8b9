/*
 * Works out what the Sources tab and the key guide show from the key's status, the typed text and
 * the last test result. Both places share one result-row builder and the same rule for a blank
 * field, differing in wording and in which buttons they offer. Edits of the key field are sorted
 * into clear, store or keep, and the card's badge relies on that same sorting to tell whether a
 * failed test concerns the stored key.
 */
#include "presenters/settings/SourcesTabState.hpp"

#include "model/MetadataLanguageOption.hpp"

#include "Model/ByteCountText.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBKey.hpp"

#include <type_traits>

namespace tessary::settings {

using design::Token;

std::optional<KeyResultRow> keyResultRow(const KeyTestResult& result, KeyResultPlace place) {
    // The visitor names its return type because the branches return different things, a row or
    // nullopt. The branch is picked at compile time for each alternative, so state.text is only
    // touched where it exists.
    return std::visit(
        [place](const auto& state) -> std::optional<KeyResultRow> {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, KeyTestResult::Passed>) {
                return KeyResultRow{.kind = KeyResultRow::Kind::passed,
                                    .text = place == KeyResultPlace::guide
                                                ? state.text + " Your personal key is ready to use."
                                                : state.text,
                                    .symbol = "check_circle-fill",
                                    .colour = Token::ok,
                                    .cardLine = Token::okLine,
                                    .cardFill = Token::okBg};
            } else if constexpr (std::is_same_v<State, KeyTestResult::Failed>) {
                return KeyResultRow{.kind = KeyResultRow::Kind::failed,
                                    .text = state.text,
                                    .symbol = "cancel-fill",
                                    .colour = Token::bad,
                                    .cardLine = Token::badLine,
                                    .cardFill = Token::delBg,
                                    .cardFillOpacity = 0.6};
            } else if constexpr (std::is_same_v<State, KeyTestResult::Testing>) {
                // Symbol and colours stay at the struct's defaults; the empty symbol is what calls
                // for a spinner.
                return KeyResultRow{.kind = KeyResultRow::Kind::testing,
                                    .text = place == KeyResultPlace::guide ? "Checking key with TMDB…"
                                                                           : "Checking key…"};
            } else {
                // Whatever is not passed, failed or testing gives no row.
                return std::nullopt;
            }
        },
        result.value);
}

namespace {

bool isTesting(const KeyTestResult& result) { return std::holds_alternative<KeyTestResult::Testing>(result.value); }

bool isBlank(const std::string& text) { return Text::trimmingWhitespaceAndNewlines(text).empty(); }

} // namespace

KeyCardState keyCardState(bool keyStatusIsReady, const std::string& keyStatusLabel, bool usesOwnKey,
                          const std::string& personalKeyDraft, const KeyTestResult& result) {
    KeyCardState state;
    if (keyStatusIsReady) {
        state.badgeText = keyStatusLabel;
        // A well-formed draft is the stored key, so its failed test is the key in
        // use failing; a malformed draft was never stored and says nothing of it.
        const bool inUseFailed = usesOwnKey && std::holds_alternative<KeyTestResult::Failed>(result.value) &&
                                 keyFieldEdit(personalKeyDraft).kind == KeyFieldEdit::Kind::store;
        // The badge keeps the ready text and changes colour only. With a failed test and
        // usesOwnKey off, it stays in the ok colours, since the personal key is not the one in
        // use.
        if (inUseFailed) {
            state.badgeForeground = Token::warnText;
            state.badgeBackground = Token::warnBg;
        }
    } else {
        state.badgeText = "Key needed";
        state.badgeForeground = Token::warnText;
        state.badgeBackground = Token::warnBg;
        state.statusSentence = keyStatusLabel;
    }
    state.testBusy = isTesting(result);
    // Reads testBusy, so that must be set first. A draft of spaces or line breaks counts as blank,
    // and a malformed draft can still be tested.
    state.testEnabled = !isBlank(personalKeyDraft) && !state.testBusy;
    state.result = keyResultRow(result, KeyResultPlace::card);
    return state;
}

KeyFieldEdit keyFieldEdit(const std::string& text) {
    std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return {.kind = KeyFieldEdit::Kind::clear};
    }
    // The parser is used purely as a check: its result is dropped and an exception means the text
    // is not well formed. A half-typed key therefore gives keep, leaving the stored key alone
    // while the user types.
    try {
        (void)TMDBKey::parse(trimmed);
    } catch (const std::exception&) {
        return {.kind = KeyFieldEdit::Kind::keep};
    }
    // The trimmed text is moved out only now, after the parser has read it.
    return {.kind = KeyFieldEdit::Kind::store, .trimmed = std::move(trimmed)};
}

std::string ownKeySubtitle(bool hasBuiltInKey) {
    return hasBuiltInKey ? "Stored in your keyring and used instead of Tessary's built-in key."
                         : "Stored in your keyring and used for TMDB lookups.";
}

std::string guideStepOneTitle() { return "Sign in or create a free account at " + std::string(tmdbHost); }

std::string guideOpenSettingsTooltip() {
    return "Opens " + std::string(tmdbHost) + "/settings/api in your browser";
}

KeyGuideButtons keyGuideButtons(const std::string& input, const KeyTestResult& result) {
    const bool filled = !isBlank(input);
    // Save needs only some text, so it stays enabled during a running test and after a failed one.
    return {.testEnabled = filled && !isTesting(result), .testBusy = isTesting(result), .saveEnabled = filled};
}

std::string cacheSizeLine(std::uint64_t bytes) {
    return bytes == 0 ? std::string("Cache is empty") : ByteCountText::fileStyle(bytes) + " cached locally";
}

std::vector<LanguageMenuEntry> languageMenu() {
    std::vector<LanguageMenuEntry> entries;
    for (const auto& option : MetadataLanguageOption::pinned()) {
        entries.push_back({.code = option.code, .name = option.name});
    }
    // The separator is added even if one of the two groups is empty; its code and name stay empty,
    // so readers must check isSeparator before using an entry.
    entries.push_back({.isSeparator = true});
    for (const auto& option : MetadataLanguageOption::others()) {
        entries.push_back({.code = option.code, .name = option.name});
    }
    return entries;
}

std::string skipDBCredit(std::string_view skipDBAddress) {
    // If no host can be read from the address, the whole address is shown between the brackets
    // instead.
    const std::string host = WebAddress::host(skipDBAddress).value_or(std::string(skipDBAddress));
    return "Timings from SkipDB (" + host + "), community data under the Open Database Licence (ODbL 1.0).";
}

} // namespace tessary::settings
