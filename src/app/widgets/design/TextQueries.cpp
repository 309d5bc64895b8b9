#include "widgets/design/TextQueries.hpp"

#include <QTextBoundaryFinder>

#include <vector>

namespace tessary::design {
namespace {

// Where the items of the kind begin and end, 0 and the length included, in
// order: words and the spaces between them, sentences, characters (graphemes)
// or lines (each with its line feed). Between two of them lies one item.
std::vector<int> itemBounds(const QString& text, QAccessible::TextBoundaryType boundary) {
    const int length = static_cast<int>(text.size());
    std::vector<int> bounds{0};
    if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) {
        for (int at = static_cast<int>(text.indexOf(QChar::LineFeed)); at >= 0 && at + 1 < length;
             at = static_cast<int>(text.indexOf(QChar::LineFeed, at + 1))) {
            bounds.push_back(at + 1);
        }
    } else if (boundary != QAccessible::NoBoundary) {
        const auto kind = boundary == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
                          : boundary == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                                      : QTextBoundaryFinder::Grapheme;
        QTextBoundaryFinder finder(kind, text);
        const auto itemEdge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
        // Each step moves on, and the last one says -1: the walk ends whatever the text.
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at < length; at = finder.toNextBoundary()) {
            if (kind == QTextBoundaryFinder::Grapheme || (finder.boundaryReasons() & itemEdge)) {
                bounds.push_back(static_cast<int>(at));
            }
        }
    }
    if (length > 0) bounds.push_back(length);
    return bounds;
}

QString none(int* start, int* end) {
    *start = -1;
    *end = -1;
    return {};
}

} // namespace

QString textPiece(const QString& text, TextPiece piece, int offset, QAccessible::TextBoundaryType boundary,
                  int* start, int* end) {
    const int length = static_cast<int>(text.size());
    if (offset == -1) offset = length;
    if (length == 0 || offset < 0 || offset > length) return none(start, end);
    if (boundary == QAccessible::NoBoundary) {
        if (piece != TextPiece::at) return none(start, end);
        *start = 0;
        *end = length;
        return text;
    }
    const std::vector<int> bounds = itemBounds(text, boundary);
    // The item at the offset: the one it is in, or at the end of the text the
    // last one, but for a character, of which there is none there.
    const auto items = static_cast<int>(bounds.size()) - 1;
    int item = 0;
    while (item + 1 < items && bounds[static_cast<std::size_t>(item + 1)] <= offset) ++item;
    const bool pastLast = offset == length;
    const bool noneAtEnd = pastLast && boundary == QAccessible::CharBoundary;
    if (noneAtEnd) item = items;
    if (piece == TextPiece::before) --item;
    if (piece == TextPiece::after) ++item;
    if (item < 0 || item >= items || (piece == TextPiece::at && noneAtEnd)) return none(start, end);
    *start = bounds[static_cast<std::size_t>(item)];
    *end = bounds[static_cast<std::size_t>(item + 1)];
    return text.mid(*start, *end - *start);
}

QString AnsweringTextInterface::piece(TextPiece which, int offset, QAccessible::TextBoundaryType boundary,
                                      int* start, int* end) const {
    if (offset == -2) offset = cursorPosition();
    return textPiece(text(0, characterCount()), which, offset, boundary, start, end);
}

QString AnsweringTextInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                                 int* end) const {
    return piece(TextPiece::before, offset, boundary, start, end);
}

QString AnsweringTextInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                                int* end) const {
    return piece(TextPiece::after, offset, boundary, start, end);
}

QString AnsweringTextInterface::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                             int* end) const {
    return piece(TextPiece::at, offset, boundary, start, end);
}

} // namespace tessary::design
