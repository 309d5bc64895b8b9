#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/TextFieldAccessible.hpp"
#include "widgets/design/TextQueries.hpp"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// What a screen reader asks of a text: the piece at, before or after an offset,
// by character, word, sentence, line or the whole, answered at every offset of
// every text, its ends included (Qt 6.4's own answer to a word at the end of a
// text never comes, and the window froze).
namespace tessary::design {
namespace {

struct Answer {
    QString text;
    int start;
    int end;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out) {
    *out << '"' << answer.text.toStdString() << "\" [" << answer.start << ", " << answer.end << ")";
}

Answer ask(const QString& text, TextPiece piece, int offset, QAccessible::TextBoundaryType boundary) {
    Answer answer{.text = {}, .start = 7, .end = 7};
    answer.text = textPiece(text, piece, offset, boundary, &answer.start, &answer.end);
    return answer;
}

const Answer nothing{.text = {}, .start = -1, .end = -1};

TEST(DesignTextQueries, AnswerThePieceAroundAnOffset) {
    const QString typed = "Huge Typed";
    const QString lines = "One\nTwo";
    const QString sentences = "First one. Second one.";
    const struct {
        const char* name;
        const QString& text;
        TextPiece piece;
        int offset;
        QAccessible::TextBoundaryType boundary;
        Answer answer;
    } cases[] = {
        {"the word at the end of the text is the last", typed, TextPiece::at, 10, QAccessible::WordBoundary,
         {"Typed", 5, 10}},
        {"offset -1 is the end", typed, TextPiece::at, -1, QAccessible::WordBoundary, {"Typed", 5, 10}},
        {"the first word", typed, TextPiece::at, 0, QAccessible::WordBoundary, {"Huge", 0, 4}},
        {"inside a word", typed, TextPiece::at, 7, QAccessible::WordBoundary, {"Typed", 5, 10}},
        {"the space between", typed, TextPiece::at, 4, QAccessible::WordBoundary, {" ", 4, 5}},
        {"before the last word", typed, TextPiece::before, 10, QAccessible::WordBoundary, {" ", 4, 5}},
        {"before the first word", typed, TextPiece::before, 2, QAccessible::WordBoundary, nothing},
        {"after the first word", typed, TextPiece::after, 0, QAccessible::WordBoundary, {" ", 4, 5}},
        {"after the last word", typed, TextPiece::after, 10, QAccessible::WordBoundary, nothing},
        {"no character at the end", typed, TextPiece::at, 10, QAccessible::CharBoundary, nothing},
        {"the character before the end", typed, TextPiece::before, 10, QAccessible::CharBoundary, {"d", 9, 10}},
        {"the character after the first", typed, TextPiece::after, 0, QAccessible::CharBoundary, {"u", 1, 2}},
        {"past the end", typed, TextPiece::at, 11, QAccessible::WordBoundary, nothing},
        {"before the start", typed, TextPiece::at, -3, QAccessible::CharBoundary, nothing},
        {"the whole text", typed, TextPiece::at, 10, QAccessible::NoBoundary, {typed, 0, 10}},
        {"nothing before the whole", typed, TextPiece::before, 3, QAccessible::NoBoundary, nothing},
        {"the last line at the end", lines, TextPiece::at, 7, QAccessible::LineBoundary, {"Two", 4, 7}},
        {"a line with its line feed", lines, TextPiece::at, 2, QAccessible::LineBoundary, {"One\n", 0, 4}},
        {"the line before", lines, TextPiece::before, 7, QAccessible::ParagraphBoundary, {"One\n", 0, 4}},
        {"the line after", lines, TextPiece::after, 0, QAccessible::LineBoundary, {"Two", 4, 7}},
        {"the last sentence at the end", sentences, TextPiece::at, 22, QAccessible::SentenceBoundary,
         {"Second one.", 11, 22}},
        {"the sentence before", sentences, TextPiece::before, 22, QAccessible::SentenceBoundary,
         {"First one. ", 0, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.text, c.piece, c.offset, c.boundary), c.answer);
    }
}

// Every query of every offset from -1 to one past the end, of texts empty,
// short, spaced, multi-line and of characters made of several code units:
// each answers, with nothing or a range within the text that holds the text answered.
TEST(DesignTextQueries, EveryQueryAnswersWithARangeOfTheText) {
    const std::vector<QString> texts = {"",
                                        "A",
                                        " ",
                                        "Huge",
                                        "Huge Typed ",
                                        "  two  spaces  ",
                                        "Line one.\nLine two!\n",
                                        "\n\n",
                                        QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x8E\xAC \xE6\x98\xA0\xE7\x94\xBB"),
                                        "e\u0301t\u00e9."};
    const QAccessible::TextBoundaryType boundaries[] = {
        QAccessible::CharBoundary,     QAccessible::WordBoundary,      QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary,     QAccessible::NoBoundary};
    for (const QString& text : texts) {
        const int length = static_cast<int>(text.size());
        for (const auto boundary : boundaries) {
            for (const TextPiece piece : {TextPiece::before, TextPiece::at, TextPiece::after}) {
                for (int offset = -1; offset <= length + 1; ++offset) {
                    SCOPED_TRACE(text.toStdString() + " at " + std::to_string(offset) + " by " +
                                 std::to_string(boundary) + " piece " + std::to_string(static_cast<int>(piece)));
                    const Answer answer = ask(text, piece, offset, boundary);
                    if (answer.start == -1) {
                        EXPECT_EQ(answer, nothing);
                        continue;
                    }
                    EXPECT_LE(0, answer.start);
                    EXPECT_LT(answer.start, answer.end);
                    EXPECT_LE(answer.end, length);
                    EXPECT_EQ(answer.text, text.mid(answer.start, answer.end - answer.start));
                    const int at = offset == -1 ? length : offset;
                    if (piece == TextPiece::at && at < length) {
                        EXPECT_LE(answer.start, at);
                        EXPECT_LT(at, answer.end);
                    }
                }
            }
        }
    }
}

// A menu's text answers through the same queries: a word asked at the end of
// its choice, as Orca's reading by word asks it, comes back at once.
TEST(DesignTextQueries, AMenuReadByWordAnswersAtTheEndOfItsChoice) {
    QComboBox menu;
    menu.addItems({"In place", "As a new copy"});
    menu.setCurrentIndex(1);
    menu.setAccessibleName("Save mode");
    announceByName(&menu);
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(reading, nullptr);
    QAccessibleTextInterface* text = reading->textInterface();
    ASSERT_NE(text, nullptr);
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end), "copy");
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 13);
    EXPECT_EQ(text->textBeforeOffset(13, QAccessible::WordBoundary, &start, &end), " ");
}

// A line edit and a plain text edit read by word at the end of their text, as
// Orca reads a field after End and Ctrl+Left: the answer comes at once.
TEST(DesignTextQueries, AFieldReadByWordAnswersAtTheEndOfItsText) {
    QLineEdit line("Huge Typed");
    QPlainTextEdit plain("First line.\nHuge Typed");
    for (QWidget* field : std::initializer_list<QWidget*>{&line, &plain}) {
        SCOPED_TRACE(field->metaObject()->className());
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(reading, nullptr);
        QAccessibleTextInterface* text = reading->textInterface();
        ASSERT_NE(text, nullptr);
        const int length = text->characterCount();
        int start = 0;
        int end = 0;
        EXPECT_EQ(text->textAtOffset(length, QAccessible::WordBoundary, &start, &end), "Typed");
        EXPECT_EQ(end, length);
        EXPECT_EQ(text->textAtOffset(-1, QAccessible::SentenceBoundary, &start, &end).isEmpty(), false);
        EXPECT_EQ(text->textBeforeOffset(length, QAccessible::WordBoundary, &start, &end), " ");
        EXPECT_EQ(text->textAtOffset(length, QAccessible::LineBoundary, &start, &end), "Huge Typed");
    }
}

// A line edit is read as Qt reads one: editable text named by its accessible
// name, its text its value, its caret and selection, and edited through
// assistive technology (but for a read-only one); a password is read as stars,
// and its text not at all.
TEST(DesignTextQueries, ALineEditIsReadAndEditedAsQtReadsIt) {
    QLineEdit edit("Huge");
    edit.setAccessibleName("Title");
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(dynamic_cast<LineEditAccessible*>(reading), nullptr);
    EXPECT_EQ(reading->role(), QAccessible::EditableText);
    EXPECT_EQ(reading->text(QAccessible::Name), "Title");
    EXPECT_EQ(reading->text(QAccessible::Value), "Huge");
    EXPECT_TRUE(reading->state().editable);
    EXPECT_FALSE(reading->state().multiLine);

    QAccessibleTextInterface* text = reading->textInterface();
    QAccessibleEditableTextInterface* editing = reading->editableTextInterface();
    ASSERT_NE(editing, nullptr);
    editing->insertText(4, " Typed");
    EXPECT_EQ(edit.text(), "Huge Typed");
    editing->replaceText(0, 4, "Big");
    EXPECT_EQ(edit.text(), "Big Typed");
    editing->deleteText(3, 99);
    EXPECT_EQ(edit.text(), "Big");
    text->setSelection(0, 1, 3);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 3));
    EXPECT_EQ(text->selectionCount(), 1);
    text->setCursorPosition(2);
    EXPECT_EQ(text->cursorPosition(), 2);
    EXPECT_EQ(text->text(0, -1), "Big");

    edit.setReadOnly(true);
    editing->insertText(0, "Not ");
    EXPECT_EQ(edit.text(), "Big");
    EXPECT_TRUE(reading->state().readOnly);

    edit.setReadOnly(false);
    edit.setEchoMode(QLineEdit::Password);
    EXPECT_EQ(reading->text(QAccessible::Value), "***");
    EXPECT_TRUE(reading->state().passwordEdit);
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(text->text(0, -1), "");
}

// A plain text edit the same way, its text many lines.
TEST(DesignTextQueries, APlainTextEditIsReadAndEditedAsQtReadsIt) {
    QPlainTextEdit edit("One.\nTwo.");
    edit.setAccessibleName("Synopsis");
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(dynamic_cast<PlainTextAccessible*>(reading), nullptr);
    EXPECT_EQ(reading->role(), QAccessible::EditableText);
    EXPECT_EQ(reading->text(QAccessible::Value), "One.\nTwo.");
    EXPECT_TRUE(reading->state().multiLine);
    EXPECT_TRUE(reading->state().editable);
    QAccessibleTextInterface* text = reading->textInterface();
    QAccessibleEditableTextInterface* editing = reading->editableTextInterface();
    ASSERT_NE(editing, nullptr);
    editing->insertText(9, " Three.");
    EXPECT_EQ(edit.toPlainText(), "One.\nTwo. Three.");
    editing->replaceText(0, 4, "Zero.");
    EXPECT_EQ(edit.toPlainText(), "Zero.\nTwo. Three.");
    text->setSelection(0, 6, 10);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(6, 10));
    EXPECT_EQ(edit.textCursor().selectedText(), "Two.");
    EXPECT_EQ(text->textAtOffset(text->characterCount(), QAccessible::LineBoundary, &start, &end), "Two. Three.");
    edit.setReadOnly(true);
    editing->deleteText(0, 5);
    EXPECT_EQ(edit.toPlainText(), "Zero.\nTwo. Three.");
}

} // namespace
} // namespace tessary::design
