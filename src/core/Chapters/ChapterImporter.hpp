#pragma once

#include "Matroska/MatroskaChapters.hpp"
#include "Model/ChapterImport.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessary {

// How an imported chapter file lines up with a video's chapters, with warnings
// when it looks made for another cut or another frame rate.
struct ChapterImportReport {
    struct Fit {
        // Every imported chapter pairs with a file chapter.
        struct Matches {
            std::int64_t maxDifferenceMs; // the largest start difference, fractions cut off
            std::int64_t fileChapters;    // the file's visible chapters
            bool operator==(const Matches&) const = default;
        };
        // Imported chapters without a partner (all of them when the file's chapters cannot take names).
        struct DoesNotLineUp {
            std::int64_t unmatched;
            bool operator==(const DoesNotLineUp&) const = default;
        };
        // The file has no visible chapters to pair with.
        struct NoChapters {
            bool operator==(const NoChapters&) const = default;
        };

        std::variant<Matches, DoesNotLineUp, NoChapters> value;

        [[nodiscard]] static Fit matches(std::int64_t maxDifferenceMs, std::int64_t fileChapters) {
            return {Matches{maxDifferenceMs, fileChapters}};
        }
        [[nodiscard]] static Fit doesNotLineUp(std::int64_t unmatched) { return {DoesNotLineUp{unmatched}}; }
        [[nodiscard]] static Fit noChapters() { return {NoChapters{}}; }

        [[nodiscard]] bool isMatches() const noexcept { return std::holds_alternative<Matches>(value); }

        bool operator==(const Fit&) const = default;
    };

    Fit fit;
    std::vector<std::string> warnings; // user sentences

    [[nodiscard]] bool namesOnlyPossible() const noexcept { return fit.isMatches(); }

    bool operator==(const ChapterImportReport&) const = default;
};

// What an imported chapter file and the user's hand renames do to a video's
// chapters. An imported chapter pairs with a file chapter whose start is at most
// 2 seconds away; names-only imports need every chapter paired.
namespace ChapterImporter {

// The names the skip-chapter planner gives its chapters. They pair with an
// imported chapter only when no other chapter is as close.
inline constexpr std::array<std::string_view, 4> skipChapterNames{"Intro", "Recap", "Credits", "Preview"};

// One chapter name a save would change.
struct PlannedRename {
    std::int64_t index;
    std::optional<std::string> before; // absent when the file has no name or no chapter there
    std::string after;

    bool operator==(const PlannedRename&) const = default;
};

// Hand renames: a chapter's index among the first edition's top-level chapters
// (hidden ones counted) to the typed name.
using NameEdits = std::map<std::int64_t, std::string>;

// The fit of imported chapters (sorted by start) to the file's editions. Never fails.
[[nodiscard]] ChapterImportReport report(const std::vector<ImportedChapter>& imported,
                                         const std::vector<ChapterEdition>& existing,
                                         std::optional<std::uint64_t> durationNs);

// For each imported chapter in order, the index of its partner among the file chapters, if any.
[[nodiscard]] std::vector<std::optional<std::size_t>> match(const std::vector<ImportedChapter>& imported,
                                                            const std::vector<ChapterAtom>& fileChapters);

// The editions after the import; absent when it changes nothing or cannot be applied.
[[nodiscard]] std::optional<std::vector<ChapterEdition>> apply(const ChapterImport& chapterImport,
                                                               const std::vector<ChapterEdition>& existing);

// The editions after the hand renames; absent when nothing changes or they cannot be applied.
[[nodiscard]] std::optional<std::vector<ChapterEdition>> applyNameEdits(const NameEdits& nameEdits,
                                                                        const std::vector<ChapterEdition>& existing);

// The chapters after a save's pending import and then its hand renames.
struct PendingChanges {
    std::vector<ChapterEdition> editions; // the file's own when nothing changed
    bool changed = false;                 // the import or the renames changed something
    bool imported = false;                // the import changed something
    bool replaces = false;                // ... and it replaced the file's chapters

    bool operator==(const PendingChanges&) const = default;
};

// The import, then the renames, each applied only when it can be; what a save writes
// before any skip markers.
[[nodiscard]] PendingChanges applyPending(const std::optional<ChapterImport>& chapterImport,
                                          const std::optional<NameEdits>& nameEdits,
                                          const std::vector<ChapterEdition>& existing);

// The names of the first edition that the pending changes give new names (every
// chapter of an import that replaces), in chapter order. Empty for nested chapters.
[[nodiscard]] std::vector<PlannedRename> renames(const std::vector<ChapterEdition>& existing,
                                                 const PendingChanges& changes);

// How many names plannedRenames lists, counted in place: no chapter is copied.
// No typed names is an empty map.
[[nodiscard]] std::size_t plannedRenameCount(const std::optional<ChapterImport>& chapterImport,
                                             const NameEdits& nameEdits, const std::vector<ChapterEdition>& existing);

// The names a save would change, by running the import and then the renames as a save does.
[[nodiscard]] std::vector<PlannedRename> plannedRenames(const std::optional<ChapterImport>& chapterImport,
                                                        const std::optional<NameEdits>& nameEdits,
                                                        const std::vector<ChapterEdition>& existing);

} // namespace ChapterImporter

} // namespace tessary
