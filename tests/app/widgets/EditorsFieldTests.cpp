/*
 * Types into the inspector's text fields with simulated keys and checks what they commit, what
 * they show, and when a stored value may replace typed text. DateFieldWindow closes the loop that
 * a model would: a commit is logged, put into the stored value and handed back to the field while
 * the user is still typing. A second line edit gives the focus somewhere to go, because leaving
 * the field is what rewrites its text. One further test compares the field's painting, pixel for
 * pixel, with that of QLineEdit.
 */
#include "app/model/ModelTestSupport.hpp"

#include "widgets/design/Painting.hpp"
#include "widgets/editors/InspectorTextFields.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The inspector's text fields on their own, over a stored value held by the test
// in place of the model: the field commits, the "model" stores, the card re-applies.
namespace tessary {
namespace {

namespace Fields = InspectorFieldEditing;

// The window is a member and both edits are its children, so they go when the fixture goes. The
// bound callback holds this, so the fixture has to stay where it was built.
struct DateFieldWindow {
    QWidget window;
    DraftTextField* field = new DraftTextField("releaseDate", "Year or date", 112, &window);
    QLineEdit* other = new QLineEdit(&window);
    std::optional<PartialDate> stored;
    std::vector<std::string> commits;
    // When false, a commit is logged but stored keeps its old value and the field hears nothing
    // back.
    bool storeCommits = true;

    explicit DateFieldWindow(std::optional<PartialDate> start = std::nullopt) : stored(start) {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(field);
        row->addWidget(other);
        // Commits are logged in formatted form, so typing "2020-1" shows up in the log as
        // "2020-01".
        field->bind<std::optional<PartialDate>>(stored, Fields::formatDate, Fields::parseDate,
                                                [this](const std::optional<PartialDate>& date) {
                                                    commits.push_back(Fields::formatDate(date));
                                                    if (storeCommits) {
                                                        stored = date;
                                                        field->setStoredValue(stored);
                                                    }
                                                });
        window.show();
        window.activateWindow();
        // Qt gives keyboard focus to a widget only within the active window, so the focus call has
        // to come after this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, ModelTestSupport::hangBoundMs));
        field->setFocus();
    }
    // Moves the focus away and lets pending event loop work end before the caller reads the
    // field's text.
    void leave() {
        other->setFocus();
        EXPECT_TRUE(ModelTestSupport::laterTurnsDone());
    }
};

// The line edit's own painting of the same field: its frame, then QLineEdit's.
class PaintedByLineEdit final : public InspectorLineEdit {
public:
    using InspectorLineEdit::InspectorLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner scope ends this painter before QLineEdit opens its own, as Qt allows one
            // active painter on a widget at a time.
            QPainter painter(this);
            design::paintFieldFrame(painter, QRectF(rect()), 5, hasFocus());
        }
        QLineEdit::paintEvent(event);
    }
};

TEST(InspectorLineEdit, AnEmptyFieldAwayFromTheKeyboardLooksAsTheLineEditPaintsIt) {
    struct Case {
        const char* placeholder;
        int width;
        Qt::Alignment alignment;
        bool enabled;
    };
    const std::vector<Case> cases{
        {"Year or date", 112, Qt::AlignLeft | Qt::AlignVCenter, true},
        {"Original title in its own language", 90, Qt::AlignLeft | Qt::AlignVCenter, true}, // cut short
        {"Season", 80, Qt::AlignHCenter | Qt::AlignVCenter, true},
        {"Year or date", 112, Qt::AlignRight | Qt::AlignVCenter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placeholder);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* own = new InspectorLineEdit("own", c.placeholder, std::nullopt, &window);
        auto* lineEdits = new PaintedByLineEdit("lineEdits", c.placeholder, std::nullopt, &window);
        // The cast gives both list entries one pointer type, without which the braced list has no
        // type to loop over.
        for (InspectorLineEdit* field : {own, static_cast<InspectorLineEdit*>(lineEdits)}) {
            // Width, alignment and enabled state are set alike, which leaves the painting code as
            // the one thing that can make the two grabs differ.
            field->setFixedWidth(c.width);
            field->setAlignment(c.alignment);
            field->setEnabled(c.enabled);
            // Away from the keyboard: neither takes focus as the window shows.
            field->setFocusPolicy(Qt::NoFocus);
            row->addWidget(field);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ModelTestSupport::hangBoundMs));
        EXPECT_EQ(own->grab().toImage(), lineEdits->grab().toImage());
        // Typed into, the field paints as the line edit does again.
        own->setText("1999");
        lineEdits->setText("1999");
        EXPECT_EQ(own->grab().toImage(), lineEdits->grab().toImage());
    }
}

// Of the nine keys three lead to a commit. "2020" reads as a year, "2020-1" as a month and
// "2020-1-05" as a day; the steps between, such as "202" or "2020-1-0", add nothing to the log.
TEST(DraftTextField, ADateTypedKeyByKeyCommitsEachValueAsItReads) {
    DateFieldWindow fixture;
    ASSERT_TRUE(fixture.field->hasFocus());
    QTest::keyClicks(fixture.field, "2020-1-05");
    EXPECT_EQ(fixture.commits, (std::vector<std::string>{"2020", "2020-01", "2020-01-05"}));
    EXPECT_EQ(fixture.field->text(), "2020-1-05"); // the typing stays while focused
    // Return ends the typing without a change of focus, and the text takes the stored form with
    // its two-digit month.
    QTest::keyClick(fixture.field, Qt::Key_Return);
    EXPECT_EQ(fixture.field->text(), "2020-01-05");

    // Emptying the field clears the date at once.
    fixture.field->selectAll();
    QTest::keyClick(fixture.field, Qt::Key_Backspace);
    EXPECT_EQ(fixture.commits.back(), "");
    EXPECT_EQ(fixture.stored, std::nullopt);
}

TEST(DraftTextField, UnreadableTextCommitsNothingAndReturnsOnFocusLossOrDisabling) {
    DateFieldWindow fixture(PartialDate{.year = 1999, .month = 3});
    EXPECT_EQ(fixture.field->text(), "1999-03");
    fixture.field->selectAll();
    QTest::keyClicks(fixture.field, "2020-13");
    // "2020" and "2020-1" read on the way; "2020-13" does not.
    EXPECT_EQ(fixture.commits, (std::vector<std::string>{"2020", "2020-01"}));
    EXPECT_EQ(fixture.field->text(), "2020-13");
    fixture.leave();
    // The field falls back to the last value that was committed on the way, not to the 1999-03 it
    // started with.
    EXPECT_EQ(fixture.field->text(), "2020-01");

    fixture.field->setFocus();
    fixture.field->selectAll();
    QTest::keyClicks(fixture.field, "19x");
    // Qt takes the focus from a widget that gets disabled, so the unreadable "19x" has to give way
    // here as well.
    fixture.field->setEnabled(false);
    EXPECT_EQ(fixture.field->text(), "2020-01");
}

TEST(DraftTextField, AStoredValueChangedElsewhereReplacesTheTypingAtOnce) {
    DateFieldWindow fixture;
    QTest::keyClicks(fixture.field, "20");
    // The typed "20" is too short to commit, so stored changes here without the field's doing, and
    // the new value wins even over a focused field.
    fixture.stored = PartialDate{.year = 1984};
    fixture.field->setStoredValue(fixture.stored); // a lookup, say
    EXPECT_TRUE(fixture.field->hasFocus());
    EXPECT_EQ(fixture.field->text(), "1984");

    // A refresh of an equal value changes nothing, and setText never reads as typing.
    fixture.field->setStoredValue(fixture.stored);
    EXPECT_TRUE(fixture.commits.empty());

    // A commit the model never stores shows the committed value on leaving.
    fixture.storeCommits = false;
    // From here stored stays at 1984 while "2001" is committed, so the last check tells the
    // committed value from the stored one.
    fixture.field->selectAll();
    QTest::keyClicks(fixture.field, "2001");
    fixture.leave();
    EXPECT_EQ(fixture.field->text(), "2001");
}

TEST(PlainTextField, ARefreshLeavesAFocusedFieldThatReadsAsTheStoredValue) {
    QWidget window;
    auto* field = new PlainTextField("sortTitle", "Sort title (optional)", 170, &window);
    auto* other = new QLineEdit(&window);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(field);
    row->addWidget(other);
    std::optional<std::string> stored = "Heat";
    // The callback refreshes the field from within its own commit. The first space already stores
    // an absent title, and if that refresh rewrote the text, the space would vanish and the cursor
    // would not reach 2.
    field->bind(PlainTextField::Mapping::blankToAbsent, [&](const std::string& text) {
        stored = blankToAbsent(text);
        field->setStoredText(stored);
    });
    field->setStoredText(stored);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, ModelTestSupport::hangBoundMs));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "  ");
    EXPECT_EQ(stored, std::nullopt);
    EXPECT_EQ(field->text(), "  ");
    EXPECT_EQ(field->cursorPosition(), 2);

    other->setFocus();
    // With the focus gone the same refresh does rewrite the text, and an absent title shows as
    // empty.
    field->setStoredText(stored);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->maximumWidth(), 170);
}

} // namespace
} // namespace tessary
