/*
 * Feeds and paints the two lists of the Plex window. The owner model keeps positions into the send
 * model's owners and builds a row when it is asked for one, while the item model keeps its own
 * copies of the prepared rows and compares them with each new list. The delegates cast the index's
 * model back to these classes and read whole rows from it instead of going through roles. Row
 * heights and painting share the same fonts and distances, so they have to be changed together.
 */
#include "widgets/plexsend/PlexSendLists.hpp"

#include "model/PlexSendModel.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QListView>
#include <cmath>
#include <QPainter>

namespace tessary {

namespace {

using design::qs;

// Item rows: padding, symbol slot and gaps, in logical pixels.
constexpr double itemPadX = 20;
constexpr double itemPadY = 8;
constexpr double symbolSlot = 16;
constexpr double gap = 10;
constexpr double minSpacer = 8;

QFont nameFont() { return design::font(12.5); }
QFont smallFont() { return design::font(11.5); }

} // namespace

// --- Owners

void PlexOwnerListModel::reload(const PlexSendModel* send) {
    // The pointer is borrowed. Whoever owns the send model has to reload with null before letting
    // it go, because rows are read through it later.
    beginResetModel();
    send_ = send;
    shown_ = send ? send->shownOwnerIndexes() : std::vector<std::size_t>{};
    endResetModel();
}

void PlexOwnerListModel::selectionChanged() {
    // With no rows the range would run from index 0 to -1, which is no valid range to announce.
    if (!shown_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

int PlexOwnerListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

SendToPlexView::OwnerRow PlexOwnerListModel::rowAt(int row) const {
    // Two steps: the row picks a position from shown_, and the position picks the owner. With
    // shown_ holding 4 and 9, row 1 is owner 9. The positions fit the owners as they were at the
    // last reload, so a change of owners calls for a new one. Callers check send_ and the row
    // beforehand.
    const auto& owner = send_->owners().at(shown_.at(static_cast<std::size_t>(row)));
    return SendToPlexView::ownerRow(owner, send_->selectedKey());
}

std::optional<std::string> PlexOwnerListModel::keyAt(int row) const {
    // The row may be -1, as from the current index of a list that has none.
    if (!send_ || row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return send_->owners().at(shown_.at(static_cast<std::size_t>(row))).ratingKey;
}

QVariant PlexOwnerListModel::data(const QModelIndex& index, int role) const {
    if (!send_ || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const auto row = rowAt(index.row());
        return row.year.empty() ? qs(row.title) : qs(row.title + " " + row.year);
    }
    if (role == keyRole) {
        // The checks above leave a row that is in range, so the key is present.
        return qs(*keyAt(index.row()));
    }
    return {};
}

void PlexOwnerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* list = qobject_cast<const PlexOwnerListModel*>(index.model());
    if (!list) {
        return;
    }
    const auto row = list->rowAt(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The row is 29 high and its last pixel stays unpainted as the gap to the next one.
    const QRectF box = QRectF(option.rect).adjusted(0, 0, 0, -1);
    if (row.selected) {
        painter->fillPath(design::roundedShape(box, 6), T::navOn());
    }
    if (option.state & QStyle::State_HasFocus && option.widget && option.widget->hasFocus()) {
        design::paintFocusRing(*painter, box, 6);
    }
    const QRectF text = box.adjusted(10, 0, -10, 0);
    const QFont titleFont = design::font(13, row.selected ? QFont::DemiBold : QFont::Normal);
    const QFont yearFont = design::font(12);
    // The year's 6 pixel distance from the title counts as part of its width. In a row 284 wide
    // the text area is 264; a year 30 wide takes 36 and leaves 228 for the title.
    const double yearWidth =
        row.year.empty() ? 0 : QFontMetricsF(yearFont).horizontalAdvance(qs(row.year)) + 6;
    painter->setFont(titleFont);
    painter->setPen(T::text());
    const QString title =
        QFontMetricsF(titleFont).elidedText(qs(row.title), Qt::ElideRight, std::max(0.0, text.width() - yearWidth));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!row.year.empty()) {
        // Measured on the shortened title, so the year follows directly after what is drawn.
        const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
        painter->setFont(yearFont);
        painter->setPen(T::text3());
        painter->drawText(text.adjusted(titleWidth + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qs(row.year));
    }
    painter->restore();
}

QSize PlexOwnerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // 28 high, 1 apart.
    return {option.rect.width(), 29};
}

// --- Items

void PlexItemListModel::apply(const std::vector<PlexSendItem>& items) {
    std::vector<std::string> ids;
    std::vector<SendToPlexView::ItemRow> rows;
    ids.reserve(items.size());
    rows.reserve(items.size());
    for (const auto& item : items) {
        ids.push_back(item.id());
        rows.push_back(SendToPlexView::itemRow(item));
    }
    // The order counts too: the same ids in another order reset the list.
    if (ids != ids_) {
        beginResetModel();
        ids_ = std::move(ids);
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Equal ids mean equally many rows, so both vectors can be walked with one index. A row that
    // did not change sends no signal and is not repainted.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row] != rows_[row]) {
            rows_[row] = std::move(rows[row]);
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
    }
}

int PlexItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PlexItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QString text = qs(row.name);
        // The outcome's message is read out after the name, as in "name, message".
        if (row.message) {
            text += QStringLiteral(", ") + qs(*row.message);
        }
        return text;
    }
    return {};
}

PlexItemDelegate::PlexItemDelegate(QListView* view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

// What is left beside the symbol and the kind label. A row 500 wide with a kind label of 50 gives
// 500 - 40 - 16 - 10 - 8 - 10 - 50 = 366, and a very narrow row still gets 40. Both sizeHint and
// paint use it, so a message wraps to the same lines when measured and when drawn.
double PlexItemDelegate::messageWidth(double rowWidth, const SendToPlexView::ItemRow& row) const {
    const double kind = QFontMetricsF(smallFont()).horizontalAdvance(qs(row.kindLabel));
    return std::max(40.0, rowWidth - 2 * itemPadX - symbolSlot - gap - minSpacer - gap - kind);
}

QSize PlexItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* list = qobject_cast<const PlexItemListModel*>(index.model());
    // The height of a wrapped message depends on the width, which is taken from the view's visible
    // area.
    const double width = view_->viewport()->width();
    double height = 2 * itemPadY + QFontMetricsF(nameFont()).height();
    if (list && list->rowAt(index.row()).message) {
        const auto& row = list->rowAt(index.row());
        // The box is far taller than a message needs, so that the width alone decides the
        // wrapping.
        const QRectF bounds = QFontMetricsF(smallFont()).boundingRect(
            QRectF(0, 0, messageWidth(width, row), 10000), Qt::TextWordWrap, qs(*row.message));
        // The 2 is the distance between name and message that paint leaves as well.
        height += 2 + bounds.height();
    }
    // Rounded up so that no text is cut, plus one pixel for the line below the row.
    return {static_cast<int>(width), static_cast<int>(std::ceil(height)) + 1};
}

void PlexItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* list = qobject_cast<const PlexItemListModel*>(index.model());
    if (!list) {
        return;
    }
    const auto& row = list->rowAt(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(option.rect);
    const double top = box.top() + itemPadY;
    double x = box.left() + itemPadX;
    design::drawSymbol(*painter, QRectF(x, top + 1, symbolSlot, 16), qs(row.symbol), design::Ink(row.symbolColour),
                       13);
    x += symbolSlot + gap;

    const QFont small = smallFont();
    const double kindWidth = QFontMetricsF(small).horizontalAdvance(qs(row.kindLabel));
    const double right = box.right() - itemPadX;
    painter->setFont(small);
    painter->setPen(T::text3());
    // As high as the name's line, so the smaller label is centred on the name and not on the whole
    // row.
    painter->drawText(QRectF(right - kindWidth, top, kindWidth, QFontMetricsF(nameFont()).height()),
                      Qt::AlignRight | Qt::AlignVCenter, qs(row.kindLabel));

    const double textWidth = messageWidth(box.width(), row);
    const QFont name = nameFont();
    const double nameHeight = QFontMetricsF(name).height();
    painter->setFont(name);
    painter->setPen(design::colour(row.nameColour));
    // Shortened in the middle, which keeps the beginning and the ending of the name readable.
    painter->drawText(QRectF(x, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(name).elidedText(qs(row.name), Qt::ElideMiddle, textWidth));
    if (row.message) {
        painter->setFont(small);
        painter->setPen(T::text3());
        painter->drawText(QRectF(x, top + nameHeight + 2, textWidth, box.bottom() - top - nameHeight),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qs(*row.message));
    }
    // Drawn in the extra pixel that sizeHint adds.
    painter->fillRect(QRectF(box.left(), box.bottom() - 1, box.width(), 1), T::rowLine());
    painter->restore();
}

} // namespace tessary
