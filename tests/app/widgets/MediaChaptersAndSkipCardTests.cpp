#include "support/MediaCardsTestSupport.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/media/ChapterListView.hpp"
#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/media/SkipMarkersCardWidget.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QtTest/QTest>

namespace tessary {
namespace {

using namespace MediaCardsTestSupport;
using ModelTestSupport::waitUntil;

// The names of a chapter file of the flat sample's four chapter times.
const std::string fourChapters = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Cold Open\n"
                                 "CHAPTER02=00:00:00.500\nCHAPTER02NAME=Arrival\n"
                                 "CHAPTER03=00:00:01.000\nCHAPTER03NAME=Storm\n"
                                 "CHAPTER04=00:00:01.500\nCHAPTER04NAME=Finale\n";

struct MediaChaptersCard : MediaCardsTest {
    UUID film = addFilm("Heat", "chapters-flat.mkv");
    ChaptersCardWidget* chapters = nullptr;

    MediaChaptersCard() {
        show(film);
        chapters = &card<ChaptersCardWidget>(InspectorCardID::chapters);
    }
    QString status() const { return chapters->findChild<QLabel*>("chapterStatus")->text(); }
    QString trailingNote() const { return chapters->frame().findChild<QLabel*>("cardNote")->text(); }
    QAbstractButton* button(const char* name) const { return chapters->findChild<QAbstractButton*>(name); }
    ChapterListView* list() const { return chapters->list(); }
    QModelIndex row(int index) const { return list()->model()->index(index, 0); }
    // What the list gives for a row, as a screen reader or the editor reads it.
    QString field(int index) const { return row(index).data(Qt::EditRole).toString(); }
    bool editable(int index) const { return row(index).flags().testFlag(Qt::ItemIsEditable); }
    ChapterListDelegate::Geometry parts(int index) const { return list()->rowGeometry(index); }
    void click(const QRect& part) const { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, part.center()); }
    // The pane active and laid out, so the list's rows have their places.
    bool active() const {
        pane->activateWindow();
        return waitUntil([&] { return pane->isActiveWindow() && list()->viewport()->height() > 0; });
    }
};

TEST_F(MediaChaptersCard, DroppedChapterFilesImportOnlyTheFirstItemAndExplainTheFit) {
    EXPECT_EQ(trailingNote(), "4 in the file");
    EXPECT_EQ(status(), "Edit chapter names below, or drop a chapter file here.");
    ASSERT_EQ(chapters->rowCount(), 4u);
    EXPECT_FALSE(button("tidyButton")->isHidden()); // "Chapter 01" and a time are generic
    EXPECT_TRUE(button("clearImportButton")->isHidden());

    const auto chapterFile = write("Heat.CHAPTERS", fourChapters);
    const auto subtitles = write("Heat.srt", std::string("1\n00:00:00,000 --> 00:00:01,000\nHi\n"));
    // Taken, but a subtitle file changes nothing; the items after the first are never looked at.
    EXPECT_TRUE(drop(chapters, {subtitles, chapterFile}));
    EXPECT_FALSE(item(film).chapterImport.has_value());

    EXPECT_TRUE(drop(chapters, {chapterFile, write("other.txt", fourChapters), write("third.xml", std::string("<x/>"))}));
    ASSERT_TRUE(item(film).chapterImport.has_value());
    EXPECT_EQ(item(film).chapterImport->sourceFileName, "Heat.CHAPTERS");
    EXPECT_EQ(status(), "From Heat.CHAPTERS: 4 chapters");
    auto* fit = chapters->findChild<QWidget*>("chapterFit");
    EXPECT_FALSE(fit->isHidden());
    bool linesUp = false;
    for (auto* label : fit->findChildren<QLabel*>()) {
        linesUp |= !label->isHidden() &&
                   label->text().startsWith("Lines up with the file's chapters (within 0.0 s)");
    }
    EXPECT_TRUE(linesUp);
    EXPECT_EQ(field(0), "Cold Open");
    EXPECT_FALSE(button("clearImportButton")->isHidden());

    // While the file is written the card still takes a drop and its names: the
    // write works from the file as it was at its turn, and the import waits on
    // the row for the next save.
    model->modifyItem(film, [](QueuedFileItem& queued) { queued.status = QueuedFileStatus::writing; });
    QMimeData hovering;
    EXPECT_TRUE(dragEnter(chapters, {chapterFile}, hovering));
    EXPECT_TRUE(chapters->isOutlineShown());
    leave(chapters);
    EXPECT_FALSE(chapters->isOutlineShown());
    EXPECT_TRUE(drop(chapters, {write("later.txt", fourChapters)}));
    EXPECT_EQ(item(film).chapterImport->sourceFileName, "later.txt");
    EXPECT_TRUE(editable(0));
    EXPECT_TRUE(button("importButton")->isEnabled());

    // "Don't use this chapter file".
    model->modifyItem(film, [](QueuedFileItem& queued) { queued.status = QueuedFileStatus::ready; });
    QTest::mouseClick(button("clearImportButton"), Qt::LeftButton);
    EXPECT_FALSE(item(film).chapterImport.has_value());
    EXPECT_TRUE(fit->isHidden());
}

TEST_F(MediaChaptersCard, AFileWithNestedChaptersIsReadOnlyAndRefusesDrops) {
    const UUID nested = addFilm("Ronin", "chapters-nested.mkv");
    show(nested);
    chapters = &card<ChaptersCardWidget>(InspectorCardID::chapters);
    EXPECT_TRUE(trailingNote().endsWith(QStringLiteral(" in the file \u00B7 read-only")));
    EXPECT_EQ(status().toStdString(), ChaptersCard::nestedProblem);
    for (const char* name : {"tidyButton", "clearImportButton", "importButton"}) {
        EXPECT_TRUE(button(name)->isHidden()) << name;
    }
    ASSERT_GT(chapters->rowCount(), 0u);
    // Plain names: no field opens, no marks.
    EXPECT_TRUE(list()->listModel()->isReadOnly());
    EXPECT_FALSE(editable(0));
    EXPECT_EQ(list()->editName(0), nullptr);
    EXPECT_EQ(row(0).data(Qt::DisplayRole).toString().toStdString(), chapters->rowView(0).readOnlyName);
    EXPECT_TRUE(parts(0).revert.isEmpty());
    QMimeData data;
    EXPECT_FALSE(dragEnter(chapters, {write("n.txt", fourChapters)}, data));
    EXPECT_FALSE(chapters->isOutlineShown());
}

TEST_F(MediaChaptersCard, TypedNamesCommitOnEveryKeyAndKeepFocusAndCursorThroughModelUpdates) {
    ASSERT_TRUE(active());
    const int fullWidth = parts(0).name.width();
    // A click on a name opens its field, named as the row's own field was.
    click(parts(1).name);
    QLineEdit* editor = list()->nameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "chapterName-2");
    EXPECT_EQ(editor->accessibleName(), "Chapter 2 name");
    EXPECT_EQ(row(1).data(Qt::AccessibleTextRole).toString(), "Chapter 2 name");
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, " Day");
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{1, "Arrival Day"}}));
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClicks(editor, "X");
    EXPECT_EQ(item(film).chapterNameEdits.at(1), "XArrival Day");
    EXPECT_EQ(editor->text(), "XArrival Day");
    EXPECT_EQ(editor->cursorPosition(), 1);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(list()->nameEditor(), editor);
    EXPECT_EQ(status(), QStringLiteral("1 chapter renamed \u2014 written to the file when you save."));
    EXPECT_EQ(trailingNote(), QStringLiteral("4 in the file \u00B7 1 edited"));
    // Every row gets the mark and revert slots; only the edited one shows its mark and button.
    EXPECT_FALSE(parts(1).revert.isEmpty());
    EXPECT_FALSE(parts(1).changeMark.isEmpty());
    EXPECT_TRUE(parts(0).revert.isEmpty());
    EXPECT_TRUE(parts(0).changeMark.isEmpty());
    EXPECT_LT(parts(0).name.width(), fullWidth);
    EXPECT_EQ(parts(0).name.right(), parts(1).name.right());
    EXPECT_EQ(editor->geometry(), parts(1).name); // the open field narrowed with the others
    EXPECT_EQ(chapters->rowView(1).revertTooltip, "Put chapter 2 name back to \u201CArrival\u201D");
    EXPECT_EQ(row(1).data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("XArrival Day \u00B7 0:00:00 \u00B7 Chapter 2 name changed \u00B7 "
                             "Revert chapter 2 name: Ctrl+Z"));

    click(parts(1).revert);
    EXPECT_TRUE(item(film).chapterNameEdits.empty());
    EXPECT_EQ(list()->nameEditor(), nullptr); // the field closed as the click took the focus
    EXPECT_EQ(field(1), "Arrival");
    EXPECT_EQ(parts(0).name.width(), fullWidth);

    QTest::mouseClick(button("tidyButton"), Qt::LeftButton);
    EXPECT_EQ(item(film).chapterNameEdits,
              (std::map<std::int64_t, std::string>{{0, "Chapter 1"}, {2, "Chapter 3"}}));
    EXPECT_EQ(field(2), "Chapter 3");
    EXPECT_TRUE(button("tidyButton")->isHidden());
}

// A revert click acts on the chapter under both its press and its release in
// the list shown at the press: other chapters shown in between (the file read
// again) leave it undone, though the new list's chapter at that place has its
// revert button there too; names typed in other rows meanwhile do not.
TEST_F(MediaChaptersCard, ARevertClickActsOnlyOnTheChapterPressedInTheListPressed) {
    ASSERT_TRUE(active());
    const auto otherChapters = [](QueuedFileItem& queued) {
        ChapterEdition edition{.uid = 9, .isDefault = true};
        for (std::uint64_t index = 0; index < 4; ++index) {
            edition.atoms.push_back(ChapterAtom{.uid = 2000 + index,
                                                .startNs = index * 400'000'000ULL,
                                                .name = "Part " + std::to_string(index + 1),
                                                .originalPayload = Bytes(16, 1)});
        }
        MatroskaFile file = *queued.parsedMKV;
        file.chapters.editions = {edition};
        queued.parsedMKV = std::move(file);
    };
    for (const bool listReplaced : {true, false}) {
        SCOPED_TRACE(listReplaced ? "other chapters shown" : "another chapter renamed");
        ASSERT_TRUE(list()->renameRow(1, "Landing"));
        const QPoint point = parts(1).revert.center();
        const std::size_t resets = list()->listModel()->resetCount();
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, point);
        if (listReplaced) {
            model->modifyItem(film, otherChapters);
            ASSERT_GT(list()->listModel()->resetCount(), resets);
        } else {
            ASSERT_TRUE(list()->renameRow(2, "Storm Front"));
            ASSERT_EQ(list()->listModel()->resetCount(), resets);
        }
        ASSERT_TRUE(parts(1).revert.contains(point)) << "a revert button is under the point";
        const auto edits = item(film).chapterNameEdits;
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, point);
        auto expected = edits;
        if (!listReplaced) expected.erase(1);
        EXPECT_EQ(item(film).chapterNameEdits, expected);
    }
}

TEST_F(MediaChaptersCard, TheKeyboardMovesBetweenChaptersOpensANameAndPutsItBack) {
    ASSERT_TRUE(active());
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list()->hasFocus(); }));
    EXPECT_EQ(list()->currentIndex().row(), 0);
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(list()->currentIndex().row(), 1);

    // F2 opens the name; what is typed replaces it, committed key by key; Escape puts it back.
    QTest::keyClick(list(), Qt::Key_F2);
    QLineEdit* editor = list()->nameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "chapterName-2");
    QTest::keyClicks(editor, "Landing");
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{1, "Landing"}}));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(item(film).chapterNameEdits.empty());
    EXPECT_EQ(list()->nameEditor(), nullptr);
    EXPECT_TRUE(list()->hasFocus());

    // Typing on a chapter opens it with the key typed; Return closes it and keeps the name.
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClicks(list(), "S");
    editor = list()->nameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "chapterName-3");
    QTest::keyClicks(editor, "torm");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return list()->nameEditor() == nullptr; }));
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{2, "Storm"}}));
    EXPECT_EQ(field(2), "Storm");

    // Return opens the current name too; Ctrl+Z on a renamed chapter puts its name back.
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_NE(list()->nameEditor(), nullptr);
    QTest::keyClick(list()->nameEditor(), Qt::Key_Escape);
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{2, "Storm"}}));
    QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(item(film).chapterNameEdits.empty());
}

// To assistive technology each chapter is its name field inside the list: named,
// its name as its text, focused only while the keyboard is on it, renamed
// through its editable text as by typing (the open field follows), and pressed
// to open the name for typing; no action that does nothing.
TEST_F(MediaChaptersCard, EachChapterIsANameFieldThatAssistiveTechnologyReadsAndRenames) {
    ASSERT_TRUE(active());
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->role(), QAccessible::List);
    EXPECT_EQ(reading->text(QAccessible::Name), "Chapters");
    ASSERT_EQ(reading->childCount(), 4);
    QAccessibleInterface* second = reading->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role(), QAccessible::EditableText);
    EXPECT_EQ(second->text(QAccessible::Name), "Chapter 2 name");
    EXPECT_EQ(second->parent(), reading);
    EXPECT_EQ(reading->indexOfChild(second), 1);
    ASSERT_NE(second->textInterface(), nullptr);
    ASSERT_NE(second->editableTextInterface(), nullptr);
    const auto spoken = [&] { return second->textInterface()->text(0, second->textInterface()->characterCount()); };
    EXPECT_EQ(spoken(), "Arrival");
    EXPECT_TRUE(second->state().editable);

    // Focused while the keyboard is on the list and the chapter is current; not once Tab has left.
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list()->hasFocus(); }));
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_TRUE(second->state().focused);
    EXPECT_FALSE(reading->state().focused) << "one focused object: the chapter";
    EXPECT_EQ(reading->focusChild(), second);
    QTest::keyClick(list(), Qt::Key_Tab);
    ASSERT_FALSE(list()->hasFocus());
    EXPECT_FALSE(second->state().focused);
    EXPECT_EQ(reading->focusChild(), nullptr);

    // Renamed through its text as typing renames it, and read back.
    second->editableTextInterface()->replaceText(0, second->textInterface()->characterCount(), "Landing");
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{1, "Landing"}}));
    EXPECT_EQ(spoken(), "Landing");
    second->editableTextInterface()->insertText(0, "Night ");
    EXPECT_EQ(item(film).chapterNameEdits.at(1), "Night Landing");

    // Press opens the name for typing with the keyboard in it; a rename meanwhile shows there.
    ASSERT_EQ(second->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()}));
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QLineEdit* editor = list()->nameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "chapterName-2");
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    EXPECT_FALSE(second->state().focused) << "the open field has the keyboard";
    second->editableTextInterface()->replaceText(0, second->textInterface()->characterCount(), "Arrival");
    EXPECT_EQ(editor->text(), "Arrival");
    EXPECT_TRUE(item(film).chapterNameEdits.empty());
    QTest::keyClick(editor, Qt::Key_Return);

    // SetFocus makes it the current chapter with the keyboard on the list.
    reading->child(3)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(list()->hasFocus());
    EXPECT_EQ(list()->currentIndex().row(), 3);
    EXPECT_TRUE(reading->child(3)->state().focused);
    EXPECT_FALSE(second->state().focused);
}

TEST_F(MediaChaptersCard, AFileOfManyChaptersShowsThemWithoutAWidgetEachAndRenamesOneAtOnce) {
    const auto widgetsOfFourChapters = chapters->findChildren<QWidget*>().size();
    constexpr std::size_t count = 20'003;
    model->modifyItem(film, [](QueuedFileItem& queued) {
        ChapterEdition edition{.uid = 7, .isDefault = true};
        for (std::size_t index = 0; index < count; ++index) {
            edition.atoms.push_back(ChapterAtom{.uid = 1000 + index,
                                                .startNs = index * 1'000'000'000ULL,
                                                .name = "Scene " + std::to_string(index + 1),
                                                .originalPayload = Bytes(16, 1)});
        }
        MatroskaFile file = *queued.parsedMKV;
        file.chapters.count = static_cast<std::int64_t>(count);
        file.chapters.editions = {edition};
        queued.parsedMKV = std::move(file);
    });
    ASSERT_EQ(chapters->rowCount(), count);
    EXPECT_EQ(trailingNote(), "20003 in the file");
    // Assistive technology is told of every chapter; a chapter's reading is made when asked for.
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(list());
    ASSERT_EQ(reading->childCount(), static_cast<int>(count));
    EXPECT_EQ(reading->child(20'002)->text(QAccessible::Name), "Chapter 20003 name");
    EXPECT_EQ(list()->height(), 260);
    EXPECT_EQ(chapters->findChildren<QWidget*>().size(), widgetsOfFourChapters);

    ASSERT_TRUE(active());
    const std::size_t resets = list()->listModel()->resetCount();
    QLineEdit* editor = list()->editName(14'999);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(list()->viewport()->rect().contains(editor->geometry())); // scrolled to it
    EXPECT_EQ(editor->accessibleName(), "Chapter 15000 name");
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, " Night");
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{14'999, "Scene 15000 Night"}}));
    EXPECT_EQ(editor->text(), "Scene 15000 Night");
    EXPECT_EQ(field(14'999), "Scene 15000 Night");
    EXPECT_EQ(status(), QStringLiteral("1 chapter renamed \u2014 written to the file when you save."));
    // One widget more: the open editor.
    EXPECT_EQ(chapters->findChildren<QWidget*>().size(), widgetsOfFourChapters + 1);
    EXPECT_EQ(list()->listModel()->resetCount(), resets); // the rows were re-applied, never made again
}

TEST_F(MediaChaptersCard, ImportedAndTypedNamesAreSaved) {
    EXPECT_TRUE(drop(chapters, {write("Heat.chapters.txt", fourChapters)}));
    ASSERT_TRUE(item(film).chapterImport.has_value());
    QLineEdit* editor = chapters->list()->editName(3);
    ASSERT_NE(editor, nullptr);
    editor->setText("Finale (Extended)");
    emit editor->textEdited("Finale (Extended)");
    ASSERT_TRUE(saved(film)) << item(film).errorMessage.value_or("");
    const auto extracted = ExternalTool::run("mkvextract", {item(film).url.string(), "chapters", "--simple", "-"});
    EXPECT_NE(extracted.output.find("CHAPTER01NAME=Cold Open"), std::string::npos) << extracted.output;
    EXPECT_NE(extracted.output.find("CHAPTER03NAME=Storm"), std::string::npos) << extracted.output;
    EXPECT_NE(extracted.output.find("CHAPTER04NAME=Finale (Extended)"), std::string::npos) << extracted.output;
}

struct MediaSkipMarkersCard : MediaCardsTest {
    UUID film;
    MediaSkipMarkersCard() {
        model->settings().setLookUpSkipMarkers(true);
        film = addFilm("Heat", "chapters-none.mkv");
        model->modifyItem(film, [](QueuedFileItem& queued) { queued.metadata.externalIDs.imdb = "tt0113277"; });
    }
    std::size_t segmentRequests() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == "/api/segments";
        return count;
    }
    std::vector<QString> notes(SkipMarkersCardWidget& card) const {
        std::vector<QString> texts;
        for (auto* label : card.findChild<QWidget*>("skipPlanNotes")->findChildren<QLabel*>()) {
            if (!label->isHidden()) texts.push_back(label->text());
        }
        return texts;
    }
};

TEST_F(MediaSkipMarkersCard, AFailedLookupIsRetriedByForceAndTheChosenSegmentsBecomeChapters) {
    server.script("/api/segments", {.status = 500, .body = "{}"});
    server.setSkipSegments("tt0113277",
                           R"({"segments":{"intro":{"start_ms":0,"end_ms":1000,"match":"exact","confidence":0.9}}})");
    show(film);
    auto& skip = card<SkipMarkersCardWidget>(InspectorCardID::skipMarkers);
    ASSERT_TRUE(waitUntil([&] { return item(film).skipLookup.asFailed() != nullptr; }));
    EXPECT_FALSE(skip.retryButton()->isHidden());
    EXPECT_EQ(skip.retryButton()->accessibleName(), "Look up again");

    QTest::mouseClick(skip.retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return item(film).skipLookup.isDone(); }));
    EXPECT_EQ(segmentRequests(), 2u);
    auto* row = skip.row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->rightLabel()->text(), QStringLiteral("fits this copy \u00B7 90%"));
    EXPECT_TRUE(row->checkBox()->isChecked());
    ASSERT_FALSE(notes(skip).empty());
    EXPECT_EQ(notes(skip).front(), "ON SAVE");
    EXPECT_EQ(notes(skip).back(), "Existing chapters keep their times and names.");

    row->checkBox()->click();
    EXPECT_FALSE(item(film).skipSegments->front().include);
    EXPECT_EQ(notes(skip), std::vector<QString>{"Nothing chosen to add."});
    row->checkBox()->click();
    EXPECT_TRUE(item(film).skipSegments->front().include);

    ASSERT_TRUE(saved(film)) << item(film).errorMessage.value_or("");
    const auto extracted = ExternalTool::run("mkvextract", {item(film).url.string(), "chapters", "--simple", "-"});
    EXPECT_NE(extracted.output.find("NAME=Intro"), std::string::npos) << extracted.output;
}

} // namespace
} // namespace tessary
