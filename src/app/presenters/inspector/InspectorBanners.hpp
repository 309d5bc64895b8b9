#pragma once

#include "presenters/design/ColourTokens.hpp"

#include "model/QueuedFileItem.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {


// The inspector's header: the file name, its badge and what was read from it.
struct InspectorHeaderView {
    std::string fileName;
    std::optional<std::string> badgeText;
    design::Token badgeForeground = design::Token::blueChipFg;
    design::Token badgeBackground = design::Token::blueChipBg;
    std::string subtitle;
    // Said when a name the guess was read from is not UTF-8.
    std::optional<std::string> nameNote;

    bool operator==(const InspectorHeaderView&) const = default;
};
[[nodiscard]] InspectorHeaderView inspectorHeaderView(const QueuedFileItem& item);
// That the file's name, or a folder name above it, is not UTF-8 and was read as
// Windows-1252 for the details guessed from it; absent when every name is UTF-8.
[[nodiscard]] std::optional<std::string> nameEncodingNote(const std::filesystem::path& url);
// Size, duration, tracks, chapters, current title, then "Video and audio stay untouched".
[[nodiscard]] std::string headerSubtitle(const QueuedFileItem& item);

inline constexpr std::string_view readingCardText = "Reading existing details and artwork from this file…";

struct WritingCardView {
    // The step under way ("Copying the file"), which is spoken as it begins.
    std::string stage;
    // What the card shows: the step, and the bytes it has moved when it counts them.
    std::string stageText;
    std::string percentText; // "0%" … "100%"
    double progress = 0;
    std::string notice;

    bool operator==(const WritingCardView&) const = default;
};
[[nodiscard]] WritingCardView writingCardView(const QueuedFileItem& item, bool isStoppingBatch);
// The write progress as a whole percentage, halves away from zero: 0.125 gives "13%".
[[nodiscard]] std::string writePercentText(double progress);

struct FinishedBannerView {
    std::string title;
    std::string detail;
    std::filesystem::path revealPath; // the written file

    bool operator==(const FinishedBannerView&) const = default;
};
[[nodiscard]] FinishedBannerView finishedBannerView(const QueuedFileItem& item);

struct ErrorBannerView {
    std::string title;
    std::string message;
    // What "Copy Details" puts on the clipboard; absent (no copy button) without details.
    std::optional<std::string> copiedDetails;
    std::filesystem::path revealPath; // the queued file itself
    bool tryAgainEnabled = false;

    bool operator==(const ErrorBannerView&) const = default;
};
[[nodiscard]] ErrorBannerView errorBannerView(const QueuedFileItem& item, bool isWritingBatch);

// The extra-information banner's sentence; empty for films and episodes.
[[nodiscard]] std::string extraBannerText(const MediaKind& kind);
// "a trailer", "an interview", …
[[nodiscard]] std::string_view extraCategoryPhrase(ExtraCategory category) noexcept;

} // namespace tessary
