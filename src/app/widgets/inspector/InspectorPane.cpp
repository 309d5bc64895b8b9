#include "widgets/inspector/InspectorPane.hpp"

#include "widgets/design/DesignStyle.hpp"
#include "widgets/inspector/InspectorFooter.hpp"
#include "widgets/inspector/InspectorLook.hpp"
#include "widgets/main/ReadingOrder.hpp"

#include "model/MainThreadSlices.hpp"

#include <QApplication>
#include <QTimer>
#include <QDialog>
#include <QFocusEvent>
#include <QLayoutItem>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {
namespace {

// A later turn makes one card or applies and shows one, and no more whatever
// the time: a card's layout and first paint, which shape all its text, come
// after the turn's slice and outside any budget it could be given. On a core
// shared with other busy threads a turn of several cards held the window for a
// multiple of their cost.
constexpr std::chrono::nanoseconds oneCardATurn{0};
// How much of the column a control Tab came to keeps in sight above and below
// it, as much as Qt's scroll areas keep around a control Tab moves within them.
constexpr int sightMargin = 50;

// A card's cell in the column, kept until the column has placed every card.
class CardCell final : public QWidgetItemV2 {
public:
    using QWidgetItemV2::QWidgetItemV2;
    void setGeometry(const QRect& cell) override { cell_ = cell; }
    // How far the card goes: down (above 0), up (below 0) or not at all.
    [[nodiscard]] int shift() const { return cell_ ? cell_->top() - widget()->y() : 0; }
    void place() {
        if (cell_) QWidgetItemV2::setGeometry(*std::exchange(cell_, std::nullopt));
    }

private:
    std::optional<QRect> cell_;
};

} // namespace

// The pane's column of cards. Qt copies the pixels of a card that moves without
// a change of size, unless the card moves over one still to move: the cards
// that go up are placed top first, those that go down bottom first (Qt places
// them in one order, bottom first after any change of the column's items).
class InspectorCardColumn final : public QVBoxLayout {
public:
    void insertCard(int index, QWidget* card) {
        addChildWidget(card);
        insertItem(index, new CardCell(card));
    }

    void setGeometry(const QRect& rect) override {
        // A card that grows lays the column out at once, while the scroll area
        // grows the column only on a later turn. Fitted into the old height, every
        // card would be squeezed in this turn and sized back in the next, and the
        // whole pane painted for it; the cards keep their heights instead and run
        // past the column's bottom, out of sight, until it grows.
        QRect room = rect;
        if (hasHeightForWidth()) room.setHeight(std::max(rect.height(), minimumHeightForWidth(rect.width())));
        QVBoxLayout::setGeometry(room);
        std::vector<CardCell*> cells;
        for (int i = 0; i < count(); ++i) {
            if (auto* cell = dynamic_cast<CardCell*>(itemAt(i))) cells.push_back(cell);
        }
        for (CardCell* cell : cells) {
            if (cell->shift() < 0) cell->place();
        }
        for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) (*cell)->place();
    }
};

InspectorPane::InspectorPane(TessaryModel& model, UUID fileID, InspectorPaneSetup setup, QWidget* parent)
    : QWidget(parent), sheets_(std::move(setup.sheets)), previewDelay_(setup.previewDelay),
      factories_(std::move(setup.cards)), session_(new InspectorSession(model, fileID, this)),
      scroll_(new QScrollArea(this)), stack_(new InspectorCardColumn), footer_(nullptr),
      cardsOverTurns_(setup.cardsOverTurns), aheadPace_(setup.aheadGap) {
    setObjectName("inspectorPane");
    laterTurns_ = new MainThreadSlices(oneCardATurn, {.step = [this] { return laterStep(); }}, this);
    aheadDue_ = new QTimer(this);
    aheadDue_->setSingleShot(true);
    connect(aheadDue_, &QTimer::timeout, laterTurns_, [this] { laterTurns_->wake(); });
    stateTurn_ = new MainThreadSlices(std::chrono::nanoseconds::zero(), {.step = [this] { return stateStep(); }}, this);
    session_->setDesktop(std::move(setup.desktop));
    session_->setDialogs(std::move(setup.dialogs));
    session_->setCardsOverTurns(cardsOverTurns_);
    setAutoFillBackground(true);

    auto* column = new QWidget;
    column->setObjectName("inspectorCards");
    column->setLayout(stack_);
    stack_->setContentsMargins(24, 20, 24, 20);
    stack_->setSpacing(16);
    stack_->addStretch(1);
    scroll_->setObjectName("inspectorScroll");
    // The cards take focus, not the area that scrolls them.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(column);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    // The column paints nothing of its own: grown or shrunk as cards below the
    // fold come and go, it repaints only what comes into sight, not every card in
    // view. Nor does the view, narrowed as the scroll bar comes (fitColumn).
    column->setAttribute(Qt::WA_StaticContents);
    scroll_->viewport()->setAttribute(Qt::WA_StaticContents);

    footer_ = new InspectorFooter(*session_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(footer_);

    const auto apply = [this] { applyState(); };
    // A change of other files in place (their reads, a save's progress) shows
    // nowhere in this pane: of the changed rows, only this file's applies. Files
    // that come or go may change what its shared choices reach.
    const FileQueue* queue = &model.queue();
    connect(queue, &FileQueue::dataChanged, this, [this](const QModelIndex& top, const QModelIndex& bottom) {
        const auto row = session_->model().queue().rowOf(session_->fileID());
        if (!row || std::cmp_greater(top.row(), *row) || std::cmp_less(bottom.row(), *row)) return;
        if (session_->model().isWritingBatch()) {
            applyDue_ = true;
            stateTurn_->wake();
        } else {
            applyState();
        }
    });
    connect(queue, &FileQueue::rowsInserted, this, apply);
    connect(queue, &FileQueue::rowsRemoved, this, apply);
    connect(queue, &FileQueue::filesReplaced, this, apply);
    connect(queue, &FileQueue::modelReset, this, apply);
    connect(&model, &TessaryModel::chapterImportProblemChanged, this, apply);
    connect(&model, &TessaryModel::settingsChanged, this, apply);
    // Of the batch the pane shows whether it writes and whether it stops; its
    // progress and current file are the file list's. A file it saved may change
    // what saving this one would write (sidecars now there): the preview is
    // checked again.
    batchShown_ = {model.isWritingBatch(), model.isStoppingBatch()};
    connect(&model, &TessaryModel::batchStateChanged, this, [this] {
        const TessaryModel& current = session_->model();
        const std::pair shown{current.isWritingBatch(), current.isStoppingBatch()};
        if (std::exchange(batchShown_, shown) != shown) {
            applyState();
        } else if (refreshing_) {
            refreshPreview();
        }
    });
    connect(&model, &TessaryModel::lookupStateChanged, this, apply);
    connect(&model, &TessaryModel::keyStateChanged, this, apply);
    connect(&model, &TessaryModel::plexStateChanged, this, apply);
    connect(&model, &TessaryModel::previewsChanged, this, apply);
    // The saved list is the file list's: a saved file's own change reaches the pane as its item's.
    connect(session_, &InspectorSession::viewStateChanged, this, [this] {
        applyState();
        presentSheets();
    });
    applyState();
    // The refreshes start on a later turn of the event loop: they change the
    // model, whose observers (the window making this pane among them) must not
    // be re-entered before the pane exists.
    laterTurns_->wake();
    // Tab into the column from outside it (the file list, the footer) passes no
    // scroll area on its way: the focus events tell where the keyboard went.
    QCoreApplication::instance()->installEventFilter(this);
}

bool InspectorPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::Resize) fitColumn();
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        // The keyboard only: a click or the program's own focus leaves the column where it is.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            bringIntoSight(static_cast<QWidget*>(watched));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The column keeps room for the scroll bar whether it shows or not: a bar that
// came as the cards outgrew the view narrowed every card by its width, and every
// card in view was laid out and painted again in that turn.
void InspectorPane::fitColumn() { scroll_->widget()->setMaximumWidth(design::widthBesideScrollBar(*scroll_)); }

void InspectorPane::bringIntoSight(QWidget* control) {
    QWidget* column = scroll_->widget();
    if (!column->isAncestorOf(control)) return;
    const QRect box(control->mapTo(column, QPoint(0, 0)), control->size());
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int top = box.top() - sightMargin;
    const int bottom = box.top() + box.height() + sightMargin;
    const int shown = scroll_->viewport()->height();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + shown) {
        // A control taller than the view shows its top.
        bar->setValue(std::min(top, bottom - shown));
    }
}

InspectorPane::~InspectorPane() {
    // A pause ends with the pane; a build already started still lands in the model.
    previewRefresh_.cancel();
}

void InspectorPane::showFile(const std::optional<UUID>& file) {
    if (file == (leftFile_ ? std::nullopt : std::optional(session_->fileID()))) return;
    // As from a pane taken away: its popups and sheets close, and the keyboard
    // moves on to the window's next widget, where hiding the pane moves it. It
    // leaves before the file does, so that what it commits on leaving goes to
    // the last file.
    closeOwnWindows();
    if (file && isVisible() && owns(QApplication::focusWidget())) {
        hide();
        show();
    }
    dropFileWaits();
    leftFile_ = !file;
    if (!file) {
        // Nothing is shown, so nothing waits: no card to make, no refresh to start.
        shown_.clear();
        waiting_.clear();
        unshown_.reset();
        refreshing_ = true;
        stateTurn_->stop();
        return;
    }

    session_->showFile(*file);
    refreshing_ = false;
    batchShown_ = {session_->model().isWritingBatch(), session_->model().isStoppingBatch()};
    for (const auto& [id, card] : cards_) {
        if (card != nullptr) card->reset();
    }
    scroll_->verticalScrollBar()->setValue(0);
    if (cardsOverTurns_) deferCardsBelowTheFold();
    applyState();
    // As for a new pane, the refreshes start on a later turn: the model's
    // observers (the window telling this file) must not be re-entered.
    laterTurns_->wake();
}

// Applying every card to another file, then laying out and painting the whole
// column, made one long turn (a file of 20,000 chapters: some 20 ms of the
// window's thread). Only what the user sees at once is applied in that turn.
void InspectorPane::deferCardsBelowTheFold() {
    waiting_.clear();
    unshown_.reset();
    const QueuedFileItem* item = session_->item();
    if (item == nullptr) return;
    const QWidget* column = stack_->parentWidget();
    const int fold = scroll_->viewport()->height();
    // Where each card starts, from the heights the cards had for the last file:
    // a card that was hidden (made ahead, say) counts as nothing, so more are
    // applied rather than fewer.
    int top = stack_->contentsMargins().top();
    for (const InspectorCardID id : inspectorCardOrder(*item, session_->model().settings().lookUpSkipMarkers())) {
        const auto found = cards_.find(id);
        if (found == cards_.end() || found->second == nullptr) continue; // made on a later turn anyway
        InspectorCard* card = found->second;
        const bool shown = card->isVisibleTo(column);
        if (top >= fold) {
            waiting_.push_back(id);
            if (shown) card->setVisible(false);
            continue;
        }
        if (shown) top += card->height() + stack_->spacing();
    }
}

bool InspectorPane::owns(const QWidget* widget) const {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == this) return true;
    }
    return false;
}

void InspectorPane::closeOwnWindows() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!owns(popup)) break;
        popup->hide();
    }
    // The sheets are the pane's own dialogs; each was about the file shown before.
    for (QDialog* sheet : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        sheet->hide();
        sheet->deleteLater();
    }
}

void InspectorPane::dropFileWaits() {
    // Only the pane's wait is dropped; a lookup or build already started still lands in the model.
    delete std::exchange(skipWait_, nullptr);
    skipKey_.reset();
    previewRefresh_.cancel();
    previewKey_.reset();
    closeOwnWindows();
    openMatchSheet_.reset();
    openPicker_.reset();
    openCrop_.reset();
}

InspectorCard* InspectorPane::card(InspectorCardID id) const {
    const auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second;
}

std::optional<InspectorCardID> InspectorPane::makeNextCard() {
    const auto next = std::ranges::find_if(shown_, [this](InspectorCardID id) { return !cards_.contains(id); });
    if (next == shown_.end()) return std::nullopt;
    makeCard(*next);
    return *next;
}

void InspectorPane::makeCard(InspectorCardID id) {
    const auto factory = factories_.find(id);
    if (factory == factories_.end() || !factory->second) {
        cards_.emplace(id, nullptr);
        return;
    }
    InspectorCard* widget = factory->second(*session_, stack_->parentWidget());
    widget->setObjectName(QString::fromUtf8(cardName(id).data(), static_cast<qsizetype>(cardName(id).size())) + "Card");
    // Shown by its maker, not by the layout on the next turn.
    widget->setVisible(false);
    int position = 0;
    for (const auto& [other, card] : cards_) {
        if (other < id && card != nullptr) ++position;
    }
    stack_->insertCard(position, widget);
    cards_.emplace(id, widget);
}

// A save's banners are made before the save, while nothing waits, and so are
// the cards and parts that other kinds of file show: made as the save begins or
// ends, or as such a file is first shown, a card tells assistive technology of
// each of its parts as they are named, and a screen reader drops what it is
// told while many events wait, the save's outcome among them.
std::optional<InspectorCardID> InspectorPane::nextCardAhead() const {
    const QueuedFileItem* item = session_->item();
    if (item == nullptr || item->status == QueuedFileStatus::reading) return std::nullopt;
    for (const InspectorCardID id : {InspectorCardID::writing, InspectorCardID::finished, InspectorCardID::error}) {
        if (!cards_.contains(id)) return id;
    }
    for (const auto& [id, factory] : factories_) {
        if (factory && !cards_.contains(id)) return id;
    }
    return std::nullopt;
}

InspectorCard* InspectorPane::nextPartsAhead() const {
    const QueuedFileItem* item = session_->item();
    if (item == nullptr || item->status == QueuedFileStatus::reading) return nullptr;
    for (const auto& [id, card] : cards_) {
        if (card != nullptr && card->hasPartsAhead()) return card;
    }
    return nullptr;
}

// Later turns: the refreshes first, then the cards still to be made or applied,
// then those made ahead, one card or part a turn.
SliceStep InspectorPane::laterStep() {
    if (!refreshing_) {
        refreshing_ = true;
        refreshSkipTimings();
        refreshPreview();
        return SliceStep::next;
    }
    if (session_->item() == nullptr) return SliceStep::finished;
    if (unshown_) {
        showWaitingCard(cards_[*std::exchange(unshown_, std::nullopt)]);
    } else {
        // Top first, whether the card waits to be made or to be applied, or has
        // parts left for later.
        const auto next = std::ranges::find_if(shown_, [this](InspectorCardID id) {
            return !cards_.contains(id) || std::ranges::find(waiting_, id) != waiting_.end() || hasLaterParts(id);
        });
        if (next != shown_.end()) {
            if (!cards_.contains(*next)) makeCardUnshown();
            else if (std::ranges::find(waiting_, *next) != waiting_.end()) applyWaitingCard(*next);
            else cards_[*next]->takeLaterPart();
        } else if (nextCardAhead() || nextPartsAhead() != nullptr) {
            if (const auto wait = aheadPace_.wait(); wait > std::chrono::milliseconds::zero()) {
                aheadDue_->start(wait);
                return SliceStep::finished;
            }
            aheadPace_.happened();
            if (const auto ahead = nextCardAhead()) {
                makeCard(*ahead);
            } else {
                nextPartsAhead()->makePartAhead();
            }
        } else {
            return SliceStep::finished;
        }
    }
    ReadingOrder::apply(window());
    return cardsComplete() ? SliceStep::finished : SliceStep::next;
}

// A later turn makes and applies a card hidden, and the next shows it: making
// and applying a card (some make their rows as they apply) and its first layout
// and paint each cost about as much as one turn should hold.
void InspectorPane::makeCardUnshown() {
    const std::optional<InspectorCardID> made = makeNextCard();
    if (!made || cards_[*made] == nullptr) return;
    cards_[*made]->apply(*session_->item());
    unshown_ = *made;
}

bool InspectorPane::makeAndShowNextCard() {
    const std::optional<InspectorCardID> made = makeNextCard();
    if (!made) return false;
    InspectorCard* widget = cards_[*made];
    if (widget == nullptr) return true;
    widget->apply(*session_->item());
    if (!widget->isVisibleTo(stack_->parentWidget())) widget->setVisible(true);
    return true;
}

void InspectorPane::applyWaitingCard(InspectorCardID id) {
    std::erase(waiting_, id);
    InspectorCard* widget = cards_[id];
    widget->apply(*session_->item());
    showWaitingCard(widget);
}

void InspectorPane::showWaitingCard(InspectorCard* card) {
    // The column keeps the cards in view where they are while it grows to take
    // this one (InspectorCardColumn::setGeometry).
    card->setVisible(true);
}

bool InspectorPane::cardsComplete() const {
    const bool shownMade = std::ranges::all_of(shown_, [this](InspectorCardID id) {
        return cards_.contains(id) && !hasLaterParts(id);
    });
    return shownMade && !unshown_ && waiting_.empty() && !nextCardAhead() && nextPartsAhead() == nullptr;
}

bool InspectorPane::hasLaterParts(InspectorCardID id) const {
    const InspectorCard* made = card(id);
    return made != nullptr && made->hasLaterParts();
}

bool InspectorPane::refreshPending() const {
    return !refreshing_ || stateTurn_->isActive() || previewRefresh_.isPausing();
}

void InspectorPane::queueLaterCards() {
    if (!cardsComplete()) laterTurns_->wake();
}

// A save's change of the file, on turns after the file list's: the cards are
// applied on one and shown or hidden on the next, so that a banner that comes
// (the file's save ended) is laid out and painted on a turn of its own.
SliceStep InspectorPane::stateStep() {
    if (std::exchange(applyDue_, false)) {
        // A change that comes before the last one's cards are shown shows them with its own.
        const bool later = cardsOverTurns_ && !visibilityDue_;
        applyCards(later ? CardVisibility::nextTurn : CardVisibility::now);
        visibilityDue_ = later;
        return later ? SliceStep::endSlice : SliceStep::finished;
    }
    if (std::exchange(visibilityDue_, false)) showAndHideCards();
    return SliceStep::finished;
}

void InspectorPane::applyState() {
    stateTurn_->stop();
    applyDue_ = false;
    visibilityDue_ = false;
    applyCards(CardVisibility::now);
}

void InspectorPane::showAndHideCards() {
    for (const auto& [id, widget] : cards_) {
        if (widget == nullptr || unshown_ == id || std::ranges::find(waiting_, id) != waiting_.end()) continue;
        const bool visible = std::ranges::find(shown_, id) != shown_.end();
        if (widget->isVisibleTo(stack_->parentWidget()) != visible) widget->setVisible(visible);
    }
}

void InspectorPane::applyCards(CardVisibility visibility) {
    const QueuedFileItem* item = session_->item();
    if (item == nullptr) return; // the file has left the queue; the window shows another

    QPalette palette = this->palette();
    if (palette.color(QPalette::Window) != InspectorLook::token("window")) {
        palette.setColor(QPalette::Window, InspectorLook::token("window"));
        setPalette(palette);
    }

    shown_ = inspectorCardOrder(*item, session_->model().settings().lookUpSkipMarkers());
    // Cards are made when first needed and kept, in the one fixed order, for the
    // rest of the pane's life; a card not shown now is hidden, not destroyed.
    // A card no longer shown waits for nothing; one that waits stays hidden until its turn.
    // A card made and applied on the last turn is kept current and shown on its own turn.
    std::erase_if(waiting_, [this](InspectorCardID id) { return std::ranges::find(shown_, id) == shown_.end(); });
    if (unshown_ && std::ranges::find(shown_, *unshown_) == shown_.end()) unshown_.reset();
    for (const auto& [id, widget] : cards_) {
        if (widget == nullptr || std::ranges::find(waiting_, id) != waiting_.end()) continue;
        if (std::ranges::find(shown_, id) != shown_.end()) widget->apply(*item);
    }
    if (visibility == CardVisibility::now) showAndHideCards();
    // Made over turns, the first makes the top card alone and later turns the
    // rest, a card that a later change brings in too (the writing card as a save
    // begins): the turn that applies a change never makes a card as well.
    if (!cardsOverTurns_) {
        while (makeAndShowNextCard()) {
        }
    } else if (cards_.empty()) {
        makeAndShowNextCard();
    }
    footer_->apply(*item);
    queueLaterCards();
    // Cards and their rows are made as they are first needed, so Qt's order of
    // creation is not the order on screen; the footer comes last.
    ReadingOrder::apply(window());

    if (!refreshing_) return;
    refreshSkipTimings();
    refreshPreview();
}

void InspectorPane::refreshSkipTimings() {
    const QueuedFileItem* item = session_->item();
    if (item == nullptr) return;
    std::string key = session_->model().skipLookupKey(*item);
    if (skipKey_ == key) return;
    skipKey_ = std::move(key);
    // Only the pane's wait is dropped; the lookup itself runs on and writes back.
    delete skipWait_;
    skipWait_ = new QObject(this);
    session_->model().lookUpSkipMarkers(session_->fileID(), false, {}, skipWait_);
}

void InspectorPane::refreshPreview() {
    TessaryModel& model = session_->model();
    const QueuedFileItem* item = session_->item();
    if (item == nullptr) return;
    TessaryModel::PreviewKey key = model.previewKey(*item);
    if (previewKey_ == key) return;
    previewKey_ = std::move(key);
    previewRefresh_.cancel();
    // A file's first preview is built at once; later ones wait for the edits to settle.
    const bool hasPreview = model.previews().contains(session_->fileID());
    previewRefresh_ = model.refreshPreview(session_->fileID(), hasPreview ? std::optional(previewDelay_) : std::nullopt);
}

void InspectorPane::presentSheets() {
    const InspectorViewState& state = session_->viewState();
    TessaryModel& model = session_->model();
    const UUID id = session_->fileID();
    // A sheet dismissed after another file was shown clears nothing of that file's.
    const std::uint64_t showing = session_->showing();

    if (state.chooseMatchMode != openMatchSheet_) {
        openMatchSheet_ = state.chooseMatchMode;
        if (openMatchSheet_) {
            const auto dismissed = [self = QPointer(this), showing] {
                InspectorPane* const pane = self;
                if (!pane || pane->session_->showing() != showing) return;
                pane->openMatchSheet_.reset();
                pane->session_->updateViewState([](InspectorViewState& s) { s.chooseMatchMode.reset(); });
            };
            if (sheets_) sheets_->openMatchSheet(this, model, id, *openMatchSheet_, dismissed);
            else dismissed();
        }
    }
    if (state.artworkPickerTabID != openPicker_) {
        openPicker_ = state.artworkPickerTabID;
        if (openPicker_) {
            const auto dismissed = [self = QPointer(this), showing] {
                InspectorPane* const pane = self;
                if (!pane || pane->session_->showing() != showing) return;
                pane->openPicker_.reset();
                pane->session_->updateViewState([](InspectorViewState& s) { s.artworkPickerTabID.reset(); });
            };
            if (sheets_) sheets_->openArtworkPicker(this, model, id, *openPicker_, dismissed);
            else dismissed();
        }
    }
    const std::optional<UUID> cropID = state.pendingCrop ? std::optional(state.pendingCrop->id) : std::nullopt;
    if (cropID != openCrop_) {
        openCrop_ = cropID;
        if (state.pendingCrop) {
            const PendingCropArtwork pending = *state.pendingCrop;
            const auto dismissed = [self = QPointer(this), showing, cropID] {
                InspectorPane* const pane = self;
                if (!pane || pane->session_->showing() != showing) return;
                if (pane->openCrop_ == cropID) pane->openCrop_.reset();
                pane->session_->updateViewState([&](InspectorViewState& s) {
                    if (s.pendingCrop && s.pendingCrop->id == *cropID) s.pendingCrop.reset();
                });
            };
            const auto apply = [&model, id, scope = pending.scope](const ArtworkAsset& asset) {
                model.applyArtworkAsset(asset, scope, id);
            };
            if (sheets_) sheets_->openCropSheet(this, pending, apply, dismissed);
            else dismissed();
        }
    }
}

} // namespace tessary
