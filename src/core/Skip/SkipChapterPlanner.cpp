/*
 * Turns timed skip segments into a chapter edition a player can skip by. The plan function filters
 * and sorts the segments, turns down editions of a shape it does not handle, and passes the
 * segments one by one to a Planner. That object edits a working copy of the atoms, so a later
 * segment sees what an earlier one changed, and gathers a readable note for its changes. Once all
 * segments are handled, gaps in a file without chapters are filled, the list is sorted and given
 * up, and the notes are taken, in that order. The naming helpers decide what the chapter after a
 * skipped part is called.
 */
#include "Skip/SkipChapterPlanner.hpp"

#include "Matroska/MatroskaChapterCodec.hpp"
#include "Platform/Text.hpp"
#include "Skip/SkipNamedChapter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tessary {

ChapterSkipType chapterSkipType(SkipKind kind) noexcept {
    switch (kind) {
    case SkipKind::intro: return ChapterSkipType::openingCredits;
    case SkipKind::recap: return ChapterSkipType::recap;
    case SkipKind::credits: return ChapterSkipType::endCredits;
    case SkipKind::preview: return ChapterSkipType::nextPreview;
    }
    // A kind with no case above is given no skipping.
    return ChapterSkipType::noSkipping;
}

} // namespace tessary

namespace tessary::SkipChapterPlanner {

namespace {

// One second, inclusive: two times up to this far apart count as the same point.
constexpr std::uint64_t nearNs = 1'000'000'000;

// Subtracts the smaller from the larger, since the unsigned difference would otherwise wrap: 3 and
// 5 give 2 either way round.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : b - a; }
bool near(std::uint64_t a, std::uint64_t b) noexcept { return distance(a, b) <= nearNs; }

std::string inQuotes(std::string_view text) { return "“" + std::string(text) + "”"; }

struct ResumePhrase {
    std::u32string phrase;
    SkipKind kind;
};

// Longest first, so "Opening Credits" wins over "Credits" and "Générique de fin" over "Générique".
const std::vector<ResumePhrase>& resumePhrases() {
    // Built on first use and then kept, so sorting and decoding the names happens once.
    static const std::vector<ResumePhrase> phrases = [] {
        std::vector<std::pair<std::string_view, SkipKind>> named;
        for (const auto name : SkipNamedChapter::introNames) named.emplace_back(name, SkipKind::intro);
        for (const auto name : SkipNamedChapter::creditsNames) named.emplace_back(name, SkipKind::credits);
        // The stable sort keeps intro names ahead of credits names of the same length.
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return Text::characterCount(a.first) > Text::characterCount(b.first);
        });
        std::vector<ResumePhrase> result;
        for (const auto& [name, kind] : named) result.push_back({Text::codePoints(name), kind});
        return result;
    }();
    return phrases;
}

bool isDash(char32_t c) noexcept { return c == U'-' || c == U'\u2013' || c == U'\u2014'; }

// The text after a ":" or a spaced dash that follows a phrase; absent when the
// phrase runs on into other text ("Intros").
std::optional<std::string> remainderAfterSeparator(std::u32string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && Text::isWhitespace(rest[i])) ++i;
    const bool skippedSpace = i > 0;
    // A colon needs no space on either side. With nothing after it the result is an empty string,
    // which callers must tell apart from absent.
    if (i < rest.size() && rest[i] == U':') {
        return Text::trimmingWhitespaceAndNewlines(Text::fromCodePoints(rest.substr(i + 1)));
    }
    // A dash counts only with whitespace on both sides, so " - Part 1" gives "Part 1" while "-Part
    // 1" and a dash that ends the name give absent.
    if (skippedSpace && i + 1 < rest.size() && isDash(rest[i]) && Text::isWhitespace(rest[i + 1])) {
        return Text::trimmingWhitespaceAndNewlines(Text::fromCodePoints(rest.substr(i + 1)));
    }
    return std::nullopt;
}

// The rest of the name after the phrase when the name begins with it, letter case aside.
std::optional<std::u32string_view> afterPhrase(std::u32string_view name, const std::u32string& phrase) {
    // Lengths are in code points, and the returned view points into the caller's name, which must
    // outlive it.
    if (name.size() < phrase.size()) return std::nullopt;
    if (Text::lowercased(Text::fromCodePoints(name.substr(0, phrase.size()))) !=
        Text::lowercased(Text::fromCodePoints(phrase))) {
        return std::nullopt;
    }
    return name.substr(phrase.size());
}

// One chapter of the working list, with its position among the edition's atoms
// as they came in (absent for a chapter the planner adds), so that a removed
// chapter is known by identity even after it was changed.
struct WorkingChapter {
    ChapterAtom atom;
    std::optional<std::size_t> origin;
};

ChapterAtom newChapter(std::uint64_t startNs) {
    return ChapterAtom{.uid = MatroskaChapterCodec::newUID(), .startNs = startNs};
}

std::string describe(const ChapterAtom& atom) {
    return atom.name ? inQuotes(*atom.name) : "the chapter at " + clock(atom.startNs);
}

// A segment with its times already converted. The pointer leads into the list given to plan, so it
// is valid only as long as that list.
struct Segment {
    const SkipSegment* segment;
    std::uint64_t startNs;
    std::uint64_t endNs;
};

// Holds the state of one planning run. While segments are handled the working list is not kept in
// time order, because new chapters are appended; finish empties it, so nothing may be handled
// afterwards.
class Planner {
public:
    // Keeps a reference to the original atoms, which must outlive the planner. Whether there were
    // any is recorded here, because the working list grows later.
    Planner(const std::vector<ChapterAtom>& original, std::optional<std::uint64_t> durationNs)
        : original_(original), durationNs_(durationNs), hadAtoms_(!original.empty()) {
        for (std::size_t i = 0; i < original.size(); ++i) working_.push_back({original[i], i});
    }

    void handle(const Segment& segment) {
        const SkipKind kind = segment.segment->kind;
        const std::uint64_t start = segment.startNs;
        // The end is cut to the file's length before the test below: in a 1500-second file, 1450
        // to 1520 becomes 1450 to 1500, while 1510 to 1520 ends before it starts and is dropped.
        const std::uint64_t end = durationNs_ ? std::min(*durationNs_, segment.endNs) : segment.endNs;
        if (start >= end) return;
        const std::uint64_t skipType = rawValue(chapterSkipType(kind));

        // Named chapters are tried first, because one may start well away from the segment and
        // still stand for it; the tests below accept only a start within a second.
        if (const auto named = matchingNamedChapterIndex(kind, skipType, start, end)) {
            useNamedChapter(*named, *segment.segment, skipType, start, end);
        } else {
            for (const auto& chapter : working_) {
                // Returning here also skips the resume chapter, so a chapter in place keeps its
                // end and nothing is added after it.
                if (chapter.atom.skipType == skipType && near(chapter.atom.startNs, start)) return; // already in place
            }
            // Takes the first match in list order, not the nearest. Hidden chapters and those that
            // already have a skip type are left as they are.
            const auto marked = std::find_if(working_.begin(), working_.end(), [&](const WorkingChapter& chapter) {
                return !chapter.atom.skipType && !chapter.atom.isHidden && near(chapter.atom.startNs, start);
            });
            if (marked != working_.end()) {
                ChapterAtom& atom = marked->atom;
                atom.skipType = skipType;
                atom.endNs = end;
                if (!atom.isNew()) atom.isEdited = true;
                notes_.push_back("Marks " + describe(atom) + " as " + Text::lowercased(label(kind)) + ", to " +
                                 clock(end) + ".");
            } else {
                ChapterAtom atom = newChapter(start);
                atom.endNs = end;
                atom.name = std::string(chapterName(kind));
                atom.skipType = skipType;
                working_.push_back({std::move(atom), std::nullopt});
                notes_.push_back("Adds " + inQuotes(chapterName(kind)) + " at " + clock(start) + ", to " + clock(end) +
                                 ".");
            }
        }
        // Reached whether the skip chapter was reused, marked or added.
        addResumeChapter(end);
    }

    // Example: an intro from 60 to 90 seconds in a longer file leaves chapters at 60 and 90. One
    // at 0 is added, and the untyped ones become "Chapter 1" at 0 and "Chapter 2" at 90.
    void completeChapterlessFile() {
        if (hadAtoms_) return;
        const bool hasOpening = std::any_of(working_.begin(), working_.end(),
                                            [](const WorkingChapter& c) { return c.atom.startNs <= nearNs; });
        if (!hasOpening) working_.push_back({newChapter(0), std::nullopt});
        // Sorting comes before numbering so that the numbers follow time.
        sortWorking();
        std::int64_t count = 0;
        for (auto& chapter : working_) {
            // Chapters passed over here do not use up a number.
            if (chapter.atom.skipType || chapter.atom.name) continue;
            chapter.atom.name = "Chapter " + std::to_string(++count);
        }
        if (count > 0) {
            notes_.push_back("The file had no chapters, so the rest are “Chapter 1” to “Chapter " +
                             std::to_string(count) + "”.");
        }
    }

    // A resume chapter that still carries the name of the skip chapter before it
    // (a file that named both halves alike) takes the resume name instead.
    std::vector<ChapterAtom> finish() {
        sortWorking();
        std::vector<ChapterAtom> atoms;
        for (auto& chapter : working_) atoms.push_back(std::move(chapter.atom));

        // The last visible chapter before the current one; hidden ones between the two do not
        // break the pair. The pointer stays valid because the list does not grow in this loop.
        const ChapterAtom* previous = nullptr;
        for (auto& atom : atoms) {
            if (atom.isHidden) continue;
            if (!atom.skipType && previous && previous->skipType && previous->endNs &&
                near(*previous->endNs, atom.startNs) && previous->name && atom.name && *previous->name == *atom.name) {
                const auto renamed = resumeChapterName(atom.name);
                // An unrecognised name comes back as it was, and then there is nothing to rename
                // or note.
                if (renamed && renamed != atom.name) {
                    atom.name = renamed;
                    if (atom.originalPayload) atom.isRenamed = true;
                    notes_.push_back("Renames the chapter at " + clock(atom.startNs) + " to " + inQuotes(*renamed) + ".");
                }
            }
            previous = &atom;
        }
        return atoms;
    }

    // Moves the notes out, so call it once and after finish, which may still add some.
    [[nodiscard]] std::vector<std::string> takeNotes() { return std::move(notes_); }

private:
    // With equal starts, the file's chapters stay ahead of added ones, which were appended behind
    // them.
    void sortWorking() {
        std::stable_sort(working_.begin(), working_.end(), [](const WorkingChapter& a, const WorkingChapter& b) {
            return a.atom.startNs < b.atom.startNs;
        });
    }

    // The visible chapter named for the kind that stands for the segment: within
    // two minutes of its start and overlapping it enough, preferring a name the
    // file gave over one an earlier plan added, then the closest start.
    std::optional<std::size_t> matchingNamedChapterIndex(SkipKind kind, std::uint64_t skipType, std::uint64_t start,
                                                         std::uint64_t end) const {
        if (kind != SkipKind::intro && kind != SkipKind::credits) return std::nullopt;
        if (start >= end) return std::nullopt;
        const std::string_view ownName = chapterName(kind);
        // Half the segment's length, capped: a 30-second segment needs 15 seconds of overlap, or
        // minimumOverlapNs when that is less.
        const std::uint64_t needed = std::min((end - start) / 2, SkipNamedChapter::minimumOverlapNs);

        // Collects the visible chapters' starts in list order, which need not be time order here;
        // finish is called before the first lookup.
        SkipNamedChapter::ChapterEnds ends(ownName);
        for (const auto& chapter : working_) {
            if (!chapter.atom.isHidden) ends.add(chapter.atom.startNs, chapter.atom.name);
        }
        ends.finish();

        std::vector<std::size_t> passing;
        for (std::size_t i = 0; i < working_.size(); ++i) {
            const ChapterAtom& candidate = working_[i].atom;
            if (candidate.isHidden) continue;
            // A chapter already typed for another kind is not taken over; an untyped one or one of
            // the same type may be.
            if (candidate.skipType && *candidate.skipType != skipType) continue;
            if (distance(candidate.startNs, start) > SkipNamedChapter::windowNs) continue;
            if (!candidate.name || !SkipNamedChapter::matches(candidate.name, kind)) continue;

            // Without a following chapter the candidate runs to the end of the file, or to the
            // segment's end when the duration is unknown.
            const std::uint64_t candidateEnd = ends.firstAfter(candidate.startNs).value_or(durationNs_.value_or(end));
            const std::uint64_t overlapEnd = std::min(end, candidateEnd);
            const std::uint64_t overlapStart = std::max(start, candidate.startNs);
            // The first test keeps the subtraction from wrapping when the ranges do not meet. For
            // a segment from 60 to 90 seconds, a candidate from 70 to 100 overlaps by 20, which is
            // enough.
            if (overlapEnd <= overlapStart || overlapEnd - overlapStart < needed) continue;
            passing.push_back(i);
        }

        std::vector<std::size_t> preferred;
        for (const auto i : passing) {
            if (*working_[i].atom.name != ownName) preferred.push_back(i);
        }
        // Chapters bearing exactly the planner's own name are considered only when no other name
        // passed.
        const auto& pool = preferred.empty() ? passing : preferred;
        std::optional<std::size_t> best;
        for (const auto i : pool) {
            // The strict comparison lets the earlier list entry win a tie.
            if (!best || distance(working_[i].atom.startNs, start) < distance(working_[*best].atom.startNs, start)) {
                best = i;
            }
        }
        return best;
    }

    // The named chapter keeps its name and start, so skipping begins where the chapter does; the
    // segment's own start appears only in the note.
    void useNamedChapter(std::size_t index, const SkipSegment& segment, std::uint64_t skipType, std::uint64_t start,
                         std::uint64_t end) {
        const std::string_view ownName = chapterName(segment.kind);
        ChapterAtom& named = working_[index].atom;
        const std::string namedName = named.name.value_or("");
        const std::uint64_t namedStart = named.startNs;
        // When type and end already agree nothing is changed or noted, so planning again over the
        // result does not report it twice.
        if (named.skipType != skipType || named.endNs != end) {
            named.skipType = skipType;
            named.endNs = end;
            if (!named.isNew()) named.isEdited = true;
            notes_.push_back("Marks " + inQuotes(namedName) + " as " + Text::lowercased(label(segment.kind)) + ", to " +
                             clock(end) + " (" + segment.source + ": " + clock(start) + ").");
        }

        // Chapters an earlier plan added at a slightly different time, now covered by the named chapter.
        const std::uint64_t from = start > SkipNamedChapter::windowNs ? start - SkipNamedChapter::windowNs : 0;
        // The range starts windowNs before the segment, or at 0 if that would be negative, and
        // excludes the end itself, so a chapter where the programme resumes is kept.
        std::vector<std::size_t> leftovers;
        for (std::size_t i = 0; i < working_.size(); ++i) {
            const ChapterAtom& atom = working_[i].atom;
            // An absent name also differs from ownName, so every leftover has a name and can be
            // dereferenced below.
            if (i == index || atom.isHidden || atom.name != ownName) continue;
            if (atom.skipType && *atom.skipType != skipType) continue;
            if (atom.startNs < from || atom.startNs >= end) continue;
            leftovers.push_back(i);
        }
        for (const auto i : leftovers) {
            const ChapterAtom& atom = working_[i].atom;
            // Recorded by original position, so that addResumeChapter does not take its name from
            // a chapter removed here.
            if (working_[i].origin) removed_.insert(*working_[i].origin);
            notes_.push_back("Removes " + inQuotes(*atom.name) + " at " + clock(atom.startNs) +
                             (atom.startNs < namedStart ? ", just before " : ", inside ") + inQuotes(namedName) + ".");
        }
        // One pass, keeping the order: erasing them one by one would move the rest each time.
        std::vector<bool> dropped(working_.size(), false);
        for (const auto i : leftovers) dropped[i] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < working_.size(); ++i) {
            if (dropped[i]) continue;
            // Moves each survivor down into the first free place: with 2 and 4 dropped out of 0 to
            // 5, 3 goes to 2 and 5 to 3, leaving four. The test avoids moving an element onto
            // itself.
            if (kept != i) working_[kept] = std::move(working_[i]);
            ++kept;
        }
        // Positions and references into the list taken before this point may no longer fit, the
        // index parameter included.
        working_.erase(working_.begin() + static_cast<std::ptrdiff_t>(kept), working_.end());
    }

    void addResumeChapter(std::uint64_t end) {
        // No chapter is added within a second of the file's end. The first comparison guards the
        // subtraction from wrapping; with an unknown duration neither applies.
        if (durationNs_ && (*durationNs_ <= end || *durationNs_ - end <= nearNs)) return;
        for (const auto& chapter : working_) {
            // Any chapter counts here, hidden or typed, so a segment that begins where this one
            // ends needs no resume chapter between them if its chapter is already listed.
            if (near(chapter.atom.startNs, end)) return;
        }

        // The chapter the programme continues, as the file had it.
        const ChapterAtom* continued = nullptr;
        // Searches the original atoms rather than the working ones, since a chapter this run has
        // marked is still the one being continued. If "Part B" at 100 seconds was marked to 130,
        // the chapter at 130 takes its name from "Part B".
        for (std::size_t i = 0; i < original_.size(); ++i) {
            const ChapterAtom& atom = original_[i];
            if (atom.skipType || atom.isHidden || atom.startNs >= end || removed_.contains(i)) continue;
            if (!continued || atom.startNs > continued->startNs) continued = &atom;
        }

        ChapterAtom resume = newChapter(end);
        if (hadAtoms_ && continued) resume.name = resumeChapterName(continued->name);
        // In a file without chapters the new one stays unnamed and unreported here;
        // completeChapterlessFile names it and writes the note.
        if (hadAtoms_) {
            notes_.push_back("Adds " + (resume.name ? inQuotes(*resume.name) : std::string("a chapter")) + " at " +
                             clock(end) + ", where it resumes.");
        }
        working_.push_back({std::move(resume), std::nullopt});
    }

    const std::vector<ChapterAtom>& original_;
    std::optional<std::uint64_t> durationNs_;
    bool hadAtoms_;
    std::vector<WorkingChapter> working_;
    // Positions in original_, not in working_, whose positions shift when chapters are removed.
    std::set<std::size_t> removed_;
    std::vector<std::string> notes_;
};

} // namespace

SkipChapterPlan plan(const std::vector<ChapterEdition>& existing, const std::vector<SkipSegment>& segments,
                     std::optional<std::uint64_t> durationNs) {
    std::vector<Segment> included;
    for (const auto& segment : segments) {
        if (!segment.include) continue;
        // A time below 0, or too large for nanoseconds, lies outside any file: such a
        // segment is left out of the plan as if it were not included, so no chapter
        // time is computed from a value that wrapped round.
        const auto start = skipNanoseconds(segment.startMs);
        const auto end = skipNanoseconds(segment.endMs);
        if (!start || !end) continue;
        included.push_back({&segment, *start, *end});
    }
    // Start order matters because each segment is matched against the chapters left by those
    // before it; segments with equal starts keep the caller's order.
    std::stable_sort(included.begin(), included.end(),
                     [](const Segment& a, const Segment& b) { return a.segment->startMs < b.segment->startMs; });
    // Tested before the edition checks, so a file of an unsupported shape is reported as unchanged
    // when there is nothing to plan.
    if (included.empty()) return SkipChapterPlan::unchanged();

    if (existing.size() > 1) {
        return SkipChapterPlan::unsupported(
            "This file has more than one set of chapters (editions), so Tessary leaves its chapters alone.");
    }
    const ChapterEdition* edition = existing.empty() ? nullptr : &existing.front();
    if (edition && edition->isOrdered) {
        return SkipChapterPlan::unsupported("This file uses ordered chapters, so Tessary leaves its chapters alone.");
    }
    if (edition && std::any_of(edition->atoms.begin(), edition->atoms.end(),
                               [](const ChapterAtom& atom) { return atom.hasNestedAtoms; })) {
        return SkipChapterPlan::unsupported(
            "This file has chapters inside chapters, so Tessary leaves its chapters alone.");
    }

    // Static, so the reference below binds to a lasting list and no copy is made.
    static const std::vector<ChapterAtom> noAtoms;
    const std::vector<ChapterAtom>& original = edition ? edition->atoms : noAtoms;
    Planner planner(original, durationNs);
    for (const auto& segment : included) planner.handle(segment);
    planner.completeChapterlessFile();
    std::vector<ChapterAtom> atoms = planner.finish();
    // Compares the finished list as a whole, so a run that altered nothing yields no new edition.
    if (atoms == original) return SkipChapterPlan::unchanged();

    ChapterEdition planned;
    // The edition's own properties carry over; only its atoms are replaced.
    if (edition) {
        planned.uid = edition->uid;
        planned.isDefault = edition->isDefault;
        planned.isHidden = edition->isHidden;
        planned.otherChildren = edition->otherChildren;
    }
    planned.atoms = std::move(atoms);
    return SkipChapterPlan::planned({std::move(planned)}, planner.takeNotes());
}

std::optional<std::string> resumeChapterName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const std::u32string points = Text::codePoints(*name);
    std::size_t first = 0;
    while (first < points.size() && Text::isWhitespace(points[first])) ++first;
    // A blank name is returned untouched, spaces included.
    if (first == points.size()) return name;

    const std::u32string stripped =
        Text::codePoints(SkipNamedChapter::strippingLeadingNumber(Text::fromCodePoints(points.substr(first))));
    for (const auto& [phrase, kind] : resumePhrases()) {
        const auto rest = afterPhrase(stripped, phrase);
        if (!rest) continue;
        const auto remainder = remainderAfterSeparator(*rest);
        // Goes on to shorter phrases, since one of them may be followed by a proper separator.
        if (!remainder) continue;
        // "Opening Credits: The Heist" resumes as "The Heist"; with nothing after the colon the
        // fixed name for the kind is used.
        if (!remainder->empty()) return remainder;
        return std::string(kind == SkipKind::intro ? afterIntroChapterName : afterCreditsChapterName);
    }
    // Catches names without a separator, such as a bare phrase, that still match as a whole.
    if (SkipNamedChapter::matches(name, SkipKind::intro)) return std::string(afterIntroChapterName);
    if (SkipNamedChapter::matches(name, SkipKind::credits)) return std::string(afterCreditsChapterName);
    return name;
}

// Drops fractions of a second and lets hours grow without limit: 3,725.9 seconds gives 1:02:05.
std::string clock(std::uint64_t ns) {
    return fmt::format("{}:{:02}:{:02}", ns / 3'600'000'000'000, (ns / 60'000'000'000) % 60,
                       (ns / 1'000'000'000) % 60);
}

// Works on its own copy, so a caller's list changes only if it is moved in; equal starts keep
// their order.
std::vector<ChapterAtom> stableSortedByStart(std::vector<ChapterAtom> atoms) {
    std::stable_sort(atoms.begin(), atoms.end(),
                     [](const ChapterAtom& a, const ChapterAtom& b) { return a.startNs < b.startNs; });
    return atoms;
}

} // namespace tessary::SkipChapterPlanner
