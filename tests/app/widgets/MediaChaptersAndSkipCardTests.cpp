#include "support/MediaCardsTestSupport.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/media/SkipMarkersCardWidget.hpp"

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
    EXPECT_EQ(chapters->row(0)->field()->text(), "Cold Open");
    EXPECT_FALSE(button("clearImportButton")->isHidden());

    // While the file is written the outline still shows over the card, but the drop is refused.
    model->modifyItem(film, [](QueuedFileItem& queued) { queued.status = QueuedFileStatus::writing; });
    QMimeData hovering;
    EXPECT_TRUE(dragEnter(chapters, {chapterFile}, hovering));
    EXPECT_TRUE(chapters->isOutlineShown());
    leave(chapters);
    EXPECT_FALSE(chapters->isOutlineShown());
    EXPECT_FALSE(drop(chapters, {write("later.txt", fourChapters)}));
    EXPECT_EQ(item(film).chapterImport->sourceFileName, "Heat.CHAPTERS");
    EXPECT_FALSE(chapters->row(0)->field()->isEnabled());
    EXPECT_FALSE(button("importButton")->isEnabled());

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
    EXPECT_FALSE(chapters->row(0)->nameLabel()->isHidden());
    QMimeData data;
    EXPECT_FALSE(dragEnter(chapters, {write("n.txt", fourChapters)}, data));
    EXPECT_FALSE(chapters->isOutlineShown());
}

TEST_F(MediaChaptersCard, TypedNamesCommitOnEveryKeyAndKeepFocusAndCursorThroughModelUpdates) {
    pane->activateWindow();
    QLineEdit* field = chapters->row(1)->field();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, " Day");
    EXPECT_EQ(item(film).chapterNameEdits, (std::map<std::int64_t, std::string>{{1, "Arrival Day"}}));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, "X");
    EXPECT_EQ(item(film).chapterNameEdits.at(1), "XArrival Day");
    EXPECT_EQ(field->text(), "XArrival Day");
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(status(), QStringLiteral("1 chapter renamed \u2014 written to the file when you save."));
    EXPECT_EQ(trailingNote(), QStringLiteral("4 in the file \u00B7 1 edited"));
    // Every row gets the mark and revert slots; only the edited one shows its button.
    EXPECT_FALSE(chapters->row(1)->revertButton()->isHidden());
    EXPECT_TRUE(chapters->row(0)->revertButton()->isHidden());
    EXPECT_FALSE(chapters->row(0)->changeMark()->isHidden());
    EXPECT_EQ(chapters->row(1)->revertButton()->toolTip(), QStringLiteral("Put chapter 2 name back to \u201CArrival\u201D"));

    QTest::mouseClick(chapters->row(1)->revertButton(), Qt::LeftButton);
    EXPECT_TRUE(item(film).chapterNameEdits.empty());
    EXPECT_EQ(chapters->row(1)->field()->text(), "Arrival");
    EXPECT_TRUE(chapters->row(0)->changeMark()->isHidden());

    QTest::mouseClick(button("tidyButton"), Qt::LeftButton);
    EXPECT_EQ(item(film).chapterNameEdits,
              (std::map<std::int64_t, std::string>{{0, "Chapter 1"}, {2, "Chapter 3"}}));
    EXPECT_EQ(chapters->row(2)->field()->text(), "Chapter 3");
    EXPECT_TRUE(button("tidyButton")->isHidden());
}

TEST_F(MediaChaptersCard, ImportedAndTypedNamesAreSaved) {
    EXPECT_TRUE(drop(chapters, {write("Heat.chapters.txt", fourChapters)}));
    ASSERT_TRUE(item(film).chapterImport.has_value());
    chapters->row(3)->field()->setText("Finale (Extended)");
    emit chapters->row(3)->field()->textEdited("Finale (Extended)");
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
