/*
 * Checks how the planner turns skip segments and a file's chapters into one of three results: no
 * change, a refusal with its reason, or a new chapter list with notes. Existing chapters go
 * through the Chapters codec first, and expected plans are built from the same parsed atoms, so
 * payloads and UIDs compare equal. Added chapters get random UIDs, which must be checked and
 * stripped before a whole plan is compared. Many cases also encode the planned edition and parse
 * it again, to show that the result survives being written. Times are nanoseconds, while segments
 * are given in milliseconds.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Skip/SkipChapterPlanner.hpp"
#include "SkipTestSupport.hpp"
#include "support/Nanoseconds.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace tessary {
namespace {

using testing::ms;
using testing::s;
using testing::segment;
using Plan = SkipChapterPlan;

// Chapters as a file holds them: written with the codec and read back, so they carry payloads.
std::vector<ChapterEdition> readBack(const std::vector<ChapterEdition>& editions) {
    // Expected atoms must be taken from this result and not from the argument, since only parsed
    // atoms carry the payload that the planner's output is compared with.
    return MatroskaChapterCodec::parseEditions(MatroskaChapterCodec::encodeChaptersPayload(editions));
}

ChapterAtom chapter(std::uint64_t startNs, std::optional<std::string> name = std::nullopt) {
    // The UID is the start in milliseconds plus 1, so a chapter at 0 gets 1 and one at 60 s gets
    // 60001. Adding 1 keeps it from being 0, but two chapters in the same millisecond would share
    // a UID.
    return {.uid = startNs / ms + 1, .startNs = startNs, .name = std::move(name)};
}

std::vector<ChapterEdition> file(std::vector<ChapterAtom> atoms) {
    // The UID 77 and the default flag are given twice, as fields and as encoded child elements,
    // and the two must be changed together. An empty atom list is allowed and gives an edition
    // without chapters.
    return readBack({ChapterEdition{.uid = 77, .isDefault = true, .atoms = std::move(atoms),
                                    .otherChildren = {EBMLCodec::encodeUIntElement(MatroskaID::editionUID, 77),
                                                      EBMLCodec::encodeUIntElement(MatroskaID::editionFlagDefault, 1)}}});
}

// A chapter the planner adds, before it draws a UID.
ChapterAtom added(std::uint64_t startNs, std::optional<std::string> name, std::optional<std::uint64_t> endNs = std::nullopt,
                  std::optional<std::uint64_t> skipType = std::nullopt) {
    // Leaves the UID unset, so this equals a planned atom only after withoutNewUIDs has reset the
    // random one.
    return {.startNs = startNs, .endNs = endNs, .name = std::move(name), .skipType = skipType};
}

ChapterAtom marked(ChapterAtom atom, std::uint64_t endNs, std::uint64_t skipType) {
    atom.endNs = endNs;
    atom.skipType = skipType;
    // Only a chapter that came from the file counts as edited. One the plan itself added stays
    // new, even when a later segment marks it.
    atom.isEdited = !atom.isNew();
    return atom;
}

// The plan with the random UIDs of added chapters taken out (each checked to be present and not 0).
Plan withoutNewUIDs(Plan plan) {
    // A plan that is unchanged or unsupported has no editions and passes through as it is.
    if (auto* planned = std::get_if<Plan::Planned>(&plan.value)) {
        for (auto& edition : planned->editions) {
            for (auto& atom : edition.atoms) {
                // Chapters from the file keep their UIDs here, so a plan that altered one would
                // still fail the comparison.
                if (!atom.isNew()) continue;
                // EXPECT is needed because ASSERT cannot be used in a function that returns a
                // value. The has_value test comes first, so an absent UID fails the check without
                // being dereferenced.
                EXPECT_TRUE(atom.uid.has_value() && *atom.uid != 0);
                atom.uid.reset();
            }
        }
    }
    return plan;
}

Plan planned(const std::vector<ChapterEdition>& existing, std::vector<ChapterAtom> atoms, std::vector<std::string> notes) {
    // Starts from the file's own edition, so its UID, flags and other children are expected to
    // survive the plan. With no edition to start from, a default one is expected.
    ChapterEdition edition = existing.empty() ? ChapterEdition{} : existing.front();
    edition.atoms = std::move(atoms);
    return Plan::planned({edition}, std::move(notes));
}

// Encoded with the Chapters codec and parsed back, a planned edition gives the same
// chapters: UIDs, times, names, skip types and hidden flags (the edit marks are not stored).
void expectSameChaptersReadBack(const Plan& plan) {
    const auto* planned = std::get_if<Plan::Planned>(&plan.value);
    // ASSERT returns from this helper only. The calling test records the failure and carries on.
    ASSERT_TRUE(planned);
    const auto written = readBack(planned->editions);
    ASSERT_EQ(written.size(), 1u);
    const auto& edition = planned->editions[0];
    EXPECT_EQ(written[0].uid, edition.uid);
    EXPECT_EQ(written[0].isDefault, edition.isDefault);
    EXPECT_FALSE(written[0].isOrdered);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(written[0].atoms.size(), edition.atoms.size());
    for (std::size_t i = 0; i < edition.atoms.size(); ++i) {
        const auto& a = written[0].atoms[i];
        const auto& b = edition.atoms[i];
        // Compares chosen fields instead of whole atoms, because the payload and the edit marks
        // legitimately differ once the chapters have been written.
        EXPECT_EQ(std::tie(a.uid, a.startNs, a.endNs, a.name, a.skipType, a.isHidden, a.hasNestedAtoms),
                  std::tie(b.uid, b.startNs, b.endNs, b.name, b.skipType, b.isHidden, b.hasNestedAtoms))
            << "chapter " << i;
    }
}

TEST(SkipChapterPlanner, AddsAnIntroAndItsResumeChapterOnce) {
    const auto existing = file({chapter(0, "Prologue"), chapter(300 * s, "Main")});
    const auto& atoms = existing[0].atoms;
    // No chapter lies near 60 s, so the intro needs a new one. The programme resumes at 150 s
    // under the name of the chapter it interrupted, “Prologue” at 0, and “Main” at 300 s is
    // untouched.
    const auto plan = SkipChapterPlanner::plan(existing, {segment(SkipKind::intro, 60'000, 150'000)}, 2700 * s);
    EXPECT_EQ(withoutNewUIDs(plan),
              planned(existing,
                      {atoms[0], added(60 * s, "Intro", 150 * s, 1), added(150 * s, "Prologue"), atoms[1]},
                      {"Adds “Intro” at 0:01:00, to 0:02:30.", "Adds “Prologue” at 0:02:30, where it resumes."}));

    // Written and read back, the plan gives the same chapters, and planning again changes nothing.
    const auto& edition = std::get<Plan::Planned>(plan.value).editions;
    // Uses the plan with its random UIDs still in place, so the loop below also proves that those
    // are written and read back.
    const auto written = readBack(edition);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].uid, 77u);
    EXPECT_TRUE(written[0].isDefault);
    ASSERT_EQ(written[0].atoms.size(), edition[0].atoms.size());
    for (std::size_t i = 0; i < written[0].atoms.size(); ++i) {
        auto again = written[0].atoms[i];
        // The parsed atom has a payload of its own, so the planned atom's is put in its place
        // before the two are compared whole. For a new chapter the payload is cleared instead.
        again.originalPayload = edition[0].atoms[i].originalPayload;
        if (edition[0].atoms[i].isNew()) again.originalPayload.reset();
        EXPECT_EQ(again, edition[0].atoms[i]) << i;
    }
    // The second run finds the skip chapter at 60 s and the resume chapter at 150 s, so it has
    // nothing to add. Without this, applying a plan twice would pile up chapters.
    EXPECT_EQ(SkipChapterPlanner::plan(written, {segment(SkipKind::intro, 60'000, 150'000)}, 2700 * s), Plan::unchanged());
}

// A chapter 0.8 s to either side of the segment's start is marked in place and keeps its own
// start. At 1.2 s it is too far away, so a new chapter is added at the segment's start.
TEST(SkipChapterPlanner, MarksAChapterAlreadyAtTheStart) {
    const auto intro = segment(SkipKind::intro, 60'000, 150'000);
    struct Row {
        const char* why;
        std::vector<ChapterAtom> chapters;
        std::vector<std::string> notes;
        // The default lets the intro rows leave this out. It has to stay the last member, since
        // the rows are filled in by position.
        SkipSegment skip = segment(SkipKind::intro, 60'000, 150'000);
    };
    // Times in notes drop the fraction: a chapter at 59.2 s is written 0:00:59, and one at 2600.5
    // s is 0:43:20. A chapter without a name is called “the chapter at” its time, and its resume
    // chapter has no name either.
    const Row rows[] = {
        {"a named chapter 0.8 s after the start",
         {chapter(0, "Prologue"), chapter(60'800 * ms, "Titles"), chapter(300 * s, "Main")},
         {"Marks “Titles” as opening titles, to 0:02:30.", "Adds “Titles” at 0:02:30, where it resumes."}},
        {"an unnamed chapter 0.8 s before the start",
         {chapter(0, "Prologue"), chapter(59'200 * ms), chapter(300 * s, "Main")},
         {"Marks the chapter at 0:00:59 as opening titles, to 0:02:30.", "Adds a chapter at 0:02:30, where it resumes."}},
        {"a chapter 1.2 s after the start",
         {chapter(0, "Prologue"), chapter(61'200 * ms, "Titles"), chapter(300 * s, "Main")},
         {"Adds “Intro” at 0:01:00, to 0:02:30.", "Adds “Titles” at 0:02:30, where it resumes."}},
        // Each kind's label; the programme continues the chapter that was marked, as the file had it.
        {"end credits at an unnamed chapter",
         {chapter(0, "Story"), chapter(2600'500 * ms)},
         {"Marks the chapter at 0:43:20 as end credits, to 0:44:50.", "Adds a chapter at 0:44:50, where it resumes."},
         segment(SkipKind::credits, 2'600'000, 2'690'000)},
        {"a next-episode preview at a named chapter",
         {chapter(0, "Story"), chapter(2650 * s, "Next time")},
         {"Marks “Next time” as next-episode preview, to 0:44:40.", "Adds “Next time” at 0:44:40, where it resumes."},
         segment(SkipKind::preview, 2'650'000, 2'680'000)},
        {"a recap at the first chapter",
         {chapter(0, "Previously"), chapter(300 * s, "Main")},
         {"Marks “Previously” as recap, to 0:01:00.", "Adds “Previously” at 0:01:00, where it resumes."},
         segment(SkipKind::recap, 0, 60'000)},
    };
    for (const auto& row : rows) {
        const auto plan = SkipChapterPlanner::plan(file(row.chapters), {row.skip}, 2700 * s);
        // Must stop here if there is no plan, because std::get on the next line throws for any
        // other alternative.
        ASSERT_TRUE(plan.isPlanned()) << row.why;
        EXPECT_EQ(std::get<Plan::Planned>(plan.value).notes, row.notes) << row.why;
        expectSameChaptersReadBack(plan);
    }

    const auto existing = file({chapter(0, "Prologue"), chapter(60'800 * ms, "Titles"), chapter(300 * s, "Main")});
    const auto& atoms = existing[0].atoms;
    // The rows above check notes only, so this compares one whole plan. The marked chapter keeps
    // its UID and its start at 60.8 s, and takes its end from the segment.
    EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan(existing, {intro}, 2700 * s)),
              planned(existing, {atoms[0], marked(atoms[1], 150 * s, 1), added(150 * s, "Titles"), atoms[2]},
                      {"Marks “Titles” as opening titles, to 0:02:30.", "Adds “Titles” at 0:02:30, where it resumes."}));
}

// The file ends at 2700 s in the rows with a known duration. Credits ending at 2699 s leave
// exactly one second, which gets no resume chapter, while an end at 2698 s does.
TEST(SkipChapterPlanner, ResumesOnlyBeforeTheFileEnds) {
    const auto existing = file({chapter(0, "Story")});
    const auto& story = existing[0].atoms[0];
    struct Row {
        const char* why;
        std::int64_t endMs;
        std::optional<std::uint64_t> durationNs;
        Plan expected;
    };
    // An end past the file is cut to the duration, so 2705 s becomes 2700 s. Without a duration
    // nothing can be cut, and the end stays at 2705 s with a resume chapter there.
    const Row rows[] = {
        {"credits ending within a second of the end", 2'699'000, 2700 * s,
         planned(existing, {story, added(2600 * s, "Credits", 2699 * s, 2)}, {"Adds “Credits” at 0:43:20, to 0:44:59."})},
        {"credits running past the end stop there", 2'705'000, 2700 * s,
         planned(existing, {story, added(2600 * s, "Credits", 2700 * s, 2)}, {"Adds “Credits” at 0:43:20, to 0:45:00."})},
        {"credits ending 2 s before the end", 2'698'000, 2700 * s,
         planned(existing, {story, added(2600 * s, "Credits", 2698 * s, 2), added(2698 * s, "Story")},
                 {"Adds “Credits” at 0:43:20, to 0:44:58.", "Adds “Story” at 0:44:58, where it resumes."})},
        {"an unknown duration", 2'705'000, std::nullopt,
         planned(existing, {story, added(2600 * s, "Credits", 2705 * s, 2), added(2705 * s, "Story")},
                 {"Adds “Credits” at 0:43:20, to 0:45:05.", "Adds “Story” at 0:45:05, where it resumes."})},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan(existing, {segment(SkipKind::credits, 2'600'000, row.endMs)},
                                                          row.durationNs)),
                  row.expected)
            << row.why;
    }
}

// A chapter named for the titles can stand for the segment although it starts 5 s early, well
// outside the one-second match. It keeps its start at 20 s, and the note gives the segment's own
// start beside it.
TEST(SkipChapterPlanner, TakesANamedChapterForTheTitlesAndRemovesLeftovers) {
    const auto intro = segment(SkipKind::intro, 25'000, 100'000);
    {
        const auto existing = file({chapter(20 * s, "1. Opening Credits"), chapter(300 * s, "Main")});
        const auto& atoms = existing[0].atoms;
        // The chapter's whole name, once its number is dropped, is a title name. Nothing is left
        // to call the resumed programme, so it becomes “After the Intro”.
        EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan(existing, {intro}, 3000 * s)),
                  planned(existing, {marked(atoms[0], 100 * s, 1), added(100 * s, "After the Intro"), atoms[1]},
                          {"Marks “1. Opening Credits” as opening titles, to 0:01:40 (SkipDB: 0:00:25).",
                           "Adds “After the Intro” at 0:01:40, where it resumes."}));
    }
    {
        // Overlap 70 s: still the titles; the chapter at 95 s is the one the programme continues.
        const auto existing =
            file({chapter(20 * s, "1. Opening Credits"), chapter(95 * s, "Story"), chapter(300 * s, "Main")});
        // The named chapter runs from 20 s to 95 s and the segment from 25 s to 100 s, so they
        // share 95 - 25 = 70 s. “Story” stays at 95 s, as the notes list no removal.
        const auto plan = SkipChapterPlanner::plan(existing, {intro}, 3000 * s);
        ASSERT_TRUE(plan.isPlanned());
        EXPECT_EQ(std::get<Plan::Planned>(plan.value).notes,
                  (std::vector<std::string>{"Marks “1. Opening Credits” as opening titles, to 0:01:40 (SkipDB: 0:00:25).",
                                            "Adds “Story” at 0:01:40, where it resumes."}));
    }
    {
        // "Intro" chapters of an earlier plan around the named chapter go, and the
        // programme resumes from the chapter before them, not from a removed one.
        auto titles = chapter(20 * s, "Main Titles");
        // The chapter is already marked as an intro but ends at 90 s, so the plan still has to
        // move its end to 100 s.
        titles.skipType = 1;
        titles.endNs = 90 * s;
        // The two “Intro” chapters lie on either side of the titles' start at 20 s: the one at 10
        // s comes just before it, the one at 30 s falls inside the new range of 20 s to 100 s.
        const auto existing = file({chapter(0, "Prologue"), chapter(10 * s, "Intro"), titles, chapter(30 * s, "Intro"),
                                    chapter(300 * s, "Main")});
        const auto& atoms = existing[0].atoms;
        expectSameChaptersReadBack(SkipChapterPlanner::plan(existing, {intro}, 3000 * s));
        // Atoms 1 and 3 are missing from the expected list because they are removed. The kept
        // atoms are reused from the file, so their payloads must match too.
        EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan(existing, {intro}, 3000 * s)),
                  planned(existing, {atoms[0], marked(atoms[2], 100 * s, 1), added(100 * s, "Prologue"), atoms[4]},
                          {"Marks “Main Titles” as opening titles, to 0:01:40 (SkipDB: 0:00:25).",
                           "Removes “Intro” at 0:00:10, just before “Main Titles”.",
                           "Removes “Intro” at 0:00:30, inside “Main Titles”.",
                           "Adds “Prologue” at 0:01:40, where it resumes."}));
    }
}

TEST(SkipChapterPlanner, NumbersTheChaptersOfAFileWithoutChapters) {
    const std::vector<std::string> notes{"Adds “Intro” at 0:00:30, to 0:01:30.",
                                         "The file had no chapters, so the rest are “Chapter 1” to “Chapter 2”."};
    // The skip chapter takes no number: the stretch before it is “Chapter 1” and the one after it
    // “Chapter 2”. The first starts at 0, so the time before the intro is covered.
    const std::vector<ChapterAtom> atoms{added(0, "Chapter 1"), added(30 * s, "Intro", 90 * s, 1),
                                         added(90 * s, "Chapter 2")};
    const auto intro = segment(SkipKind::intro, 30'000, 90'000);
    // Here there is no edition at all, so the expected plan is built on a default one.
    EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan({}, {intro}, 1800 * s)), planned({}, atoms, notes));
    expectSameChaptersReadBack(SkipChapterPlanner::plan({}, {intro}, 1800 * s));

    // An empty edition keeps its own data.
    const auto empty = file({});
    // Gives the same chapters and notes as without an edition, but UID 77 and the other children
    // must still be there.
    EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan(empty, {intro}, 1800 * s)), planned(empty, atoms, notes));

    // A segment that comes to nothing still leaves a first chapter.
    EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan({}, {segment(SkipKind::credits, 1'800'000, 1'900'000)}, 1800 * s)),
              planned({}, {added(0, "Chapter 1")},
                      {"The file had no chapters, so the rest are “Chapter 1” to “Chapter 1”."}));

    // A segment within the first second needs no chapter at 0.
    EXPECT_EQ(withoutNewUIDs(SkipChapterPlanner::plan({}, {segment(SkipKind::recap, 900, 60'000)}, 1800 * s)),
              planned({}, {added(900 * ms, "Recap", 60 * s, 3), added(60 * s, "Chapter 1")},
                      {"Adds “Recap” at 0:00:00, to 0:01:00.",
                       "The file had no chapters, so the rest are “Chapter 1” to “Chapter 1”."}));
}

// The intro's resume chapter at 150 s lies 0.5 s before the recap's start, so the recap marks that
// chapter instead of adding another half a second later.
TEST(SkipChapterPlanner, MarksTheResumeChapterOfAnEarlierSegment) {
    const auto existing = file({chapter(0, "Story"), chapter(600 * s, "Later")});
    const auto& atoms = existing[0].atoms;
    // The segments are passed with the later one first. The result below is still in time order,
    // which it must be for the recap to find the chapter that the intro adds.
    const auto plan = SkipChapterPlanner::plan(
        existing, {segment(SkipKind::recap, 150'500, 200'000), segment(SkipKind::intro, 60'000, 150'000)}, 2700 * s);
    expectSameChaptersReadBack(plan);
    // The chapter at 150 s is both added and marked in the same plan, so it counts as new and not
    // as edited. It keeps its start at 150 s, not the recap's 150.5 s.
    EXPECT_EQ(withoutNewUIDs(plan),
              planned(existing,
                      {atoms[0], added(60 * s, "Intro", 150 * s, 1), added(150 * s, "Story", 200 * s, 3),
                       added(200 * s, "Story"), atoms[1]},
                      {"Adds “Intro” at 0:01:00, to 0:02:30.", "Adds “Story” at 0:02:30, where it resumes.",
                       "Marks “Story” as recap, to 0:03:20.", "Adds “Story” at 0:03:20, where it resumes."}));
}

// The titles are already marked from 60 s to 150 s, but the chapter after them has the same name,
// which would make the programme look like more opening credits. Only that name changes.
TEST(SkipChapterPlanner, RenamesAResumeChapterThatRepeatsItsSkipChapter) {
    auto titles = chapter(60 * s, "Opening Credits");
    titles.skipType = 1;
    titles.endNs = 150 * s;
    const auto existing = file({chapter(0, "Prologue"), titles, chapter(150 * s, "Opening Credits"), chapter(300 * s)});
    auto expected = existing[0].atoms;
    expected[2].name = "After the Intro";
    // A rename has its own mark, and the chapter is not expected to count as edited.
    expected[2].isRenamed = true;
    const auto plan = SkipChapterPlanner::plan(existing, {segment(SkipKind::intro, 60'000, 150'000)}, 2700 * s);
    // No chapter is added, so there are no random UIDs and the plan is compared directly.
    EXPECT_EQ(plan, planned(existing, expected, {"Renames the chapter at 0:02:30 to “After the Intro”."}));
    expectSameChaptersReadBack(plan);
}

// Reordering alone is enough to make a plan, and it comes without notes because no chapter is
// added, marked or removed.
TEST(SkipChapterPlanner, SortsChaptersThatAreAlreadyInPlace) {
    auto intro = chapter(60 * s, "Intro");
    intro.skipType = 1;
    intro.endNs = 150 * s;
    auto hiddenCredits = chapter(2600'300 * ms);
    // This chapter is 0.3 s after the credits' start and has the right skip type, so it counts as
    // in place. It is expected back as it was, still hidden and without an end.
    hiddenCredits.skipType = 2;
    hiddenCredits.isHidden = true;
    const auto existing = file({chapter(300 * s, "Main"), chapter(0, "Prologue"), intro, chapter(150 * s, "Prologue"),
                                hiddenCredits});
    const auto& atoms = existing[0].atoms;
    // The credits end at 2699.5 s, half a second before the file does, so they need no resume
    // chapter.
    const std::vector<SkipSegment> segments{segment(SkipKind::intro, 60'000, 150'000),
                                            segment(SkipKind::credits, 2'600'000, 2'699'500)};
    const auto plan = SkipChapterPlanner::plan(existing, segments, 2700 * s);
    EXPECT_EQ(plan, planned(existing, {atoms[1], atoms[2], atoms[3], atoms[0], atoms[4]}, {}));
    expectSameChaptersReadBack(plan);
    // The starts are 300, 0, 60, 150 and 2600.3 s, so the atom at index 0 moves to fourth place
    // and the last one stays.
    EXPECT_EQ(SkipChapterPlanner::stableSortedByStart({atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]}),
              (std::vector<ChapterAtom>{atoms[1], atoms[2], atoms[3], atoms[0], atoms[4]}));
}

TEST(SkipChapterPlanner, LeavesFilesAloneWhenItCannotOrNeedNotPlan) {
    const auto intro = segment(SkipKind::intro, 60'000, 150'000);
    const auto two = file({chapter(0)});
    const std::vector<ChapterEdition> editions{two[0], two[0]};
    auto leftOut = intro;
    leftOut.include = false;
    // With no segment included there is nothing to plan, and the answer is “unchanged” even for a
    // file that would otherwise be refused.
    EXPECT_EQ(SkipChapterPlanner::plan(editions, {leftOut}, 2700 * s), Plan::unchanged());
    EXPECT_EQ(SkipChapterPlanner::plan(editions, {intro}, 2700 * s),
              Plan::unsupported(
                  "This file has more than one set of chapters (editions), so Tessary leaves its chapters alone."));
    auto ordered = two;
    // Set on the parsed edition, since only the planner's reaction to the flag is under test.
    ordered[0].isOrdered = true;
    EXPECT_EQ(SkipChapterPlanner::plan(ordered, {intro}, 2700 * s),
              Plan::unsupported("This file uses ordered chapters, so Tessary leaves its chapters alone."));
    auto nested = two;
    // The flag on a single chapter is enough for the whole file to be refused.
    nested[0].atoms[0].hasNestedAtoms = true;
    EXPECT_EQ(SkipChapterPlanner::plan(nested, {intro}, 2700 * s),
              Plan::unsupported("This file has chapters inside chapters, so Tessary leaves its chapters alone."));

    // Times below 0 or too large for nanoseconds leave a segment out of the plan.
    constexpr auto huge = std::numeric_limits<std::int64_t>::max();
    // The segment is dropped, not moved to 0, although its end at 150 s is valid. The fit check
    // differs here, as it counts a negative start as 0.
    EXPECT_EQ(SkipChapterPlanner::plan(two, {segment(SkipKind::intro, -1000, 150'000)}, 2700 * s), Plan::unchanged());
    // The duration is unknown, so no file end can cut the segment short. The largest 64-bit count
    // of milliseconds, times a million, does not fit in 64 bits of nanoseconds.
    EXPECT_EQ(SkipChapterPlanner::plan(two, {segment(SkipKind::credits, 2'600'000, huge)}, std::nullopt),
              Plan::unchanged());
    EXPECT_EQ(SkipChapterPlanner::plan(two, {segment(SkipKind::credits, huge, huge)}, std::nullopt), Plan::unchanged());

    // A segment with its skip chapter already in place, even hidden, is passed over.
    auto inPlace = chapter(60'500 * ms);
    // The chapter is 0.5 s after the intro's start and has the intro's skip type. That is enough,
    // although it has no end and no chapter exists at 150 s.
    inPlace.skipType = 1;
    inPlace.isHidden = true;
    EXPECT_EQ(SkipChapterPlanner::plan(file({chapter(0), inPlace}), {intro}, 2700 * s), Plan::unchanged());
}

TEST(SkipChapterPlanner, NamesResumeChaptersAndWritesClockTimes) {
    struct Row {
        std::optional<std::string> name;
        std::optional<std::string> resume;
    };
    // A title name is cut off only when a colon or a spaced dash follows, so “Intro - Part Three”
    // gives “Part Three” but “Intro-Part” and “Intro -Part” stay whole. If nothing follows the
    // title, a fixed name for the kind is used. Names that are no title, blank ones included, come
    // back unchanged, and an absent name stays absent.
    const Row rows[] = {
        {"Opening Credits: The Arrival", "The Arrival"},
        {"02. Intro – Part One", "Part One"},
        {"Intro — Part Two", "Part Two"},
        {"Intro - Part Three", "Part Three"},
        {"Intro:", "After the Intro"},
        {"Opening Credits", "After the Intro"},
        {"1. Opening Credits", "After the Intro"},
        {"Abspann", "After the Credits"},
        {"END CREDITS : Epilogue", "Epilogue"},
        {"Générique de fin – Fin", "Fin"},
        {"  Intro: Cold open", "Cold open"},
        {"Intro -Part", "Intro -Part"},
        {"Intro-Part", "Intro-Part"},
        {"Intros", "Intros"},
        {"Credits Roll", "Credits Roll"},
        {"Chapter 2", "Chapter 2"},
        {"   ", "   "},
        {std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SkipChapterPlanner::resumeChapterName(row.name), row.resume) << row.name.value_or("(none)");
    }

    EXPECT_EQ(SkipChapterPlanner::clock(0), "0:00:00");
    EXPECT_EQ(SkipChapterPlanner::clock(90 * s), "0:01:30");
    // 3723 s is 3600 + 2 * 60 + 3. The 999 ms are dropped, not rounded up to the next second.
    EXPECT_EQ(SkipChapterPlanner::clock(3723 * s + 999 * ms), "1:02:03");
    // Hours are not padded and do not wrap into days.
    EXPECT_EQ(SkipChapterPlanner::clock(100 * 3600 * s), "100:00:00");
}

} // namespace
} // namespace tessary
