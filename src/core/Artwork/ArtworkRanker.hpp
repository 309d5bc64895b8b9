#pragma once

#include "Model/ArtworkCandidate.hpp"
#include "Model/ArtworkSlotKind.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which online pictures fit a slot and in which order they are offered: the
// library language first (for backgrounds, pictures without text), then
// resolution, votes, size and finally the address, so that the same candidates
// always come out in the same order. Only a candidate's address, language, size
// and votes are read; its own slot field is not: the slot argument counts.
namespace tessary::ArtworkRanker {

// The candidate fits the slot's shape and format. isEpisodeStill plays no part
// here; it is taken so that every entry point reads alike.
[[nodiscard]] bool isAccepted(const ArtworkCandidate& candidate, ArtworkSlotKind slot, bool isEpisodeStill);

// The candidate is more than 1 % off the slot's shape (never for the slots
// without a shape).
[[nodiscard]] bool needsCropping(const ArtworkCandidate& candidate, ArtworkSlotKind slot);

// The accepted candidates, best first.
[[nodiscard]] std::vector<ArtworkCandidate> rank(const std::vector<ArtworkCandidate>& candidates, ArtworkSlotKind slot,
                                                 std::string_view libraryLanguage,
                                                 const std::optional<std::string>& originalLanguage,
                                                 bool isEpisodeStill);

// Every usable candidate (a size, not SVG, PNG for clear logos and disc art):
// the accepted ones ranked, then the others ranked.
[[nodiscard]] std::vector<ArtworkCandidate> rankForPicker(const std::vector<ArtworkCandidate>& candidates,
                                                          ArtworkSlotKind slot, std::string_view libraryLanguage,
                                                          const std::optional<std::string>& originalLanguage,
                                                          bool isEpisodeStill);

[[nodiscard]] std::optional<ArtworkCandidate> best(const std::vector<ArtworkCandidate>& from, ArtworkSlotKind slot,
                                                   std::string_view libraryLanguage,
                                                   const std::optional<std::string>& originalLanguage,
                                                   bool isEpisodeStill);

// The caption of a picture's language in a locale: "No text" for none, else the
// language's name with each word capitalised, else the code upper-cased.
[[nodiscard]] std::string languageDisplayLabel(const std::optional<std::string>& code, std::string_view localeTag);

// The ranking's keys one by one.

// The two reference languages of one ranking: the library language's two-letter
// code, and the original language trimmed and lower-cased (absent when blank).
struct Languages {
    std::string library;
    std::optional<std::string> original;

    Languages(std::string_view libraryLanguage, const std::optional<std::string>& originalLanguage);
    bool operator==(const Languages&) const = default;
};

// 0 to 4: how well the picture's text language suits the slot.
[[nodiscard]] int languageScore(const std::optional<std::string>& language, ArtworkSlotKind slot,
                                const Languages& langs, bool isEpisodeStill);
// 0, 1 or 2 by the short side (the width for clear logos and banners).
[[nodiscard]] int resolutionTier(const ArtworkCandidate& candidate, ArtworkSlotKind slot, bool isEpisodeStill);
// average × ln(count + 1); 0 without votes.
[[nodiscard]] double bayesianVoteScore(const ArtworkCandidate& candidate);

} // namespace tessary::ArtworkRanker
