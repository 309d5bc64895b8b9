#pragma once

#include "widgets/inspector/InspectorCard.hpp"
#include "widgets/inspector/InspectorSession.hpp"
#include "widgets/inspector/InspectorSheets.hpp"
#include "widgets/main/ShownFileSide.hpp"

#include "model/IntervalLimiter.hpp"

#include <QWidget>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QScrollArea;

class QTimer;

namespace tessary {

class DesktopServices;
class InspectorCardColumn;
class InspectorFooter;
class MainThreadSlices;
enum class SliceStep;

// What an inspector pane is made with besides the model and the file.
struct InspectorPaneSetup {
    // None by default: the folders of the cards sit above the inspector.
    InspectorCardFactories cards;
    // Null: a sheet asked for is dropped at once (its view state cleared).
    std::shared_ptr<InspectorSheets> sheets = nullptr;
    // "Show in file manager"; null: nothing is revealed.
    std::shared_ptr<DesktopServices> desktop = nullptr;
    // How long a changed file waits before its write preview is rebuilt.
    std::chrono::milliseconds previewDelay{250};
    // Media cards: the open panels of the cards; null: none is shown.
    std::shared_ptr<Dialogs> dialogs = nullptr;
    // Whether the cards are made over several turns of the event loop, the top
    // one on the first, so that showing a file never holds the window for the
    // whole column; false: every card is made at once.
    bool cardsOverTurns = false;
    // The least time between two steps that make ahead what other kinds of file
    // show: each tells a screen reader of the parts it names, and one after
    // another they told it more at once than it keeps (it drops the rest).
    std::chrono::milliseconds aheadGap{0};
};

// The right-hand side of the main window for the shown file: its cards in order
// in a scrolling column, the footer below. Made once per window; another file
// shown (showFile) starts as a pane made for it would, with fresh view state, in
// the same widgets. Every change of the file is applied to them too. While shown
// it keeps the file's skip timings and write preview up to date.
class InspectorPane final : public QWidget, public ShownFileSide {
    Q_OBJECT

public:
    InspectorPane(TessaryModel& model, UUID fileID, InspectorPaneSetup setup = {}, QWidget* parent = nullptr);
    ~InspectorPane() override;

    // Another file: what the last one left (the keyboard, sheets, waits, typed
    // text, scroll) goes, each card made so far is reset and applied with the
    // file, and the first refreshes start again on a later turn. None: the pane
    // lets go of its file's waits and sheets (the window hides it).
    void showFile(const std::optional<UUID>& file) override;

    [[nodiscard]] InspectorSession& session() const noexcept { return *session_; }
    [[nodiscard]] const UUID& fileID() const noexcept { return session_->fileID(); }
    // The card's widget, or null while it has not been needed or made (or has no factory).
    [[nodiscard]] InspectorCard* card(InspectorCardID id) const;
    // The cards shown now, top to bottom.
    [[nodiscard]] const std::vector<InspectorCardID>& shownCards() const noexcept { return shown_; }
    // Whether every card shown now has been made and applied, with all its parts
    // (made over turns, some may still wait; another file shown applies those
    // below the fold later), and every card and part another status or kind of
    // file shows has been made ahead, hidden.
    [[nodiscard]] bool cardsComplete() const;
    // Whether a refresh is still to start: the first, on a turn after the pane was
    // made, a change of the file during a save not applied yet, or a write
    // preview waiting out its pause.
    [[nodiscard]] bool refreshPending() const;
    [[nodiscard]] InspectorFooter& footer() const noexcept { return *footer_; }
    [[nodiscard]] QScrollArea& scrollArea() const noexcept { return *scroll_; }

    // Applies the model's current state to every shown widget.
    void applyState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumn();
    // Scrolls the column so that a control of it the keyboard came to is in sight.
    void bringIntoSight(QWidget* control);
    enum class CardVisibility { now, nextTurn };
    // applyState's work; with nextTurn, no card is shown or hidden until showAndHideCards.
    void applyCards(CardVisibility visibility);
    // Shows the cards the file's state shows and hides the others, but for those waiting for a later turn.
    void showAndHideCards();
    SliceStep stateStep();
    // Makes the first card of shown_ not made yet (not applied, not shown); null when all are.
    std::optional<InspectorCardID> makeNextCard();
    // Makes that card, hidden, not applied, in its place in the column.
    void makeCard(InspectorCardID id);
    // The first card not made yet that the file may come to show, a save's
    // banners first, or another kind of file shows; none while the file is read.
    [[nodiscard]] std::optional<InspectorCardID> nextCardAhead() const;
    // The first card made with parts another kind of file shows still to make.
    [[nodiscard]] InspectorCard* nextPartsAhead() const;
    // One step of the pane's later turns: the first refreshes, then a card.
    SliceStep laterStep();
    // Makes, applies and shows the first card of shown_ not made yet; false when all are.
    bool makeAndShowNextCard();
    // Makes and applies the first card of shown_ not made yet, hidden until the next turn.
    void makeCardUnshown();
    [[nodiscard]] bool hasLaterParts(InspectorCardID id) const;
    // Applies and shows a card that waited for a later turn.
    void applyWaitingCard(InspectorCardID id);
    // Shows a card hidden below the cards in view without moving or resizing those.
    void showWaitingCard(InspectorCard* card);
    // Another file shown, made over turns: the cards made so far that lie below
    // the visible part of the column are hidden and wait for later turns.
    void deferCardsBelowTheFold();
    // Asks for a later turn when a shown card is still to be made.
    void queueLaterCards();
    void refreshSkipTimings();
    void refreshPreview();
    void presentSheets();
    // Whether the widget is the pane or inside it, in a popup of its own too.
    [[nodiscard]] bool owns(const QWidget* widget) const;
    // Closes the pane's popups and sheets, which were about the file shown.
    void closeOwnWindows();
    // The skip lookup's wait, the preview's pause and the open sheets of the file shown.
    void dropFileWaits();

    std::shared_ptr<InspectorSheets> sheets_;
    std::chrono::milliseconds previewDelay_;
    InspectorCardFactories factories_;
    InspectorSession* session_;
    QScrollArea* scroll_;
    InspectorCardColumn* stack_;
    InspectorFooter* footer_;
    std::map<InspectorCardID, InspectorCard*> cards_;
    std::vector<InspectorCardID> shown_;
    // Made cards hidden until a later turn applies them to the file shown, top first.
    std::vector<InspectorCardID> waiting_;
    // The card made and applied on the last later turn, shown on the next.
    std::optional<InspectorCardID> unshown_;
    bool cardsOverTurns_;
    // The later turns: the first refreshes, then each card not made yet, made
    // and applied hidden on one turn and shown on the next.
    MainThreadSlices* laterTurns_ = nullptr;
    IntervalLimiter aheadPace_;
    QTimer* aheadDue_ = nullptr;
    // The file's own changes during a save, applied on a turn after the file
    // list's: each file's row changes as it starts and ends, and the list's
    // change and paint already fill that turn.
    MainThreadSlices* stateTurn_ = nullptr;
    // The file's change that waits for stateTurn_, and the cards it shows or hides, on the turn after.
    bool applyDue_ = false;
    bool visibilityDue_ = false;

    // False from the showing of a file until the pane's next turn of the event loop.
    bool refreshing_ = false;
    // Told that no file is shown: the next file shown starts afresh, even the last one.
    bool leftFile_ = false;
    // Whether a batch writes and whether it stops, as last applied.
    std::pair<bool, bool> batchShown_{false, false};
    std::optional<std::string> skipKey_;
    // The running skip lookup's wait; replaced when the key changes, so the old wait is dropped.
    QObject* skipWait_ = nullptr;
    std::optional<TessaryModel::PreviewKey> previewKey_;
    TessaryModel::PreviewRefresh previewRefresh_;
    // What the open sheets were opened for.
    std::optional<MatchSheetMode> openMatchSheet_;
    std::optional<std::string> openPicker_;
    std::optional<UUID> openCrop_;
};

} // namespace tessary
