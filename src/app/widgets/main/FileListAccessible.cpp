#include "widgets/main/FileListAccessible.hpp"

#include <QWidget>
#include <QWindow>

namespace tessary {
namespace {

QWindow* fileListWindowOf(const QPointer<FileListView>& view) {
    return view ? view->window()->windowHandle() : nullptr;
}

// A rectangle of the viewport on the screen, cut to what the viewport shows.
QRect fileListScreenRect(const FileListView& view, const QRect& local) {
    const QRect shown = local.intersected(view.viewport()->rect());
    if (shown.isEmpty()) return {};
    return QRect(view.viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

// The states every part of the list shares: shown or scrolled away.
QAccessible::State fileListPartState(const FileListView& view, const QRect& local) {
    QAccessible::State state;
    if (!view.isVisible() || !local.intersects(view.viewport()->rect())) {
        state.invisible = !view.isVisible();
        state.offscreen = true;
    }
    return state;
}

} // namespace

// --- The list

FileListAccessible::FileListAccessible(FileListView* view) : QAccessibleWidget(view, QAccessible::List) {}

FileListView* FileListAccessible::view() const { return static_cast<FileListView*>(widget()); }

QAccessibleInterface* FileListAccessible::factory(const QString& className, QObject* object) {
    if (className == QLatin1String("tessary::FileListView")) {
        if (auto* view = qobject_cast<FileListView*>(object)) return new FileListAccessible(view);
    }
    return nullptr;
}

int FileListAccessible::childCount() const { return view()->listModel()->rowCount(); }

QAccessibleInterface* FileListAccessible::child(int index) const { return view()->accessibleRow(index); }

int FileListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* row = dynamic_cast<const FileListRowAccessible*>(child);
    return row != nullptr && row->isValid() && row->parent() == this ? row->row() : -1;
}

QAccessibleInterface* FileListAccessible::childAt(int x, int y) const {
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? view()->accessibleRow(index.row()) : nullptr;
}

QAccessibleInterface* FileListAccessible::focusChild() const {
    FileListView* list = view();
    const QModelIndex current = list->currentIndex();
    if (!list->hasFocus() || !current.isValid()) return nullptr;
    return list->focusedPart() == FileListDelegate::Part::row ? list->accessibleRow(current.row())
                                                                : list->accessibleButton(current.row());
}

QAccessible::State FileListAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The keyboard is on the current row or its button, which says so: one focused object.
    if (focusChild() != nullptr) state.focused = false;
    return state;
}

// --- A row

FileListRowAccessible::FileListRowAccessible(FileListView* view, int row, quint64 generation)
    : view_(view), row_(row), generation_(generation) {}

FileListView* FileListRowAccessible::liveView() const {
    FileListView* view = view_;
    return view != nullptr && view->accessibleGeneration() == generation_ && row_ < view->listModel()->rowCount()
               ? view
               : nullptr;
}

bool FileListRowAccessible::isValid() const { return liveView() != nullptr; }

QWindow* FileListRowAccessible::window() const { return fileListWindowOf(view_); }

QAccessibleInterface* FileListRowAccessible::parent() const {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

FileListView* FileListRowAccessible::viewWithButton() const {
    FileListView* view = liveView();
    return view != nullptr && FileListDelegate::buttonOf(view->listModel()->row(row_)) != FileListDelegate::Part::none
               ? view
               : nullptr;
}

int FileListRowAccessible::childCount() const { return viewWithButton() != nullptr ? 1 : 0; }

QAccessibleInterface* FileListRowAccessible::child(int index) const {
    FileListView* view = viewWithButton();
    return index == 0 && view != nullptr ? view->accessibleButton(row_) : nullptr;
}

int FileListRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    FileListView* view = viewWithButton();
    return child != nullptr && view != nullptr && child == view->accessibleButton(row_) ? 0 : -1;
}

QAccessibleInterface* FileListRowAccessible::childAt(int x, int y) const {
    FileListView* view = viewWithButton();
    if (view == nullptr) return nullptr;
    QAccessibleInterface* button = view->accessibleButton(row_);
    return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
}

QString FileListRowAccessible::text(QAccessible::Text t) const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    const FileListModel::Row& value = view->listModel()->row(row_);
    switch (t) {
    case QAccessible::Name:
        if (const auto* file = std::get_if<FileRowState>(&value)) return QString::fromStdString(file->name);
        if (const auto* saved = std::get_if<FinishedRowState>(&value)) return QString::fromStdString(saved->fileName);
        return view->listModel()->data(view->listModel()->index(row_), Qt::DisplayRole).toString();
    case QAccessible::Description:
        if (const auto* file = std::get_if<FileRowState>(&value)) {
            return QString::fromStdString(file->status.pillText + " \u00B7 " + file->summary);
        }
        if (const auto* saved = std::get_if<FinishedRowState>(&value)) return QString::fromStdString(saved->summary);
        if (const auto* header = std::get_if<FileListModel::SavedHeader>(&value)) {
            return QString::fromStdString(header->countText);
        }
        return {};
    default:
        return {};
    }
}

QRect FileListRowAccessible::rect() const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    return fileListScreenRect(*view, view->partRect(row_, FileListDelegate::Part::row));
}

QAccessible::Role FileListRowAccessible::role() const {
    const FileListView* view = liveView();
    if (view == nullptr) return QAccessible::NoRole;
    const FileListModel::Row& value = view->listModel()->row(row_);
    if (std::holds_alternative<FileListModel::DropRow>(value)) return QAccessible::Button;
    if (std::holds_alternative<FileListModel::SectionTitle>(value) ||
        std::holds_alternative<FileListModel::SavedHeader>(value)) {
        return QAccessible::Heading;
    }
    return QAccessible::ListItem;
}

QAccessible::State FileListRowAccessible::state() const {
    const FileListView* view = liveView();
    if (view == nullptr) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    const QRect local = view->partRect(row_, FileListDelegate::Part::row);
    QAccessible::State state = fileListPartState(*view, local);
    const FileListModel::Row& value = view->listModel()->row(row_);
    const bool current = view->currentIndex().row() == row_;
    if (const auto* file = std::get_if<FileRowState>(&value)) {
        state.selectable = true;
        state.selected = file->selected;
    }
    if (!std::holds_alternative<FileListModel::SectionTitle>(value)) {
        state.focusable = true;
        state.focused = current && view->hasFocus() && view->focusedPart() == FileListDelegate::Part::row;
    }
    return state;
}

void* FileListRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList FileListRowAccessible::actionNames() const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    const FileListModel::Row& value = view->listModel()->row(row_);
    // Selecting shows the file in the inspector; the drop row adds files.
    if (std::holds_alternative<FileRowState>(value) || std::holds_alternative<FileListModel::DropRow>(value)) {
        return {pressAction()};
    }
    return {};
}

void FileListRowAccessible::doAction(const QString& actionName) {
    FileListView* view = actionName == pressAction() ? liveView() : nullptr;
    if (view == nullptr) return;
    const FileListModel::Row& value = view->listModel()->row(row_);
    const auto part = std::holds_alternative<FileListModel::DropRow>(value) ? FileListDelegate::Part::dropRow
                                                                             : FileListDelegate::Part::row;
    if (part == FileListDelegate::Part::row) view->setCurrentIndex(view->listModel()->index(row_));
    // The last thing done: the call may change the rows and leave this reading stale.
    view->activate(row_, part);
}

QStringList FileListRowAccessible::keyBindingsForAction(const QString& actionName) const {
    return actionName == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
}

// --- A row's button

FileListButtonAccessible::FileListButtonAccessible(FileListView* view, int row, quint64 generation)
    : view_(view), row_(row), generation_(generation) {}

FileListView* FileListButtonAccessible::liveView() const {
    FileListView* view = view_;
    return view != nullptr && view->accessibleGeneration() == generation_ && row_ < view->listModel()->rowCount() &&
                   FileListDelegate::buttonOf(view->listModel()->row(row_)) != FileListDelegate::Part::none
               ? view
               : nullptr;
}

bool FileListButtonAccessible::isValid() const { return liveView() != nullptr; }

QWindow* FileListButtonAccessible::window() const { return fileListWindowOf(view_); }

QAccessibleInterface* FileListButtonAccessible::parent() const {
    return view_ ? view_->accessibleRow(row_) : nullptr;
}

QString FileListButtonAccessible::text(QAccessible::Text t) const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    if (t == QAccessible::Name) return view->buttonName(row_);
    if (t == QAccessible::Description) return view->buttonToolTip(row_);
    return {};
}

QRect FileListButtonAccessible::rect() const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    return fileListScreenRect(*view, view->partRect(row_, FileListDelegate::buttonOf(view->listModel()->row(row_))));
}

QAccessible::State FileListButtonAccessible::state() const {
    const FileListView* view = liveView();
    if (view == nullptr) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    const auto part = FileListDelegate::buttonOf(view->listModel()->row(row_));
    QAccessible::State state = fileListPartState(*view, view->partRect(row_, part));
    state.focusable = true;
    state.focused = view->hasFocus() && view->currentIndex().row() == row_ && view->focusedPart() == part;
    return state;
}

void* FileListButtonAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList FileListButtonAccessible::actionNames() const {
    return isValid() ? QStringList{pressAction()} : QStringList{};
}

void FileListButtonAccessible::doAction(const QString& actionName) {
    FileListView* view = actionName == pressAction() ? liveView() : nullptr;
    if (view == nullptr) return;
    // The last thing done: removing the file leaves this reading stale.
    view->activate(row_, FileListDelegate::buttonOf(view->listModel()->row(row_)));
}

QStringList FileListButtonAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName != pressAction() || !isValid()) return {};
    // From the row: Tab, then Return; a file row also goes with Delete.
    return {QStringLiteral("Return")};
}

} // namespace tessary
