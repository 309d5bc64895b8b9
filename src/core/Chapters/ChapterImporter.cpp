/*
 * Pairs imported chapters with a video's own by start time and works out the fit report, the new
 * editions and the list of renames. apply and applyNameEdits work on copies and return nullopt
 * when they refuse or change nothing; applyPending chains them, and renames compares its outcome
 * with the file's editions. plannedRenameCount reaches the same number by its own route, so a
 * change to the pairing, naming or refusal rules must be made there too. Imported chapters are
 * expected in order of start, since the warnings take the last one as the latest.
 */
#include "Chapters/ChapterImporter.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Platform/Text.hpp"
#include "Skip/SkipChapterPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace tessary::ChapterImporter {
namespace {

// The limit is inclusive: a gap of exactly 2 s still pairs.
constexpr std::uint64_t pairingToleranceNs = 2'000'000'000;

// Takes the smaller from the larger, because an unsigned difference below zero would wrap to a
// huge gap.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : b - a; }

// An exact, case-sensitive comparison; a chapter without a name does not count as a skip chapter.
bool isSkipChapterName(const std::optional<std::string>& name) {
    return name && std::find(skipChapterNames.begin(), skipChapterNames.end(), *name) != skipChapterNames.end();
}

// Names enter the chapters here, from a chapter file or typed by hand; they are
// stored as the file reads them back (NFC, without the trailing zero bytes that a
// Matroska string reads as padding), so that the written chapters verify.
std::string chapterName(std::string_view text) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return Text::nfc(text);
}

// Looks through every edition, not just the first: one nested atom anywhere makes apply and
// applyNameEdits refuse and leaves no renames to list.
bool hasNestedChapters(const std::vector<ChapterEdition>& editions) {
    return std::any_of(editions.begin(), editions.end(), [](const ChapterEdition& edition) {
        return std::any_of(edition.atoms.begin(), edition.atoms.end(),
                           [](const ChapterAtom& atom) { return atom.hasNestedAtoms; });
    });
}

// Positions, among its atoms, of the visible top-level chapters of a file's only
// edition; none when the file has no edition or several.
std::vector<std::size_t> visibleIndices(const std::vector<ChapterEdition>& editions) {
    // Positions rather than copies, so that a caller can write back into the full atom list. With
    // the second of three atoms hidden the result is {0, 2}.
    std::vector<std::size_t> indices;
    if (editions.size() != 1) return indices;
    const auto& atoms = editions.front().atoms;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!atoms[i].isHidden) indices.push_back(i);
    }
    return indices;
}

// Indices are not checked, so they must come from the same atom list, as those of visibleIndices
// do.
std::vector<ChapterAtom> atomsAt(const std::vector<ChapterAtom>& atoms, const std::vector<std::size_t>& indices) {
    std::vector<ChapterAtom> result;
    result.reserve(indices.size());
    for (const auto i : indices) result.push_back(atoms[i]);
    return result;
}

// A duration as whole minutes, halves rounded up: "1 minute", "15 minutes".
std::string minutes(std::uint64_t ns) {
    // 90 seconds is 1.5 and gives "2 minutes"; 29 seconds gives "0 minutes".
    const auto count = static_cast<std::int64_t>(std::round(static_cast<double>(ns) / 60'000'000'000.0));
    return count == 1 ? "1 minute" : std::to_string(count) + " minutes";
}

// Needs at least one imported chapter, because back() is read below; report checks that before
// calling. Chapters past the end are reported ahead of a list that stops too early, so at most one
// of the two warnings comes out.
std::optional<std::string> lengthWarning(const std::vector<ImportedChapter>& imported, std::uint64_t durationNs) {
    using SkipChapterPlanner::clock;
    std::int64_t pastEnd = 0;
    const ImportedChapter* firstPastEnd = nullptr;
    for (const auto& chapter : imported) {
        // A chapter starting exactly at the film's end counts as past it.
        if (chapter.startNs < durationNs) continue;
        if (!firstPastEnd) firstPastEnd = &chapter;
        ++pastEnd;
    }
    if (firstPastEnd) {
        return (pastEnd == 1 ? std::string("1 chapter starts") : std::to_string(pastEnd) + " chapters start") +
               " after the film ends (from " + clock(firstPastEnd->startNs) + "; the film is " + clock(durationNs) +
               " long). They're probably for a longer cut.";
    }
    const std::uint64_t lastStart = imported.back().startNs;
    // Cannot wrap: with no chapter past the end, the last start is below the duration. A 6000 s
    // film whose last chapter starts at 5000 s leaves 1000 s, over the fixed 900 s, and warns. A
    // 10800 s film is allowed 12 * 108 = 1296 s. Both limits meet at 7500 s, where 12 % is 900 s.
    const std::uint64_t gap = durationNs - lastStart;
    // A fixed quarter of an hour for films under about two hours, 12 % of longer ones.
    const bool tooEarly = durationNs <= 7'499'999'999'999 ? gap > 900'000'000'000 : gap > 12 * (durationNs / 100);
    if (!tooEarly) return std::nullopt;
    return "The chapters stop at " + clock(lastStart) + ", " + minutes(gap) +
           " before the film ends. They may be for a shorter cut.";
}

// Chapters made for a 24 fps film run 4 % shorter in a 25 fps release, and the other way round.
std::optional<std::string> frameRateWarning(const std::vector<ImportedChapter>& imported,
                                            const std::vector<ChapterAtom>& visible) {
    std::vector<const ChapterAtom*> fileChapters;
    for (const auto& atom : visible) {
        // New chapters with a skip type are left out, as an imported list would not be expected to
        // match them in number.
        if (!(atom.isNew() && atom.skipType)) fileChapters.push_back(&atom);
    }
    // Only the two last starts are compared below, which means something only when both lists have
    // the same number of chapters. The check also keeps both back() calls off empty lists.
    if (fileChapters.empty() || fileChapters.size() != imported.size()) return std::nullopt;
    const std::uint64_t lastImported = imported.back().startNs;
    const std::uint64_t lastFile = fileChapters.back()->startNs;
    // A zero start gives no usable ratio, and as the divisor it would be a division by zero.
    if (lastImported == 0 || lastFile == 0) return std::nullopt;
    const double ratio = static_cast<double>(lastImported) / static_cast<double>(lastFile);
    // For example, a last imported start of 5754 s against 6000 s in the file gives 0.959, inside
    // the tolerance.
    if (std::abs(ratio - 0.9590409590409591) < 0.004) {
        return "The times run about 4% short of the file's, like a PAL (25 fps) release of a 24 fps film.";
    }
    // The opposite case: 6256 s against 6000 s gives about 1.0427.
    if (std::abs(ratio - 1.0427083333333333) < 0.004) {
        return "The times run about 4% long against the file's: the file looks like a PAL (25 fps) release.";
    }
    return std::nullopt;
}

// For each imported chapter in order, the position in places of its partner among
// those atoms, if any: the free chapter within 2 seconds that the planner did not
// name, then the closest, then the first in places. The places are looked up by
// their starts, so a file of many chapters is paired without comparing every
// chapter with every other.
std::vector<std::optional<std::size_t>> matchAt(const std::vector<ImportedChapter>& imported,
                                                const std::vector<ChapterAtom>& atoms,
                                                const std::vector<std::size_t>& places) {
    // Goes through two lists: a position in places leads to an atom index, and that to the start.
    const auto start = [&](std::size_t position) { return atoms[places[position]].startNs; };
    std::vector<std::size_t> byStart(places.size());
    std::iota(byStart.begin(), byStart.end(), std::size_t{0});
    // Sorts positions and leaves places alone, so the partners returned are still positions in the
    // caller's order.
    std::ranges::stable_sort(byStart, [&](std::size_t a, std::size_t b) { return start(a) < start(b); });
    std::vector<bool> taken(places.size(), false);
    std::vector<std::optional<std::size_t>> partners;
    partners.reserve(imported.size());
    for (const auto& chapter : imported) {
        // Clamped at zero, since a chapter starting at 1.5 s would otherwise wrap to a huge lower
        // bound and find no partner.
        const std::uint64_t low = chapter.startNs < pairingToleranceNs ? 0 : chapter.startNs - pairingToleranceNs;
        // A binary search, which relies on byStart being sorted by the same start values.
        auto candidate = std::ranges::partition_point(byStart, [&](std::size_t p) { return start(p) < low; });
        std::optional<std::size_t> best;
        bool bestSkipNamed = false;
        std::uint64_t bestDistance = 0;
        for (; candidate != byStart.end(); ++candidate) {
            const std::size_t position = *candidate;
            const std::uint64_t gap = distance(start(position), chapter.startNs);
            // Only a start after the chapter may end the scan: the starts that follow are at least
            // as late, so none of them can be in range either.
            if (start(position) > chapter.startNs && gap > pairingToleranceNs) break;
            // Each file chapter is given out once, in the order of the imported chapters, and is
            // not taken back. With file chapters at 9 s and 11 s, an import at 10.5 s takes 11 s,
            // and a following one at 11 s is left with 9 s.
            if (taken[position] || gap > pairingToleranceNs) continue;
            const bool skipNamed = isSkipChapterName(atoms[places[position]].name);
            // false sorts before true, so the skip name weighs more than the gap: an ordinary
            // chapter 1.9 s away beats an "Intro" 0.1 s away. Position comes last and settles
            // equal gaps.
            if (!best || std::tuple(skipNamed, gap, position) < std::tuple(bestSkipNamed, bestDistance, *best)) {
                best = position;
                bestSkipNamed = skipNamed;
                bestDistance = gap;
            }
        }
        if (best) taken[*best] = true;
        // Pushed even when empty, so that partners[i] belongs to imported[i].
        partners.push_back(best);
    }
    return partners;
}

// The name an import gives a chapter, and the name typed for one: absent when the
// import leaves the chapter's own.
std::optional<std::string> importedName(const ImportedChapter& chapter) {
    // A blank name becomes nullopt, which keeps a names-only import from erasing a name the file
    // already has.
    std::string name = chapterName(Text::trimmingWhitespace(chapter.name));
    return name.empty() ? std::nullopt : std::optional(std::move(name));
}
// Unlike an imported name, a blank typed one is replaced by a numbered default. The index counts
// from zero, so clearing the name at index 0 gives "Chapter 1".
std::string typedName(std::int64_t index, const std::string& typed) {
    std::string name = chapterName(Text::trimmingWhitespaceAndNewlines(typed));
    return name.empty() ? "Chapter " + std::to_string(index + 1) : name;
}

} // namespace

std::vector<std::optional<std::size_t>> match(const std::vector<ImportedChapter>& imported,
                                              const std::vector<ChapterAtom>& fileChapters) {
    // Every position stands for itself here, so the partners found index fileChapters directly.
    std::vector<std::size_t> all(fileChapters.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return matchAt(imported, fileChapters, all);
}

// The length warning is worked out before any early return, so it is reported whatever the fit
// turns out to be.
ChapterImportReport report(const std::vector<ImportedChapter>& imported, const std::vector<ChapterEdition>& existing,
                           std::optional<std::uint64_t> durationNs) {
    ChapterImportReport result{.fit = ChapterImportReport::Fit::noChapters(), .warnings = {}};
    const auto visible = existing.size() == 1 ? atomsAt(existing.front().atoms, visibleIndices(existing))
                                              : std::vector<ChapterAtom>{};

    if (durationNs && !imported.empty()) {
        if (auto warning = lengthWarning(imported, *durationNs)) result.warnings.push_back(std::move(*warning));
    }
    // These are the cases in which a names-only apply refuses, so every imported chapter is
    // counted as unmatched without trying to pair it.
    if (existing.size() > 1 || (existing.size() == 1 && existing.front().isOrdered)) {
        result.warnings.emplace_back(
            "This file has more than one set of chapters or ordered chapters, so Tessary can only replace them.");
        result.fit = ChapterImportReport::Fit::doesNotLineUp(static_cast<std::int64_t>(imported.size()));
        return result;
    }
    // Leaves the noChapters fit set at the start.
    if (visible.empty()) return result;

    const auto partners = match(imported, visible);
    const auto unmatched = std::count(partners.begin(), partners.end(), std::nullopt);
    // The frame rate is questioned only once pairing has failed; chapters that all pair within 2
    // seconds get no such warning.
    if (unmatched > 0) {
        if (auto warning = frameRateWarning(imported, visible)) result.warnings.push_back(std::move(*warning));
        result.fit = ChapterImportReport::Fit::doesNotLineUp(static_cast<std::int64_t>(unmatched));
        return result;
    }
    std::uint64_t maxDifference = 0;
    // Every partner is present once unmatched is zero, so they can be dereferenced here.
    for (std::size_t i = 0; i < imported.size(); ++i) {
        maxDifference = std::max(maxDifference, distance(imported[i].startNs, visible[*partners[i]].startNs));
    }
    // Whole milliseconds by integer division: 1'999'999 ns is reported as 1 ms.
    result.fit = ChapterImportReport::Fit::matches(static_cast<std::int64_t>(maxDifference / 1'000'000),
                                                   static_cast<std::int64_t>(visible.size()));
    return result;
}

std::optional<std::vector<ChapterEdition>> apply(const ChapterImport& chapterImport,
                                                 const std::vector<ChapterEdition>& existing) {
    // Refuses nested chapters in both modes, before looking at what the import would do.
    if (hasNestedChapters(existing)) return std::nullopt;

    switch (chapterImport.mode) {
    case ChapterImportMode::namesOnly: {
        if (existing.size() != 1 || existing.front().isOrdered) return std::nullopt;
        const ChapterEdition& edition = existing.front();
        const auto visible = visibleIndices(existing);
        // Pairs against the full atom list through the visible positions, so hidden chapters are
        // neither matched nor lost.
        const auto partners = matchAt(chapterImport.chapters, edition.atoms, visible);
        // All or nothing: a single imported chapter without a partner refuses the whole import.
        if (std::find(partners.begin(), partners.end(), std::nullopt) != partners.end()) return std::nullopt;

        std::vector<ChapterAtom> atoms = edition.atoms;
        bool changed = false;
        for (std::size_t i = 0; i < chapterImport.chapters.size(); ++i) {
            std::optional<std::string> name = importedName(chapterImport.chapters[i]);
            // A partner is a position in visible, which in turn gives the atom's index. With atom
            // 0 hidden, partner 0 is visible[0] = 1 and so atoms[1].
            ChapterAtom& partner = atoms[visible[*partners[i]]];
            if (!name || partner.name == name) continue;
            partner.name = std::move(name);
            // Only a chapter that is not new is flagged as renamed; a new one just takes the name.
            if (!partner.isNew()) partner.isRenamed = true;
            changed = true;
        }
        if (!changed) return std::nullopt;
        return std::vector<ChapterEdition>{ChapterEdition{
            .uid = edition.uid,
            .isOrdered = false,
            .isDefault = edition.isDefault,
            .isHidden = edition.isHidden,
            .atoms = std::move(atoms),
            .otherChildren = edition.otherChildren,
        }};
    }
    // Needs no pairing, so it also works for a file with no edition, several or an ordered one.
    case ChapterImportMode::replace: {
        // The first edition's own data carries over, except the ordered flag: the new chapters play in order.
        ChapterEdition edition;
        if (!existing.empty()) {
            for (const auto& child : existing.front().otherChildren) {
                // A child whose ID cannot be read is kept, since only a recognised ordered flag is
                // dropped.
                const auto id = EBMLCodec::readElementID(child, 0);
                if (id && id->id == MatroskaID::editionFlagOrdered) continue;
                edition.otherChildren.push_back(child);
            }
        }
        // The UID and flags carry over only from a sole edition. With several, the new edition
        // keeps its default values, though the first one's other children were still copied above.
        if (existing.size() == 1) {
            edition.uid = existing.front().uid;
            edition.isDefault = existing.front().isDefault;
            edition.isHidden = existing.front().isHidden;
        }
        // Numbered by place in the import, not by how many names are missing: a blank third
        // chapter becomes "Chapter 3".
        for (std::size_t i = 0; i < chapterImport.chapters.size(); ++i) {
            const auto& chapter = chapterImport.chapters[i];
            std::string name = chapterName(Text::trimmingWhitespace(chapter.name));
            if (name.empty()) name = "Chapter " + std::to_string(i + 1);
            edition.atoms.push_back(ChapterAtom{
                .uid = MatroskaChapterCodec::newUID(), .startNs = chapter.startNs, .name = std::move(name)});
        }
        return std::vector<ChapterEdition>{std::move(edition)};
    }
    }
    return std::nullopt;
}

std::optional<std::vector<ChapterEdition>> applyNameEdits(const NameEdits& nameEdits,
                                                          const std::vector<ChapterEdition>& existing) {
    // Several editions or an ordered one are no obstacle here, unlike in a names-only import; the
    // edits go to the first edition.
    if (nameEdits.empty() || existing.empty() || hasNestedChapters(existing)) return std::nullopt;
    std::vector<ChapterEdition> editions = existing;
    auto& atoms = editions.front().atoms;
    bool changed = false;
    for (const auto& [index, typed] : nameEdits) {
        // An index outside the edition is skipped and the other edits still apply. Negative values
        // are ruled out before the cast to unsigned.
        if (index < 0 || static_cast<std::uint64_t>(index) >= atoms.size()) continue;
        std::string name = typedName(index, typed);
        ChapterAtom& atom = atoms[static_cast<std::size_t>(index)];
        // Compared after trimming and defaulting, so retyping the present name with extra spaces
        // is no change.
        if (atom.name == name) continue;
        atom.name = std::move(name);
        if (!atom.isNew()) atom.isRenamed = true;
        changed = true;
    }
    if (!changed) return std::nullopt;
    return editions;
}

PendingChanges applyPending(const std::optional<ChapterImport>& chapterImport,
                            const std::optional<NameEdits>& nameEdits, const std::vector<ChapterEdition>& existing) {
    // Starts from the file's own editions, so a refused import leaves them for the renames to work
    // on.
    PendingChanges changes{.editions = existing};
    if (chapterImport) {
        // The qualified name matters: the arguments also bring namespace std into lookup, where
        // std::apply could be chosen over this function.
        if (auto imported = ChapterImporter::apply(*chapterImport, changes.editions)) {
            changes.editions = std::move(*imported);
            changes.changed = true;
            changes.imported = true;
            // Set only after the import has been applied, because renames relies on it to list
            // every chapter.
            changes.replaces = chapterImport->mode == ChapterImportMode::replace;
        }
    }
    if (nameEdits && !nameEdits->empty()) {
        // Runs on the imported result, so typed indices refer to the chapters after the import and
        // a typed name wins over an imported one.
        if (auto renamed = applyNameEdits(*nameEdits, changes.editions)) {
            changes.editions = std::move(*renamed);
            changes.changed = true;
        }
    }
    return changes;
}

std::vector<PlannedRename> renames(const std::vector<ChapterEdition>& existing, const PendingChanges& changes) {
    if (hasNestedChapters(existing) || changes.editions.empty()) return {};
    // A lasting empty list for the reference below to bind to when the file has no edition.
    static const std::vector<ChapterAtom> noAtoms;
    const auto& before = existing.empty() ? noAtoms : existing.front().atoms;
    const auto& after = changes.editions.front().atoms;
    std::vector<PlannedRename> result;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool fileHasChapter = i < before.size();
        // Atoms are compared by index, which holds because names-only imports and typed names keep
        // their number and order. After a replacement each chapter is listed, even under an
        // unchanged name; if three replace two, the third has no name before.
        if (!changes.replaces && (!fileHasChapter || before[i].name == after[i].name)) continue;
        result.push_back({
            .index = static_cast<std::int64_t>(i),
            .before = fileHasChapter ? before[i].name : std::nullopt,
            .after = after[i].name.value_or("Chapter " + std::to_string(i + 1)),
        });
    }
    return result;
}

std::size_t plannedRenameCount(const std::optional<ChapterImport>& chapterImport, const NameEdits& nameEdits,
                               const std::vector<ChapterEdition>& existing) {
    // As applyPending and renames do, step for step, but reading the chapters in place.
    if (hasNestedChapters(existing)) return 0;
    // An import that replaces always applies, and every chapter it brings counts.
    if (chapterImport && chapterImport->mode == ChapterImportMode::replace) return chapterImport->chapters.size();
    // Without an edition a names-only import and typed names both change nothing.
    if (existing.empty()) return 0;
    const std::vector<ChapterAtom>& atoms = existing.front().atoms;
    // Used below only to ask whether a chapter has a typed name.
    const auto typedAt = [&](std::size_t index) {
        const auto typed = nameEdits.find(static_cast<std::int64_t>(index));
        return typed == nameEdits.end() ? nullptr : &*typed;
    };
    std::size_t count = 0;
    // Names-only: only when every imported chapter pairs; a typed name goes over the imported one.
    if (chapterImport && existing.size() == 1 && !existing.front().isOrdered) {
        const auto visible = visibleIndices(existing);
        const auto partners = matchAt(chapterImport->chapters, atoms, visible);
        // An import that does not fully pair adds nothing, but the typed names are still counted
        // below.
        if (std::find(partners.begin(), partners.end(), std::nullopt) == partners.end()) {
            for (std::size_t i = 0; i < partners.size(); ++i) {
                const std::size_t index = visible[*partners[i]];
                // Left to the loop over typed names, so that a chapter with both an imported and a
                // typed name is not counted twice.
                if (typedAt(index)) continue;
                const auto name = importedName(chapterImport->chapters[i]);
                if (name && atoms[index].name != name) ++count;
            }
        }
    }
    for (const auto& [index, typed] : nameEdits) {
        if (index < 0 || static_cast<std::uint64_t>(index) >= atoms.size()) continue;
        // Compared with the file's name, not the imported one: typing "A" for a chapter the file
        // calls "A" counts nothing, even if the import would have named it "B".
        if (atoms[static_cast<std::size_t>(index)].name != typedName(index, typed)) ++count;
    }
    return count;
}

std::vector<PlannedRename> plannedRenames(const std::optional<ChapterImport>& chapterImport,
                                          const std::optional<NameEdits>& nameEdits,
                                          const std::vector<ChapterEdition>& existing) {
    // The same editions serve as the starting point and as the names to compare with.
    return renames(existing, applyPending(chapterImport, nameEdits, existing));
}

} // namespace tessary::ChapterImporter
