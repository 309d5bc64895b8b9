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

// --- A row

FileListRowAccessible::FileListRowAccessible(FileListView* view, int row, quint64 generation)
    : view_(view), row_(row), generation_(generation) {}

bool FileListRowAccessible::isValid() const {
    return view_ && view_->accessibleGeneration() == generation_ && row_ < view_->listModel()->rowCount();
}

QWindow* FileListRowAccessible::window() const { return fileListWindowOf(view_); }

QAccessibleInterface* FileListRowAccessible::parent() const {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

int FileListRowAccessible::childCount() const {
    return isValid() && FileListDelegate::buttonOf(view_->listModel()->row(row_)) != FileListDelegate::Part::none ? 1
                                                                                                                 : 0;
}

QAccessibleInterface* FileListRowAccessible::child(int index) const {
    return index == 0 && childCount() == 1 ? view_->accessibleButton(row_) : nullptr;
}

int FileListRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child != nullptr && childCount() == 1 && child == view_->accessibleButton(row_) ? 0 : -1;
}

QAccessibleInterface* FileListRowAccessible::childAt(int x, int y) const {
    if (childCount() != 1) return nullptr;
    QAccessibleInterface* button = view_->accessibleButton(row_);
    return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
}

QString FileListRowAccessible::text(QAccessible::Text t) const {
    if (!isValid()) return {};
    const FileListModel::Row& value = view_->listModel()->row(row_);
    switch (t) {
    case QAccessible::Name:
        if (const auto* file = std::get_if<FileRowState>(&value)) return QString::fromStdString(file->name);
        if (const auto* saved = std::get_if<FinishedRowState>(&value)) return QString::fromStdString(saved->fileName);
        return view_->listModel()->data(view_->listModel()->index(row_), Qt::DisplayRole).toString();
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
    if (!isValid()) return {};
    return fileListScreenRect(*view_, view_->partRect(row_, FileListDelegate::Part::row));
}

QAccessible::Role FileListRowAccessible::role() const {
    if (!isValid()) return QAccessible::NoRole;
    const FileListModel::Row& value = view_->listModel()->row(row_);
    if (std::holds_alternative<FileListModel::DropRow>(value)) return QAccessible::Button;
    if (std::holds_alternative<FileListModel::SectionTitle>(value) ||
        std::holds_alternative<FileListModel::SavedHeader>(value)) {
        return QAccessible::Heading;
    }
    return QAccessible::ListItem;
}

QAccessible::State FileListRowAccessible::state() const {
    if (!isValid()) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    const QRect local = view_->partRect(row_, FileListDelegate::Part::row);
    QAccessible::State state = fileListPartState(*view_, local);
    const FileListModel::Row& value = view_->listModel()->row(row_);
    const bool current = view_->currentIndex().row() == row_;
    if (const auto* file = std::get_if<FileRowState>(&value)) {
        state.selectable = true;
        state.selected = file->selected;
    }
    if (!std::holds_alternative<FileListModel::SectionTitle>(value)) {
        state.focusable = true;
        state.focused = current && view_->hasFocus() && view_->focusedPart() == FileListDelegate::Part::row;
    }
    return state;
}

void* FileListRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList FileListRowAccessible::actionNames() const {
    if (!isValid()) return {};
    const FileListModel::Row& value = view_->listModel()->row(row_);
    // Selecting shows the file in the inspector; the drop row adds files.
    if (std::holds_alternative<FileRowState>(value) || std::holds_alternative<FileListModel::DropRow>(value)) {
        return {pressAction()};
    }
    return {};
}

void FileListRowAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction() || !isValid()) return;
    const FileListModel::Row& value = view_->listModel()->row(row_);
    const auto part = std::holds_alternative<FileListModel::DropRow>(value) ? FileListDelegate::Part::dropRow
                                                                             : FileListDelegate::Part::row;
    if (part == FileListDelegate::Part::row) view_->setCurrentIndex(view_->listModel()->index(row_));
    // The last thing done: the call may change the rows and leave this reading stale.
    view_->activate(row_, part);
}

QStringList FileListRowAccessible::keyBindingsForAction(const QString& actionName) const {
    return actionName == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
}

// --- A row's button

FileListButtonAccessible::FileListButtonAccessible(FileListView* view, int row, quint64 generation)
    : view_(view), row_(row), generation_(generation) {}

bool FileListButtonAccessible::isValid() const {
    return view_ && view_->accessibleGeneration() == generation_ && row_ < view_->listModel()->rowCount() &&
           FileListDelegate::buttonOf(view_->listModel()->row(row_)) != FileListDelegate::Part::none;
}

QWindow* FileListButtonAccessible::window() const { return fileListWindowOf(view_); }

QAccessibleInterface* FileListButtonAccessible::parent() const {
    return view_ ? view_->accessibleRow(row_) : nullptr;
}

QString FileListButtonAccessible::text(QAccessible::Text t) const {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return view_->buttonName(row_);
    if (t == QAccessible::Description) return view_->buttonToolTip(row_);
    return {};
}

QRect FileListButtonAccessible::rect() const {
    if (!isValid()) return {};
    return fileListScreenRect(*view_, view_->partRect(row_, FileListDelegate::buttonOf(view_->listModel()->row(row_))));
}

QAccessible::State FileListButtonAccessible::state() const {
    if (!isValid()) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    const auto part = FileListDelegate::buttonOf(view_->listModel()->row(row_));
    QAccessible::State state = fileListPartState(*view_, view_->partRect(row_, part));
    state.focusable = true;
    state.focused = view_->hasFocus() && view_->currentIndex().row() == row_ && view_->focusedPart() == part;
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
    if (actionName != pressAction() || !isValid()) return;
    // The last thing done: removing the file leaves this reading stale.
    view_->activate(row_, FileListDelegate::buttonOf(view_->listModel()->row(row_)));
}

QStringList FileListButtonAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName != pressAction() || !isValid()) return {};
    // From the row: Tab, then Return; a file row also goes with Delete.
    return {QStringLiteral("Return")};
}

} // namespace tessary
