/*
 * Answers assistive technology for line edits and plain text edits straight from the live widget,
 * without a copy of its text. One class template holds the shared behaviour, and what differs
 * between the widgets sits in pairs of overloads chosen by the type of edit(). Offsets from
 * outside are clamped before they reach the widget. Changes of text pass through setText or
 * replaceText, which do nothing on a read-only field. A line edit that hides its input gives no
 * readable text, yet its caret and selection still work on the real length.
 */
#include "widgets/design/TextFieldAccessible.hpp"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace tessary::design {
namespace {

// An offset within a text of the length: assistive technology may send any.
int within(int offset, int length) { return std::clamp(offset, 0, length); }

// What each kind of field does its own way.

QString readable(const QLineEdit* edit) { return edit->echoMode() == QLineEdit::Normal ? edit->text() : QString(); }
QString readable(const QPlainTextEdit* edit) { return edit->toPlainText(); }

// The value read: a password as as many stars as it shows.
QString valueOf(const QLineEdit* edit) {
    // NoEcho shows nothing on screen, so its value is empty and not stars. The default branch
    // covers both Password and PasswordEchoOnEdit.
    switch (edit->echoMode()) {
    case QLineEdit::Normal: return edit->text();
    case QLineEdit::NoEcho: return {};
    default: return QString(edit->text().size(), QLatin1Char('*'));
    }
}
QString valueOf(const QPlainTextEdit* edit) { return edit->toPlainText(); }

// Taken by value because a validator may rewrite the text, and the rewritten form is what gets
// set. Intermediate is refused along with Invalid, so half-finished input leaves the field as it
// was.
void setValueOf(QLineEdit* edit, QString text) {
    int position = 0;
    if (const QValidator* validator = edit->validator();
        validator != nullptr && validator->validate(text, position) != QValidator::Acceptable) {
        return;
    }
    edit->setText(text);
}
// Replaces the whole document and resets its undo history, unlike replaceIn.
void setValueOf(QPlainTextEdit* edit, const QString& text) { edit->setPlainText(text); }

// The selection, or none (an empty range).
std::pair<int, int> selectionOf(const QLineEdit* edit) {
    // Without a selection QLineEdit reports a start of -1, which callers here must not see.
    if (!edit->hasSelectedText()) return {0, 0};
    return {edit->selectionStart(), edit->selectionEnd()};
}
std::pair<int, int> selectionOf(const QPlainTextEdit* edit) {
    const QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection()) return {0, 0};
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

// Selects from the anchor to the caret, both within the text; equal, selects nothing.
void select(QLineEdit* edit, int anchor, int caret) {
    if (anchor == caret) {
        edit->deselect();
        edit->setCursorPosition(caret);
    } else {
        // A negative length selects backwards: anchor 7 and caret 3 give a length of -4 and leave
        // the caret at 3.
        edit->setSelection(anchor, caret - anchor);
    }
}
void select(QPlainTextEdit* edit, int anchor, int caret) {
    // textCursor() returns a copy, so nothing changes on screen until setTextCursor. The first
    // setPosition drops the old selection and places the anchor; the second moves only the caret.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

int caretOf(const QLineEdit* edit) { return edit->cursorPosition(); }
int caretOf(const QPlainTextEdit* edit) { return edit->textCursor().position(); }

QRect characterRectOf(const QLineEdit* edit, int offset) {
    // Measured from the caret, which the line edit places (its scroll and
    // alignment included), by the advance of the shown text in between.
    const QString shown = edit->displayText();
    const int at = within(offset, static_cast<int>(shown.size()));
    const QFontMetrics metrics(edit->font());
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // With the caret at 5, offset 2 and characters 8 wide, x is the caret's x + 16 - 40, three
    // characters to its left. At the end of the text there is no character to measure, so the
    // rectangle has zero width.
    const int x = caret.x() + metrics.horizontalAdvance(shown.left(at)) -
                  metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
    const QRect character(x, caret.y(), metrics.horizontalAdvance(shown.mid(at, 1)), caret.height());
    return {edit->mapToGlobal(character.topLeft()), character.size()};
}
QRect characterRectOf(const QPlainTextEdit* edit, int offset) {
    QTextCursor cursor(edit->document());
    // Clamped because QTextCursor ignores a position outside the document and would stay at 0.
    cursor.setPosition(within(offset, static_cast<int>(edit->toPlainText().size())));
    const QRect caret = edit->cursorRect(cursor);
    const QString character = edit->toPlainText().mid(cursor.position(), 1);
    const QRect rect(caret.topLeft(), QSize(QFontMetrics(edit->font()).horizontalAdvance(character), caret.height()));
    // cursorRect is relative to the viewport; mapping from the edit itself would be off by its
    // frame and margins.
    return {edit->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

// QLineEdit::cursorPositionAt is not const, hence the mutable pointer here.
int offsetAt(QLineEdit* edit, const QPoint& point) { return edit->cursorPositionAt(edit->mapFromGlobal(point)); }
int offsetAt(const QPlainTextEdit* edit, const QPoint& point) {
    return edit->cursorForPosition(edit->viewport()->mapFromGlobal(point)).position();
}

// Shows the caret, which the line edit always does.
void showCaret(QLineEdit*) {}
void showCaret(QPlainTextEdit* edit) { edit->ensureCursorVisible(); }

void replaceIn(QLineEdit* edit, int start, int end, const QString& text) {
    // Goes through setValueOf so that the validator judges the whole result and not just the new
    // piece: putting "9" over 1 to 3 of "12345" tests "1945". QLineEdit::setText then moves the
    // caret to the end and clears the undo history.
    setValueOf(edit, edit->text().replace(start, end - start, text));
}
void replaceIn(QPlainTextEdit* edit, int start, int end, const QString& text) {
    // Through a cursor, as typing changes it: one step of the edit's undo.
    QTextCursor cursor(edit->document());
    cursor.setPosition(start);
    // insertText replaces what the cursor has selected; with start equal to end it is a plain
    // insertion.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

// The length of the whole text, a password's included.
int lengthOf(const QLineEdit* edit) { return static_cast<int>(edit->text().size()); }
int lengthOf(const QPlainTextEdit* edit) { return static_cast<int>(edit->toPlainText().size()); }

} // namespace

template <class Edit>
QString TextFieldAccessible<Edit>::readableText() const {
    return readable(edit());
}

template <class Edit>
QString TextFieldAccessible<Edit>::text(QAccessible::Text kind) const {
    QString text = kind == QAccessible::Value ? valueOf(edit()) : QString();
    // An empty value falls through to the base class as well, and the other kinds begin there.
    if (text.isEmpty()) text = QAccessibleWidget::text(kind);
    // The placeholder stands in only when the base class has no description to give.
    if (text.isEmpty() && kind == QAccessible::Description) text = edit()->placeholderText();
    return text;
}

template <class Edit>
void TextFieldAccessible<Edit>::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    if (!edit()->isReadOnly()) setValueOf(edit(), text);
}

template <class Edit>
QAccessible::State TextFieldAccessible<Edit>::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (edit()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    // Has to be decided at compile time: QPlainTextEdit has no echoMode, so the other branch would
    // not compile for it.
    if constexpr (std::is_same_v<Edit, QPlainTextEdit>) {
        state.multiLine = true;
    } else if (edit()->echoMode() != QLineEdit::Normal) {
        state.passwordEdit = true;
    }
    state.selectableText = true;
    return state;
}

template <class Edit>
void* TextFieldAccessible<Edit>::interface_cast(QAccessible::InterfaceType type) {
    // The caller turns the void pointer back into the interface it asked for, so each cast must
    // name exactly that base.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

template <class Edit>
void TextFieldAccessible<Edit>::removeSelection(int selectionIndex) {
    // There is at most one selection, with index 0. Selecting from the caret to itself clears it
    // without moving the caret.
    if (selectionIndex == 0) select(edit(), caretOf(edit()), caretOf(edit()));
}

template <class Edit>
void TextFieldAccessible<Edit>::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // Uses lengthOf and not characterCount, which is 0 for hidden input and would pin both ends to
    // 0.
    const int length = lengthOf(edit());
    // The start becomes the anchor and the end the caret, so a start above the end selects
    // backwards.
    if (selectionIndex == 0) select(edit(), within(startOffset, length), within(endOffset, length));
}

template <class Edit>
void TextFieldAccessible<Edit>::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    // Any index but 0 reads as the empty range 0 to 0.
    const auto [start, end] = selectionIndex == 0 ? selectionOf(edit()) : std::pair(0, 0);
    *startOffset = start;
    *endOffset = end;
}

template <class Edit>
int TextFieldAccessible<Edit>::selectionCount() const {
    const auto [start, end] = selectionOf(edit());
    return start < end ? 1 : 0;
}

template <class Edit>
int TextFieldAccessible<Edit>::cursorPosition() const {
    return caretOf(edit());
}

template <class Edit>
void TextFieldAccessible<Edit>::setCursorPosition(int position) {
    const int at = within(position, lengthOf(edit()));
    // Anchor and caret coincide, so moving the caret also drops a selection.
    select(edit(), at, at);
}

template <class Edit>
QString TextFieldAccessible<Edit>::text(int startOffset, int endOffset) const {
    const QString text = readableText();
    const int length = static_cast<int>(text.size());
    // An end below 0 is the end of the text.
    const int end = endOffset < 0 ? length : within(endOffset, length);
    const int start = within(startOffset, length);
    // A reversed range is empty, not swapped: of "hello", 1 to -1 reads "ello" and 3 to 2 reads
    // nothing. Hidden input has length 0 here, so each range of it is empty.
    return start < end ? text.mid(start, end - start) : QString();
}

template <class Edit>
QRect TextFieldAccessible<Edit>::characterRect(int offset) const {
    return characterRectOf(edit(), offset);
}

template <class Edit>
int TextFieldAccessible<Edit>::offsetAtPoint(const QPoint& point) const {
    return offsetAt(edit(), point);
}

template <class Edit>
void TextFieldAccessible<Edit>::scrollToSubstring(int startIndex, int endIndex) {
    // The field scrolls to its caret: to the end first, so that the start shows too.
    setCursorPosition(endIndex);
    showCaret(edit());
    // The caret stays at the start index afterwards, and an earlier selection is gone.
    setCursorPosition(startIndex);
    showCaret(edit());
}

template <class Edit>
void TextFieldAccessible<Edit>::replaceText(int startOffset, int endOffset, const QString& text) {
    if (edit()->isReadOnly()) return;
    const int length = lengthOf(edit());
    const int start = within(startOffset, length);
    // An end before the start is raised to it, so 4 to 2 inserts at 4 and removes nothing.
    // insertText relies on equal offsets, deleteText on an empty text.
    replaceIn(edit(), start, std::max(start, within(endOffset, length)), text);
}

// The header declares these two instantiations extern, so they must be made here. Another widget
// type would need its own set of the overloads above.
template class TextFieldAccessible<QLineEdit>;
template class TextFieldAccessible<QPlainTextEdit>;

namespace {

QAccessibleInterface* textFieldFactory(const QString&, QObject* object) {
    // qobject_cast also matches subclasses, so derived fields get this reading too.
    if (auto* line = qobject_cast<QLineEdit*>(object)) return new LineEditAccessible(line);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) return new PlainTextAccessible(plain);
    return nullptr;
}

} // namespace

void installTextFieldReadings() {
    static const bool installed = [] {
        // Qt asks the factory installed last first, so this one comes before those already
        // present. The static makes repeated calls harmless.
        QAccessible::installFactory(textFieldFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tessary::design
