/*
 * Builds the English texts that explain why segments do not fit. reason gives a bare clause for
 * one segment, which rowSentence can turn into a sentence for a list row. leftOutSummary instead
 * joins the clauses already stored in fitProblem into one line for the whole list.
 */
#include "Skip/SkipFitWording.hpp"

#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary::SkipFitWording {

std::string_view partName(SkipKind kind) noexcept { return rawValue(kind); }

std::string reason(SkipFitReason reason, SkipKind kind) {
    const std::string word(partName(kind));
    // "credits" takes a plural verb: "the credits start past the end" but "the intro starts past
    // the end".
    const bool plural = kind == SkipKind::credits;
    switch (reason) {
    case SkipFitReason::startsPastEnd:
        return "the " + word + (plural ? " start" : " starts") + " past the end of this copy";
    case SkipFitReason::runsPastEnd:
        return "the " + word + (plural ? " run" : " runs") + " past the end of this copy";
    case SkipFitReason::noReferencePoints:
        return "this copy has no chapters or keyframe index to check timings against";
    case SkipFitReason::startDoesNotAlign:
        return "the " + word + " start doesn't line up with a chapter or scene change in this copy";
    case SkipFitReason::endDoesNotAlign:
        return "the " + word + " end doesn't line up with a chapter or scene change in this copy";
    case SkipFitReason::startAndEndDoNotAlign:
        return "the " + word + " start and end don't line up with a chapter or scene change in this copy";
    }
    return {};
}

std::string rowSentence(std::string_view text) {
    if (text.empty()) return {};
    // Splitting into code points lets a first letter of several bytes be upper-cased whole.
    const std::u32string points = Text::codePoints(text);
    std::string result = Text::uppercased(Text::fromCodePoint(points.front()));
    result += Text::fromCodePoints(std::u32string_view(points).substr(1));
    if (!result.ends_with('.')) result += '.';
    return result;
}

std::optional<std::string> leftOutSummary(const std::vector<SkipSegment>& segments) {
    std::vector<std::string> problems;
    for (const auto& segment : segments) {
        if (segment.fitProblem) problems.push_back(*segment.fitProblem);
    }
    if (problems.empty()) return std::nullopt;

    std::string text;
    // One shared reason is stated once: two equal problems among three segments give "2 of 3 left
    // out: " and that reason. As soon as one differs, every problem is listed in segment order,
    // repeats included.
    if (std::all_of(problems.begin(), problems.end(), [&](const std::string& p) { return p == problems.front(); })) {
        text = problems.front();
    } else {
        for (std::size_t i = 0; i < problems.size(); ++i) {
            if (i > 0) text += "; ";
            text += problems[i];
        }
    }
    return std::to_string(problems.size()) + " of " + std::to_string(segments.size()) + " left out: " + text + ".";
}

} // namespace tessary::SkipFitWording
