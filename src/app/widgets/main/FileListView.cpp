/*
 * Lists files in one scrolling item view, with section titles, a drop row and recently saved
 * files, and turns clicks and keys into callbacks. The delegate measures, paints and hit-tests a
 * row through shared geometry helpers, so what is drawn is also what is clicked. The view keeps
 * row heights in rows_ and derives from it positions, scroll range and the rows to paint. When the
 * model changes, rows_ must be brought up to date first, then the pixels moved, then the scroll
 * range set; accessible readings are dropped after that.
 */
#include "widgets/main/FileListView.hpp"

#include "widgets/main/FileListAccessible.hpp"
#include "widgets/main/MainLook.hpp"
#include "widgets/design/AccessibleReading.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/DesignStyle.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessary {
namespace {

// Gaps between rows, in the list's own rhythm: 4 inside a section, 10 between blocks.
constexpr int rowGap = 4;
constexpr int blockGap = 10;
constexpr int removeSize = 18;
constexpr int revealSize = 22;

// Made once: every row of a long list asks for them.
const QFont& nameFont(bool selected) {
    static const QFont regular = look::font(12);
    static const QFont semibold = look::font(12, QFont::DemiBold);
    return selected ? semibold : regular;
}
const QFont& summaryFont() {
    static const QFont font = look::font(11);
    return font;
}
const QFont& badgeFont() {
    static const QFont font = look::font(9.5, QFont::DemiBold);
    return font;
}
const QFont& titleFont() {
    static const QFont font = look::font(10.5, QFont::DemiBold);
    return font;
}
const QFont& capsFont() {
    static const QFont font = look::font(11, QFont::DemiBold);
    return font;
}
const QFont& linkFont() {
    static const QFont font = look::font(11, QFont::Medium);
    return font;
}

// The key is the size in hundredths of a point and the weight, so 10.5 points gives 1050. Fonts
// that differ in family or slant alone would share one entry; the rows' fonts must differ in size
// or weight.
int lineHeight(const QFont& font) {
    static QHash<std::pair<int, int>, int> heights;
    const std::pair key(qRound(font.pointSizeF() * 100), static_cast<int>(font.weight()));
    if (const auto found = heights.constFind(key); found != heights.cend()) return *found;
    const int height = QFontMetrics(font).height();
    heights.insert(key, height);
    return height;
}

// Where the parts of one file row lie inside its item rectangle.
struct FileRowGeometry {
    // The item rectangle less the gap of 4 below it; a point in that gap belongs to no part of the
    // row.
    QRect card;
    QRect dot;
    // Stays a null rectangle when the file can't be removed, which paint reads as room for a
    // longer summary.
    QRect remove;
    QRect badge;
    int textLeft = 0;
    // Never under 20, however wide the badge, so that the text layout always has a width to wrap
    // at.
    int nameWidth = 0;
};

// The badge's width by its text: a handful of texts, measured once each.
int badgeWidth(const std::string& text) {
    static QHash<QString, int> widths;
    const QString key = QString::fromStdString(text);
    if (const auto found = widths.constFind(key); found != widths.cend()) return *found;
    // The text is drawn centred in the badge, so these 10 pixels leave 5 on either side of it.
    const int width = QFontMetrics(badgeFont()).horizontalAdvance(key) + 10;
    widths.insert(key, width);
    return width;
}

// Works inwards from both edges: dot and text from the left, remove button and badge from the
// right, and the name gets what is left. In an item 291 wide at x 0, the text starts at 24 and the
// remove button at 264; a badge 60 wide then starts at 196, which leaves the name 196 - 2 - 5 - 24
// = 165. sizeHint, paint and partAt all call it, so a change here moves the drawing and the click
// areas together.
FileRowGeometry fileRowGeometry(const FileRowState& row, const QRect& item) {
    FileRowGeometry g;
    g.card = item.adjusted(0, 0, 0, -rowGap);
    const QRect inner = g.card.adjusted(9, 8, -9, -8);
    g.dot = QRect(inner.left(), inner.top() + 5, 7, 7);
    g.textLeft = g.dot.right() + 1 + 8;
    // QRect::right() is the last pixel inside, so one more gives the edge that widths are
    // subtracted from.
    int right = inner.right() + 1;
    if (row.removable) {
        g.remove = QRect(right - removeSize, inner.top(), removeSize, removeSize);
        right = g.remove.left() - 8;
    }
    static const int badgeHeight = QFontMetrics(badgeFont()).height() + 3;
    const int width = badgeWidth(row.status.pillText);
    g.badge = QRect(right - width, inner.top() + 1, width, badgeHeight);
    g.nameWidth = std::max(20, g.badge.left() - 2 - 5 - g.textLeft);
    return g;
}

// Expects the saved row without its blockGap on top; callers take that off first. For a row 291
// wide at x 0 the button covers x 261 to 282.
QRect savedRevealRect(const QRect& item) {
    const QRect inner = item.adjusted(8, 5, -8, -5);
    return QRect(inner.right() + 1 - revealSize, inner.top(), revealSize, revealSize);
}

// Unlike savedRevealRect, this takes the whole item with the gap above it, and adds the gap
// itself: the area starts 6 + 10 - 4 = 12 pixels below the item's top. Its width is the word's
// plus 8, to give the pointer a little more to hit.
QRect clearRect(const QRect& item) {
    const QFontMetrics metrics(linkFont());
    const int width = metrics.horizontalAdvance(QStringLiteral("Clear")) + 8;
    return QRect(item.right() - 6 - width + 1, item.top() + 6 + blockGap - rowGap, width, metrics.height() + 2);
}

void drawRoundedCard(QPainter* painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& line,
                     qreal lineWidth = 1, const QList<qreal>& dashes = {}) {
    design::drawCardImage(*painter, rect, radius, fill, line, lineWidth, dashes);
}

// The zero character keeps name and weight apart, as no file name contains it. Weight is the one
// thing about the font in the key, so names have to be asked for in fonts that are otherwise
// alike.
QString shapeKeyOf(const QString& name, const QFont& font) { return name + QChar(0) + QString::number(font.weight()); }

} // namespace

// The fonts that sizeHint and paint use for the rows, the last being the one that sets the height
// of the drop row's symbol.
std::vector<QFont> FileListDelegate::rowFonts() {
    return {nameFont(false), nameFont(true), summaryFont(), badgeFont(), titleFont(), capsFont(), linkFont(),
            look::font(15)};
}

// Adds up the advances of single characters, remembered by weight, without shaping the text.
// Kerning and joined letters are not counted, so the sum is an estimate that nameLineCount takes
// with a margin on both sides.
qreal FileListDelegate::estimatedWidth(const QString& name, const QFont& font) const {
    QHash<QChar, qreal>& advances = advances_[font.weight()];
    qreal estimate = 0;
    for (const QChar c : name) {
        auto found = advances.constFind(c);
        if (found == advances.cend()) found = advances.insert(c, QFontMetricsF(font).horizontalAdvance(c));
        estimate += *found;
    }
    return estimate;
}

int FileListDelegate::exactWidth(const QString& shapeKey, const QString& name, const QFont& font) const {
    auto found = nameAdvances_.constFind(shapeKey);
    if (found == nameAdvances_.cend()) {
        // Emptied whole before the insert, not after it: the iterator returned below must point
        // into the table as it stands then.
        if (nameAdvances_.size() > 20000) nameAdvances_.clear();
        found = nameAdvances_.insert(shapeKey, QFontMetrics(font).horizontalAdvance(name));
    }
    return *found;
}

// Answers 1 or 2 and shapes the name just when the estimate is too close to call. At a width of
// 165, an estimate up to 159 is one line and one above 165 * 1.05 + 6 = 179.25 is two; between
// them the measured width decides. Row heights rest on this answer, and nameLines starts from the
// same one, so that the lines painted suit the height reserved.
int FileListDelegate::nameLineCount(const QString& name, const QFont& font, int width) const {
    const qreal estimate = estimatedWidth(name, font);
    if (estimate <= width - 6) return 1;
    // Kerning takes a few pixels at most from the sum of the advances: well over
    // the width, the name wraps (and two lines is the most it keeps). Letters of
    // later scripts may join or combine into other widths: those are shaped.
    const bool lettersKeepTheirWidths = std::ranges::all_of(name, [](QChar c) { return c.unicode() < 0x0590; });
    // Halves of surrogate pairs lie above the limit too, so a long name with an emoji in it is
    // measured rather than judged by its estimate.
    if (lettersKeepTheirWidths && estimate > width * 1.05 + 6) return 2;
    return exactWidth(shapeKeyOf(name, font), name, font) <= width ? 1 : 2;
}

// Gives the lines to paint, two at most, from a cache keyed by name, weight and width. A name that
// needs two lines keeps its shaped layout in shapedNames_, so that another width breaks the lines
// again without shaping the text again.
QStringList FileListDelegate::nameLines(const QString& name, const QFont& font, int width) const {
    const QString shapeKey = shapeKeyOf(name, font);
    const QString key = shapeKey + QChar(0) + QString::number(width);
    if (const auto found = nameLinesCache_.constFind(key); found != nameLinesCache_.cend()) return *found;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Breaks the text at the width and returns the number of lines. Without a list to fill it just
    // counts, which is what the search for a cut needs.
    const auto layOutIn = [&](QTextLayout& layout, const QString& text, QStringList* lines) {
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimmed because the space at which a line breaks is part of that line's text.
            if (lines) lines->push_back(text.mid(line.textStart(), line.textLength()).trimmed());
            ++count;
        }
        layout.endLayout();
        return count;
    };
    // For shortened names: a layout of its own that is dropped afterwards, so the trial cuts below
    // don't fill shapedNames_.
    const auto layOut = [&](const QString& text, QStringList* lines) {
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        return layOutIn(layout, text, lines);
    };
    // One line or more, as a row's height takes it: most names are settled without shaping.
    QStringList lines;
    if (nameLineCount(name, font, width) == 1) {
        lines = {name};
    } else {
        // Cleared before the reference below is taken, as clearing later would leave it dangling.
        // A name already in the table is no reason to clear, since it adds nothing.
        if (shapedNames_.size() > 4000 && !shapedNames_.contains(shapeKey)) shapedNames_.clear();
        std::shared_ptr<QTextLayout>& shaped = shapedNames_[shapeKey];
        if (!shaped) {
            shaped = std::make_shared<QTextLayout>(name, font);
            shaped->setTextOption(option);
        }
        // The shared layout is broken into lines again on every cache miss, because its last lines
        // may belong to another width.
        if (layOutIn(*shaped, name, &lines) > 2) {
            // Longer than two lines (a name that wraps to two keeps the lines of its one shaping).
            lines.clear();
            // The most characters kept, half from each end, that still fit two lines.
            qsizetype low = 0;
            // The range is halved until one count is left. With 80 characters the first try keeps
            // 40; if that fits, the next keeps 60, and if that doesn't, 59 becomes the upper end.
            qsizetype high = name.size();
            const auto cut = [&](qsizetype kept) {
                // The front gets the odd character: 41 kept means 21 from the start and 20 from
                // the end, so the file's extension stays readable.
                return name.left(kept - kept / 2) + QStringLiteral("\u2026") + name.right(kept / 2);
            };
            while (low < high) {
                // Rounded up so that the search ends: with low 58 and high 59 it tries 59, where
                // rounding down would try 58 again and again.
                const qsizetype mid = (low + high + 1) / 2;
                if (layOut(cut(mid), nullptr) <= 2) {
                    low = mid;
                } else {
                    high = mid - 1;
                }
            }
            layOut(cut(low), &lines);
        }
    }
    if (nameLinesCache_.size() > 20000) nameLinesCache_.clear();
    nameLinesCache_.insert(key, lines);
    return lines;
}

// The height includes the gaps that belong to the row, below a file's card or above the other
// kinds, as the view stacks rows without spacing. paint, partAt and partRect take the same gaps
// off again, so these sums and theirs have to change together. The index must come from a
// FileListModel, since the cast is not checked.
QSize FileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const FileListModel*>(index.model());
    const FileListModel::Row& row = model->row(index.row());
    // The rows are as wide as the view lays them; the option's rectangle is not laid out yet here.
    const auto* view = qobject_cast<const FileListView*>(option.widget);
    // The fallback is the same 291 that rowWidth gives before the viewport has a width.
    const int width = view != nullptr ? view->rowWidth() : 291;
    // File and saved rows are measured once until they change: a list laid out
    // again after one row changed measures that row alone.
    if (const int measured = model->measuredHeight(index.row(), width); measured > 0) return {width, measured};
    if (const auto* file = std::get_if<FileRowState>(&row)) {
        // The name's width is all that is read from this geometry, and it doesn't depend on the
        // height, so any height will do.
        const FileRowGeometry g = fileRowGeometry(*file, QRect(0, 0, width, 100));
        const QFont& font = nameFont(file->selected);
        const int nameHeight = nameLineCount(QString::fromStdString(file->name), font, g.nameWidth) * lineHeight(font);
        // With a name line of 15 and a summary line of 14 this is 8 + 15 + 3 + 14 + 8 = 48;
        // progress adds 8 for the space above the track and the track itself, and the gap below
        // another 4.
        int height = 8 + nameHeight + 3 + lineHeight(summaryFont()) + 8;
        if (file->progress) height += 3 + 2 + 3;
        model->rememberHeight(index.row(), width, height + rowGap);
        return {width, height + rowGap};
    }
    if (std::holds_alternative<FileListModel::SectionTitle>(row)) {
        // The row above already ends in a gap of 4, so 6 more make the block gap of 10. This
        // height depends on the row's place in the list, so it is not remembered in the model, and
        // the view measures such a row again when it becomes or stops being the first.
        const int gap = index.row() == 0 ? 0 : blockGap - rowGap;
        return {width, gap + 2 + lineHeight(titleFont()) + rowGap};
    }
    if (std::holds_alternative<FileListModel::DropRow>(row)) {
        return {width, blockGap - rowGap + 2 + 12 + lineHeight(look::font(15)) + 4 + lineHeight(summaryFont()) + 12};
    }
    if (std::holds_alternative<FileListModel::SavedHeader>(row)) {
        return {width, blockGap + 6 + lineHeight(capsFont()) + 2};
    }
    const auto& saved = std::get<FinishedRowState>(row);
    // Has to come to the width that paint gives the name, or the name would wrap to another number
    // of lines than the row has room for. At 291 both come to 230.
    const int nameWidth = width - 16 - 11 - 8 - 4 - revealSize;
    const int nameHeight = nameLineCount(QString::fromStdString(saved.fileName), look::font(12), nameWidth) *
                           lineHeight(look::font(12));
    const int height = blockGap + 5 + nameHeight + 2 + lineHeight(summaryFont()) + 5;
    model->rememberHeight(index.row(), width, height);
    return {width, height};
}

// Takes the row's rectangle with its gaps, in the same coordinates as the point. Section titles,
// and the gaps that the other rows carry, answer none.
FileListDelegate::Part FileListDelegate::partAt(const FileListModel::Row& row, const QRect& rect, QPoint point) const {
    if (const auto* file = std::get_if<FileRowState>(&row)) {
        const FileRowGeometry g = fileRowGeometry(*file, rect);
        // Tested before the card, because the button lies inside it and the card would take every
        // click.
        if (file->removable && g.remove.contains(point)) return Part::remove;
        return g.card.contains(point) ? Part::row : Part::none;
    }
    if (std::holds_alternative<FileListModel::DropRow>(row)) {
        return rect.adjusted(0, blockGap - rowGap + 2, 0, 0).contains(point) ? Part::dropRow : Part::none;
    }
    if (std::holds_alternative<FileListModel::SavedHeader>(row)) {
        return clearRect(rect).contains(point) ? Part::clearSaved : Part::none;
    }
    if (std::holds_alternative<FinishedRowState>(row)) {
        // A saved row has no clickable area but its button; its name and summary answer none.
        return savedRevealRect(rect.adjusted(0, blockGap, 0, 0)).contains(point) ? Part::reveal : Part::none;
    }
    return Part::none;
}

// A row has at most one button, which lets Tab and the accessible readings speak of the button of
// a row. The drop row has none: the whole row is its action.
FileListDelegate::Part FileListDelegate::buttonOf(const FileListModel::Row& row) {
    if (const auto* file = std::get_if<FileRowState>(&row)) return file->removable ? Part::remove : Part::none;
    if (std::holds_alternative<FileListModel::SavedHeader>(row)) return Part::clearSaved;
    if (std::holds_alternative<FinishedRowState>(row)) return Part::reveal;
    return Part::none;
}

// The place of a part for focus rings and accessible readings. The cases for reveal, clearSaved
// and dropRow work from the rectangle alone and don't look at the row's kind, so the part passed
// in must be one that the row has.
QRect FileListDelegate::partRect(const FileListModel::Row& row, const QRect& rect, Part part) const {
    switch (part) {
    case Part::remove:
        if (const auto* file = std::get_if<FileRowState>(&row)) return fileRowGeometry(*file, rect).remove;
        return {};
    case Part::reveal:
        return savedRevealRect(rect.adjusted(0, blockGap, 0, 0));
    case Part::clearSaved:
        return clearRect(rect);
    case Part::dropRow:
        return rect.adjusted(0, blockGap - rowGap + 2, 0, 0);
    case Part::row:
        if (const auto* file = std::get_if<FileRowState>(&row)) return fileRowGeometry(*file, rect).card;
        if (std::holds_alternative<FileListModel::DropRow>(row)) return rect.adjusted(0, blockGap - rowGap + 2, 0, 0);
        if (std::holds_alternative<FinishedRowState>(row) || std::holds_alternative<FileListModel::SavedHeader>(row)) {
            return rect.adjusted(0, blockGap, 0, 0);
        }
        return rect;
    case Part::none:
        return {};
    }
    return {};
}

// Draws one row inside option.rect, going down the same steps that sizeHint added up. Colours and
// texts come ready in the row's state; nothing is worked out here but places. The painter is
// shared by the rows of one paint event, so its state is saved and restored around each.
void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const FileListModel*>(index.model());
    const FileListModel::Row& row = model->row(index.row());
    const bool hasFocus = (option.state & QStyle::State_HasFocus) != 0;
    // The ring goes round the part the keyboard is on: the row, or its button.
    const bool focused = hasFocus && focusedPart_ == Part::row;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const auto* file = std::get_if<FileRowState>(&row)) {
        const FileRowGeometry g = fileRowGeometry(*file, option.rect);
        drawRoundedCard(painter, g.card, 8, look::colour(file->colours.fill), look::colour(file->colours.line));
        painter->setPen(Qt::NoPen);
        painter->setBrush(look::colour(file->status.dot));
        painter->drawEllipse(g.dot);
        // Name, one or two lines.
        const QFont& font = nameFont(file->selected);
        painter->setPen(look::colour(file->selected ? design::Token::text : design::Token::navText));
        int y = g.card.top() + 8;
        const int nameLineHeight = lineHeight(font);
        // y moves down by the lines drawn, so the summary and the progress bar follow a name of
        // one or two lines without a case of their own.
        for (const QString& line : nameLines(QString::fromStdString(file->name), font, g.nameWidth)) {
            texts_.draw(*painter, QRect(g.textLeft, y, g.nameWidth, nameLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        line, font);
            y += nameLineHeight;
        }
        // Badge.
        QPainterPath badge;
        badge.addRoundedRect(g.badge, 4, 4);
        painter->fillPath(badge, look::colour(file->status.pillBg));
        painter->setPen(look::colour(file->status.pillFg));
        texts_.draw(*painter, g.badge, Qt::AlignCenter, QString::fromStdString(file->status.pillText), badgeFont());
        // Summary, one line.
        y += 3;
        const QFont& summary = summaryFont();
        painter->setPen(look::colour(file->summaryColour));
        // The summary runs on under the badge: it ends 8 before the remove button or, without one,
        // at the card's inner edge.
        const int summaryRight = g.remove.isNull() ? g.card.right() - 9 : g.remove.left() - 8;
        const int summaryWidth = summaryRight - g.textLeft;
        texts_.draw(*painter, QRect(g.textLeft, y, summaryWidth, lineHeight(summary)), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(file->summary), summary, Qt::ElideRight);
        y += lineHeight(summary);
        if (file->progress) {
            // These offsets and the track's 3 pixels are the 8 that sizeHint adds for a row with
            // progress.
            const QRectF track(g.textLeft, y + 3 + 2, summaryWidth, 3);
            QPainterPath trackPath;
            trackPath.addRoundedRect(track, 1.5, 1.5);
            painter->fillPath(trackPath, look::colour(design::Token::track));
            // A value that is not a number fills the whole bar. It needs its own test, since
            // clamp's comparisons are false for it and would let it through. Values outside 0 to 1
            // are brought to the nearer end.
            const double fraction = std::isnan(*file->progress) ? 1.0 : std::clamp(*file->progress, 0.0, 1.0);
            // At zero the track alone shows; a rounded rectangle without width is not drawn.
            if (fraction > 0) {
                QPainterPath fill;
                fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, 3), 1.5, 1.5);
                painter->fillPath(fill, look::colour(design::Token::accent));
            }
        }
        if (file->removable) design::drawSymbol(*painter, g.remove, QStringLiteral("close"), design::Token::text3, 12);
        if (focused) design::paintFocusRing(*painter, g.card, 8);
    } else if (const auto* title = std::get_if<FileListModel::SectionTitle>(&row)) {
        painter->setPen(look::colour(design::Token::text3));
        const int gap = index.row() == 0 ? 0 : blockGap - rowGap;
        texts_.draw(*painter, option.rect.adjusted(6, gap + 2, -6, -rowGap), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(title->title), titleFont(), Qt::ElideRight);
    } else if (const auto* drop = std::get_if<FileListModel::DropRow>(&row)) {
        const DropTargetLook look = dropRowLook(drop->highlighted);
        const QRect box = option.rect.adjusted(0, blockGap - rowGap + 2, 0, 0);
        // The dashes are divided by the line's width because Qt's pens count dash patterns in line
        // widths: at a width of 2 the pattern is 2 and 1.5, which is again 4 and 3 pixels.
        drawRoundedCard(painter, box, 8, look::colour(look.fill), look::colour(look.stroke), look.strokeWidth,
                        {4 / look.strokeWidth, 3 / look.strokeWidth});
        const QFont symbolFont = look::font(15);
        const QRect symbolRect(box.left(), box.top() + 12, box.width(), lineHeight(symbolFont));
        design::drawSymbol(*painter, symbolRect, QStringLiteral("add_box"), design::Ink(*look.symbolColour.token), 17);
        painter->setPen(look::colour(look.textColour));
        // One past bottom() is the first pixel below the symbol; the 4 after it is the same 4 as
        // in sizeHint.
        texts_.draw(*painter, QRect(box.left(), symbolRect.bottom() + 1 + 4, box.width(), lineHeight(summaryFont())),
                    Qt::AlignCenter, QStringLiteral("Drop more MKV files or folders here"), summaryFont());
        if (hasFocus) design::paintFocusRing(*painter, box, 8);
    } else if (const auto* header = std::get_if<FileListModel::SavedHeader>(&row)) {
        const QRect line = option.rect.adjusted(6, blockGap + 6, -6, -2);
        painter->setPen(look::colour(design::Token::text3));
        texts_.draw(*painter, line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SAVED"), capsFont());
        const QRect clear = clearRect(option.rect);
        painter->setPen(look::colour(design::Token::accentText));
        texts_.draw(*painter, clear, Qt::AlignCenter, QStringLiteral("Clear"), linkFont());
        painter->setPen(look::colour(design::Token::text3));
        // The count is aligned right against the word Clear and ends 6 pixels before it, whatever
        // the length of either.
        texts_.draw(*painter, QRect(line.left(), line.top(), clear.left() - 6 - line.left(), line.height()),
                    Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(header->countText), summaryFont());
    } else if (const auto* saved = std::get_if<FinishedRowState>(&row)) {
        // The gap comes off first, as in partAt and partRect, so the button is drawn where it is
        // clicked.
        const QRect item = option.rect.adjusted(0, blockGap, 0, 0);
        const QRect inner = item.adjusted(8, 5, -8, -5);
        design::drawSymbol(*painter, QRectF(inner.left(), inner.top() + 2, 12, 12), QStringLiteral("check_circle-fill"),
                           design::Token::ok, 12);
        const int textLeft = inner.left() + 11 + 8;
        const QRect reveal = savedRevealRect(item);
        const int width = reveal.left() - 4 - textLeft;
        const QFont& font = nameFont(false);
        painter->setPen(look::colour(design::Token::navText));
        int y = inner.top();
        for (const QString& line : nameLines(QString::fromStdString(saved->fileName), font, width)) {
            texts_.draw(*painter, QRect(textLeft, y, width, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter, line,
                        font);
            y += lineHeight(font);
        }
        y += 2;
        painter->setPen(look::colour(design::Token::text3));
        texts_.draw(*painter, QRect(textLeft, y, width, lineHeight(summaryFont())), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(saved->summary), summaryFont(), Qt::ElideRight);
        design::drawSymbol(*painter, reveal, QStringLiteral("folder"), design::Token::text2, 13);
    }
    // Drawn last so that it lies over the row's content, 2 pixels outside the button. A row that
    // lacks the focused part gives a null rectangle and gets no ring.
    if (hasFocus && focusedPart_ != Part::row && focusedPart_ != Part::none) {
        const QRect button = partRect(row, option.rect, focusedPart_);
        if (!button.isNull()) design::paintFocusRing(*painter, button.adjusted(-2, -2, 2, 2), 5);
    }
    painter->restore();
}

// The model and the delegate are children of the view and are deleted with it.
FileListView::FileListView(QWidget* parent)
    : QAbstractItemView(parent), model_(new FileListModel(this)), delegate_(new FileListDelegate(this)) {
    setObjectName(QStringLiteral("fileList"));
    setAccessibleName(QStringLiteral("Files to save"));
    // Before the item view's own handlers of the same signal: whatever they ask of
    // the rows' places already finds the rows gone.
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsGone(first, last); });
    setModel(model_);
    setItemDelegate(delegate_);
    // The view's own selection stays out of use: a file looks selected because its row's state
    // says so, and that state is changed from outside through onSelect.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar counts pixels, and verticalOffset takes its value as the offset into the rows
    // without converting it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    // Without it, moves arrive while a button is held down and not otherwise, and the cursor would
    // not change over the parts that can be clicked.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The viewport paints the column's fill behind its rows itself: Qt moves the
    // painted pixels of an opaque widget only, when the list scrolls or rows shift.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Narrowed as the scroll bar comes, it keeps its pixels (rowWidth).
    viewport()->setAttribute(Qt::WA_StaticContents);
    setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);

    useOwnAccessibleReading<FileListAccessible>(this);
    // Rows that come, go or move leave every accessible reading of a row stale.
    connect(model_, &QAbstractItemModel::modelReset, this, &FileListView::rowsMoved);
    // Connected after setModel, and Qt calls slots in the order of their connection: the view's
    // own handling of these signals has brought rows_ up to date before rowsMoved asks for a row's
    // place.
    connect(model_, &QAbstractItemModel::layoutChanged, this, &FileListView::rowsMoved);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FileListView::rowsMoved);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &FileListView::rowsMoved);
    // A change of data repaints its rows; only a row whose height may have changed
    // is measured again, alone.
    connect(model_, &FileListModel::rowHeightMayChange, this, [this](int row, int) { rowResized(row); });
}

// The readings hold a pointer to this view, so here they are deleted at once and not later, as
// rowsMoved has it.
FileListView::~FileListView() { forgetAccessibleRows(); }

// The one width for measuring, painting and hit testing. It is the same with the scroll bar shown
// or hidden, so that the bar's coming doesn't wrap the names anew.
int FileListView::rowWidth() const {
    // A column's usual width before the viewport has any.
    if (viewport()->width() <= 0) return 291;
    // The rows keep room for the scroll bar whether it shows or not: a bar that
    // came as files arrived narrowed every row, had them all measured again and
    // the list painted twice in that turn.
    // Asked for by every row measured or repainted, and the bar's room is a sum
    // of the style's metrics: worked out again only when what it rests on changes.
    const RowWidthBasis basis{.size = size(), .policy = verticalScrollBarPolicy(), .style = styleChanges_};
    // The basis holds the view's size, the scroll bar policy and a count of style changes; equal
    // values mean that the width kept is still right. It is never less than 1.
    if (basis != rowWidthBasis_) {
        rowWidth_ = std::max(1, design::widthBesideScrollBar(*this));
        rowWidthBasis_ = basis;
    }
    return rowWidth_;
}

void FileListView::changeEvent(QEvent* event) {
    // Counted before the base class reacts, so that a width asked for during its handling is
    // already worked out with the new style.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) ++styleChanges_;
    QAbstractItemView::changeEvent(event);
}

int FileListView::measure(int row) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // sizeHint finds the view, and with it the row width, through this pointer; without it the row
    // would be measured at the fallback width.
    option.widget = this;
    return delegate_->sizeHint(option, model_->index(row)).height();
}

// Measures the whole list and replaces the heights in rows_. The width is noted so that
// resizeEvent can tell whether the heights still hold. File and saved rows measured before at this
// width come from the model's memory, so a second pass costs little.
void FileListView::layOutRows() {
    laidOutWidth_ = rowWidth();
    std::vector<int> heights(static_cast<std::size_t>(model_->rowCount()));
    for (std::size_t row = 0; row < heights.size(); ++row) heights[row] = measure(static_cast<int>(row));
    rows_.assign(heights);
}

void FileListView::doItemsLayout() {
    // Goes first because the base class sets the scroll range in its turn, and that is taken from
    // the total of rows_.
    layOutRows();
    QAbstractItemView::doItemsLayout();
}

// After a model reset no old height can be matched to a row, so everything is measured and painted
// again instead of being moved.
void FileListView::reset() {
    QAbstractItemView::reset();
    layOutRows();
    updateGeometries();
    viewport()->update();
}

// The model already has the new rows here while rows_ does not, so the rows are measured by their
// new numbers and the place of the first is read before the heights go in. With rows of 52 and 52
// and a new one of 60 between them, top is 52 and what lies below moves down by 112 - 52 = 60.
void FileListView::rowsInserted(const QModelIndex& parent, int first, int last) {
    std::vector<int> heights;
    heights.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) heights.push_back(measure(row));
    const int top = rows_.top(first);
    rows_.insert(first, heights);
    // The new rows are the strip the rows below leave.
    rowsShifted(top, rows_.top(last + 1) - top);
    // A section's title has no gap above it at the top of the list only.
    if (first == 0 && last + 1 < rows_.count()) rowResized(last + 1);
    // After the shift, which counts on the offset as it was; a new range may change that offset.
    updateGeometries();
    QAbstractItemView::rowsInserted(parent, first, last);
}

// The removed rows' extent has to be read before their heights go. With three rows of 52 and the
// middle one removed, what began at 104 moves up by 52.
void FileListView::rowsGone(int first, int last) {
    const int top = rows_.top(first);
    const int gone = rows_.top(last + 1) - top;
    rows_.remove(first, last - first + 1);
    rowsShifted(top + gone, -gone);
    // A title that becomes the first row loses the gap above it; a row of another kind measures
    // the same as before and nothing happens.
    if (first == 0 && rows_.count() > 0) rowResized(0);
    updateGeometries();
}

// Takes the new height of one row and moves what is below it, without measuring any other row.
// When progress appears, a row grows by 8 and the rows below go down by 8. With an unchanged
// height there is nothing to move, and the repaint is left to the handling of the data change.
void FileListView::rowResized(int row) {
    // A row that rows_ doesn't hold yet is measured when its heights are put in.
    if (row < 0 || row >= rows_.count()) return;
    const int height = measure(row);
    const int was = rows_.height(row);
    if (height == was) return;
    const int top = rows_.top(row);
    rows_.setHeight(row, height);
    rowsShifted(top + was, height - was);
    // After the move, which would carry a part of this row's area along with the rows below.
    viewport()->update(0, top - verticalOffset(), rowWidth(), height);
    updateGeometries();
}

// Moves the painted pixels of the rows from content position `from` on by dy, up when it is
// negative; Qt then asks for a paint of the strip laid bare. It must be called after rows_ has
// changed and before the scroll range does.
void FileListView::rowsShifted(int from, int dy) {
    QWidget* port = viewport();
    // Against the offset of this moment: a range that shrinks under the offset
    // moves it later (updateGeometries), and that scroll moves these pixels again.
    const int top = std::max(0, std::min(from, from + dy) - verticalOffset());
    // The smaller of the old and the new position is taken above, so the area covers both. From
    // 104 by -52 it starts at 52; from 52 by 60 it starts at 52 as well. Below the viewport's edge
    // nothing visible moves.
    if (dy == 0 || top >= port->height()) return;
    const QRect below(0, top, port->width(), port->height() - top);
    // A move copies the area below, about a twelfth of what painting it costs:
    // past a few moves before the next paint (a group of files sorted in at
    // their places), the rest is painted once instead.
    constexpr int shiftsPerPaint = 8;
    // The count goes back to zero in paintEvent, so the ninth shift in a row without a paint is
    // the first to repaint instead.
    if (shiftsSincePaint_ >= shiftsPerPaint) {
        port->update(below);
        return;
    }
    ++shiftsSincePaint_;
    // Areas already waiting for a paint move with the rows they belong to.
    scrollDirtyRegion(0, dy);
    port->scroll(0, dy, below);
}

// The content position, in pixels, that lies at the viewport's top edge; a row's place on screen
// is its top in rows_ less this.
int FileListView::verticalOffset() const { return verticalScrollBar()->value(); }

void FileListView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    // A wheel's step is the first row's height, a page the viewport's.
    bar->setSingleStep(rows_.count() > 0 ? std::max(1, rows_.height(0)) : 20);
    bar->setPageStep(viewport()->height());
    // With rows of 600 in all and a viewport of 400 the bar runs from 0 to 200; a list that fits
    // gets 0 to 0. If the current value falls outside the new range, the bar corrects it, and that
    // arrives as a scroll in scrollContentsBy.
    bar->setRange(0, std::max(0, rows_.total() - viewport()->height()));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void FileListView::scrollContentsBy(int dx, int dy) {
    // Areas still waiting for a paint have to move with the pixels, or the paint would come at
    // their old place.
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

// The row's whole item, gaps included, in viewport coordinates; it may lie outside the visible
// part. While the model has rows that rows_ doesn't know yet, they get a null rectangle.
QRect FileListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_ || index.row() >= rows_.count()) return {};
    return {0, rows_.top(index.row()) - verticalOffset(), rowWidth(), rows_.height(index.row())};
}

QModelIndex FileListView::indexAt(const QPoint& point) const {
    // The strip kept free for the scroll bar belongs to no row, even when the bar is hidden.
    if (point.x() < 0 || point.x() >= rowWidth()) return {};
    const int row = rows_.rowAt(point.y() + verticalOffset());
    return row >= 0 && row < model_->rowCount() ? model_->index(row) : QModelIndex();
}

// Works out how far to scroll and leaves it to the bar to stop at the ends. In a viewport of 400,
// a row of 60 at 380 needs 40 to show its last pixel. A row of 500 at 100 would need 200, but the
// smaller 100 is taken, which puts its top at the viewport's.
void FileListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (rect.isNull()) return;
    const int height = viewport()->height();
    int by = 0;
    switch (hint) {
    case EnsureVisible:
        // A row taller than the viewport shows its top.
        if (rect.top() < 0) {
            by = rect.top();
        } else if (rect.bottom() >= height) {
            by = std::min(rect.top(), rect.bottom() + 1 - height);
        }
        break;
    case PositionAtTop:
        by = rect.top();
        break;
    case PositionAtBottom:
        by = rect.bottom() + 1 - height;
        break;
    case PositionAtCenter:
        by = rect.center().y() - height / 2;
        break;
    }
    if (by != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + by);
}

// Gives the row that a movement leads to; the base class makes it current. Up and Down keys are
// handled in keyPressEvent and don't come this way, while Home, End and the page keys do, and
// those may stop on a section title.
QModelIndex FileListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = model_->rowCount();
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // The row a viewport's height above or below the current one's top.
    const auto pageFrom = [&](int direction) {
        if (visualRect(current).isNull() || rows_.total() <= 0) return row;
        // Kept inside the content so that a row is always found: from 300 with a viewport of 400
        // and 900 in all, a page down looks at 700 and a page up at 0 rather than at -100.
        return rows_.rowAt(std::clamp(rows_.top(row) + direction * viewport()->height(), 0, rows_.total() - 1));
    };
    int next = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        next = row < 0 ? count - 1 : std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        next = row < 0 ? 0 : std::min(count - 1, row + 1);
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    case MovePageUp:
        next = row < 0 ? 0 : pageFrom(-1);
        break;
    case MovePageDown:
        next = row < 0 ? 0 : pageFrom(1);
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return next >= 0 ? model_->index(next) : QModelIndex();
}

void FileListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    // Both ends are kept within the content, so a rectangle that reaches past the first or last
    // row still takes in that row.
    const int first = rows_.rowAt(std::max(0, area.top() + verticalOffset()));
    const int last = rows_.rowAt(std::min(rows_.total() - 1, area.bottom() + verticalOffset()));
    if (first < 0 || last < 0) return;
    selectionModel()->select(QItemSelection(model_->index(first), model_->index(last)), command);
}

QRegion FileListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const QRect top = visualRect(model_->index(range.top()));
        const QRect bottom = visualRect(model_->index(range.bottom()));
        // Rows lie one under another without holes, so the span from the first to the last covers
        // what is between them.
        if (!top.isNull() && !bottom.isNull()) region += top.united(bottom).intersected(viewport()->rect());
    }
    return region;
}

void FileListView::paintEvent(QPaintEvent* event) {
    const int count = rows_.count();
    // What was moved so far is settled by this paint, and rowsShifted may move pixels again.
    shiftsSincePaint_ = 0;
    QPainter painter(viewport());
    // What the column paints behind the list: the viewport is opaque.
    painter.fillRect(event->rect(), look::colour(design::Token::subtle));
    // While heights and model disagree on the number of rows, the background is all that is
    // painted; places taken from rows_ would belong to other rows.
    if (count == 0 || count != model_->rowCount()) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.widget = this;
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect area = event->rect();
    const int offset = verticalOffset();
    int row = rows_.rowAt(std::max(0, area.top() + offset));
    if (row < 0) return;
    const int width = rowWidth();
    // Only the rows the area crosses, found from the first one's top.
    for (int y = rows_.top(row) - offset; row < count && y <= area.bottom(); ++row) {
        const int height = rows_.height(row);
        const QModelIndex index = model_->index(row);
        option.rect = QRect(0, y, width, height);
        option.state = state;
        // The option is reused for the rows, so the state starts afresh for each and the current
        // row alone gets the focus flag.
        option.state.setFlag(QStyle::State_HasFocus, focus && index == current);
        delegate_->paint(&painter, option, index);
        y += height;
    }
}

// Readings are made for a row number, and after a change the number may stand for another row. The
// tables are emptied at once, so that accessibleRow and accessibleButton make new readings with
// the new generation, while the old ones are deleted later.
void FileListView::rowsMoved() {
    ++generation_;
    deleteAccessibleReadingsLater(accessibleRows_.values() + accessibleButtons_.values());
    accessibleRows_.clear();
    accessibleButtons_.clear();
    // Comes after the tables are emptied: it may ask for the current row's reading, which must not
    // be an old one.
    if (focusedPart_ != FileListDelegate::Part::row) setFocusedPart(FileListDelegate::Part::row);
}

void FileListView::forgetAccessibleRows() {
    for (const QAccessible::Id id : accessibleRows_) QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : accessibleButtons_) QAccessible::deleteAccessibleInterface(id);
    accessibleRows_.clear();
    accessibleButtons_.clear();
}

// Makes a row's reading when it is first asked for and keeps its id. Qt's accessibility registry
// owns the reading from then on, which is why it is deleted through its id and not with delete.
QAccessibleInterface* FileListView::accessibleRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return nullptr;
    if (const auto found = accessibleRows_.constFind(row); found != accessibleRows_.cend()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* reading = new FileListRowAccessible(this, row, generation_);
    accessibleRows_.insert(row, QAccessible::registerAccessibleInterface(reading));
    return reading;
}

QAccessibleInterface* FileListView::accessibleButton(int row) {
    // A row without a button has no reading for one, and callers must expect null.
    if (row < 0 || row >= model_->rowCount() || FileListDelegate::buttonOf(model_->row(row)) == FileListDelegate::Part::none) {
        return nullptr;
    }
    if (const auto found = accessibleButtons_.constFind(row); found != accessibleButtons_.cend()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* reading = new FileListButtonAccessible(this, row, generation_);
    accessibleButtons_.insert(row, QAccessible::registerAccessibleInterface(reading));
    return reading;
}

QRect FileListView::partRect(int row, FileListDelegate::Part part) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    return delegate_->partRect(model_->row(row), visualRect(model_->index(row)), part);
}

QString FileListView::buttonName(int row) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    const FileListModel::Row& value = model_->row(row);
    if (const auto* file = std::get_if<FileRowState>(&value)) {
        return file->removable ? QString::fromStdString(file->removeAccessibleName) : QString();
    }
    if (const auto* saved = std::get_if<FinishedRowState>(&value)) {
        return QString::fromStdString(saved->revealAccessibleName);
    }
    if (std::holds_alternative<FileListModel::SavedHeader>(value)) return QStringLiteral("Clear recently saved");
    return {};
}

// The same texts stand in viewportEvent for the pointer's tool tips; a change of wording has to be
// made in both.
QString FileListView::buttonToolTip(int row) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    switch (FileListDelegate::buttonOf(model_->row(row))) {
    case FileListDelegate::Part::remove:
        return QStringLiteral("Remove from list");
    case FileListDelegate::Part::reveal:
        return QStringLiteral("Show in file manager");
    case FileListDelegate::Part::clearSaved:
        return QStringLiteral("Clear the recently saved list");
    case FileListDelegate::Part::row:
    case FileListDelegate::Part::dropRow:
    case FileListDelegate::Part::none:
        break;
    }
    return {};
}

// Moves the keyboard between a row and its button. The delegate holds a copy of the part for
// painting the ring, so it has to be changed through this method and not by setting the field.
void FileListView::setFocusedPart(FileListDelegate::Part part) {
    focusedPart_ = part;
    delegate_->setFocusedPart(part);
    const QModelIndex current = currentIndex();
    // The whole row is repainted, which covers both the place the ring leaves and the one it goes
    // to.
    if (current.isValid()) viewport()->update(visualRect(current));
    // Nothing is announced while the keyboard is elsewhere, for instance when focusOutEvent puts
    // the part back to the row.
    if (!current.isValid() || !hasFocus() || !QAccessible::isActive()) return;
    QAccessibleInterface* reading = part == FileListDelegate::Part::row ? accessibleRow(current.row())
                                                                        : accessibleButton(current.row());
    if (reading != nullptr) {
        QAccessibleEvent event(reading, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Returning true uses up the key and keeps the focus in the list. For a removable file, Tab goes
// row, button, next widget; a row without a button is left at once.
bool FileListView::focusNextPrevChild(bool next) {
    // Tab goes from a row to its button before it leaves the list; Shift+Tab back.
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        const auto button = FileListDelegate::buttonOf(model_->row(current.row()));
        if (next && button != FileListDelegate::Part::none && focusedPart_ == FileListDelegate::Part::row) {
            setFocusedPart(button);
            return true;
        }
        if (!next && focusedPart_ != FileListDelegate::Part::row) {
            setFocusedPart(FileListDelegate::Part::row);
            return true;
        }
    }
    // Put back before the focus leaves, so that the next time the keyboard starts at the row.
    if (focusedPart_ != FileListDelegate::Part::row) setFocusedPart(FileListDelegate::Part::row);
    return QAbstractItemView::focusNextPrevChild(next);
}

void FileListView::focusInEvent(QFocusEvent* event) {
    // The base class goes first, as it may make a row current when there was none; the button is
    // then looked for on that row.
    QAbstractItemView::focusInEvent(event);
    // Shift+Tab comes back the way Tab left: to the current row's button first.
    const QModelIndex current = currentIndex();
    if (event->reason() != Qt::BacktabFocusReason || !current.isValid()) return;
    const auto button = FileListDelegate::buttonOf(model_->row(current.row()));
    if (button != FileListDelegate::Part::none) setFocusedPart(button);
}

void FileListView::focusOutEvent(QFocusEvent* event) {
    QAbstractItemView::focusOutEvent(event);
    if (focusedPart_ != FileListDelegate::Part::row) setFocusedPart(FileListDelegate::Part::row);
}

void FileListView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // Rows wrap their names at their width, so a list that got narrower or wider
    // measures them again; a change of height, or a scroll bar that came or went,
    // only changes the scroll range.
    if (rowWidth() != laidOutWidth_) {
        // Delayed, so that a series of resize events in one turn ends in a single doItemsLayout.
        scheduleDelayedItemsLayout();
    } else {
        updateGeometries();
    }
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Another row starts with the row itself, since the part focused before may not exist there.
    if (focusedPart_ != FileListDelegate::Part::row) setFocusedPart(FileListDelegate::Part::row);
    // Assistive technology follows the current row while the list holds the
    // window's keyboard, as it did with Qt's list view; the list's first row to be
    // current is what a screen reader starts on. A row made current while the
    // keyboard is elsewhere (the list emptied by Clear) has not taken it.
    if (current.isValid() && window()->focusWidget() == this && QAccessible::isActive()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        // The event names the list as the object and the row's number as its child, so no reading
        // has to be made here.
        focused.setChild(current.row());
        QAccessible::updateAccessibility(&focused);
    }
    QAbstractItemView::currentChanged(current, previous);
}

// Sets *row to -1 when the point is on no row; on a gap or a section title the row is set while
// the part is none.
FileListDelegate::Part FileListView::partAt(QPoint point, int* row) const {
    const QModelIndex index = indexAt(point);
    *row = index.isValid() ? index.row() : -1;
    if (!index.isValid()) return FileListDelegate::Part::none;
    return delegate_->partAt(model_->row(index.row()), visualRect(index), point);
}

// The one way from mouse and keyboard to the callbacks. A part that doesn't fit the row's kind
// does nothing for row, remove and reveal, so the Delete key can ask for a removal on any row. A
// callback that isn't set is skipped.
void FileListView::activate(int row, FileListDelegate::Part part) {
    if (row < 0 || row >= model_->rowCount()) return;
    // A copy: the call may change the list, and with it this row.
    const FileListModel::Row value = model_->row(row);
    switch (part) {
    case FileListDelegate::Part::row:
        if (const auto* file = std::get_if<FileRowState>(&value); file && onSelect) onSelect(file->id);
        break;
    case FileListDelegate::Part::remove:
        if (const auto* file = std::get_if<FileRowState>(&value); file && file->removable && onRemove) {
            onRemove(file->id);
        }
        break;
    case FileListDelegate::Part::reveal:
        if (const auto* saved = std::get_if<FinishedRowState>(&value); saved && onReveal) onReveal(saved->outputURL);
        break;
    case FileListDelegate::Part::clearSaved:
        if (onClearSaved) onClearSaved();
        break;
    case FileListDelegate::Part::dropRow:
        if (onAddFiles) onAddFiles();
        break;
    case FileListDelegate::Part::none:
        break;
    }
}

// Identifies what was hit by its id and not by its row number, as rows may shift between press and
// release. The drop row and the saved header have no id and are told apart by their part alone.
FileListView::Hit FileListView::hitOf(int row, FileListDelegate::Part part) const {
    if (row < 0 || part == FileListDelegate::Part::none) return {};
    const FileListModel::Row& value = model_->row(row);
    if (const auto* file = std::get_if<FileRowState>(&value)) return {part, file->id};
    if (const auto* saved = std::get_if<FinishedRowState>(&value)) return {part, saved->id};
    return {part, std::nullopt};
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    // Any mouse button brings the keyboard to the list; the rest is for the left one.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    int row = -1;
    const auto part = partAt(event->position().toPoint(), &row);
    pressed_ = hitOf(row, part);
    // A press on a button leaves the current row where it is, so removing one file doesn't first
    // move the keyboard to it.
    if (row >= 0 && (part == FileListDelegate::Part::row || part == FileListDelegate::Part::dropRow)) {
        setCurrentIndex(model_->index(row));
    }
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    int row = -1;
    const auto part = partAt(event->position().toPoint(), &row);
    // A click counts where it was pressed and released on the same part of the
    // same file; a file that moved away from the pointer meanwhile gets nothing.
    const Hit pressed = std::exchange(pressed_, Hit{});
    // The press was already cleared, so a callback that changes the list finds no press left over.
    // If file A was pressed and file B lies under the pointer at release, the ids differ and
    // nothing happens.
    if (pressed.part != FileListDelegate::Part::none && hitOf(row, part) == pressed) activate(row, part);
}

// Qt sends this in place of the second press of a double click; without it the second release
// would find no press and the click would be lost.
void FileListView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    int row = -1;
    const auto part = partAt(event->position().toPoint(), &row);
    // A file's card keeps the arrow although it can be clicked; the hand is for buttons and the
    // drop row.
    const bool pointing = part == FileListDelegate::Part::remove || part == FileListDelegate::Part::reveal ||
                          part == FileListDelegate::Part::clearSaved || part == FileListDelegate::Part::dropRow;
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Arrows move the selection from file to file, over section titles.
        const int step = key == Qt::Key_Up ? -1 : 1;
        // Without a current row, Down begins at row 0, while Up begins at -2 and so does nothing.
        // At either end the loop runs out and the current row stays.
        int row = currentIndex().isValid() ? currentIndex().row() : -1;
        for (row += step; row >= 0 && row < model_->rowCount(); row += step) {
            const auto& value = model_->row(row);
            if (!std::holds_alternative<FileListModel::SectionTitle>(value)) {
                setCurrentIndex(model_->index(row));
                scrollTo(model_->index(row));
                // A file is selected as soon as the arrows reach it. The drop row and the saved
                // rows just become current and wait for Space or Enter, so passing over them
                // starts nothing.
                if (std::holds_alternative<FileRowState>(value)) activate(row, FileListDelegate::Part::row);
                break;
            }
        }
        return;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            const auto& value = model_->row(current.row());
            // On a file this is the row or its remove button, wherever Tab has left the keyboard.
            FileListDelegate::Part part = focusedPart_;
            if (std::holds_alternative<FileListModel::DropRow>(value)) {
                part = FileListDelegate::Part::dropRow;
            } else if (!std::holds_alternative<FileRowState>(value)) {
                // A saved row's or header's only action is its button.
                part = FileListDelegate::buttonOf(value);
            }
            activate(current.row(), part);
        }
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            activate(current.row(), FileListDelegate::Part::remove);
        }
        return;
    }
    // Home, End and the page keys go on from here to moveCursor.
    QAbstractItemView::keyPressEvent(event);
}

bool FileListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        QString tip;
        // The position is already in the viewport's coordinates, which partAt expects.
        switch (partAt(help->pos(), &row)) {
        case FileListDelegate::Part::remove:
            tip = QStringLiteral("Remove from list");
            break;
        case FileListDelegate::Part::reveal:
            tip = QStringLiteral("Show in file manager");
            break;
        case FileListDelegate::Part::clearSaved:
            tip = QStringLiteral("Clear the recently saved list");
            break;
        default:
            break;
        }
        // An empty tip also takes away one still showing from the button that the pointer has
        // left.
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    // Paint and mouse events of the viewport come through here too and reach their handlers by way
    // of the base class.
    return QAbstractItemView::viewportEvent(event);
}

} // namespace tessary
