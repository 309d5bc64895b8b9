/*
 * Lays items out from left to right at their size hints and wraps to a new line when the width
 * runs out. Both heightForWidth and setGeometry go through arrange, so the height reported and the
 * placement follow the same line breaks. Empty items, such as hidden widgets, take neither room
 * nor spacing.
 */
#include "widgets/editors/FieldFlowLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace tessary {

FieldFlowLayout::FieldFlowLayout(QWidget* parent, int horizontalSpacing, int lineSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FieldFlowLayout::~FieldFlowLayout() {
    // The layout owns its items, but deleting a widget's item leaves the widget itself to its
    // parent.
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void FieldFlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

int FieldFlowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* FieldFlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FieldFlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    // Ownership passes to the caller, and later items move down one index.
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

Qt::Orientations FieldFlowLayout::expandingDirections() const {
    return {};
}

bool FieldFlowLayout::hasHeightForWidth() const {
    return true;
}

int FieldFlowLayout::heightForWidth(int width) const {
    // The zero height does no harm, as arrange reads only the rectangle's position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FieldFlowLayout::minimumSize() const {
    // The widest field alone on its line.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->sizeHint());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FieldFlowLayout::sizeHint() const {
    // The whole run on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // The gap is added only once something precedes the item, so fields of 90 and 60 with 8 px
        // spacing give 158.
        width += (width > 0 ? horizontalSpacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FieldFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FieldFlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int top = area.top();
    std::vector<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    // Each line's items are centred on the line's height.
    const auto endLine = [&] {
        if (place) {
            int x = area.left();
            for (QLayoutItem* item : line) {
                const QSize size = item->sizeHint();
                // Shorter items are lowered by half the difference: a 16 px item on a 26 px line
                // sits 5 px down.
                item->setGeometry(QRect(QPoint(x, top + (lineHeight - size.height()) / 2), size));
                x += size.width() + horizontalSpacing_;
            }
        }
        top += lineHeight;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        // In 200 px with 8 px spacing, fields of 90, 90 and 60 break before the third: 90 + 8 + 90
        // = 188 fits, 188 + 8 + 60 = 256 does not. The empty-line check lets a field wider than
        // the area take a line of its own instead of leaving a blank one before it.
        if (!line.empty() && lineWidth + horizontalSpacing_ + size.width() > area.width()) {
            endLine();
            top += lineSpacing_;
        }
        lineWidth += (line.empty() ? 0 : horizontalSpacing_) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.push_back(item);
    }
    // The last line has no item after it to close it. With nothing shown this adds zero, leaving
    // only the margins.
    endLine();
    const QMargins margins = contentsMargins();
    return top - area.top() + margins.top() + margins.bottom();
}

} // namespace tessary
