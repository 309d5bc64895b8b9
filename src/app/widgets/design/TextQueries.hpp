#pragma once

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QString>

namespace tessary::design {

// Which piece of a text a query asks for, beside the offset.
enum class TextPiece { before, at, after };

// The piece of the text at, before or after the offset, by character, word,
// sentence, line, paragraph (a line here, as in Qt) or the whole text, with
// its range in *start and *end; an empty text and start and end -1 when there
// is none. Offset -1 is the end of the text; one outside the text has no
// piece. At the end of a text, the item at the offset is the one that ends
// there (a word, a sentence, a line), or none for a character. Every query
// answers: Qt 6.4's own (QAccessibleTextInterface's defaults) never returns
// for a word or a sentence at the end of a text, and a screen reader's
// reading by word asks just that.
[[nodiscard]] QString textPiece(const QString& text, TextPiece piece, int offset,
                                QAccessible::TextBoundaryType boundary, int* start, int* end);

// A text interface whose three piece queries answer through textPiece, over
// its text(0, characterCount()); offset -2 is the caret.
class AnsweringTextInterface : public QAccessibleTextInterface {
public:
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                           int* end) const override;
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                          int* end) const override;
    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                       int* end) const override;

private:
    [[nodiscard]] QString piece(TextPiece which, int offset, QAccessible::TextBoundaryType boundary, int* start,
                                int* end) const;
};

} // namespace tessary::design
