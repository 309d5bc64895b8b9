/*
 * Checks how an imported chapter list is compared with a file's chapter editions and merged into
 * them. Fixtures are built in memory: chapters that carry a payload stand for ones already in the
 * file, those without one for new ones. The fixed tables go from pairing by start time, through
 * the fit and warnings of a report, to applying names, replacing chapters and hand renames, and
 * then to the list of renames a save would make. Calls that cannot or need not change anything are
 * expected to give no result, not an unchanged copy. The last tests compare the pairing and the
 * rename count with slower equivalents on random input, and then try a very large file.
 */
#include "Chapters/ChapterImporter.hpp"
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "support/Nanoseconds.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace tessary {
namespace {

using Fit = ChapterImportReport::Fit;
using testing::ms;
using testing::s;

// A chapter as read from a file (it has a payload).
ChapterAtom fileChapter(std::uint64_t startNs, std::optional<std::string> name = std::nullopt) {
    // The uid is the start plus one, so a chapter at 0 still gets a nonzero uid. Two chapters
    // built with the same start share a uid. The payload matters to later tests: a renamed chapter
    // that has one is expected to be marked isRenamed, one without it is not.
    return ChapterAtom{.uid = startNs + 1, .startNs = startNs, .name = std::move(name), .originalPayload = Bytes{0x01}};
}

// Takes the chapter by value, so it can wrap a freshly built one inside an initializer list and
// leaves a caller's own chapter alone.
ChapterAtom hidden(ChapterAtom atom) {
    atom.isHidden = true;
    return atom;
}

ChapterEdition editionOf(std::vector<ChapterAtom> atoms) { return ChapterEdition{.atoms = std::move(atoms)}; }

// Names stay empty because the tests that use this look only at the starts: pairing, fit and
// warnings.
std::vector<ImportedChapter> importedAt(std::initializer_list<std::uint64_t> startsNs) {
    std::vector<ImportedChapter> chapters;
    for (const auto start : startsNs) chapters.push_back({.startNs = start, .name = ""});
    return chapters;
}

// The limit is inclusive: a gap of exactly 2 s pairs, 2.1 s does not.
TEST(ChapterImporter, PairsChaptersWithinTwoSeconds) {
    // Only the last chapter varies. The first two lie 0.5 s and 1.9 s from their imported
    // partners, inside the limit, so the last one alone decides the fit.
    const auto file = [](std::uint64_t last) {
        return std::vector<ChapterEdition>{editionOf({fileChapter(500 * ms), fileChapter(301'900 * ms), fileChapter(last)})};
    };
    const auto imported = importedAt({0, 300 * s, 600 * s});
    const auto tooFar = ChapterImporter::report(imported, file(602'100 * ms), std::nullopt);
    // 602.1 s is 2.1 s from 600 s, so one imported chapter has no partner, and that count is what
    // doesNotLineUp carries. One miss is enough to rule out importing names only.
    EXPECT_EQ(tooFar, (ChapterImportReport{.fit = Fit::doesNotLineUp(1), .warnings = {}}));
    EXPECT_FALSE(tooFar.namesOnlyPossible());
    const auto close = ChapterImporter::report(imported, file(602 * s), std::nullopt);
    // The first number is the largest gap in milliseconds: the gaps are 500, 1,900 and 2,000. The
    // second is the number of chapters, here 3.
    EXPECT_EQ(close.fit, Fit::matches(2000, 3));
    EXPECT_TRUE(close.namesOnlyPossible());

    using Partners = std::vector<std::optional<std::size_t>>;
    // Each partner is an index into fileChapters, or nullopt, at the position of its imported
    // chapter.
    struct Row {
        const char* why;
        std::vector<ImportedChapter> imported;
        std::vector<ChapterAtom> fileChapters;
        Partners partners;
    };
    // Three rules in order: within 2 s, then a chapter without a skip name before one with it,
    // then the smaller gap. In the first row "Intro" is only 0.5 s away but loses to the unnamed
    // chapter 1 s away. In the second the unnamed one is 3 s away and drops out, so "Credits" is
    // taken. In the greedy row the chapter at 10 s takes the one at 11 s, which leaves the import
    // at 11 s only a candidate 2.5 s away, so it gets none, although it would have matched
    // exactly.
    const Row rows[] = {
        {"a chapter the planner added pairs last",
         importedAt({300 * s}),
         {fileChapter(299 * s), fileChapter(300'500 * ms, "Intro")},
         {0}},
        {"a skip name pairs when nothing else is near",
         importedAt({300 * s}),
         {fileChapter(297 * s), fileChapter(300'500 * ms, "Credits")},
         {1}},
        {"skip names match exactly", importedAt({300 * s}), {fileChapter(299 * s), fileChapter(300 * s, "intro")}, {1}},
        {"greedy in imported order",
         importedAt({10 * s, 11 * s}),
         {fileChapter(11 * s), fileChapter(13'500 * ms)},
         {0, std::nullopt}},
        {"equally near: the first in the list", importedAt({10 * s}), {fileChapter(11 * s), fileChapter(9 * s)}, {0}},
        {"nothing to pair with", importedAt({0}), {}, {std::nullopt}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ChapterImporter::match(row.imported, row.fileChapters), row.partners) << row.why;
    }
}

TEST(ChapterImporter, CountsOnlyVisibleChaptersOfTheOnlyEdition) {
    // The hidden chapter sits at 60 s, far from both visible ones, so an import at 60 s can pair
    // only if hidden chapters are wrongly considered.
    const std::vector<ChapterEdition> file{
        editionOf({fileChapter(0), hidden(fileChapter(60 * s, "Hidden")), fileChapter(120 * s)})};
    EXPECT_EQ(ChapterImporter::report(importedAt({0, 120 * s}), file, std::nullopt).fit, Fit::matches(0, 2));
    EXPECT_EQ(ChapterImporter::report(importedAt({0, 60 * s}), file, std::nullopt).fit, Fit::doesNotLineUp(1));

    // A file without editions and a file whose only chapter is hidden give the same answer: no
    // chapters.
    EXPECT_EQ(ChapterImporter::report(importedAt({0}), {}, std::nullopt).fit, Fit::noChapters());
    EXPECT_EQ(ChapterImporter::report(importedAt({0}), {editionOf({hidden(fileChapter(0))})}, std::nullopt).fit,
              Fit::noChapters());
    // With nothing imported there is nothing left unpaired, so the fit still counts as a match.
    // The 2 is therefore the number of visible chapters in the file, not of imported ones.
    EXPECT_EQ(ChapterImporter::report({}, file, std::nullopt).fit, Fit::matches(0, 2));
}

TEST(ChapterImporter, WarnsWhenChaptersLookMadeForAnotherCut) {
    struct Row {
        std::optional<std::uint64_t> durationNs;
        std::vector<ImportedChapter> imported;
        std::vector<std::string> warnings;
    };
    // The gap from the last imported chapter to the end must exceed both 15 minutes and 12 % of
    // the film; the two meet at 7,500 s, where 12 % is 900 s. For 6,000 s, a last start of 5,100 s
    // leaves exactly 900 s and stays quiet, while one nanosecond earlier warns. Clock times are
    // cut to whole seconds (1:24:59), but the minutes are rounded: 930 s is shown as 16. At the
    // other end, a start equal to the duration already counts as after the film. Without a
    // duration or without chapters there is no warning.
    const Row rows[] = {
        {6000 * s, importedAt({0, 5100 * s}), {}},
        {6000 * s,
         importedAt({0, 5100 * s - 1}),
         {"The chapters stop at 1:24:59, 15 minutes before the film ends. They may be for a shorter cut."}},
        {6000 * s,
         importedAt({0, 5070 * s}),
         {"The chapters stop at 1:24:30, 16 minutes before the film ends. They may be for a shorter cut."}},
        {7'499'999'999'999, importedAt({0, 6599 * s}), {"The chapters stop at 1:49:59, 15 minutes before the film "
                                                         "ends. They may be for a shorter cut."}},
        // From 7,500 s on, the gap must exceed 12 % of the film.
        {8000 * s, importedAt({0, 7050 * s}), {}},
        {10000 * s, importedAt({0, 8800 * s}), {}},
        {10000 * s,
         importedAt({0, 8800 * s - 1}),
         {"The chapters stop at 2:26:39, 20 minutes before the film ends. They may be for a shorter cut."}},
        {3600 * s,
         importedAt({0, 3700 * s, 3800 * s}),
         {"2 chapters start after the film ends (from 1:01:40; the film is 1:00:00 long). They're probably for a "
          "longer cut."}},
        {3600 * s,
         importedAt({0, 3600 * s}),
         {"1 chapter starts after the film ends (from 1:00:00; the film is 1:00:00 long). They're probably for a "
          "longer cut."}},
        {std::nullopt, importedAt({0, 3700 * s}), {}},
        {3600 * s, {}, {}},
    };
    // The same one-chapter file serves all rows, so the differences come from the imported starts
    // and the duration.
    const std::vector<ChapterEdition> file{editionOf({fileChapter(0)})};
    for (const auto& row : rows) {
        EXPECT_EQ(ChapterImporter::report(row.imported, file, row.durationNs).warnings, row.warnings)
            << ::testing::PrintToString(row.durationNs);
    }

    // With more than one edition (or an ordered one) only replacing works; the length warning comes first.
    const std::string editions =
        "This file has more than one set of chapters or ordered chapters, so Tessary can only replace them.";
    // The chapter at 0 would have a partner in the first edition, yet both imported chapters count
    // as not lining up: with two editions no pairing is credited. The second edition is empty and
    // still counts as one.
    EXPECT_EQ(ChapterImporter::report(importedAt({0, 3700 * s}), {editionOf({fileChapter(0)}), editionOf({})}, 3600 * s),
              (ChapterImportReport{
                  .fit = Fit::doesNotLineUp(2),
                  .warnings = {"1 chapter starts after the film ends (from 1:01:40; the film is 1:00:00 long). "
                               "They're probably for a longer cut.",
                               editions}}));
    // A single edition is enough for the same warning when it is ordered, and the exact match at 0
    // is again not credited.
    ChapterEdition ordered = editionOf({fileChapter(0)});
    ordered.isOrdered = true;
    EXPECT_EQ(ChapterImporter::report(importedAt({0}), {ordered}, std::nullopt),
              (ChapterImportReport{.fit = Fit::doesNotLineUp(1), .warnings = {editions}}));
}

TEST(ChapterImporter, WarnsAboutFrameRatesInBothDirections) {
    // 575.424 s is 600 s times 0.95904, the ratio of 23.976 to 25 fps. Already at the first
    // chapter the lists are 24.576 s apart, far over the 2 s pairing limit, so none of the ten
    // pair and the ratio is the only clue.
    std::vector<ImportedChapter> pal;
    std::vector<ChapterAtom> film;
    for (std::uint64_t i = 1; i <= 10; ++i) {
        pal.push_back({.startNs = i * 575'424 * ms, .name = ""});
        film.push_back(fileChapter(i * 600 * s));
    }
    const std::string shortWarning =
        "The times run about 4% short of the file's, like a PAL (25 fps) release of a 24 fps film.";
    const std::string longWarning =
        "The times run about 4% long against the file's: the file looks like a PAL (25 fps) release.";
    EXPECT_EQ(ChapterImporter::report(pal, {editionOf(film)}, std::nullopt),
              (ChapterImportReport{.fit = Fit::doesNotLineUp(10), .warnings = {shortWarning}}));

    // The same two lists with their roles swapped: the imported times are now the longer ones,
    // which must select the other wording.
    std::vector<ImportedChapter> filmTimes;
    std::vector<ChapterAtom> palChapters;
    for (std::uint64_t i = 1; i <= 10; ++i) {
        filmTimes.push_back({.startNs = i * 600 * s, .name = ""});
        palChapters.push_back(fileChapter(i * 575'424 * ms));
    }
    EXPECT_EQ(ChapterImporter::report(filmTimes, {editionOf(palChapters)}, std::nullopt).warnings,
              std::vector<std::string>{longWarning});

    // A skip chapter the system made is not counted; one read from the file is.
    auto withPlanned = film;
    // This chapter has a skipType and no payload, which is how one made by the system is told
    // apart. Counting it would put an extra chapter at 30 s in front of the film's ten and spoil
    // the comparison.
    withPlanned.push_back(ChapterAtom{.startNs = 30 * s, .name = "Intro", .skipType = 1});
    EXPECT_EQ(ChapterImporter::report(pal, {editionOf(withPlanned)}, std::nullopt).warnings,
              std::vector<std::string>{shortWarning});
    auto withRead = film;
    // Same start, name and skipType, but fileChapter gives it a payload. It now counts as the
    // file's own, and the eleven chapters no longer give the warning.
    withRead.push_back(fileChapter(30 * s, "Intro"));
    withRead.back().skipType = 1;
    EXPECT_TRUE(ChapterImporter::report(pal, {editionOf(withRead)}, std::nullopt).warnings.empty());

    // A ratio outside the window gives no warning.
    std::vector<ImportedChapter> off;
    // 550 s against 600 s is about 8 % short, twice the PAL difference.
    for (std::uint64_t i = 1; i <= 10; ++i) off.push_back({.startNs = i * 550 * s, .name = ""});
    EXPECT_TRUE(ChapterImporter::report(off, {editionOf(film)}, std::nullopt).warnings.empty());
}

TEST(ChapterImporter, AppliesNamesOnlyWhenEveryChapterLinesUp) {
    // Four kinds of chapter: named, hidden, nameless, and last a new one without a payload. The
    // uid, default flag and raw child set below must come through an import of names unchanged.
    ChapterEdition edition = editionOf({fileChapter(0, "Old"), hidden(fileChapter(101 * s, "Hidden")),
                                        fileChapter(200 * s), ChapterAtom{.uid = 5, .startNs = 300 * s, .name = "Same"}});
    edition.uid = 9;
    edition.isDefault = true;
    edition.otherChildren = {EBMLCodec::encodeUIntElement(MatroskaID::editionUID, 9)};
    const std::vector<ChapterEdition> file{edition};

    // The starts are 0.5 s, 0 s and 1 s off their partners, so all three pair. The first name has
    // whitespace to trim, and the empty third one must leave "Same" in place instead of clearing
    // it.
    const ChapterImport names{.chapters = {{500 * ms, " New\t"}, {200 * s, "Third"}, {301 * s, ""}},
                              .sourceFileName = "film.txt",
                              .mode = ChapterImportMode::namesOnly};
    const auto applied = ChapterImporter::apply(names, file);
    ASSERT_TRUE(applied);
    // Starting from a copy of the edition makes the comparison cover everything else too: starts,
    // uids, the hidden chapter and the raw children must be as they were. File chapters keep their
    // own starts; 500 ms is not carried over.
    ChapterEdition expected = edition;
    expected.atoms[0].name = "New";
    expected.atoms[0].isRenamed = true;
    expected.atoms[2].name = "Third";
    expected.atoms[2].isRenamed = true;
    EXPECT_EQ(*applied, std::vector<ChapterEdition>{expected});

    // A new chapter takes the name without being marked as renamed.
    ChapterImport renameNew = names;
    // One imported chapter is enough, since only the imported chapters need partners; file
    // chapters may be left without one.
    renameNew.chapters = {{300 * s, "Other"}};
    ASSERT_TRUE(ChapterImporter::apply(renameNew, file));
    EXPECT_FALSE(ChapterImporter::apply(renameNew, file)->at(0).atoms[3].isRenamed);

    struct Row {
        const char* why;
        std::vector<ImportedChapter> chapters;
        std::vector<ChapterEdition> editions;
    };
    // Variants that differ from the working edition in one respect each. The nested flag is put on
    // the hidden chapter, which shows that a chapter the import would not touch still blocks it.
    ChapterEdition ordered = edition;
    ordered.isOrdered = true;
    ChapterEdition nested = edition;
    nested.atoms[1].hasNestedAtoms = true;
    // The import is all or nothing: in the first row "A" has a partner at 0, but "B" at 150 s has
    // none, so "A" is not applied either. In the third row both chapters pair, yet "Old" is
    // already the name and the blank one is ignored, so there is nothing to write.
    const Row nothing[] = {
        {"one chapter without a partner", {{0, "A"}, {150 * s, "B"}}, file},
        {"only a hidden chapter near", {{101 * s, "A"}}, file},
        {"no name changes", {{0, "Old"}, {200 * s, " "}}, file},
        {"two editions", {{0, "A"}}, {edition, edition}},
        {"an ordered edition", {{0, "A"}}, {ordered}},
        {"nested chapters", {{0, "A"}}, {nested}},
        {"no editions", {{0, "A"}}, {}},
    };
    for (const auto& row : nothing) {
        EXPECT_EQ(ChapterImporter::apply({.chapters = row.chapters, .sourceFileName = "", .mode = ChapterImportMode::namesOnly},
                                         row.editions),
                  std::nullopt)
            << row.why;
    }
}

TEST(ChapterImporter, ReplacesChaptersKeepingTheFirstEditionsData) {
    // These elements sit in otherChildren alongside the scalar fields, so an edition can hold its
    // UID and flags twice. Replacing has to drop the ordered flag from both places, or it would
    // return when the chapters are written.
    const Bytes uid = EBMLCodec::encodeUIntElement(MatroskaID::editionUID, 42);
    const Bytes orderedFlag = EBMLCodec::encodeUIntElement(MatroskaID::editionFlagOrdered, 1);
    const Bytes hiddenFlag = EBMLCodec::encodeUIntElement(MatroskaID::editionFlagHidden, 0);
    ChapterEdition first{.uid = 42, .isOrdered = true, .isDefault = true, .isHidden = false,
                         .atoms = {fileChapter(0, "Old")}, .otherChildren = {uid, orderedFlag, hiddenFlag}};
    const ChapterEdition second = editionOf({fileChapter(5 * s)});
    // Untidy on purpose: one name needs trimming, one is empty and one is only spaces.
    const ChapterImport import{.chapters = {{0, "Opening"}, {10 * s, " Two\t"}, {20 * s, ""}, {30 * s, "Four"}, {40 * s, "   "}},
                               .sourceFileName = "film.xml",
                               .mode = ChapterImportMode::replace};

    // Runs the same import over different existing editions and compares the one resulting edition
    // with the expected shell. The ASSERT macros leave only this lambda, so a failed check does
    // not stop the ones after it.
    const auto check = [&](const std::vector<ChapterEdition>& existing, const ChapterEdition& expectedShell) {
        const auto applied = ChapterImporter::apply(import, existing);
        ASSERT_TRUE(applied);
        ASSERT_EQ(applied->size(), 1u);
        ChapterEdition shell = applied->front();
        std::set<std::uint64_t> uids;
        // The new uids are not predictable here, so they are checked for being set, nonzero and
        // distinct, then cleared so that the rest can be compared as a whole.
        for (auto& atom : shell.atoms) {
            ASSERT_TRUE(atom.uid);
            EXPECT_NE(*atom.uid, 0u);
            uids.insert(*atom.uid);
            atom.uid.reset();
        }
        EXPECT_EQ(uids.size(), 5u);
        ChapterEdition expected = expectedShell;
        // A name that is blank after trimming becomes "Chapter" plus the position counted from 1,
        // named chapters included: the third is "Chapter 3", the fifth "Chapter 5". Names of
        // replaced chapters are not carried over, and none of the new ones is marked as renamed.
        expected.atoms = {{.startNs = 0, .name = "Opening"},  {.startNs = 10 * s, .name = "Two"},
                          {.startNs = 20 * s, .name = "Chapter 3"}, {.startNs = 30 * s, .name = "Four"},
                          {.startNs = 40 * s, .name = "Chapter 5"}};
        EXPECT_EQ(shell, expected);
    };
    // Several editions: the raw children of the first, without its ordered flag, and no scalar copies.
    check({first, second}, ChapterEdition{.otherChildren = {uid, hiddenFlag}});
    // A sole edition keeps its uid and default flag as scalars too, but not isOrdered.
    check({first}, ChapterEdition{.uid = 42, .isDefault = true, .otherChildren = {uid, hiddenFlag}});
    check({}, ChapterEdition{});

    // Written and read back, the new edition keeps its UID and is no longer ordered.
    const auto applied = ChapterImporter::apply(import, {first, second});
    // The applied edition has no scalar uid, because there were two editions. The 42 read back
    // comes from the raw editionUID child, which proves that the child is really written.
    const auto reread = MatroskaChapterCodec::parseEditions(MatroskaChapterCodec::encodeChaptersPayload(*applied));
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread[0].uid, 42u);
    EXPECT_FALSE(reread[0].isOrdered);
    ASSERT_EQ(reread[0].atoms.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reread[0].atoms[i].startNs, applied->at(0).atoms[i].startNs);
        EXPECT_EQ(reread[0].atoms[i].name, applied->at(0).atoms[i].name);
        EXPECT_EQ(reread[0].atoms[i].uid, applied->at(0).atoms[i].uid);
    }

    // The nested chapter is in the second edition given, so the whole file is examined before
    // anything is replaced, not just the edition whose data is kept.
    ChapterEdition nested = first;
    nested.atoms[0].hasNestedAtoms = true;
    EXPECT_EQ(ChapterImporter::apply(import, {second, nested}), std::nullopt);
}

TEST(ChapterImporter, AppliesHandRenames) {
    // Indexes in the edits count the chapters of the first edition from 0, hidden ones included,
    // so 3 means the hidden "D". The second edition is there to show that it stays as it is.
    const std::vector<ChapterEdition> file{
        editionOf({fileChapter(0, "A"), ChapterAtom{.startNs = 10 * s, .name = "B"}, fileChapter(20 * s, "C"),
                   hidden(fileChapter(30 * s, "D"))}),
        editionOf({fileChapter(0, "Other edition")})};

    const auto renamed =
        ChapterImporter::applyNameEdits({{2, "  \n"}, {1, "Bee"}, {3, " Renamed\n"}, {0, "A"}, {7, "x"}, {-1, "y"}}, file);
    ASSERT_TRUE(renamed);
    // Index 2 was blank and gets the name of its position, "Chapter 3"; an import of names would
    // have left it alone. Index 0 repeats the current name, so it is not marked. Indexes 7 and -1
    // lie outside the list and are skipped without spoiling the other edits.
    auto expected = file;
    expected[0].atoms[1].name = "Bee"; // new: not marked renamed
    expected[0].atoms[2].name = "Chapter 3";
    expected[0].atoms[2].isRenamed = true;
    expected[0].atoms[3].name = "Renamed";
    expected[0].atoms[3].isRenamed = true;
    EXPECT_EQ(*renamed, expected);

    // " B " equals the current name once trimmed, so neither edit changes anything and there is no
    // result.
    EXPECT_EQ(ChapterImporter::applyNameEdits({{0, "A"}, {1, " B "}}, file), std::nullopt);
    EXPECT_EQ(ChapterImporter::applyNameEdits({}, file), std::nullopt);
    EXPECT_EQ(ChapterImporter::applyNameEdits({{0, "X"}}, {}), std::nullopt);
    auto nested = file;
    // The edit is for the first edition, but a nested chapter in the second still blocks it.
    nested[1].atoms[0].hasNestedAtoms = true;
    EXPECT_EQ(ChapterImporter::applyNameEdits({{0, "X"}}, nested), std::nullopt);
}

TEST(ChapterImporter, ListsPlannedRenames) {
    using Rename = ChapterImporter::PlannedRename;
    // The last chapter has no name, so its old name shows up as nullopt in the lists below.
    const std::vector<ChapterEdition> file{
        editionOf({fileChapter(0, "Chapter 1"), fileChapter(100 * s, "Old"), fileChapter(200 * s)})};

    const ChapterImport replace{.chapters = {{0, "One"}, {10 * s, "Two"}, {20 * s, ""}, {30 * s, "Four"}, {40 * s, "Five"}},
                                .sourceFileName = "",
                                .mode = ChapterImportMode::replace};
    // For a replacement, old and new are compared by position, not by time: "Two" at 10 s is
    // listed against "Old" at 100 s. Positions past the end of the old list have no old name.
    EXPECT_EQ(ChapterImporter::plannedRenames(replace, std::nullopt, file),
              (std::vector<Rename>{{0, "Chapter 1", "One"},
                                   {1, "Old", "Two"},
                                   {2, std::nullopt, "Chapter 3"},
                                   {3, std::nullopt, "Four"},
                                   {4, std::nullopt, "Five"}}));

    // Names only, then hand renames on top, as a save applies them.
    const ChapterImport names{.chapters = {{0, "Opening"}, {100 * s, "Old"}, {200 * s, ""}},
                              .sourceFileName = "",
                              .mode = ChapterImportMode::namesOnly};
    // Each chapter appears once, with its name in the file and its final name; the step in between
    // is not listed. Chapter 1 keeps "Old" through the import and becomes "Middle" by hand.
    EXPECT_EQ(ChapterImporter::plannedRenames(names, ChapterImporter::NameEdits{{2, "Finale"}, {1, "Middle"}}, file),
              (std::vector<Rename>{{0, "Chapter 1", "Opening"}, {1, "Old", "Middle"}, {2, std::nullopt, "Finale"}}));

    // An import that cannot apply leaves only the hand renames.
    ChapterImport unmatched = names;
    // 50 s is far from all three file chapters, so the import gives no result and the hand rename
    // is applied to the file as it is.
    unmatched.chapters = {{50 * s, "Nowhere"}};
    EXPECT_EQ(ChapterImporter::plannedRenames(unmatched, ChapterImporter::NameEdits{{1, "Middle"}}, file),
              (std::vector<Rename>{{1, "Old", "Middle"}}));

    EXPECT_TRUE(ChapterImporter::plannedRenames(std::nullopt, ChapterImporter::NameEdits{{0, "X"}}, {}).empty());
    // The second imported name equals the current one and the third is empty, so only chapter 0
    // changes.
    EXPECT_TRUE(ChapterImporter::plannedRenames(names, ChapterImporter::NameEdits{}, file).size() == 1);
    auto nested = file;
    nested[0].atoms[2].hasNestedAtoms = true;
    // A nested chapter blocks both steps, the replacement and the hand rename.
    EXPECT_TRUE(ChapterImporter::plannedRenames(replace, ChapterImporter::NameEdits{{0, "X"}}, nested).empty());
}


// What match did before it looked chapters up by their starts: every file chapter
// tried for every imported one.
std::vector<std::optional<std::size_t>> matchEveryPair(const std::vector<ImportedChapter>& imported,
                                                       const std::vector<ChapterAtom>& fileChapters) {
    // Compares the whole name, case included, so "intro" is an ordinary name here.
    const auto skipNamed = [](const ChapterAtom& atom) {
        return atom.name && std::ranges::find(ChapterImporter::skipChapterNames, *atom.name) !=
                                ChapterImporter::skipChapterNames.end();
    };
    // Subtracts the smaller from the larger, because the starts are unsigned and a negative
    // difference would wrap to a huge one.
    const auto gap = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
    // A file chapter can be used once; an earlier imported chapter keeps its partner even if a
    // later one is nearer.
    std::vector<bool> taken(fileChapters.size(), false);
    std::vector<std::optional<std::size_t>> partners;
    for (const auto& chapter : imported) {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < fileChapters.size(); ++i) {
            if (taken[i] || gap(fileChapters[i].startNs, chapter.startNs) > 2 * s) continue;
            // Whether the name is a skip name is settled before distance. The comparison of gaps
            // is strict, so of two equally near chapters the one with the lower index stays.
            if (!best) {
                best = i;
            } else if (skipNamed(fileChapters[i]) != skipNamed(fileChapters[*best])) {
                if (!skipNamed(fileChapters[i])) best = i;
            } else if (gap(fileChapters[i].startNs, chapter.startNs) <
                       gap(fileChapters[*best].startNs, chapter.startNs)) {
                best = i;
            }
        }
        if (best) taken[*best] = true;
        partners.push_back(best);
    }
    return partners;
}

// Chapter starts close together, some equal, in no order; names that the planner gives among them.
TEST(ChapterImporter, PairsAsTryingEveryChapterWould) {
    // The seed is fixed, so a build draws the same cases on each run and the round number in a
    // failure message can be found again.
    std::mt19937 random(59);
    const auto pick = [&](std::uint32_t n) { return random() % n; };
    const std::vector<std::optional<std::string>> names{std::nullopt, "Intro", "Credits", "Scene", "intro"};
    for (int round = 0; round < 400; ++round) {
        std::vector<ChapterAtom> file;
        for (std::uint32_t i = 0, n = pick(12); i < n; ++i) {
            // Starts fall on half seconds from 0 to 7.5 s. With a 2 s limit on each side, many
            // chapters compete for the same partner, and equal gaps and gaps of exactly 2 s come
            // up often.
            file.push_back(fileChapter(pick(16) * 500 * ms, names[pick(5)]));
        }
        std::vector<ImportedChapter> imported;
        for (std::uint32_t i = 0, n = pick(12); i < n; ++i) {
            imported.push_back({.startNs = pick(16) * 500 * ms, .name = ""});
        }
        // About half the rounds are sorted. The others stay in random order, because the result
        // depends on the order of the imported chapters and must not rely on ascending starts.
        if (pick(2) == 0) std::ranges::sort(imported, {}, &ImportedChapter::startNs);
        EXPECT_EQ(ChapterImporter::match(imported, file), matchEveryPair(imported, file)) << "round " << round;
    }
}

// The count the file list shows is the length of the list a save would make, in
// every case: no import, names-only (paired or not), replacing, typed names over
// them, hidden, nameless and nested chapters, several editions.
TEST(ChapterImporter, CountsPlannedRenamesAsListingThemWould) {
    std::mt19937 random(2059);
    const auto pick = [&](std::uint32_t n) { return random() % n; };
    const std::vector<std::string> words{"Chapter 1", "Old", "Opening", " Opening ", "", "Chapter 3", "Intro"};
    for (int round = 0; round < 1500; ++round) {
        std::vector<ChapterEdition> file;
        // Gives zero, one or two editions; n and editions are drawn once, when their loop starts.
        for (std::uint32_t e = 0, editions = pick(4) == 0 ? 2 : pick(2) + (pick(5) == 0 ? 0 : 1); e < editions; ++e) {
            ChapterEdition edition;
            edition.isOrdered = pick(8) == 0;
            for (std::uint32_t i = 0, n = pick(7); i < n; ++i) {
                // Chapters stand 100 s apart with 0 to 2 s added, and the imported ones below add
                // 0 or 1 s. Equal positions are thus at most 2 s apart and can pair, while
                // neighbours are at least 98 s apart. An import fails to line up when it has more
                // chapters than the file or meets a hidden one.
                ChapterAtom atom = fileChapter(i * 100 * s + pick(3) * s,
                                               pick(4) == 0 ? std::nullopt : std::optional(words[pick(words.size())]));
                atom.isHidden = pick(6) == 0;
                atom.hasNestedAtoms = pick(40) == 0;
                edition.atoms.push_back(std::move(atom));
            }
            file.push_back(std::move(edition));
        }
        std::optional<ChapterImport> chapterImport;
        // About a third of the rounds have no import, which leaves only the typed names.
        if (pick(3) != 0) {
            const auto mode = pick(3) == 0 ? ChapterImportMode::replace : ChapterImportMode::namesOnly;
            chapterImport = ChapterImport{.chapters = {}, .sourceFileName = "", .mode = mode};
            for (std::uint32_t i = 0, n = pick(6); i < n; ++i) {
                const std::uint64_t start = i * 100 * s + pick(2) * s;
                chapterImport->chapters.push_back({.startNs = start, .name = words[pick(words.size())]});
            }
        }
        ChapterImporter::NameEdits edits;
        for (std::uint32_t i = 0, n = pick(4); i < n; ++i) {
            // Indexes run from -1 to 7, while an edition has at most six chapters, so some edits
            // point outside the list. A repeated index overwrites the earlier name.
            edits[static_cast<std::int64_t>(pick(9)) - 1] = words[pick(words.size())];
        }
        // The two calls take the edits differently: the list gets nullopt when there are none, the
        // count gets the empty map itself.
        const auto listed = ChapterImporter::plannedRenames(
            chapterImport, edits.empty() ? std::nullopt : std::optional(edits), file);
        EXPECT_EQ(ChapterImporter::plannedRenameCount(chapterImport, edits, file), listed.size()) << "round " << round;
    }
}

// A file of 50,000 chapters, every one of them renamed by an import of names:
// paired by their starts, not each against all (which would take minutes here).
TEST(ChapterImporter, CountsTheRenamesOfAFileOfManyChapters) {
    // Trying every pair would mean 50,000 times 50,000, or 2.5 billion, comparisons.
    constexpr std::size_t count = 50'000;
    ChapterEdition edition;
    ChapterImport names{.chapters = {}, .sourceFileName = "", .mode = ChapterImportMode::namesOnly};
    for (std::size_t i = 0; i < count; ++i) {
        edition.atoms.push_back(fileChapter(i * 10 * s, "Chapter " + std::to_string(i + 1)));
        // 3 ms off the file's start, so a lookup for equal starts would find nothing; neighbours
        // 10 s away are out of reach. "Part" in place of "Chapter" makes each imported name a
        // change.
        names.chapters.push_back({.startNs = i * 10 * s + 3 * ms, .name = "Part " + std::to_string(i + 1)});
    }
    const std::vector<ChapterEdition> file{std::move(edition)};
    // The typed name puts chapter 5's own name back over the imported one.
    EXPECT_EQ(ChapterImporter::plannedRenameCount(names, {{4, "Chapter 5"}}, file), count - 1);
}

} // namespace
} // namespace tessary
