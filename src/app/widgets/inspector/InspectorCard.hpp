#pragma once

#include "presenters/inspector/InspectorCardOrder.hpp"
#include "widgets/inspector/InspectorSession.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace tessary {

class InspectorCardFrame;

// One card of the inspector's stack. The pane makes each card once, when a
// shown file first needs it, and calls apply after every change of the shown
// file, of the model's flags and of the view state; a card sets only what
// differs, so focus, typed text, scroll and popups survive. When another file is
// shown the pane calls reset, then apply with the new file. Cards read the file
// handed to apply, act through session().model() with session().fileID(), and
// share session().viewState().
//
// A card is opaque: it paints its whole rectangle, the corners outside its
// rounded shape in the pane's window colour, so that Qt moves a card that
// moves without a change of size by copying its pixels (a banner that comes
// or changes height above) rather than painting it again. A card that paints
// calls InspectorCard::paintEvent first.
class InspectorCard : public QWidget {
    Q_OBJECT

public:
    explicit InspectorCard(InspectorSession& session, QWidget* parent = nullptr);

    virtual void apply(const QueuedFileItem& item) = 0;
    // Drops what the card holds for the file shown before (typed text, an open
    // editor, a scroll position), so that the next apply shows what a card made
    // for the new file would. The view state is fresh by then and the keyboard
    // has left the pane. Cards whose widgets follow apply alone keep nothing.
    virtual void reset() {}
    // A card that costs more to make than a turn should hold may, when the pane
    // makes cards over turns, make its top alone and leave the parts below to the
    // pane's later turns: each call makes the next part hidden, or shows the one
    // the call before made, so that a part's first layout and paint come on a
    // turn of their own. False when nothing was left.
    virtual bool takeLaterPart() { return false; }
    [[nodiscard]] virtual bool hasLaterParts() const { return false; }
    // A card whose parts depend on the file's kind makes those another kind
    // shows ahead, on the pane's idle turns: each call makes one, hidden and
    // named, which a later apply only fills and shows; false when none was left.
    // Made as a file of that kind is first shown, every part would tell
    // assistive technology of itself at once, more than a screen reader keeps.
    virtual bool makePartAhead() { return false; }
    [[nodiscard]] virtual bool hasPartsAhead() const { return false; }

protected:
    [[nodiscard]] InspectorSession& session() const noexcept { return session_; }
    void paintEvent(QPaintEvent* event) override;

private:
    InspectorSession& session_;
};

// An editing card in the shared card frame: a header band with a symbol, the
// title and an optional note, then the card's own content (no inset: the card
// pads its body, or builds it of InspectorFieldRow rows).
class InspectorSectionCard : public InspectorCard {
    Q_OBJECT

public:
    InspectorSectionCard(InspectorSession& session, const QString& title, const QString& symbol,
                         std::optional<QString> trailingNote, QWidget* parent = nullptr);

    [[nodiscard]] InspectorCardFrame& frame() const noexcept { return *frame_; }
    [[nodiscard]] QVBoxLayout* contentLayout() const;

private:
    InspectorCardFrame* frame_;
};

// Makes one card for a session; the pane parents and places it.
using InspectorCardFactory = std::function<InspectorCard*(InspectorSession& session, QWidget* parent)>;
// The cards a pane can make; a card without a factory leaves its place in the
// stack empty. The program's are `appInspectorCards()` (widgets/shell).
using InspectorCardFactories = std::map<InspectorCardID, InspectorCardFactory>;

} // namespace tessary
