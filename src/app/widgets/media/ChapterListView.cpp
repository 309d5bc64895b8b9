/*
 * Shows a file's chapters as painted rows and lets their names be edited, with a real widget for
 * just the name being typed. The model holds the chapter list and a copy of the typed names; an
 * edit goes out through onNameEdited, and the rows take it up when apply() brings the changed
 * names back. The delegate works out where the parts of a row lie, and painting, hit tests,
 * tooltips and the editor's place all use that one geometry. The view turns mouse and keys into
 * editing or reverting. It calls the model's apply() and compares its reset count to learn whether
 * the rows were made again. Row height must stay the same for all rows, since layout, list height
 * and change handling rely on it.
 */
#include "widgets/media/ChapterListView.hpp"
#include "widgets/media/ChapterListAccessible.hpp"

#include "widgets/design/AccessibleReading.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Palette.hpp"
#include "widgets/media/MediaLook.hpp"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <utility>

namespace tessary {

namespace {

using MediaLook::fontOf;
using MediaLook::qs;
using MediaLook::token;

// The measures of a row, in points, as the card's row widgets were laid out.
constexpr int sideInset = 14;
constexpr int itemGap = 8;
constexpr int clockWidth = 58;
constexpr int fieldHeight = 24;
constexpr int fieldRadius = 5;
constexpr int fieldTextInset = 8;
constexpr int markSize = 5;
constexpr int revertWidth = 34;
constexpr int editableGap = 6;
constexpr int readOnlyGap = 3;
constexpr int listInset = 8;
constexpr int maximumListHeight = 260;
// How many rows the list places in one turn of the event loop.
constexpr int placedRowsPerTurn = 5000;
// QLineEdit's own margin inside its text margins.
constexpr int lineEditMargin = 2;

const QString skipBadgeText = QStringLiteral("\u23ED");
const QString revertSymbol = QStringLiteral("undo");

QFont clockFont() { return fontOf(11.5); }
QFont nameFont() { return fontOf(12); }
QFont skipFont() { return fontOf(9); }

int skipBadgeWidth() {
    // Measured once and kept, since geometry() asks for it for each row with a badge, on painting
    // and on hit tests alike.
    static const int width = QFontMetrics(skipFont()).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, skipBadgeText).width();
    return width;
}

// The height of a read-only row's line: its tallest text.
int readOnlyLineHeight() {
    // Computed on the first call and kept; every read-only row then has this height whatever its
    // own text is.
    static const int height = [] {
        int tallest = 0;
        for (const auto& [font, text] : {std::pair{clockFont(), QStringLiteral("0:00:00")},
                                         std::pair{nameFont(), QStringLiteral("Chapter")},
                                         std::pair{skipFont(), skipBadgeText}}) {
            tallest = std::max(tallest, QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).height());
        }
        return tallest;
    }();
    return height;
}

// The rounded box of a name field: its fill and border tell a changed name.
void paintFieldBox(QPainter& painter, const QRectF& rect, bool edited, bool accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a unit inward on each side, so the one-unit border drawn along the path stays inside
    // the box and isn't cut at its edge.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius, fieldRadius);
    painter.fillPath(shape, token(edited ? "accentBg" : "controlBg"));
    // The border has a flag of its own: a field can have the changed fill with the plain line, or
    // the other way round.
    painter.setPen(QPen(token(accent ? "accentLine2" : "line"), 1));
    painter.drawPath(shape);
    painter.restore();
}

// Where QLineEdit puts its one line of text in a field of this box.
QRect fieldTextLine(const QRect& box, const QFontMetrics& metrics, const QString& text) {
    const int height = std::max(metrics.height(), metrics.boundingRect(text).height());
    const QRect contents = box.adjusted(fieldTextInset, 0, -fieldTextInset, 0);
    return {contents.x() + lineEditMargin, contents.y() + (contents.height() - height + 1) / 2,
            contents.width() - 2 * lineEditMargin, height};
}

} // namespace

// --- Rows

void ChapterListModel::apply(std::shared_ptr<const ChapterList> chapters, const ChapterList::NameEdits& edits,
                             bool readOnly, bool busy, bool anyEdited) {
    // The model hands out the same list while the file's chapters stay; a list
    // made again for the same chapters (another file asked about in between)
    // keeps the rows, and an open editor with them.
    const bool sameChapters = chapters == chapters_ || (chapters && chapters_ && chapters->sameChapters(*chapters_));
    // Switching between editable and read-only also resets, because the row height and the parts
    // of every row change with it.
    if (!sameChapters || readOnly != readOnly_) {
        beginResetModel();
        chapters_ = std::move(chapters);
        edits_ = edits;
        readOnly_ = readOnly;
        busy_ = busy;
        anyEdited_ = anyEdited;
        endResetModel();
        // The view compares this count before and after apply() to tell a reset from a change in
        // place.
        ++resets_;
        return;
    }
    // Takes the new list even though its chapters are equal, so the next call with the same
    // pointer is settled without comparing chapters.
    chapters_ = std::move(chapters);

    // The typed names, walked beside the copy kept here: only what differs is
    // copied, and the rows it concerns re-applied.
    std::int64_t first = -1;
    std::int64_t last = -1;
    std::size_t changed = 0;
    // Both walks run in ascending order of chapter, so the first index noted is the lowest and the
    // latest one the highest.
    const auto note = [&](std::int64_t index) {
        if (first < 0) first = index;
        last = index;
        ++changed;
    };
    auto kept = edits_.begin();
    auto given = edits.begin();
    // Merges the two sorted sets in one pass. With {2: A, 5: B} kept and {5: C, 7: D} given, 2 is
    // erased, 5 is overwritten and 7 is inserted, so first is 2, last is 7 and changed is 3. Equal
    // entries are passed over without being noted.
    while (kept != edits_.end() || given != edits.end()) {
        if (given == edits.end() || (kept != edits_.end() && kept->first < given->first)) {
            note(kept->first);
            kept = edits_.erase(kept);
        } else if (kept == edits_.end() || given->first < kept->first) {
            note(given->first);
            // The new entry goes in front of kept, which still points at the next entry to
            // compare.
            edits_.emplace_hint(kept, *given);
            ++given;
        } else {
            if (kept->second != given->second) {
                kept->second = given->second;
                note(kept->first);
            }
            ++kept;
            ++given;
        }
    }

    const int rows = rowCount();
    // The names are already merged at this point, and the signal for all rows covers the changed
    // ones too, so a second signal isn't needed.
    if (busy != busy_ || anyEdited != anyEdited_) {
        // Every row shows these: the view repaints the rows on screen.
        busy_ = busy;
        anyEdited_ = anyEdited;
        if (rows > 0) emit dataChanged(index(0), index(rows - 1));
        return;
    }
    // Keeps the range inside the list. With 10 rows and a single change at index 12, first becomes
    // 10 and last 9, so nothing is signalled; an empty list gives 0 and -1 with the same outcome.
    first = std::clamp<std::int64_t>(first, 0, rows);
    last = std::clamp<std::int64_t>(last, -1, rows - 1);
    if (changed > 0 && first <= last) {
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
    }
}

ChaptersCard::RowView ChapterListModel::rowView(int row) const {
    // A row outside the list, or a model without a list yet, gives an empty view, so callers may
    // pass an unchecked row.
    if (!chapters_ || row < 0 || static_cast<std::size_t>(row) >= chapters_->size()) return {};
    return ChaptersCard::rowView(chapters_->row(row, edits_));
}

int ChapterListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !chapters_) return 0;
    // A list longer than a view can count is cut there.
    return static_cast<int>(std::min<std::size_t>(chapters_->size(), std::numeric_limits<int>::max()));
}

QVariant ChapterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const auto row = rowView(index.row());
        return qs(readOnly_ ? row.readOnlyName : row.fieldText);
    }
    case Qt::EditRole:
        return qs(rowView(index.row()).fieldText);
    case Qt::AccessibleTextRole:
        return qs(rowView(index.row()).accessibleName);
    case Qt::AccessibleDescriptionRole:
        return qs(ChaptersCard::rowAccessibleDescription(rowView(index.row()), readOnly_));
    default:
        return {};
    }
}

Qt::ItemFlags ChapterListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // The one place that decides whether a name may be edited; the view's clicks and renames and
    // the accessible rows test this flag.
    if (!readOnly_ && !busy_) result |= Qt::ItemIsEditable;
    return result;
}

bool ChapterListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || readOnly_ || busy_) return false;
    const std::string text = value.toString().toStdString();
    const EditableChapterRow row = chapters_->row(index.row(), edits_);
    // An unchanged name isn't reported, so committing the same text twice tells the handler once
    // at most.
    if (text == row.currentText) return false;
    // edits_ isn't touched here. The handler gets the chapter's id and the text, and the row shows
    // the new name once apply() is called with it.
    if (onNameEdited) onNameEdited(row.id, text);
    return true;
}

// --- Name editor

ChapterNameEditor::ChapterNameEditor(std::int64_t chapter, const QString& openedWith, QWidget* parent)
    : QLineEdit(parent), chapter_(chapter), openedWith_(openedWith) {
    // paintEvent() draws the box itself, and the margins repeat the inset the delegate uses for
    // painted names, so opening a field doesn't shift its text.
    setFrame(false);
    setTextMargins(fieldTextInset, 0, fieldTextInset, 0);
    setFont(nameFont());
    design::applyPaintedFieldColours(*this);
}

void ChapterNameEditor::setMarks(bool edited, bool accent) {
    // setEditorData() calls this on each update of the row, so a repaint is asked for just when a
    // mark differs.
    if (edited != edited_ || accent != accent_) {
        edited_ = edited;
        accent_ = accent;
        update();
    }
}

void ChapterNameEditor::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QLineEdit starts its own on the same widget, as
        // a widget can have one active painter at a time. The box goes first because the text is
        // drawn over it.
        QPainter painter(this);
        paintFieldBox(painter, QRectF(rect()), edited_, accent_);
    }
    QLineEdit::paintEvent(event);
    // A new painter after the text, so that the ring lies on top.
    if (hasFocus()) {
        QPainter painter(this);
        design::paintFocusRing(painter, QRectF(rect()), fieldRadius);
    }
}

// --- Delegate

ChapterListDelegate::ChapterListDelegate(const ChapterListModel& rows, QObject* parent)
    : QStyledItemDelegate(parent), rows_(rows) {}

int ChapterListDelegate::rowHeight(bool readOnly) {
    // An editable row takes 24 + 6 = 30. Each mode has one fixed height, which the view's uniform
    // item sizes depend on.
    return readOnly ? readOnlyLineHeight() + readOnlyGap : fieldHeight + editableGap;
}

QMargins ChapterListDelegate::listMargins(bool readOnly) {
    // Each row carries its share of the gap above and below its content; the
    // list's margins make up the rest of the 8-point inset.
    const int gap = readOnly ? readOnlyGap : editableGap;
    // An editable gap of 6 splits into 3 and 3, leaving margins of 5 and 5. The read-only gap of 3
    // splits into 1 above and 2 below, leaving 7 and 6. The upper share must match the gap / 2
    // used in geometry().
    const int above = gap / 2;
    return {0, listInset - above, 0, listInset - (gap - above)};
}

// Places the clock from the left and the marks from the right, and the name takes what remains.
// For an editable row 400 wide starting at 0, without a skip badge, left ends at 14 + 58 + 8 = 80
// and right starts at 386. If no name is edited, the field is 306 wide; once one is, the revert
// slot takes 42 and the mark slot 13, which leaves 251.
ChapterListDelegate::Geometry ChapterListDelegate::geometry(const ChaptersCard::RowView& row, const QRect& rect) const {
    const bool readOnly = rows_.isReadOnly();
    const bool withMarks = !readOnly && rows_.anyEdited();
    const int gap = readOnly ? readOnlyGap : editableGap;
    const int height = readOnly ? readOnlyLineHeight() : fieldHeight;
    const QRect inner(rect.left() + sideInset, rect.top() + gap / 2, rect.width() - 2 * sideInset, height);
    // The horizontal position is left at 0; the callers move the box to its slot.
    const auto centred = [&](int width, int tall) {
        return QRect(0, inner.top() + (inner.height() - tall) / 2, width, tall);
    };

    Geometry geometry;
    int left = inner.left();
    int right = inner.left() + inner.width();
    geometry.clock = QRect(left, inner.top(), clockWidth, inner.height());
    left += clockWidth + itemGap;
    if (withMarks) {
        // The rectangle is set for a hand-edited row alone, but the space is taken on every row,
        // so the fields don't change width from row to row as names are edited.
        if (row.handEdited) geometry.revert = centred(revertWidth, fieldHeight).translated(right - revertWidth, 0);
        right -= revertWidth + itemGap;
    }
    if (row.skipBadge) {
        // Space for the badge is taken only on rows that have one, unlike the slots for the edit
        // marks.
        geometry.skipBadge = QRect(right - skipBadgeWidth(), inner.top(), skipBadgeWidth(), inner.height());
        right -= skipBadgeWidth() + itemGap;
    }
    if (withMarks) {
        if (row.handEdited) geometry.changeMark = centred(markSize, markSize).translated(right - markSize, 0);
        right -= markSize + itemGap;
    }
    // In a very narrow list the sides may meet; the name then gets width 0 rather than a negative
    // one.
    geometry.name = QRect(left, inner.top(), std::max(0, right - left), inner.height());
    return geometry;
}

ChapterListDelegate::Part ChapterListDelegate::partAt(const ChaptersCard::RowView& row, const QRect& rect,
                                                      QPoint point) const {
    const Geometry parts = geometry(row, rect);
    // A part the row doesn't have keeps its empty rectangle, which contains no point, so it can't
    // be hit.
    if (parts.revert.contains(point)) return Part::revert;
    if (parts.changeMark.contains(point)) return Part::changeMark;
    if (parts.skipBadge.contains(point)) return Part::skipBadge;
    // The name of a read-only row is plain text and counts as no part.
    if (!rows_.isReadOnly() && parts.name.contains(point)) return Part::field;
    return Part::none;
}

void ChapterListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ChaptersCard::RowView row = rows_.rowView(index.row());
    const Geometry parts = geometry(row, option.rect);
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);

    painter->setFont(clockFont());
    painter->setPen(token("text3"));
    painter->drawText(parts.clock, Qt::AlignLeft | Qt::AlignVCenter, qs(row.clock));

    if (rows_.isReadOnly()) {
        const QFont font = nameFont();
        painter->setFont(font);
        painter->setPen(token("text2"));
        // A read-only name is shortened with an ellipsis to the width left over, which differs
        // between rows with and without a skip badge.
        const QString name = QFontMetrics(font).elidedText(qs(row.readOnlyName), Qt::ElideRight, parts.name.width());
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, name);
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
               !view || !view->indexWidget(index)) {
        // The field as the editor shows it; an open editor draws its own.
        paintFieldBox(*painter, QRectF(parts.name), row.handEdited, row.accentBorder);
        const QFont font = nameFont();
        const QFontMetrics metrics(font);
        // An empty name shows the placeholder in a fainter colour, as the open field does.
        const bool empty = row.fieldText.empty();
        const QString text = qs(empty ? row.placeholder : row.fieldText);
        const QRect line = fieldTextLine(parts.name, metrics, text);
        painter->setFont(font);
        painter->setPen(token(empty ? "text4" : "text"));
        // The clip is the box less its text margins, so a long name stops where it would stop in
        // the editor.
        painter->setClipRect(parts.name.adjusted(fieldTextInset, 0, -fieldTextInset, 0));
        // A long name is cut at the field's edge, as the line edit shows it; the placeholder is elided.
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          empty ? metrics.elidedText(text, Qt::ElideRight, line.width()) : text);
        // Lifted before the ring is drawn, because the ring runs round the whole field and would
        // be cut by the text's clip.
        painter->setClipping(false);
        if (focusedRow_ == index.row()) design::paintFocusRing(*painter, QRectF(parts.name), fieldRadius);
    }

    if (!parts.changeMark.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(token("accent"));
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(QRectF(parts.changeMark));
    }
    if (!parts.skipBadge.isEmpty()) {
        painter->setFont(skipFont());
        painter->setPen(token("text3"));
        painter->drawText(parts.skipBadge, Qt::AlignLeft | Qt::AlignVCenter, skipBadgeText);
    }
    if (!parts.revert.isEmpty()) {
        // The button is painted, not a widget: it looks pressed while pressedRevert_ names this
        // row, and faded while the list is busy. The view does the hit test and the click.
        design::paintButtonFace(*painter, QRectF(parts.revert),
                                design::ButtonFace{.kind = design::ButtonKind::plain,
                                                   .height = fieldHeight,
                                                   .symbol = revertSymbol,
                                                   .title = {},
                                                   .enabled = !rows_.isBusy(),
                                                   .down = pressedRevert_ == index.row()},
                                painter->device()->devicePixelRatioF());
    }
    painter->restore();
}

QSize ChapterListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // As wide as the view makes it; every row as high as the others.
    return {0, rowHeight(rows_.isReadOnly())};
}

QWidget* ChapterListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Returning null makes the view's edit() fail, so no field opens in a list that can't take
    // names.
    if (rows_.isReadOnly() || rows_.isBusy()) return nullptr;
    const ChaptersCard::RowView row = rows_.rowView(index.row());
    auto* editor = new ChapterNameEditor(row.id, qs(row.fieldText), parent);
    // The number in the object name counts from 1: the chapter with id 0 gets "chapterName-1".
    editor->setObjectName(QStringLiteral("chapterName-") + QString::number(row.id + 1));
    editor->setAccessibleName(qs(row.accessibleName));
    // Every change of the text goes to the model at once; the model keeps or drops it.
    connect(editor, &QLineEdit::textEdited, this,
            [self = const_cast<ChapterListDelegate*>(this), editor] { emit self->commitData(editor); });
    return editor;
}

void ChapterListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* field = qobject_cast<ChapterNameEditor*>(editor);
    if (!field) return;
    const ChaptersCard::RowView row = rows_.rowView(index.row());
    // The field being typed in keeps its text and cursor.
    const QString text = qs(row.fieldText);
    if (!field->hasFocus() && field->text() != text) field->setText(text);
    if (field->placeholderText() != qs(row.placeholder)) field->setPlaceholderText(qs(row.placeholder));
    // Marks and enabling are brought up to date even while the user types; just the text above is
    // left alone then.
    field->setMarks(row.handEdited, row.accentBorder);
    field->setEnabled(!rows_.isBusy());
}

void ChapterListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // The model refuses text when it is read-only, busy or given the name it already has, so this
    // may run on every keystroke.
    if (auto* field = qobject_cast<ChapterNameEditor*>(editor)) model->setData(index, field->text(), Qt::EditRole);
}

void ChapterListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    // Uses the same rectangle as the painted field, so the editor covers it exactly.
    editor->setGeometry(geometry(rows_.rowView(index.row()), option.rect).name);
}

// --- View

ChapterListView::ChapterListView(QWidget* parent)
    : QListView(parent), rows_(new ChapterListModel(this)), delegate_(new ChapterListDelegate(*rows_, this)) {
    setObjectName(QStringLiteral("chapterList"));
    setAccessibleName(QString::fromLatin1(ChaptersCard::listAccessibleName));
    setModel(rows_);
    setItemDelegate(delegate_);
    // Lets the view take one size for all rows instead of asking for each; sizeHint() must
    // therefore not depend on the row.
    setUniformItemSizes(true);
    // Rows are placed a batch per turn of the event loop: placing a file's
    // 160,000 chapters at once would hold the window for tens of milliseconds,
    // each time the list is shown, reset or resized. A smaller list is placed at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(placedRowsPerTurn);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Keys open a name through these triggers, while mouse clicks are left out because
    // mousePressEvent() opens the field itself.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a button held, or the text cursor over a name field wouldn't
    // appear.
    setMouseTracking(true);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false); // a chapter file dropped on the list reaches the card
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // These are the margins of an editable list; apply() replaces them when the read-only state
    // changes.
    setViewportMargins(ChapterListDelegate::listMargins(false));

    useOwnAccessibleReading<ChapterListAccessible>(this);
    connect(rows_, &QAbstractItemModel::modelReset, this, &ChapterListView::rowsMadeAgain);
}

ChapterListView::~ChapterListView() {
    // The row readings were registered by accessibleRow() and belong to this view, so they have to
    // go with it.
    for (const QAccessible::Id id : std::as_const(accessibleRows_)) QAccessible::deleteAccessibleInterface(id);
}

void ChapterListView::rowsMadeAgain() {
    // Each row reading is made with the number current at the time, so one made before a reset
    // carries an older number than the view.
    ++generation_;
    // Other chapters under a held button: its release acts on none of them.
    forgetPress();
    deleteAccessibleReadingsLater(accessibleRows_.values());
    accessibleRows_.clear();
}

QAccessibleInterface* ChapterListView::accessibleRow(int row) {
    if (row < 0 || row >= rows_->rowCount()) return nullptr;
    // Readings are made when a row is first asked for and then reused, so a long list costs
    // nothing for rows nobody reads, and a row keeps one identity until the next reset.
    if (const auto found = accessibleRows_.constFind(row); found != accessibleRows_.cend()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* reading = new ChapterRowAccessible(this, row, generation_);
    accessibleRows_.insert(row, QAccessible::registerAccessibleInterface(reading));
    return reading;
}

bool ChapterListView::renameRow(int row, const QString& text) {
    if (row < 0 || row >= rows_->rowCount()) return false;
    const QModelIndex index = rows_->index(row);
    // The result says whether the row could be renamed. It is true even when the text equals the
    // present name and the model reports nothing.
    if (!rows_->flags(index).testFlag(Qt::ItemIsEditable)) return false;
    // The open field shows the name as if typed (setText commits nothing of its own).
    ChapterNameEditor* editor = nameEditor();
    if (editor != nullptr && editor->chapter() == row && editor->text() != text) editor->setText(text);
    rows_->setData(index, text, Qt::EditRole);
    return true;
}

void ChapterListView::apply(std::shared_ptr<const ChapterList> chapters, const ChapterList::NameEdits& edits,
                            bool readOnly, bool busy, bool anyEdited) {
    if (readOnly != readOnly_) {
        readOnly_ = readOnly;
        setViewportMargins(ChapterListDelegate::listMargins(readOnly));
    }
    // Must be read before the model's apply(), which overwrites the old value.
    const bool slotsChange = anyEdited != rows_->anyEdited();
    const std::size_t resets = rows_->resetCount();
    rows_->apply(std::move(chapters), edits, readOnly, busy, anyEdited);
    // After a reset the pressed and focused rows of the old list no longer apply, so the delegate
    // is told the focused row again.
    if (rows_->resetCount() != resets) {
        showFocusedRow(); // rows made again have no current row yet
    } else if (slotsChange) {
        updateEditorGeometries(); // the mark and revert slots narrow every field, the open one too
    }
}

int ChapterListView::listHeight() const {
    const QMargins margins = ChapterListDelegate::listMargins(readOnly_);
    const auto rows = static_cast<std::int64_t>(rows_->rowCount());
    // Computed in 64 bits, since the row count may be as large as an int holds. Three editable
    // rows need 5 + 5 + 3 * 30 = 100; nine would need 280 and are held to 260, from where the list
    // scrolls.
    const std::int64_t height = margins.top() + margins.bottom() + rows * ChapterListDelegate::rowHeight(readOnly_);
    return static_cast<int>(std::min<std::int64_t>(maximumListHeight, height));
}

ChapterNameEditor* ChapterListView::nameEditor() const {
    for (auto* editor : viewport()->findChildren<ChapterNameEditor*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isHidden()) return editor; // a closed editor is hidden until it is deleted
    }
    return nullptr;
}

ChapterNameEditor* ChapterListView::editName(int row) {
    if (row < 0 || row >= rows_->rowCount()) return nullptr;
    const QModelIndex index = rows_->index(row);
    // A name that is already open is returned as it is, which keeps its cursor, selection and
    // scroll position.
    if (auto* open = nameEditor(); open && open->chapter() == row) return open;
    scrollTo(index);
    setCurrentIndex(index); // closes an editor open on another row
    // Fails when the delegate gives no editor or the row isn't editable, and the caller then gets
    // null.
    if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr)) return nullptr;
    return nameEditor();
}

ChapterListDelegate::Geometry ChapterListView::rowGeometry(int row) const {
    // The rectangles are in viewport coordinates and follow scrolling, so they hold just for the
    // moment.
    return delegate_->geometry(rows_->rowView(row), visualRect(rows_->index(row)));
}

ChapterListDelegate::Part ChapterListView::partAt(QPoint point, int* row) const {
    const QModelIndex index = indexAt(point);
    *row = index.isValid() ? index.row() : -1;
    // The row is set to -1 whenever there is none under the point, and the part is then none.
    if (!index.isValid()) return ChapterListDelegate::Part::none;
    return delegate_->partAt(rows_->rowView(index.row()), visualRect(index), point);
}

void ChapterListView::revert(int row) {
    const ChaptersCard::RowView view = rows_->rowView(row);
    // The Undo key comes here too, so the conditions under which geometry() places a revert button
    // are checked again, along with the busy state.
    if (rows_->isReadOnly() || rows_->isBusy() || !rows_->anyEdited() || !view.handEdited) return;
    if (onRevert) onRevert(view.id);
}

void ChapterListView::showFocusedRow() {
    // With a name being typed, the keyboard is on the editor and not on the list; the row is then
    // -1 and the editor draws its own ring.
    const int row = hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
    delegate_->setFocusedRow(row);
    viewport()->update();
}

// Drops everything remembered from a press, including the painted button's pressed look, so that a
// later release finds nothing to act on.
void ChapterListView::forgetPress() {
    pressedRow_ = -1;
    pressedPart_ = ChapterListDelegate::Part::none;
    pressedEditor_ = nullptr;
    delegate_->setPressedRevert(-1);
    viewport()->update();
}

ChapterNameEditor* ChapterListView::pressedEditor() const {
    // A closed editor is hidden until it is deleted.
    ChapterNameEditor* editor = pressedEditor_.data();
    return editor != nullptr && !editor->isHidden() ? editor : nullptr;
}

void ChapterListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    int row = -1;
    const auto part = partAt(point, &row);
    // Row and part are kept for the move and release that follow, which act on where the press
    // began.
    pressedRow_ = row;
    pressedPart_ = part;
    pressedEditor_ = nullptr;
    if (row >= 0) setCurrentIndex(rows_->index(row)); // an editor open on another row closes
    if (part == ChapterListDelegate::Part::field && rows_->flags(rows_->index(row)).testFlag(Qt::ItemIsEditable)) {
        if (auto* editor = editName(row)) {
            // Remembered so that the drag and the release reach the same field, even when the
            // pointer has left its box.
            pressedEditor_ = editor;
            // The click lands in the field: the cursor goes where it was clicked.
            QMouseEvent press(event->type(), editor->mapFrom(viewport(), event->position()), event->globalPosition(),
                              event->button(), event->buttons(), event->modifiers());
            // The press is handed on in the editor's coordinates, and the function returns before
            // setFocus() below would take the keyboard from the field.
            QApplication::sendEvent(editor, &press);
            return;
        }
    }
    setFocus(Qt::MouseFocusReason);
    // The button only looks pressed for now; the revert happens on release.
    if (part == ChapterListDelegate::Part::revert && !rows_->isBusy()) {
        delegate_->setPressedRevert(row);
        viewport()->update(visualRect(rows_->index(row)));
    }
}

void ChapterListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (pressedPart_ == ChapterListDelegate::Part::field && (event->buttons() & Qt::LeftButton)) {
        if (auto* editor = pressedEditor()) {
            // A drag that began in the field selects its text.
            QMouseEvent move(event->type(), editor->mapFrom(viewport(), event->position()), event->globalPosition(),
                             event->button(), event->buttons(), event->modifiers());
            QApplication::sendEvent(editor, &move);
        }
        // Ends here even if the field has closed meanwhile, so the rest of the drag does nothing.
        return;
    }
    int row = -1;
    const auto part = partAt(point, &row);
    // Without a row under the pointer the part is none, so the second test is never made with row
    // -1.
    const bool text = part == ChapterListDelegate::Part::field && rows_->flags(rows_->index(row)).testFlag(Qt::ItemIsEditable);
    if (text) {
        viewport()->setCursor(Qt::IBeamCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void ChapterListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // The press is cleared before anything is sent or reverted, since a handler may reset the rows
    // while this function is still running.
    const auto pressedPart = std::exchange(pressedPart_, ChapterListDelegate::Part::none);
    const int pressedRow = std::exchange(pressedRow_, -1);
    // Has to be read before the next line clears the pointer.
    ChapterNameEditor* const editor = pressedEditor();
    pressedEditor_ = nullptr;
    if (pressedPart == ChapterListDelegate::Part::field) {
        if (editor != nullptr) {
            QMouseEvent release(event->type(), editor->mapFrom(viewport(), event->position()), event->globalPosition(),
                                event->button(), event->buttons(), event->modifiers());
            QApplication::sendEvent(editor, &release);
        }
        return;
    }
    if (pressedPart == ChapterListDelegate::Part::revert) {
        delegate_->setPressedRevert(-1);
        viewport()->update();
        int row = -1;
        // Reverts if the pointer is still on the button of the row where it went down; moving off
        // before letting go cancels the click.
        if (partAt(point, &row) == ChapterListDelegate::Part::revert && row == pressedRow) revert(row);
    }
}

void ChapterListView::mouseDoubleClickEvent(QMouseEvent* event) {
    int row = -1;
    if (event->button() == Qt::LeftButton && partAt(event->position().toPoint(), &row) == ChapterListDelegate::Part::field) {
        if (auto* editor = nameEditor(); editor && editor->chapter() == row) {
            // A double click in the open field selects a word, as in any text field.
            QMouseEvent click(event->type(), editor->mapFrom(viewport(), event->position()), event->globalPosition(),
                              event->button(), event->buttons(), event->modifiers());
            QApplication::sendEvent(editor, &click);
            return;
        }
    }
    // Elsewhere the second click of a quick pair counts as an ordinary press, so two fast clicks
    // on revert buttons both work and a closed field opens.
    mousePressEvent(event);
}

void ChapterListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // While a name is open, Return and Undo belong to its editor and aren't taken here.
    if (state() != QAbstractItemView::EditingState && current.isValid()) {
        if (design::isActivationKey(event)) {
            // Return opens the current name; the key itself is not typed into it.
            if (editName(current.row())) {
                event->accept();
                return;
            }
        } else if (event->matches(QKeySequence::Undo)) {
            // revert() does nothing if the row has no changed name; the key counts as used either
            // way.
            revert(current.row());
            event->accept();
            return;
        }
    }
    // Also reached by an activation key whose row wouldn't open, as in a read-only list.
    QListView::keyPressEvent(event);
}

bool ChapterListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        // The marks are painted and have no widgets to hold tooltips, so the tip is chosen from
        // the part under the pointer.
        const auto part = partAt(help->pos(), &row);
        QString tip;
        if (row >= 0) {
            const ChaptersCard::RowView view = rows_->rowView(row);
            switch (part) {
            case ChapterListDelegate::Part::changeMark:
                tip = qs(view.changeMarkTooltip);
                break;
            case ChapterListDelegate::Part::skipBadge:
                tip = QString::fromLatin1(ChaptersCard::skipBadgeTooltip);
                break;
            case ChapterListDelegate::Part::revert:
                tip = qs(view.revertTooltip);
                break;
            case ChapterListDelegate::Part::field:
            case ChapterListDelegate::Part::none:
                break;
            }
        }
        if (tip.isEmpty()) {
            // Takes down a tip still showing for another part when the pointer rests where there
            // is none.
            QToolTip::hideText();
            event->ignore();
        } else {
            // Given the row's rectangle, the tip disappears when the pointer leaves the row.
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(rows_->index(row)));
        }
        return true;
    }
    return QListView::viewportEvent(event);
}

void ChapterListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // Gives keyboard users a row to start from; an existing current row is kept.
    if (!currentIndex().isValid() && rows_->rowCount() > 0) setCurrentIndex(rows_->index(0));
    // Needed when the current row stays the same, because currentChanged() isn't called then and
    // the ring would be missing.
    showFocusedRow();
}

void ChapterListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // Clears the ring, as hasFocus() is false by now; this also runs when the keyboard passes to
    // an opened name field.
    showFocusedRow();
}

void ChapterListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    showFocusedRow();
}

void ChapterListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // Rows keep their height whatever they show, so the rows changed are only
    // repainted (and the open editor updated): QListView would lay out every
    // row again on each change, a pass over all chapters per keystroke.
    const int first = topLeft.row();
    const int last = bottomRight.row();
    // A keystroke normally changes one row, which goes straight to the item view and from there to
    // an open editor.
    if (!topLeft.isValid() || !bottomRight.isValid() || first == last) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles); // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    // A change of every row (busy, a first edited name) is told for the rows on
    // screen only: the item view works out the rectangle of each row it is
    // told of, a pass over all chapters.
    const int height = viewport()->height();
    // Searches by halves for the first changed row that isn't wholly above the viewport, which
    // works because rows lie in order from top to bottom. With rows 30 high scrolled down by 300,
    // row 9 ends at -1 and row 10 is the answer. For 160,000 rows this takes about 18 steps.
    const auto firstShown = [&] {
        int low = first;
        int high = last + 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (visualRect(rows_->index(middle)).bottom() < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }();
    // Finds the last changed row that begins above the lower edge. In the same example with a
    // viewport 260 high, row 18 begins at 240 and row 19 at 270, so the answer is 18.
    const auto lastShown = [&] {
        int low = firstShown;
        int high = last + 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (visualRect(rows_->index(middle)).top() < height) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low - 1;
    }();
    // When no changed row is on screen the range comes out reversed, as with 50 and 49 for changes
    // further down, and nothing is told.
    if (firstShown <= lastShown) {
        QAbstractItemView::dataChanged(rows_->index(firstShown), rows_->index(lastShown), // NOLINT(bugprone-parent-virtual-call)
                                       roles);
    }
    // The open name editor follows its row even when it is scrolled away.
    if (const ChapterNameEditor* editor = nameEditor()) {
        const auto row = static_cast<int>(editor->chapter());
        // A row on screen was already told above; this adds the editor's row when it changed but
        // lies outside the shown range.
        if (row >= first && row <= last && (row < firstShown || row > lastShown)) {
            QAbstractItemView::dataChanged(rows_->index(row), rows_->index(row), roles); // NOLINT(bugprone-parent-virtual-call)
        }
    }
}

void ChapterListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    auto* field = qobject_cast<ChapterNameEditor*>(editor);
    // Each keystroke has already gone to the model, so closing the field isn't enough to undo the
    // typing. A text equal to the opening one needs no restoring.
    if (field && hint == QAbstractItemDelegate::RevertModelCache && field->text() != field->openedWith()) {
        // Escape: the name goes back to what it was when the field opened.
        const auto row = static_cast<int>(field->chapter());
        // The editor may outlast the rows it was opened for, so its row is checked against the
        // present count.
        if (row < rows_->rowCount()) rows_->setData(rows_->index(row), field->openedWith(), Qt::EditRole);
    }
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Tab leaves the list, as from any other field, rather than opening the next name.
        QListView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        // True moves the focus forward, for Tab, and false backward. The editor is closed first,
        // with no hint, so that the base class doesn't open a neighbouring name.
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    QListView::closeEditor(editor, hint);
}

} // namespace tessary
