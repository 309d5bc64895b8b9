/*
 * Shows the artwork slots of one queued file in a two-column grid and lets the user fill or clear
 * them. The card's apply() turns the file into slots, finds or makes a row for each, places the
 * rows and then fills them; a row hands its picture data to a thumbnail, whose decoded image may
 * arrive later. Clicks and drops travel back from row to card, and chosen and dropped files both
 * end in routeFile(). The drag highlight lives in the session's view state and reaches the rows
 * through apply(). Late decodes, panel choices and crop requests are checked against what is shown
 * by then.
 */
#include "widgets/media/ArtworkCardWidget.hpp"
#include "widgets/platform/DroppedFiles.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/main/ReadingOrder.hpp"
#include "widgets/media/ArtworkPictureLoads.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/media/MediaLook.hpp"
#include "widgets/platform/Dialogs.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include "model/TessaryModel.hpp"
#include "presenters/crop/PickerRouting.hpp"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

using MediaLook::iconButton;
using MediaLook::noteLabel;
using MediaLook::qs;
using MediaLook::setShown;
using MediaLook::setText;
using MediaLook::setTextColour;
using MediaLook::token;

} // namespace

// --- Thumbnail

ArtworkThumbnail::ArtworkThumbnail(WorkLane& decodes, QWidget* parent) : QWidget(parent), decodes_(decodes) {
    setObjectName(QStringLiteral("thumbnail"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The slot's picture, or its placeholder while it has none: named by the slot.
    design::announceAsImage(this);
}

// The size depends on the aspect alone, so a picture arriving late does not move the row.
QSize ArtworkThumbnail::sizeHint() const {
    const auto frame = ArtworkCard::thumbFrame(aspect_);
    return {static_cast<int>(frame.width), static_cast<int>(frame.height)};
}

void ArtworkThumbnail::apply(ArtworkCard::ThumbAspect aspect, const ArtworkAsset* shown, bool ownPicture) {
    // Taken before the members are overwritten below; afterwards there would be nothing to
    // compare.
    bool changed = aspect != aspect_ || ownPicture != ownPicture_;
    if (aspect != aspect_) {
        aspect_ = aspect;
        // After aspect_ is set, because sizeHint() reads it.
        setFixedSize(sizeHint());
    }
    ownPicture_ = ownPicture;
    // A picture not decoded yet shows the placeholder until its decode ends.
    wanted_ = shown ? Thumbnails::key(shown->data, pixels) : QString();
    QImage image;
    if (shown) {
        // Returns the picture if it is at hand; otherwise image stays null and the callback
        // delivers it. The callback carries the key it was asked for: if the slot has moved from
        // picture A to B when A's decode ends, the keys differ and A is dropped. A failed decode
        // leaves the placeholder.
        auto decoded = Thumbnails::shownImage(decodes_, shown->data, pixels, this,
                                              [this, wanted = wanted_](const std::optional<QImage>& picture) {
                                                  if (picture && wanted == wanted_ && showImage(*picture)) update();
                                              });
        if (decoded) image = std::move(*decoded);
    }
    // showImage() must stand on the left: after a true changed, the || would skip it and the new
    // picture would not be stored.
    changed = showImage(std::move(image)) || changed;
    if (changed) {
        update();
    }
}

// Returns whether the picture really changed and leaves the repaint to the caller, so that apply()
// can join it with a change of aspect or border.
bool ArtworkThumbnail::showImage(QImage image) {
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull()) return false;
    image_ = std::move(image);
    return true;
}

void ArtworkThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool logo = aspect_ == ArtworkCard::ThumbAspect::logo;
    // A logo's ground is a fixed dark grey, the same in every appearance; other pictures take the
    // token.
    const QColor ground = logo ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : token("track");
    // The accent border marks a picture of the slot's own, as against a fallback shown in its
    // place.
    const QColor line = token(ownPicture_ ? "accentLine2" : "line");
    if (!image_.isNull()) {
        design::drawFramedPicture(painter, rect(), image_, {5, ground, line, logo ? 6.0 : 0.0, !logo});
        return;
    }
    // The placeholder is laid down in order: ground, symbol, then a border with a transparent fill
    // over both.
    design::drawCard(painter, rect(), {0, 5, ground});
    design::drawSymbol(painter, QRectF(rect()),
                       aspect_ == ArtworkCard::ThumbAspect::portrait ? QStringLiteral("image")
                                                                     : QStringLiteral("photo_library"),
                       design::Token::text4, 16);
    design::drawCard(painter, rect(), {0, 0, Qt::transparent, 0.5, 5, line});
}

// --- Second line

void ArtworkLineLabel::setOneLine(bool oneLine) {
    // Rows call this at every apply(), so an unchanged mode must not trigger a new layout.
    if (oneLine == oneLine_) {
        return;
    }
    oneLine_ = oneLine;
    setWordWrap(!oneLine);
    updateGeometry();
    update();
}

QSize ArtworkLineLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    if (oneLine_) {
        // The text can be cut, so it asks for no width. Without this a long line would raise the
        // row's minimum, and through equaliseColumns() the width of both columns.
        size.setWidth(0);
    }
    return size;
}

// Cut for the current width, so the result can change with a resize while text() keeps the whole
// line.
QString ArtworkLineLabel::shownText() const {
    return oneLine_ ? fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()) : text();
}

void ArtworkLineLabel::paintEvent(QPaintEvent* event) {
    // QLabel does not elide, so one-line mode draws the text itself; wrapped text is left to
    // QLabel.
    if (!oneLine_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

// --- Slot row

ArtworkSlotRow::ArtworkSlotRow(ArtworkCardWidget& card, QWidget* parent) : QFrame(parent), card_(card) {
    // Switched on for every row; whether this slot takes a file now is decided in the drag
    // handlers from acceptsDrops_.
    setAcceptDrops(true);
    // The card's two columns share its width equally whatever their rows hold.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(11);
    thumbnail_ = new ArtworkThumbnail(card.session().model().computingLane(), this);
    row->addWidget(thumbnail_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    title_ = new QLabel(this);
    title_->setFont(MediaLook::fontOf(12.5, QFont::DemiBold));
    badge_ = new QLabel(QString::fromLatin1(ArtworkCard::setBadgeText), this);
    badge_->setObjectName(QStringLiteral("setBadge"));
    badge_->setFont(MediaLook::fontOf(9.5, QFont::DemiBold));
    // Room for the pill, which the row's paintEvent() draws behind the badge from its geometry;
    // the label has no fill of its own.
    badge_->setContentsMargins(5, 1, 5, 1);
    titleRow->addWidget(title_);
    titleRow->addWidget(badge_);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    secondLine_ = new ArtworkLineLabel(this);
    secondLine_->setWordWrap(true);
    secondLine_->setObjectName(QStringLiteral("secondLine"));
    secondLine_->setFont(MediaLook::fontOf(11));
    column->addWidget(secondLine_);
    subtitle_ = new design::MeasuredLabel(this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    subtitle_->setFont(MediaLook::fontOf(10.5));
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(6);
    tmdb_ = iconButton(this, "tmdbButton", QStringLiteral("perm_media"), QString::fromUtf8(ArtworkCard::tmdbTooltip), {}, 23);
    choose_ = new design::DSButton(design::ButtonKind::plain, 23, false, QString::fromUtf8(ArtworkCard::chooseLabel), this);
    choose_->setObjectName(QStringLiteral("chooseButton"));
    remove_ = iconButton(this, "removeButton", QStringLiteral("close"), QString::fromLatin1(ArtworkCard::removeTooltip),
                         {}, 23);
    buttons->addWidget(tmdb_);
    buttons->addWidget(choose_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    // The handlers are connected once and read slot_ at the click, so a row refilled for another
    // file acts on what it shows then.
    connect(tmdb_, &QAbstractButton::clicked, this, [this] { card_.session().openArtworkPicker(slot_.pickerTabID); });
    connect(choose_, &QAbstractButton::clicked, this, [this] { card_.chooseImage(slot_); });
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        card_.session().model().clearArtwork(slot_.scope, card_.session().fileID());
    });
}

void ArtworkSlotRow::apply(const ArtworkCard::Slot& slot, const ArtworkCard::SlotView& view, bool targeted) {
    // Compared before slot_ is replaced on the next line.
    const bool tabChanged = slot.pickerTabID != slot_.pickerTabID;
    slot_ = slot;
    if (tabChanged) setObjectName(qs("artworkSlot-" + slot.pickerTabID));
    // One tab's slot is titled by the file's kind ("Still", "Episode Still").
    if (const QString title = qs(slot.title); accessibleName() != title) {
        // Set only when different, so an unchanged row does not announce its name again at every
        // apply().
        setAccessibleName(title);
        thumbnail_->setAccessibleName(title);
    }
    // Kept for the drag and drop events, which arrive between two calls of apply().
    acceptsDrops_ = view.acceptsDrops;
    // The slot's own picture wins over the fallback, and the last argument tells them apart: with
    // no asset but a fallback, the fallback appears with the plain border. With neither, the
    // thumbnail gets null and paints its placeholder.
    thumbnail_->apply(slot.aspect, slot.asset ? slot.asset : slot.fallback, slot.asset != nullptr);
    setText(title_, qs(view.title));
    setTextColour(title_, token("text"));
    setShown(badge_, view.setBadge);
    setTextColour(badge_, token("insFg"));
    setText(secondLine_, qs(view.secondLine));
    const bool empty = view.secondLineRole == ArtworkCard::SlotView::LineRole::empty;
    // The line of an empty slot wraps and can be read in full; any other is cut to one line.
    secondLine_->setOneLine(!empty);
    setTextColour(secondLine_, token(empty ? "text3" : "text2"));
    setText(subtitle_, qs(view.subtitle));
    setTextColour(subtitle_, token("text3"));

    setShown(tmdb_, view.tmdbShown);
    tmdb_->setEnabled(view.tmdbEnabled);
    tmdb_->setFixedAccessibleName(qs(view.tmdbAccessibleName));
    choose_->setEnabled(view.chooseEnabled);
    choose_->setFixedAccessibleName(qs(view.chooseAccessibleName));
    setShown(remove_, view.removeShown);
    remove_->setFixedAccessibleName(qs(view.removeAccessibleName));
    // The labels repaint themselves, but the row's ground and outline are painted from targeted_,
    // so a change needs its own update.
    if (targeted != targeted_) {
        targeted_ = targeted;
        update();
    }
}

void ArtworkSlotRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineWidth = targeted_ ? 1.5 : 1.0;
    // Dash lengths are in pen widths: 5 on and 3 off in points.
    design::drawCard(painter, rect(),
                     {0.75, 8, token(targeted_ ? "accentBg" : "subtle"), 0.75, 8,
                      token(targeted_ ? "accent" : "cardLine"), lineWidth,
                      targeted_ ? QList<qreal>{5.0 / 1.5, 3.0 / 1.5} : QList<qreal>{}});
    // The badge's fill.
    if (!badge_->isHidden()) {
        // The badge is a direct child of the row, so its geometry is already in the row's
        // coordinates. Children paint after their parent, which puts the text over the pill.
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badge_->geometry()), 4, 4);
        painter.fillPath(pill, token("insBg"));
    }
}

void ArtworkSlotRow::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrops_ && firstDroppedLocalFile(event->mimeData())) {
        event->acceptProposedAction();
        // Only the session's state is set here. The row's own targeted_ follows in apply(), which
        // compares that state with each slot's tab.
        card_.setTargeted(slot_.pickerTabID);
    } else {
        event->ignore();
    }
}

void ArtworkSlotRow::dragLeaveEvent(QDragLeaveEvent* event) {
    card_.setTargeted(std::nullopt);
    QFrame::dragLeaveEvent(event);
}

void ArtworkSlotRow::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight is cleared here, before any early
    // return.
    card_.setTargeted(std::nullopt);
    // Asked again, since apply() may have changed what the slot accepts after the drag entered.
    const auto file = acceptsDrops_ ? firstDroppedLocalFile(event->mimeData()) : std::nullopt;
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Taken at once; a file of another type is then ignored without a word.
    if (ArtworkRouting::hasImageExtension(*file)) {
        card_.routeFile(*file, slot_);
    }
}

// --- Card

namespace {

// A picture that must be cut first goes to this inspector's crop sheet, and
// only while the card that asked still exists and the file it was chosen for is
// still shown: never to another file's sheet, nor to a later showing of it.
ArtworkPictureLoads::CropHandler cropHandler(QPointer<ArtworkCardWidget> card, InspectorSession& session) {
    QPointer<InspectorSession> shown(&session);
    // showing is read here, when the load is started, and not when the crop request arrives. Both
    // pointers are guarded because card and session may be gone by then.
    return [card, shown, showing = session.showing()](ArtworkRouting::CropRequest crop, const UUID& forFile) {
        InspectorSession* const target = shown.data();
        // The file id alone is not enough: going from file A to B and back to A gives the same id
        // but another showing, and the request is dropped. The null tests come first because the
        // rest dereferences target.
        if (!card || target == nullptr || target->fileID() != forFile || target->showing() != showing) {
            return;
        }
        target->requestCrop(PickerRouting::pendingCrop(std::move(crop)));
    };
}

} // namespace

ArtworkCardWidget::ArtworkCardWidget(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QString::fromLatin1(ArtworkCard::cardTitle), QStringLiteral("image"),
                           std::nullopt, parent) {
    setAccessibleName(QString::fromLatin1(ArtworkCard::cardTitle));
    auto* holder = new QWidget(this);
    grid_ = new QGridLayout(holder);
    grid_->setContentsMargins(14, 14, 14, 14);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(12);
    // Equal stretch shares out spare width only; equaliseColumns() keeps the minimums equal too,
    // starting from the same 10.
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnMinimumWidth(0, 10);
    grid_->setColumnMinimumWidth(1, 10);
    contentLayout()->addWidget(holder);
    // The slots that have no row yet. makeRow() strikes off each one it serves, so no slot is made
    // twice.
    ahead_ = ArtworkCard::everySlot();
}

ArtworkSlotRow* ArtworkCardWidget::makeRow(const ArtworkCard::Slot& slot) {
    // The grid's holder widget is the parent and owns the row; made_ only remembers it. The row is
    // not in the grid yet: apply() places it.
    made_.push_back(new ArtworkSlotRow(*this, grid_->parentWidget()));
    std::erase_if(ahead_, [&](const ArtworkCard::Slot& other) { return sameSlot(other, slot); });
    return made_.back();
}

// Makes at most one row per call, so the work can be spread out. False means that no slot is left
// or no file is shown.
bool ArtworkCardWidget::makePartAhead() {
    const QueuedFileItem* item = session().item();
    if (ahead_.empty() || item == nullptr) return false;
    // A copy, not a reference: makeRow() erases this entry from ahead_ while still comparing
    // against the slot it was given.
    const ArtworkCard::Slot slot = ahead_.front();
    ArtworkSlotRow* row = makeRow(slot);
    // Named now, as a row of its slot, and filled when a file shows it.
    row->apply(slot, ArtworkCard::slotView(slot, *item, session().model().canLookUp()), false);
    // Hidden explicitly and left out of the grid; apply() places it and shows it when a file has
    // the slot.
    row->hide();
    return true;
}

void ArtworkCardWidget::apply(const QueuedFileItem& item) {
    TessaryModel& model = session().model();
    const auto cardSlots = ArtworkCard::slotsFor(item, model.filmSidecarsAreVideoNamed(item),
                                                 model.settings().writeOptionalFolderAndSquareArt());
    frame().setTrailingNote(qs(ArtworkCard::trailingNote(ArtworkCard::kindGroup(item.metadata.kind))));
    // A row per slot, made when a file first has that slot or ahead, and kept,
    // hidden while the shown file has none: a change of kind shows other rows
    // rather than renaming these, which told a screen reader five names a row.
    std::vector<ArtworkSlotRow*> shown;
    shown.reserve(cardSlots.size());
    for (const ArtworkCard::Slot& slot : cardSlots) {
        // Looked up among all rows made so far, including those now hidden, so a row returns when
        // its slot does.
        const auto made =
            std::ranges::find_if(made_, [&](const ArtworkSlotRow* row) { return sameSlot(row->slot(), slot); });
        shown.push_back(made != made_.end() ? *made : makeRow(slot));
    }
    // Compares the row pointers and their order. Files with the same slots skip all the layout
    // work and are only refilled.
    if (shown != rows_) {
        for (ArtworkSlotRow* row : rows_) {
            if (std::ranges::find(shown, row) == shown.end()) {
                // Taking a row out of the grid does not delete it: it stays a child of the holder
                // and remains in made_ for reuse.
                grid_->removeWidget(row);
                row->hide();
            }
        }
        for (std::size_t index = 0; index < shown.size(); ++index) {
            const int at = static_cast<int>(index);
            // A row not in the grid keeps -1, which matches no cell, so it is always placed below.
            int placedRow = -1;
            int placedColumn = -1;
            int rowSpan = 0;
            int columnSpan = 0;
            if (const int gridItem = grid_->indexOf(shown[index]); gridItem >= 0) {
                grid_->getItemPosition(gridItem, &placedRow, &placedColumn, &rowSpan, &columnSpan);
            }
            // Slots fill the grid line by line: index 3 goes to row 3 / 2 = 1, column 3 % 2 = 1.
            // Rows already in their cell are not touched.
            if (placedRow != at / 2 || placedColumn != at % 2) {
                grid_->removeWidget(shown[index]);
                grid_->addWidget(shown[index], at / 2, at % 2);
            }
            // Only a row hidden for another kind: a row never hidden shows with the card.
            if (shown[index]->isHidden()) shown[index]->show();
        }
        // Must come before the filling loop below, which pairs rows_ with cardSlots by index;
        // shown was built with one row per slot in that order.
        rows_ = std::move(shown);
        // Rows shown in other places of the grid: Tab follows them.
        ReadingOrder::moved(window());
    }
    const bool canLookUp = model.canLookUp();
    const auto& targeted = session().viewState().targetedTabID;
    for (std::size_t index = 0; index < cardSlots.size(); ++index) {
        rows_[index]->apply(cardSlots[index], ArtworkCard::slotView(cardSlots[index], item, canLookUp),
                            targeted == cardSlots[index].pickerTabID);
    }
    // After the filling, because the texts and buttons shown decide each row's minimum width.
    equaliseColumns();
}

QSize ArtworkCardWidget::sizeHint() const {
    QSize hint = InspectorSectionCard::sizeHint().expandedTo(minimumSize());
    if (hasHeightForWidth()) {
        // Wrapped lines make the height depend on the width, so it is asked for at the final
        // hinted width, after the minimum size has been applied.
        hint.setHeight(heightForWidth(hint.width()));
    }
    return hint;
}

void ArtworkCardWidget::equaliseColumns() {
    // Both columns are at least as wide as the widest row needs, so that no row is
    // squeezed and the two stay equal when the card is narrow.
    int widest = 10;
    for (const ArtworkSlotRow* row : rows_) {
        widest = std::max(widest, row->minimumSizeHint().width());
    }
    // The two minimums are set together, so testing one is enough, and an unchanged width causes
    // no new layout. Rows needing 210 and 264 give both columns 264.
    if (grid_->columnMinimumWidth(0) != widest) {
        grid_->setColumnMinimumWidth(0, widest);
        grid_->setColumnMinimumWidth(1, widest);
    }
}

// Searches the rows on show only: a row kept hidden for another kind gives null.
ArtworkSlotRow* ArtworkCardWidget::row(const std::string& tabID) const {
    for (auto* row : rows_) {
        if (row->slot().pickerTabID == tabID) {
            return row;
        }
    }
    return nullptr;
}

void ArtworkCardWidget::setTargeted(std::optional<std::string> tabID) {
    // The lambda refers to the parameter and moves from it, so it has to run once and before this
    // call returns.
    session().updateViewState([&](InspectorViewState& state) { state.targetedTabID = std::move(tabID); });
}

void ArtworkCardWidget::chooseImage(const ArtworkCard::Slot& slot) {
    // Without dialogs the click does nothing.
    Dialogs* dialogs = session().dialogs();
    if (!dialogs) {
        return;
    }
    OpenPanelRequest request{.title = {}, .message = {}, .prompt = QStringLiteral("Choose Image"),
                             .choose = OpenPanelRequest::Choose::files, .multiple = false, .extensions = {},
                             .filterName = QStringLiteral("Images"), .startFolder = std::nullopt};
    // These extensions only filter the panel; dropped files are tested separately in dropEvent().
    for (const auto& extension : ArtworkAsset::imageFileExtensions()) {
        request.extensions.push_back(qs(extension));
    }
    // A picture chosen after another file was shown goes nowhere.
    QPointer<ArtworkCardWidget> self(this);
    // Read before the panel opens. The slot is copied into the callback too, since the row that
    // passed it may be refilled while the panel is up.
    const std::uint64_t showing = session().showing();
    dialogs->openPanel(this, request, [self, showing, chosen = slot](std::vector<std::filesystem::path> paths) {
        ArtworkCardWidget* card = self.data();
        // An empty list means that nothing was chosen. The card pointer is tested first because it
        // may be gone by then.
        if (card != nullptr && card->session().showing() == showing && !paths.empty()) {
            card->routeFile(paths.front(), chosen);
        }
    });
}

// The common end of the panel and the drop. A picture that needs cutting is the exception to the
// rule below: its crop request is tied to the current showing by cropHandler().
void ArtworkCardWidget::routeFile(const std::filesystem::path& file, const ArtworkCard::Slot& slot) {
    // The file id is taken now: the picture goes to this file whatever is shown when it arrives.
    ArtworkPictureLoads::of(session().model())
        .load(file, session().fileID(), slot.scope, slot.title, this, cropHandler(this, session()));
}

} // namespace tessary
