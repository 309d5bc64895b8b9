#include "widgets/media/ChapterListAccessible.hpp"

#include <QWindow>

#include <algorithm>

namespace tessary {
namespace {

// A rectangle of the viewport on the screen, cut to what the viewport shows.
QRect chapterScreenRect(const ChapterListView& view, const QRect& local) {
    const QRect shown = local.intersected(view.viewport()->rect());
    if (shown.isEmpty()) return {};
    return QRect(view.viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

} // namespace

// --- The list

ChapterListAccessible::ChapterListAccessible(ChapterListView* view) : QAccessibleWidget(view, QAccessible::List) {}

ChapterListView* ChapterListAccessible::view() const { return static_cast<ChapterListView*>(widget()); }

QAccessibleInterface* ChapterListAccessible::factory(const QString& className, QObject* object) {
    if (className == QLatin1String("tessary::ChapterListView")) {
        if (auto* view = qobject_cast<ChapterListView*>(object)) return new ChapterListAccessible(view);
    }
    return nullptr;
}

int ChapterListAccessible::childCount() const { return view()->listModel()->rowCount(); }

QAccessibleInterface* ChapterListAccessible::child(int index) const { return view()->accessibleRow(index); }

int ChapterListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* row = dynamic_cast<const ChapterRowAccessible*>(child);
    return row != nullptr && row->isValid() && row->parent() == this ? row->row() : -1;
}

QAccessibleInterface* ChapterListAccessible::childAt(int x, int y) const {
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? view()->accessibleRow(index.row()) : nullptr;
}

QAccessibleInterface* ChapterListAccessible::focusChild() const {
    ChapterListView* list = view();
    const QModelIndex current = list->currentIndex();
    return list->hasFocus() && current.isValid() ? list->accessibleRow(current.row()) : nullptr;
}

QAccessible::State ChapterListAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // Focus is on the current chapter when there is one: one focused object.
    if (focusChild() != nullptr) state.focused = false;
    return state;
}

// --- A chapter

ChapterRowAccessible::ChapterRowAccessible(ChapterListView* view, int row, quint64 generation)
    : view_(view), row_(row), generation_(generation) {}

ChapterListView* ChapterRowAccessible::liveView() const {
    ChapterListView* view = view_;
    return view != nullptr && view->accessibleGeneration() == generation_ && row_ < view->listModel()->rowCount()
               ? view
               : nullptr;
}

bool ChapterRowAccessible::isValid() const { return liveView() != nullptr; }

QWindow* ChapterRowAccessible::window() const {
    const ChapterListView* view = view_;
    return view != nullptr ? view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ChapterRowAccessible::parent() const {
    ChapterListView* view = view_;
    return view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
}

QString ChapterRowAccessible::name() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return {};
    const QModelIndex index = view->listModel()->index(row_);
    return index.data(view->listModel()->isReadOnly() ? Qt::DisplayRole : Qt::EditRole).toString();
}

bool ChapterRowAccessible::editable() const {
    const ChapterListView* view = liveView();
    return view != nullptr && view->listModel()->flags(view->listModel()->index(row_)).testFlag(Qt::ItemIsEditable);
}

QString ChapterRowAccessible::text(QAccessible::Text t) const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return {};
    const QModelIndex index = view->listModel()->index(row_);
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
    if (t == QAccessible::Value && view != nullptr) view->renameRow(row_, text);
}

QRect ChapterRowAccessible::rect() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return {};
    return chapterScreenRect(*view, view->rowGeometry(row_).name);
}

QAccessible::Role ChapterRowAccessible::role() const {
    const ChapterListView* view = liveView();
    if (view == nullptr) return QAccessible::NoRole;
    // A chapter of an editable list is its name field.
    return view->listModel()->isReadOnly() ? QAccessible::ListItem : QAccessible::EditableText;
}

QAccessible::State ChapterRowAccessible::state() const {
    QAccessible::State state;
    const ChapterListView* view = liveView();
    if (view == nullptr) {
        state.invalid = true;
        return state;
    }
    const QRect local = view->visualRect(view->listModel()->index(row_));
    if (!view->isVisible() || !local.intersects(view->viewport()->rect())) {
        state.invisible = !view->isVisible();
        state.offscreen = true;
    }
    state.focusable = true;
    // Only while the keyboard is on the list: the open name editor has it to itself.
    state.focused = view->hasFocus() && view->currentIndex().row() == row_;
    if (!view->listModel()->isReadOnly()) {
        state.editable = editable();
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
        return view != nullptr && !view->listModel()->isReadOnly() ? static_cast<QAccessibleEditableTextInterface*>(this)
                                                                   : nullptr;
    }
    case QAccessible::ActionInterface:
        return static_cast<QAccessibleActionInterface*>(this);
    default:
        return nullptr;
    }
}

void ChapterRowAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString ChapterRowAccessible::text(int startOffset, int endOffset) const {
    const QString whole = name();
    const auto start = std::clamp<qsizetype>(startOffset, 0, whole.size());
    const auto end = endOffset < 0 ? whole.size() : std::clamp<qsizetype>(endOffset, start, whole.size());
    return whole.mid(start, end - start);
}

int ChapterRowAccessible::characterCount() const { return static_cast<int>(name().size()); }

void ChapterRowAccessible::scrollToSubstring(int, int) {
    if (ChapterListView* view = liveView()) view->scrollTo(view->listModel()->index(row_));
}

QString ChapterRowAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void ChapterRowAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void ChapterRowAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void ChapterRowAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    ChapterListView* view = liveView();
    if (view == nullptr || !editable()) return;
    QString renamed = name();
    const auto start = std::clamp<qsizetype>(startOffset, 0, renamed.size());
    const auto end = std::clamp<qsizetype>(endOffset, start, renamed.size());
    renamed.replace(start, end - start, text);
    // The last thing done: the rename may make the rows again and leave this reading stale.
    view->renameRow(row_, renamed);
}

QStringList ChapterRowAccessible::actionNames() const {
    if (!isValid()) return {};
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
        view->setCurrentIndex(view->listModel()->index(row_));
        view->scrollTo(view->listModel()->index(row_));
        view->setFocus(Qt::OtherFocusReason);
    } else if (actionName == pressAction() && editable()) {
        if (ChapterNameEditor* editor = view->editName(row_)) editor->setFocus(Qt::OtherFocusReason);
    }
}

QStringList ChapterRowAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) return {QStringLiteral("Return"), QStringLiteral("F2")};
    return {};
}

} // namespace tessary
