/*
 * Answers assistive technology for the chapter list and its rows out of the list's model and row
 * geometry. Each row reading asks liveView() first and gives an empty or neutral answer when that
 * returns null. Name, state and offered actions are read afresh from the model on each call, so
 * nothing here has to be kept in step with it. Every change of a name, whether of the whole text
 * or a part, ends in the view's renameRow().
 */
#include "widgets/media/ChapterListAccessible.hpp"

#include <algorithm>

namespace tessary {

// --- The list

QAccessibleInterface* ChapterListAccessible::focusChild() const {
    ChapterListView* list = view();
    const QModelIndex current = list->currentIndex();
    return list->hasFocus() && current.isValid() ? list->accessibleRow(current.row()) : nullptr;
}

// --- A chapter

QString ChapterRowAccessible::name() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return {};
    const QModelIndex index = view->listModel()->index(row());
    // A read-only list gives the name it paints, an editable one the text of its field, which may
    // be empty.
    return index.data(view->listModel()->isReadOnly() ? Qt::DisplayRole : Qt::EditRole).toString();
}

bool ChapterRowAccessible::editable() const {
    const ChapterListView* view = liveView();
    // Asks the model's flags, which drop the editable bit for a read-only list and also while the
    // list is busy.
    return view != nullptr && view->listModel()->flags(view->listModel()->index(row())).testFlag(Qt::ItemIsEditable);
}

QString ChapterRowAccessible::text(QAccessible::Text t) const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return {};
    const QModelIndex index = view->listModel()->index(row());
    switch (t) {
    case QAccessible::Name:
        return index.data(Qt::AccessibleTextRole).toString();
    case QAccessible::Description:
        return index.data(Qt::AccessibleDescriptionRole).toString();
    case QAccessible::Value:
        return name();
    default:
        return {};
    }
}

void ChapterRowAccessible::setText(QAccessible::Text t, const QString& text) {
    ChapterListView* view = liveView();
    // Requests to change the name or description fall through without effect; the chapter's text
    // is its value.
    if (t == QAccessible::Value && view != nullptr) view->renameRow(row(), text);
}

QRect ChapterRowAccessible::rect() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return {};
    // The box of the name part, not the whole row, to match a reading that stands for the name
    // field.
    return onScreen(*view, view->rowGeometry(row()).name);
}

QAccessible::Role ChapterRowAccessible::role() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return QAccessible::NoRole;
    // A chapter of an editable list is its name field.
    return view->listModel()->isReadOnly() ? QAccessible::ListItem : QAccessible::EditableText;
}

QAccessible::State ChapterRowAccessible::state() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return goneState();
    // Whether the row is shown is judged by its whole rectangle, although rect() reports the name
    // part.
    QAccessible::State state = shownState(*view, view->visualRect(view->listModel()->index(row())));
    state.focusable = true;
    // Only while the keyboard is on the list: the open name editor has it to itself.
    state.focused = view->hasFocus() && view->currentIndex().row() == row();
    if (!view->listModel()->isReadOnly()) {
        state.editable = editable();
        // While the list is busy, its rows keep the editable role but read as read-only and
        // disabled.
        state.readOnly = !state.editable;
        state.disabled = view->listModel()->isBusy();
    } else {
        state.readOnly = true;
    }
    return state;
}

void* ChapterRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
    case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
    case QAccessible::EditableTextInterface: {
        const ChapterListView* view = liveView();
        // Offered by the kind of list, not by whether it is busy; replaceText() checks editable()
        // itself when a change is asked for.
        return view != nullptr && !view->listModel()->isReadOnly() ? static_cast<QAccessibleEditableTextInterface*>(this)
                                                                   : nullptr;
    }
    default:
        return PaintedRowAccessible::interface_cast(type);
    }
}

void ChapterRowAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString ChapterRowAccessible::text(int startOffset, int endOffset) const {
    const QString whole = name();
    const auto start = std::clamp<qsizetype>(startOffset, 0, whole.size());
    // A negative end means the end of the name. For "Intro", 1 to -1 gives "ntro", and 9 to 12 is
    // clamped to 5 and 5, which gives an empty text.
    const auto end = endOffset < 0 ? whole.size() : std::clamp<qsizetype>(endOffset, start, whole.size());
    return whole.mid(start, end - start);
}

int ChapterRowAccessible::characterCount() const { return static_cast<int>(name().size()); }

void ChapterRowAccessible::scrollToSubstring(int, int) {
    if (ChapterListView* view = liveView()) view->scrollTo(view->listModel()->index(row()));
}

QString ChapterRowAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    // The whole name is reported as one run, 0 to its length, without attributes.
    return {};
}

void ChapterRowAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void ChapterRowAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void ChapterRowAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    ChapterListView* view = liveView();
    if (view == nullptr || !editable()) return;
    QString renamed = name();
    const auto start = std::clamp<qsizetype>(startOffset, 0, renamed.size());
    // The end is never before the start, so equal or reversed offsets insert without removing. For
    // "Intro", replacing 5 to 5 with " 2" gives "Intro 2", and replacing 0 to 5 with nothing gives
    // an empty name.
    const auto end = std::clamp<qsizetype>(endOffset, start, renamed.size());
    renamed.replace(start, end - start, text);
    // The last thing done: the rename may make the rows again and leave this reading stale.
    view->renameRow(row(), renamed);
}

QStringList ChapterRowAccessible::actionNames() const {
    if (!isValid()) return {};
    // A row that can't be edited right now still offers to become the current one.
    if (!editable()) return {setFocusAction()};
    return {pressAction(), setFocusAction()};
}

QString ChapterRowAccessible::localizedActionDescription(const QString& actionName) const {
    if (actionName == pressAction()) return QString::fromLatin1(ChaptersCard::renameActionDescription);
    if (actionName == setFocusAction()) return QString::fromLatin1(ChaptersCard::currentActionDescription);
    return {};
}

void ChapterRowAccessible::doAction(const QString& actionName) {
    ChapterListView* view = liveView();
    if (view == nullptr) return;
    if (actionName == setFocusAction()) {
        view->setCurrentIndex(view->listModel()->index(row()));
        view->scrollTo(view->listModel()->index(row()));
        view->setFocus(Qt::OtherFocusReason);
    } else if (actionName == pressAction() && editable()) {
        // editName() returns null when the field can't be opened; the focus then stays where it
        // was.
        if (ChapterNameEditor* editor = view->editName(row())) editor->setFocus(Qt::OtherFocusReason);
    }
}

QStringList ChapterRowAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) return {QStringLiteral("Return"), QStringLiteral("F2")};
    return {};
}

} // namespace tessary
