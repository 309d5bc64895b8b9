/*
 * Draws cast members as a grid of chips and turns clicks and drops on them into signals.
 * setMembers matches the number of chips to the list, then has each chip refresh its texts and
 * picture. A picture comes from the member's own photo bytes or, failing that, from a web address
 * through the shared fetcher; either may arrive later and lead to another showPhoto. The code does
 * not edit the cast itself: signals carry the ids, names and paths out, and chips change when a
 * new list is applied.
 */
#include "widgets/editors/CastChips.hpp"
#include "widgets/platform/DroppedFiles.hpp"

#include "presenters/editors/SharedTextCards.hpp"
#include "widgets/editors/CastPhotoFetcher.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/editors/SharedTextLook.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

namespace tessary {
namespace {

constexpr int photoSide = 22;

using design::qs;

// A dropped path is read only when it is a regular file: a FIFO or a device
// named like a picture would block the worker that reads it.
bool isRegularFile(const std::filesystem::path& path) {
    // The overload with an error code gives false for a missing or unreadable path instead of
    // throwing. Links are followed, so a link to a regular file passes.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

CastPhotoView::CastPhotoView(QWidget* parent) : QWidget(parent) {
    setFixedSize(photoSide, photoSide);
    // Presses on the photo go to the chip, so a drag can start there too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CastPhotoView::setPicture(std::optional<QImage> picture) {
    // Two absent pictures count as equal. Two present ones are compared by cache key, which tells
    // whether they share image data without looking at pixels; the same picture decoded anew has
    // another key and is painted again.
    if (picture.has_value() == picture_.has_value() && (!picture || picture->cacheKey() == picture_->cacheKey()))
        return;
    picture_ = std::move(picture);
    update();
}

void CastPhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    if (picture_) {
        // Scaled to fill: the shorter side meets the circle, the rest is cut off.
        const QSizeF size = QSizeF(picture_->size()).scaled(QSizeF(rect().size()), Qt::KeepAspectRatioByExpanding);
        // A 40 by 60 picture scales to 22 by 33, so the target starts at y -5.5 and 5.5 px are cut
        // off at the top and at the bottom.
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawImage(target, *picture_);
        return;
    }
    painter.setClipping(false);
    design::drawSymbol(painter, QRectF(rect()), QStringLiteral("account_circle-fill"), design::Token::text4, width());
}

CastChip::CastChip(CastPhotoFetcher& photos, QWidget* parent)
    : QFrame(parent), photos_(photos), photo_(new CastPhotoView(this)), actor_(new QLabel(this)),
      character_(new QLabel(this)), remove_(new QToolButton(this)) {
    setObjectName(QStringLiteral("castChip"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    actor_->setObjectName(QStringLiteral("castChipActor"));
    actor_->setFont(SharedTextLook::font(11.5, QFont::DemiBold));
    character_->setObjectName(QStringLiteral("castChipCharacter"));
    character_->setFont(SharedTextLook::font(11.5));
    // Labels without text interaction let mouse presses through to the chip, which needs them to
    // start a drag.
    for (QLabel* label : {actor_, character_}) label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette actorPalette = actor_->palette();
    actorPalette.setColor(QPalette::WindowText, SharedTextLook::token("text"));
    actor_->setPalette(actorPalette);
    QPalette characterPalette = character_->palette();
    characterPalette.setColor(QPalette::WindowText, SharedTextLook::token("text3"));
    character_->setPalette(characterPalette);
    remove_->setObjectName(QStringLiteral("castChipRemove"));
    remove_->setAutoRaise(true);
    remove_->setIcon(QIcon(design::symbol(QStringLiteral("close"), design::Token::text4, 10, this)));
    remove_->setIconSize(QSize(10, 10));
    // Tab reaches the button, but a click on it leaves the keyboard focus where it was.
    remove_->setFocusPolicy(Qt::TabFocus);
    // The id is read at the click, because the grid may have given this chip another member since
    // it was built.
    connect(remove_, &QToolButton::clicked, this, [this] { emit removeRequested(member_.id()); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(photo_);
    row->addWidget(actor_);
    row->addWidget(character_);
    row->addStretch(1);
    row->addSpacing(2);
    row->addWidget(remove_);
    // Each chip hears of every fetched address and acts only on the one it waits for. A chip that
    // shows its own bytes has no address and ignores them all.
    connect(&photos_, &CastPhotoFetcher::fetched, this, [this](const QString& address) {
        if (address_ && *address_ == address) showPhoto();
    });
}

void CastChip::apply(const CastMember& member, bool busy) {
    // A new chip has an empty label, which counts as a change; otherwise a member equal to the
    // default one would leave the chip unfilled.
    const bool memberChanged = member != member_ || actor_->text().isEmpty();
    member_ = member;
    busy_ = busy;
    if (memberChanged) {
        const QString actor = qs(member.actor);
        if (actor_->text() != actor) actor_->setText(actor);
        const auto line = SharedTextCards::characterLine(member);
        // Without a character line the label is only hidden and keeps its old text, which the next
        // line replaces.
        character_->setVisible(line.has_value());
        if (line && character_->text() != qs(*line)) character_->setText(qs(*line));
        const QString help = qs(SharedTextCards::castPhotoHelp(member));
        if (toolTip() != help) setToolTip(help);
        setAccessibleName(actor);
        const QString remove = qs(SharedTextCards::removeCastLabel(member));
        remove_->setToolTip(remove);
        remove_->setAccessibleName(remove);
        showPhoto();
    }
    // Set outside the block above, since a file can become busy or idle while its members stay the
    // same.
    remove_->setVisible(!busy);
}

// Tries the member's own bytes, then a web address, then the placeholder. It runs again when a
// decode or a fetch ends, so each run must leave both address_ and the picture right for the
// present member.
void CastChip::showPhoto() {
    if (member_.photo) {
        // Decoded on the computing lane; the placeholder shows meanwhile, and the web
        // address is the fallback only for bytes that are no picture.
        const auto& bytes = member_.photo->data;
        const int pixels = CastPhotoFetcher::photoPixels;
        // The decode may end after the chip has been given another member. The callback compares
        // this key with that of the photo held by then, and a late result for an earlier photo
        // changes nothing.
        const QString wanted = Thumbnails::key(bytes, pixels);
        auto picture = Thumbnails::shownImage(photos_.decodeLane(), bytes, pixels, this,
                                              [this, wanted](const std::optional<QImage>&) {
                                                  if (member_.photo && Thumbnails::key(member_.photo->data,
                                                                                       CastPhotoFetcher::photoPixels) ==
                                                                           wanted)
                                                      showPhoto();
                                              });
        // No picture and no failure means the decode is still under way. The address is dropped in
        // that case too, so a fetched picture cannot take the place of the one to come.
        if (picture || !Thumbnails::decodeFailed(bytes, pixels)) {
            address_.reset();
            photo_->setPicture(std::move(picture));
            return;
        }
    }
    if (const auto address = SharedTextCards::fetchablePhotoAddress(member_)) {
        // The address is kept so that the fetched signal for it finds this chip. That signal leads
        // back here and requests the same address again, so request must cope with one it already
        // has.
        address_ = qs(*address);
        photos_.request(*address_);
        photo_->setPicture(photos_.image(*address_));
        return;
    }
    address_.reset();
    photo_->setPicture(std::nullopt);
}

void CastChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The pen is centred on the path: inset by half a pixel, a 1 px line covers exactly the
    // outermost pixels and none of it falls outside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, SharedTextLook::token("subtle"));
    painter.setPen(QPen(SharedTextLook::token("cardLine"), 1));
    painter.drawPath(shape);
}

void CastChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    QFrame::mousePressEvent(event);
}

void CastChip::mouseMoveEvent(QMouseEvent* event) {
    // The distance is x plus y: with a start distance of 10, a move by 6 and 3 is still a click,
    // and one by 6 and 4 starts the drag.
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which runs its own event loop, so further moves cannot start a second
    // drag without a new press.
    pressedAt_.reset();
    auto* drag = new QDrag(this);
    auto* payload = new QMimeData;
    // The member travels as text, which handleDrop on the receiving chip turns back into an id.
    payload->setText(qs(SharedTextCards::castDragPayload(member_)));
    drag->setMimeData(payload);
    drag->setPixmap(grab());
    // The result is not needed: the chip that takes the drop reports the move through
    // memberDropped.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void CastChip::dragEnterEvent(QDragEnterEvent* event) {
    // Only the kind of data is tested while dragging; whether the file or the text is of use is
    // decided at the drop.
    if (!busy_ && (event->mimeData()->hasUrls() || event->mimeData()->hasText())) event->acceptProposedAction();
}

void CastChip::dragMoveEvent(QDragMoveEvent* event) {
    if (!busy_ && (event->mimeData()->hasUrls() || event->mimeData()->hasText())) event->acceptProposedAction();
}

void CastChip::dropEvent(QDropEvent* event) {
    if (handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Returns whether the drop was taken. Files come before text because a file drop can carry text as
// well, and a path that is not a regular file refuses the drop without a look at its text.
bool CastChip::handleDrop(const QMimeData& dropped) {
    if (busy_) return false;
    // A file first: only the first local file of the drop counts.
    if (const auto picture = firstDroppedLocalFile(&dropped)) {
        if (!isRegularFile(*picture)) return false;
        emit photoDropped(*picture, member_.actor);
        return true;
    }
    if (!dropped.hasText()) return false;
    if (const auto dragged = SharedTextCards::draggedCastID(dropped.text().toStdString()))
        emit memberDropped(*dragged, member_.id());
    return true;
}

CastGrid::CastGrid(CastPhotoFetcher& photos, QWidget* parent) : QWidget(parent), photos_(photos) {
    setObjectName(QStringLiteral("castGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of rows depends on the width, so the layout has to ask heightForWidth for the
    // height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Chips are matched to members by position and reused, so a new order refills them in place and
// moves none.
void CastGrid::setMembers(const std::vector<CastMember>& members, bool busy) {
    const bool countChanged = chips_.size() != members.size();
    while (chips_.size() > members.size()) {
        delete chips_.back();
        chips_.pop_back();
    }
    while (chips_.size() < members.size()) {
        auto* chip = new CastChip(photos_, this);
        connect(chip, &CastChip::removeRequested, this, &CastGrid::removeRequested);
        connect(chip, &CastChip::photoDropped, this, &CastGrid::photoDropped);
        connect(chip, &CastChip::memberDropped, this, &CastGrid::memberDropped);
        chips_.push_back(chip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    for (std::size_t i = 0; i < members.size(); ++i) chips_[i]->apply(members[i], busy);
    if (countChanged) {
        // The layout is told of the new height, but a resize event follows only if the size
        // changes. From three to four chips in two columns there are two rows both times, so the
        // chips are placed here directly.
        updateGeometry();
        relayout();
    }
}

int CastGrid::columns() const { return SharedTextCards::castGridColumns(width()); }

// The tallest chip sets the height of every row; without chips it is 0.
int CastGrid::rowHeight() const {
    int height = 0;
    for (const CastChip* chip : chips_) height = std::max(height, chip->sizeHint().height());
    return height;
}

int CastGrid::heightForWidth(int width) const {
    // With no chips the row count below would be 0 and the spacing term negative.
    if (chips_.empty()) return 0;
    const int columns = SharedTextCards::castGridColumns(width);
    // Rounds up: five chips in two columns give (5 + 1) / 2 = 3 rows, with two gaps between them.
    const int rows = (static_cast<int>(chips_.size()) + columns - 1) / columns;
    return rows * rowHeight() + (rows - 1) * SharedTextCards::castGridSpacing;
}

QSize CastGrid::sizeHint() const {
    // Before the first layout the width may be smaller than one column, so the hint starts from
    // the minimum column width.
    const int width = std::max(this->width(), SharedTextCards::castGridMinimumColumnWidth);
    return {width, heightForWidth(width)};
}

QSize CastGrid::minimumSizeHint() const { return {SharedTextCards::castGridMinimumColumnWidth, 0}; }

void CastGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void CastGrid::relayout() {
    const int spacing = SharedTextCards::castGridSpacing;
    const int columns = this->columns();
    // Gaps lie only between columns: at a width of 408 and a spacing of 8, two columns get 200
    // each. A remainder of the division stays free at the right, and the lower bound keeps a very
    // narrow grid from a zero or negative width.
    const int columnWidth = std::max(1, (width() - (columns - 1) * spacing) / columns);
    const int height = rowHeight();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // Fills row by row: in three columns the fifth chip, index 4, lands in column 1 of row 1,
        // both counted from 0.
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        chips_[i]->setGeometry(column * (columnWidth + spacing), row * (height + spacing), columnWidth, height);
    }
}

} // namespace tessary
