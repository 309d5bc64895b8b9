/*
 * Checks the texts and flags of the chapters card, from its header note and status line to the
 * import notes and single rows. The functions get counts, an optional pending import or a row and
 * return finished strings or small views, so the tests need no media file. fitView combines how
 * well an import lines up with the import's own mode and length. For rows, rowView comes first and
 * rowAccessibleDescription is built from its result.
 */
#include "presenters/media/ChaptersCard.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Chapters start one second apart from zero, in nanoseconds, and all have the same name; the tests
// use the count, the file name and the mode.
ChapterImport pending(std::size_t count, ChapterImportMode mode = ChapterImportMode::namesOnly) {
    ChapterImport import{.chapters = {}, .sourceFileName = "film.chapters.txt", .mode = mode};
    for (std::size_t index = 0; index < count; ++index) {
        import.chapters.push_back({index * 1'000'000'000ULL, "Part"});
    }
    return import;
}

TEST(MediaChaptersCard, TrailingNotes) {
    EXPECT_EQ(ChaptersCard::trailingNote(0, 0, false, 0), "None in the file");
    // Both calls have no chapters in the file. "None" needs the second count to be 0 as well; with
    // 3 there, the note gives the number instead.
    EXPECT_EQ(ChaptersCard::trailingNote(0, 3, false, 0), "0 in the file");
    EXPECT_EQ(ChaptersCard::trailingNote(4, 4, true, 0), "4 in the file \u00B7 read-only");
    EXPECT_EQ(ChaptersCard::trailingNote(4, 4, false, 0), "4 in the file");
    EXPECT_EQ(ChaptersCard::trailingNote(4, 4, false, 1), "4 in the file \u00B7 1 edited");
}

TEST(MediaChaptersCard, StatusTexts) {
    const std::string saved = " \u2014 written to the file when you save.";
    // The nested problem goes before everything else, even with an import waiting and three edits
    // made.
    EXPECT_EQ(ChaptersCard::statusText(true, pending(2), 3, 4), ChaptersCard::nestedProblem);
    EXPECT_EQ(ChaptersCard::statusText(false, pending(1), 0, 4), "From film.chapters.txt: 1 chapters");
    EXPECT_EQ(ChaptersCard::statusText(false, pending(12), 2, 4), "From film.chapters.txt: 12 chapters \u00B7 2 edited");
    // With no import waiting, the edits are described as renames, and one chapter gets the
    // singular.
    EXPECT_EQ(ChaptersCard::statusText(false, std::nullopt, 1, 4), "1 chapter renamed" + saved);
    EXPECT_EQ(ChaptersCard::statusText(false, std::nullopt, 3, 4), "3 chapters renamed" + saved);
    // With no import and no edits, the last count picks the hint: edit the names, or add chapters
    // if there are none.
    EXPECT_EQ(ChaptersCard::statusText(false, std::nullopt, 0, 4), "Edit chapter names below, or drop a chapter file here.");
    EXPECT_EQ(ChaptersCard::statusText(false, std::nullopt, 0, 0),
              "This file has no chapters. Drop a chapter file here to add some.");
    EXPECT_EQ(ChaptersCard::tidyTooltip(1),
              "Tidy 1 generic name (\u201CChapter 01\u201D, a time) to Chapter 1, Chapter 2\u2026; real titles stay");
    // Compares just the first 21 characters, which is enough to see the count and the plural.
    EXPECT_EQ(ChaptersCard::tidyTooltip(5).substr(0, 21), "Tidy 5 generic names ");
}

TEST(MediaChaptersCard, FitNotes) {
    using Fit = ChapterImportReport::Fit;
    const std::string lines = "Lines up with the file's chapters (within ";
    const std::string tail = " s): Save puts the names on, and the file's times stay.";
    // The offset comes in milliseconds and is shown in seconds to one decimal: 1234 becomes 1.2,
    // and 50 below becomes 0.1.
    EXPECT_EQ(ChaptersCard::fitView({Fit::matches(1234, 10), {}}, pending(10)).notes,
              std::vector<std::string>{lines + "1.2" + tail});
    EXPECT_EQ(ChaptersCard::fitView({Fit::matches(0, 12), {}}, pending(12)).notes,
              std::vector<std::string>{lines + "0.0" + tail});
    // The file has 10 chapters and the import 8, so 10 - 8 = 2 keep their names and a second note
    // says so.
    EXPECT_EQ(ChaptersCard::fitView({Fit::matches(50, 10), {}}, pending(8)).notes,
              (std::vector<std::string>{lines + "0.1" + tail,
                                        "2 of the file's chapters aren't in the list and keep their names."}));
    // An import longer than the matched count adds no such note.
    EXPECT_EQ(ChaptersCard::fitView({Fit::matches(50, 10), {}}, pending(12)).notes.size(), 1u);

    // The 3 comes from the fit and the 12 from the length of the import.
    const auto unmatched = ChaptersCard::fitView({Fit::doesNotLineUp(3), {"Runs about 4 % short."}}, pending(12));
    EXPECT_EQ(unmatched.notes, std::vector<std::string>{"3 of the 12 don't line up with the file's chapters (more "
                                                        "than 2 s apart), so their names can't simply go on."});
    // When the times don't line up, replacing is offered but not preselected; the box follows the
    // import's mode, as the replace case below shows.
    EXPECT_TRUE(unmatched.replaceShown);
    EXPECT_FALSE(unmatched.replaceChecked);
    EXPECT_EQ(unmatched.warnings, std::vector<std::string>{"Runs about 4 % short."});
    EXPECT_TRUE(
        ChaptersCard::fitView({Fit::doesNotLineUp(3), {}}, pending(12, ChapterImportMode::replace)).replaceChecked);

    // The mode is replace, yet the option is hidden, because a file without chapters has nothing
    // to replace.
    const auto none = ChaptersCard::fitView({Fit::noChapters(), {}}, pending(2, ChapterImportMode::replace));
    EXPECT_EQ(none.notes, std::vector<std::string>{"The file has no chapters, so Save adds these with their own times."});
    EXPECT_FALSE(none.replaceShown);
}

TEST(MediaChaptersCard, RowTexts) {
    // The start is 3723.9 seconds: one hour, two minutes and three seconds, with the fraction
    // dropped and not rounded up. The id is 2 but the number is 3, and the texts use the number.
    const EditableChapterRow named{.id = 2, .number = 3, .startNs = 3'723'900'000'000ULL, .baselineName = "Arrival",
                                   .currentText = "Landing", .effectiveName = "Landing", .isHandEdited = true,
                                   .isImportedChange = false, .skipType = 1};
    const auto view = ChaptersCard::rowView(named);
    EXPECT_EQ(view.clock, "1:02:03");
    EXPECT_EQ(view.placeholder, "Chapter 3");
    EXPECT_EQ(view.changeMarkTooltip, "Changed \u2014 will be saved as \u201CLanding\u201D");
    EXPECT_EQ(view.changeMarkAccessibleName, "Chapter 3 name changed");
    EXPECT_EQ(view.revertTooltip, "Put chapter 3 name back to \u201CArrival\u201D");
    EXPECT_EQ(view.revertAccessibleName, "Revert chapter 3 name");
    EXPECT_TRUE(view.skipBadge && view.accentBorder);
    // A painted row speaks as its field, its marks and keys in the description.
    EXPECT_EQ(view.accessibleName, "Chapter 3 name");
    EXPECT_EQ(ChaptersCard::rowAccessibleDescription(view, false),
              "Landing \u00B7 1:02:03 \u00B7 Chapter 3 name changed \u00B7 Revert chapter 3 name: Ctrl+Z \u00B7 "
              "Skippable chapter");
    // With the second argument true, the name falls back to the baseline "Arrival", and the change
    // mark and revert key are left out. The skippable note stays, since it doesn't depend on an
    // edit.
    EXPECT_EQ(ChaptersCard::rowAccessibleDescription(view, true), "Arrival \u00B7 1:02:03 \u00B7 Skippable chapter");

    // The typed text is just spaces, so the name shown is the effective one. The baseline is empty
    // too, so the revert tooltip has no old name to quote.
    const EditableChapterRow unnamed{.id = 0, .number = 1, .startNs = 0, .baselineName = "", .currentText = "  ",
                                     .effectiveName = "Chapter 1", .isHandEdited = true, .isImportedChange = false};
    const auto blank = ChaptersCard::rowView(unnamed);
    EXPECT_EQ(blank.readOnlyName, "Chapter 1");
    EXPECT_EQ(blank.revertTooltip, "Put chapter 1 name back");
    EXPECT_FALSE(blank.skipBadge);
    // With nothing typed and no baseline, the description uses "Chapter 1" instead of starting
    // with an empty name.
    const EditableChapterRow empty{.id = 0, .number = 1, .startNs = 0, .baselineName = "", .currentText = "",
                                   .effectiveName = "Chapter 1", .isHandEdited = false, .isImportedChange = false};
    EXPECT_EQ(ChaptersCard::rowAccessibleDescription(ChaptersCard::rowView(empty), false), "Chapter 1 \u00B7 0:00:00");
}

TEST(MediaChaptersCard, ChapterFileExtensionsIgnoreCase) {
    for (const auto* extension : {"txt", "XML", "CHAPTERS", "Chapters"}) {
        EXPECT_TRUE(ChaptersCard::isChapterFileExtension(extension)) << extension;
    }
    // "txt2" shows that the whole extension is compared and not just its start.
    for (const auto* extension : {"srt", "", "txt2", "mkv"}) {
        EXPECT_FALSE(ChaptersCard::isChapterFileExtension(extension)) << extension;
    }
}

} // namespace
} // namespace tessary
