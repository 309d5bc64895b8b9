/*
 * Shows the active tab's artwork candidates as equal cards in a wrapping list view, and turns
 * clicks, double clicks and moves of the current row into selections on the controller. The model
 * keeps just the ids it last announced; candidates, selection and pictures are read from the
 * controller whenever a card is described or painted. Painting a card that has no picture asks the
 * controller to load one. After a change in the controller, refresh has to run before
 * syncSelection, because rows are looked up in the ids that refresh stores.
 */
#include "widgets/picker/ArtworkCandidateGrid.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include "presenters/picker/ArtworkPickerTexts.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

namespace Sheet = ArtworkPickerSheet;
using design::colour;
using design::FontWeight;
using design::Token;

namespace {

// sizeHint adds these up to the card's height and paint places the parts with them, so a part
// added to one must be added to the other.
constexpr int cardInset = 8;
constexpr int rowGap = 6;
constexpr int badgeHeight = 16;
constexpr int sizeTextHeight = 14;

// Height per unit of width: a box 124 wide is 186 high on a portrait tab, and one 225 wide is
// 126.56 high on the others.
double boxRatio(Sheet::SlotTab::CardAspect aspect) {
    return aspect == Sheet::SlotTab::CardAspect::portrait ? 3.0 / 2.0 : 9.0 / 16.0;
}

// Used both to measure and to paint; with a different font in paintBadge the text would no longer
// fit the box that was elided for it.
QFont badgeFont() { return design::font(9.5, FontWeight::semibold); }

// The padding of both sides together: paintBadge centres the text, which leaves 5 on the left and
// 5 on the right.
constexpr qreal badgePadding = 10;
constexpr qreal badgeGap = 4;

// A small rounded label.
void paintBadge(QPainter& painter, const CardBadgeLayout& badge, QColor fg, QColor bg) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(bg);
    painter.drawRoundedRect(badge.box, 4, 4);
    painter.setFont(badgeFont());
    painter.setPen(fg);
    painter.drawText(badge.box, Qt::AlignCenter, badge.text);
}

// The empty picture's symbol, in the placeholder colour.
void paintPlaceholder(QPainter& painter, QPointF centre, bool portrait) {
    const QRectF box(centre.x() - 12, centre.y() - 12, 24, 24);
    design::drawSymbol(painter, box, portrait ? "image" : "photo_library", Token::text4, 18);
}

} // namespace

// With the origin at x 8 and the right edge at 132, the first text has 114 of room. If it is 50
// wide its box is 60, ends at 68, and the next badge starts at 72 with 50 of room.
std::vector<CardBadgeLayout> layoutCardBadges(QPointF origin, qreal right, const QStringList& texts) {
    const QFontMetricsF metrics(badgeFont());
    std::vector<CardBadgeLayout> badges;
    QPointF at = origin;
    for (const QString& text : texts) {
        const qreal room = right - at.x() - badgePadding;
        // When not even one letter and the ellipsis fit, this badge and those after it are
        // dropped. The result may be shorter than the texts, but entry i still belongs to text i.
        if (room < metrics.horizontalAdvance(QStringLiteral("A\u2026"))) break;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
        // The cap holds the box inside the right edge even if the shown text measures wider than
        // the room.
        const QRectF box(at, QSizeF(std::min(metrics.horizontalAdvance(shown), room) + badgePadding,
                                    metrics.height() + 3));
        badges.push_back({box, shown});
        at.setX(box.right() + badgeGap);
    }
    return badges;
}

ArtworkCandidateListModel::ArtworkCandidateListModel(ArtworkPickerController& picker, QObject* parent)
    : QAbstractListModel(parent), picker_(picker) {
    refresh();
}

// A valid parent has no children, as the list is flat. The count follows the announced ids, so a
// view learns of new rows through refresh and not in the middle of a layout.
int ArtworkCandidateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shownIDs_.size());
}

// The controller's list may already be shorter than the announced rows when refresh has not run
// yet; a row past its end gives an empty value.
QVariant ArtworkCandidateListModel::data(const QModelIndex& index, int role) const {
    const auto& list = picker_.activeCandidates();
    if (!index.isValid() || index.row() >= static_cast<int>(list.size())) {
        return {};
    }
    const auto& candidate = list[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // The same arguments as in paint, so the spoken text and the painted badges agree.
        const auto badges = Sheet::cardBadges(candidate, picker_.activeTab().slot, index.row() == 0);
        QString text = QString::fromStdString(badges.languageText + ", " + badges.sizeText);
        if (badges.status != Sheet::CardBadges::Status::none) {
            text = QString::fromStdString(Sheet::statusBadgeText(badges.status)) + ", " + text;
        }
        return text;
    }
    if (role == Qt::UserRole) {
        return QString::fromStdString(candidate.id);
    }
    return {};
}

int ArtworkCandidateListModel::rowOf(const std::string& candidateID) const {
    const auto found = std::ranges::find(shownIDs_, candidateID);
    return found == shownIDs_.end() ? -1 : static_cast<int>(found - shownIDs_.begin());
}

// The same ids in the same order keep the rows, and with them the view's current row. A different
// list resets the model, which clears the current row until syncSelection restores it.
void ArtworkCandidateListModel::refresh() {
    std::vector<std::string> ids;
    for (const auto& candidate : picker_.activeCandidates()) {
        ids.push_back(candidate.id);
    }
    if (ids != shownIDs_) {
        beginResetModel();
        shownIDs_ = std::move(ids);
        endResetModel();
    } else if (!shownIDs_.empty()) {
        // The last row exists only in a non-empty list; with no rows this would ask for index -1.
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

// A picture for a tab that is no longer shown has no row here, so nothing is repainted.
void ArtworkCandidateListModel::thumbnailArrived(const QString& candidateID) {
    if (const int row = rowOf(candidateID.toStdString()); row >= 0) {
        emit dataChanged(index(row), index(row));
    }
}

ArtworkCardDelegate::ArtworkCardDelegate(ArtworkPickerController& picker, QListView& view)
    : QStyledItemDelegate(&view), picker_(picker), view_(view) {}

// The size depends on the tab and the view's width but not on the index, which setUniformItemSizes
// relies on. The view must be an ArtworkCandidateGrid for the cast to hold. A portrait card 140
// wide has a box of 124 by 186 and is 244 high.
QSize ArtworkCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const int width = static_cast<ArtworkCandidateGrid&>(view_).cardWidth();
    const int boxWidth = width - 2 * cardInset;
    const int boxHeight = static_cast<int>(std::lround(boxWidth * boxRatio(picker_.activeTab().aspect)));
    return {width, cardInset + boxHeight + rowGap + badgeHeight + rowGap + sizeTextHeight + cardInset};
}

void ArtworkCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto& list = picker_.activeCandidates();
    if (!index.isValid() || index.row() >= static_cast<int>(list.size())) {
        return;
    }
    const auto& candidate = list[static_cast<std::size_t>(index.row())];
    const auto& tab = picker_.activeTab();
    const bool selected = picker_.selectedCandidateID() == candidate.id;
    const bool isLogo = tab.aspect == Sheet::SlotTab::CardAspect::logo;
    const auto badges = Sheet::cardBadges(candidate, tab.slot, index.row() == 0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    design::drawCard(*painter, option.rect,
                     {0.75, 9, selected ? colour(Token::accentBg) : colour(Token::subtle), 0.75, 9,
                      selected ? colour(Token::accent) : colour(Token::cardLine), selected ? 1.5 : 1.0, {}});

    // The picture box.
    const qreal boxWidth = option.rect.width() - 2 * cardInset;
    // Rounded to a whole height like the one in sizeHint, so the badges and the size line land in
    // the space reserved for them.
    const QRectF box(option.rect.left() + cardInset, option.rect.top() + cardInset, boxWidth,
                     std::round(boxWidth * boxRatio(tab.aspect)));
    const QColor backdrop = isLogo                ? QColor::fromRgbF(0.13F, 0.13F, 0.13F)
                            : badges.needsCropping ? QColor::fromRgbF(0.14F, 0.14F, 0.14F)
                                                   : colour(Token::track);
    const QColor line = colour(Token::rowLine);
    if (const QImage* image = picker_.thumbnail(candidate.id); image != nullptr && !image->isNull()) {
        design::drawFramedPicture(*painter, box.toRect(), *image,
                                  {5, backdrop, line, isLogo ? 10.0 : 0.0, !badges.needsCropping && !isLogo});
    } else {
        design::drawCard(*painter, box.toRect(), {0, 5, backdrop});
        paintPlaceholder(*painter, box.center(), tab.aspect == Sheet::SlotTab::CardAspect::portrait);
        // Asked for only when the card is painted, so only cards in view load.
        picker_.loadThumbnail(candidate);
        // The outline is a separate transparent card drawn last, so that it lies over the backdrop
        // and the placeholder.
        design::drawCard(*painter, box.toRect(), {0, 0, Qt::transparent, 0.5, 5, line});
    }

    if (selected) {
        // A 16 square set 5 in from the top right corner. The white disc under it is 12 across, so
        // it backs the symbol without showing around its edge.
        const QRectF mark(box.right() - 5 - 16, box.top() + 5, 16, 16);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(mark.adjusted(2, 2, -2, -2));
        design::drawSymbol(*painter, mark, "check_circle-fill", Token::accent, 16);
    }

    // Badges, then the size.
    QStringList texts;
    // Text and background colours, parallel to texts: each text added needs its pair added at the
    // same place.
    std::vector<std::pair<QColor, QColor>> inks;
    switch (badges.status) {
    case Sheet::CardBadges::Status::needsCropping:
        texts << QStringLiteral("Needs cropping");
        inks.emplace_back(colour(Token::warnText), colour(Token::warnBg));
        break;
    case Sheet::CardBadges::Status::bestMatch:
        texts << QStringLiteral("Best match");
        inks.emplace_back(colour(Token::blueChipFg), colour(Token::blueChipBg));
        break;
    case Sheet::CardBadges::Status::none:
        break;
    }
    texts << QString::fromStdString(badges.languageText);
    inks.emplace_back(badges.hasLanguage ? colour(Token::insFg) : colour(Token::text2),
                      badges.hasLanguage ? colour(Token::insBg) : colour(Token::track));
    const auto laidOut = layoutCardBadges(QPointF(box.left(), box.bottom() + rowGap), box.right(), texts);
    // Runs over the badges that found room, which may be fewer than the colour pairs.
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        paintBadge(*painter, laidOut[i], inks[i].first, inks[i].second);
    }
    painter->setFont(design::font(11, FontWeight::medium));
    painter->setPen(colour(Token::text2));
    // Placed from the fixed badge height, so the size line sits at the same level on every card
    // whatever badges it has.
    const QRectF sizeLine(box.left(), box.bottom() + rowGap + badgeHeight + rowGap, box.width(), sizeTextHeight);
    painter->drawText(sizeLine, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(badges.sizeText));

    // The current card keeps its place when focus moves elsewhere, so the ring also asks whether
    // the view itself has focus.
    if ((option.state & QStyle::State_HasFocus) != 0 && view_.hasFocus()) {
        design::paintFocusRing(*painter, QRectF(option.rect), 9);
    }
    painter->restore();
}

ArtworkCandidateGrid::ArtworkCandidateGrid(ArtworkPickerController& picker, QWidget* parent)
    : QListView(parent), picker_(picker), model_(new ArtworkCandidateListModel(picker, this)) {
    setObjectName("candidateGrid");
    setAccessibleName("Artwork candidates");
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(spacing / 2);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // setModel also creates the selection model, so the connection to currentChanged below has to
    // come after it.
    setModel(model_);
    setItemDelegate(new ArtworkCardDelegate(picker, *this));
    // Clicking the card that is already current moves nothing and emits no currentChanged, so a
    // click selects by itself. When both fire, select ignores the repeated id.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        picker_.select(index.data(Qt::UserRole).toString().toStdString());
    });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (picker_.isApplying()) {
            return;
        }
        // applySelectedCandidate takes the candidate from the controller's selection, so the
        // select has to come first.
        picker_.select(index.data(Qt::UserRole).toString().toStdString());
        picker_.applySelectedCandidate();
    });
    // Carries keyboard moves over to the controller. An invalid index, as when the current row is
    // cleared, leaves the controller's selection alone.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) {
            picker_.select(current.data(Qt::UserRole).toString().toStdString());
        }
    });
}

// With five columns and a viewport 761 wide, 761 - 60 - 1 leaves 700, so each card is 140 and the
// cards with their gaps take 760, one pixel less than the viewport.
int ArtworkCandidateGrid::cardWidth() const {
    const int columns = Sheet::gridColumns(picker_.activeTab().aspect);
    // Each item has half the gap on every side, so columns sit a whole gap apart.
    const int available = viewport()->width() - columns * spacing - 1;
    // Before the view has a useful width the available space can be zero or negative; the floor
    // keeps the width positive.
    return std::max(10, available / columns);
}

void ArtworkCandidateGrid::syncSelection() {
    const auto& selected = picker_.selectedCandidateID();
    const int row = selected ? model_->rowOf(*selected) : -1;
    const QModelIndex target = row >= 0 ? model_->index(row) : QModelIndex();
    if (target != currentIndex()) {
        // Without the blocker, currentChanged would send this change back to the controller as if
        // the user had made it.
        const QSignalBlocker block(selectionModel());
        setCurrentIndex(target);
    }
    // The blocked signals would also have told the view to repaint, and the selected look comes
    // from the controller, so the repaint is asked for here.
    viewport()->update();
}

void ArtworkCandidateGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The cards' width follows the view's.
    scheduleDelayedItemsLayout();
}

} // namespace tessary
