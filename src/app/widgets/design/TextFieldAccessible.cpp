#include "widgets/design/TextFieldAccessible.hpp"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>

namespace tessary::design {
namespace {

QAccessibleInterface* textFieldFactory(const QString&, QObject* object) {
    if (auto* line = qobject_cast<QLineEdit*>(object)) return new LineEditAccessible(line);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) return new PlainTextAccessible(plain);
    return nullptr;
}

// An offset within a text of the length: assistive technology may send any.
int within(int offset, int length) { return std::clamp(offset, 0, length); }

// The text from the start to the end offset, an end below 0 being the end of the text.
QString part(const QString& text, int startOffset, int endOffset) {
    const int length = static_cast<int>(text.size());
    const int end = endOffset < 0 ? length : within(endOffset, length);
    const int start = within(startOffset, length);
    return start < end ? text.mid(start, end - start) : QString();
}

// A whole text without attributes of its own.
QString noAttributes(int characterCount, int* startOffset, int* endOffset) {
    *startOffset = 0;
    *endOffset = characterCount;
    return {};
}

} // namespace

void installTextFieldReadings() {
    static const bool installed = [] {
        QAccessible::installFactory(textFieldFactory);
        return true;
    }();
    (void)installed;
}

// A line edit.

LineEditAccessible::LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* LineEditAccessible::edit() const { return static_cast<QLineEdit*>(widget()); }

QString LineEditAccessible::readableText() const {
    return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString();
}

QString LineEditAccessible::text(QAccessible::Text kind) const {
    QString text;
    if (kind == QAccessible::Value) {
        // A password is read as as many stars as it has characters, if it shows any.
        const QLineEdit::EchoMode echo = edit()->echoMode();
        if (echo == QLineEdit::Normal) {
            text = edit()->text();
        } else if (echo != QLineEdit::NoEcho) {
            text = QString(edit()->text().size(), QLatin1Char('*'));
        }
    }
    if (text.isEmpty()) text = QAccessibleWidget::text(kind);
    if (text.isEmpty() && kind == QAccessible::Description) text = edit()->placeholderText();
    return text;
}

void LineEditAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    QString changed = text;
    int position = 0;
    if (const QValidator* validator = edit()->validator();
        validator != nullptr && validator->validate(changed, position) != QValidator::Acceptable) {
        return;
    }
    edit()->setText(changed);
}

QAccessible::State LineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (edit()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    if (edit()->echoMode() != QLineEdit::Normal) state.passwordEdit = true;
    state.selectableText = true;
    return state;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LineEditAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) edit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    const int length = static_cast<int>(edit()->text().size());
    const int start = within(startOffset, length);
    edit()->setSelection(start, within(endOffset, length) - start);
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex != 0 || !edit()->hasSelectedText()) return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const { return edit()->hasSelectedText() ? 1 : 0; }

int LineEditAccessible::cursorPosition() const { return edit()->cursorPosition(); }

void LineEditAccessible::setCursorPosition(int position) {
    edit()->setCursorPosition(within(position, static_cast<int>(edit()->text().size())));
}

QString LineEditAccessible::text(int startOffset, int endOffset) const {
    return part(readableText(), startOffset, endOffset);
}

int LineEditAccessible::characterCount() const { return static_cast<int>(readableText().size()); }

QRect LineEditAccessible::characterRect(int offset) const {
    // Measured from the caret, which the line edit places (its scroll and
    // alignment included), by the advance of the shown text in between.
    const QString shown = edit()->displayText();
    const int at = within(offset, static_cast<int>(shown.size()));
    const QFontMetrics metrics(edit()->font());
    const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int x = caret.x() + metrics.horizontalAdvance(shown.left(at)) -
                  metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
    const QRect character(x, caret.y(), metrics.horizontalAdvance(shown.mid(at, 1)), caret.height());
    return {edit()->mapToGlobal(character.topLeft()), character.size()};
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const {
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The line edit scrolls to its caret: to the end first, so that the start shows too.
    setCursorPosition(endIndex);
    setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int, int* startOffset, int* endOffset) const {
    return noAttributes(characterCount(), startOffset, endOffset);
}

void LineEditAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void LineEditAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (edit()->isReadOnly()) return;
    QString changed = edit()->text();
    const int length = static_cast<int>(changed.size());
    const int start = within(startOffset, length);
    const int end = std::max(start, within(endOffset, length));
    setText(QAccessible::Value, changed.replace(start, end - start, text));
}

// A plain text edit.

PlainTextAccessible::PlainTextAccessible(QPlainTextEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

QPlainTextEdit* PlainTextAccessible::edit() const { return static_cast<QPlainTextEdit*>(widget()); }

QString PlainTextAccessible::text(QAccessible::Text kind) const {
    QString text;
    if (kind == QAccessible::Value) text = edit()->toPlainText();
    if (text.isEmpty()) text = QAccessibleWidget::text(kind);
    if (text.isEmpty() && kind == QAccessible::Description) text = edit()->placeholderText();
    return text;
}

void PlainTextAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    edit()->setPlainText(text);
}

QAccessible::State PlainTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (edit()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* PlainTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void PlainTextAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void PlainTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = edit()->textCursor();
    cursor.clearSelection();
    edit()->setTextCursor(cursor);
}

void PlainTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(within(startOffset, characterCount()));
    cursor.setPosition(within(endOffset, characterCount()), QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
}

void PlainTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    const QTextCursor cursor = edit()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int PlainTextAccessible::selectionCount() const { return edit()->textCursor().hasSelection() ? 1 : 0; }

int PlainTextAccessible::cursorPosition() const { return edit()->textCursor().position(); }

void PlainTextAccessible::setCursorPosition(int position) {
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(within(position, characterCount()));
    edit()->setTextCursor(cursor);
}

QString PlainTextAccessible::text(int startOffset, int endOffset) const {
    return part(edit()->toPlainText(), startOffset, endOffset);
}

int PlainTextAccessible::characterCount() const { return static_cast<int>(edit()->toPlainText().size()); }

QRect PlainTextAccessible::characterRect(int offset) const {
    QTextCursor cursor(edit()->document());
    cursor.setPosition(within(offset, characterCount()));
    const QRect caret = edit()->cursorRect(cursor);
    const QString character = edit()->toPlainText().mid(cursor.position(), 1);
    const QRect rect(caret.topLeft(), QSize(QFontMetrics(edit()->font()).horizontalAdvance(character), caret.height()));
    return {edit()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

int PlainTextAccessible::offsetAtPoint(const QPoint& point) const {
    return edit()->cursorForPosition(edit()->viewport()->mapFromGlobal(point)).position();
}

void PlainTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Shown from its end back to its start, as the edit scrolls to its caret.
    setCursorPosition(endIndex);
    edit()->ensureCursorVisible();
    setCursorPosition(startIndex);
    edit()->ensureCursorVisible();
}

QString PlainTextAccessible::attributes(int, int* startOffset, int* endOffset) const {
    return noAttributes(characterCount(), startOffset, endOffset);
}

void PlainTextAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void PlainTextAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void PlainTextAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (edit()->isReadOnly()) return;
    QTextCursor cursor(edit()->document());
    cursor.setPosition(within(startOffset, characterCount()));
    cursor.setPosition(std::max(cursor.position(), within(endOffset, characterCount())), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

} // namespace tessary::design
