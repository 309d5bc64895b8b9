#pragma once

#include "widgets/design/TextQueries.hpp"

#include <QAccessibleWidget>

class QLineEdit;
class QPlainTextEdit;

namespace tessary::design {

// Every line edit and plain text edit of the program is read by a reading of
// our own, as Qt's would read it (editable text named by its accessible name,
// its text as its value, caret, selection and editing through assistive
// technology), whose piece queries always answer (TextQueries): Qt 6.4's never
// returns for a word at the end of a field's text, which a screen reader's
// reading by word asks, and the window froze. Installed once, before the first
// window is read.
void installTextFieldReadings();

// The reading of a line edit or a plain text edit (Edit).
template <class Edit>
class TextFieldAccessible final : public QAccessibleWidget,
                                  public AnsweringTextInterface,
                                  public QAccessibleEditableTextInterface {
public:
    explicit TextFieldAccessible(Edit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override { return static_cast<int>(readableText().size()); }
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    // The whole text, one run without attributes of its own. Orca speaks a
    // focused field's line as the runs it finds there; Qt's line edit gives an
    // empty run at each offset, and the line's last character went unsaid.
    [[nodiscard]] QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    [[nodiscard]] Edit* edit() const { return static_cast<Edit*>(widget()); }
    // The text as a screen reader may read it: none of a password.
    [[nodiscard]] QString readableText() const;
};

using LineEditAccessible = TextFieldAccessible<QLineEdit>;
using PlainTextAccessible = TextFieldAccessible<QPlainTextEdit>;
extern template class TextFieldAccessible<QLineEdit>;
extern template class TextFieldAccessible<QPlainTextEdit>;

} // namespace tessary::design
