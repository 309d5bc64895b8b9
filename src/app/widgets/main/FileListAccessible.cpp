#include "widgets/main/FileListAccessible.hpp"

namespace tessary {
namespace {

// The view when its row has a button, else null.
FileListView* withButton(FileListView* view, int row) {
    return view != nullptr && FileListDelegate::buttonOf(view->listModel()->row(row)) != FileListDelegate::Part::none
               ? view
               : nullptr;
}

} // namespace

// --- The list

QAccessibleInterface* FileListAccessible::focusChild() const {
    FileListView* list = view();
    const QModelIndex current = list->currentIndex();
    if (!list->hasFocus() || !current.isValid()) return nullptr;
    return list->focusedPart() == FileListDelegate::Part::row ? list->accessibleRow(current.row())
                                                                : list->accessibleButton(current.row());
}

// --- A row

FileListView* FileListRowAccessible::viewWithButton() const { return withButton(liveView(), row()); }

int FileListRowAccessible::childCount() const { return viewWithButton() != nullptr ? 1 : 0; }

QAccessibleInterface* FileListRowAccessible::child(int index) const {
    FileListView* view = viewWithButton();
    return index == 0 && view != nullptr ? view->accessibleButton(row()) : nullptr;
}

int FileListRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    FileListView* view = viewWithButton();
    return child != nullptr && view != nullptr && child == view->accessibleButton(row()) ? 0 : -1;
}

QAccessibleInterface* FileListRowAccessible::childAt(int x, int y) const {
    FileListView* view = viewWithButton();
    if (view == nullptr) return nullptr;
    QAccessibleInterface* button = view->accessibleButton(row());
    return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
}

QString FileListRowAccessible::text(QAccessible::Text t) const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    const FileListModel::Row& value = view->listModel()->row(row());
    switch (t) {
    case QAccessible::Name:
        if (const auto* file = std::get_if<FileRowState>(&value)) return QString::fromStdString(file->name);
        if (const auto* saved = std::get_if<FinishedRowState>(&value)) return QString::fromStdString(saved->fileName);
        return view->listModel()->data(view->listModel()->index(row()), Qt::DisplayRole).toString();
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
    return onScreen(*view, view->partRect(row(), FileListDelegate::Part::row));
}

QAccessible::Role FileListRowAccessible::role() const {
    const FileListView* view = liveView();
    if (view == nullptr) return QAccessible::NoRole;
    const FileListModel::Row& value = view->listModel()->row(row());
    if (std::holds_alternative<FileListModel::DropRow>(value)) return QAccessible::Button;
    if (std::holds_alternative<FileListModel::SectionTitle>(value) ||
        std::holds_alternative<FileListModel::SavedHeader>(value)) {
        return QAccessible::Heading;
    }
    return QAccessible::ListItem;
}

QAccessible::State FileListRowAccessible::state() const {
    const FileListView* view = liveView();
    if (view == nullptr) return goneState();
    QAccessible::State state = shownState(*view, view->partRect(row(), FileListDelegate::Part::row));
    const FileListModel::Row& value = view->listModel()->row(row());
    const bool current = view->currentIndex().row() == row();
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

QStringList FileListRowAccessible::actionNames() const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    const FileListModel::Row& value = view->listModel()->row(row());
    // Selecting shows the file in the inspector; the drop row adds files.
    if (std::holds_alternative<FileRowState>(value) || std::holds_alternative<FileListModel::DropRow>(value)) {
        return {pressAction()};
    }
    return {};
}

void FileListRowAccessible::doAction(const QString& actionName) {
    FileListView* view = actionName == pressAction() ? liveView() : nullptr;
    if (view == nullptr) return;
    const FileListModel::Row& value = view->listModel()->row(row());
    const auto part = std::holds_alternative<FileListModel::DropRow>(value) ? FileListDelegate::Part::dropRow
                                                                             : FileListDelegate::Part::row;
    if (part == FileListDelegate::Part::row) view->setCurrentIndex(view->listModel()->index(row()));
    // The last thing done: the call may change the rows and leave this reading stale.
    view->activate(row(), part);
}

QStringList FileListRowAccessible::keyBindingsForAction(const QString& actionName) const {
    return actionName == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
}

// --- A row's button

FileListView* FileListButtonAccessible::viewWithButton() const { return withButton(liveView(), row()); }

QAccessibleInterface* FileListButtonAccessible::parent() const {
    FileListView* view = anyView();
    return view != nullptr ? view->accessibleRow(row()) : nullptr;
}

QString FileListButtonAccessible::text(QAccessible::Text t) const {
    const FileListView* view = viewWithButton();
    if (view == nullptr) return {};
    if (t == QAccessible::Name) return view->buttonName(row());
    if (t == QAccessible::Description) return view->buttonToolTip(row());
    return {};
}

QRect FileListButtonAccessible::rect() const {
    const FileListView* view = viewWithButton();
    if (view == nullptr) return {};
    return onScreen(*view, view->partRect(row(), FileListDelegate::buttonOf(view->listModel()->row(row()))));
}

QAccessible::State FileListButtonAccessible::state() const {
    const FileListView* view = viewWithButton();
    if (view == nullptr) return goneState();
    const auto part = FileListDelegate::buttonOf(view->listModel()->row(row()));
    QAccessible::State state = shownState(*view, view->partRect(row(), part));
    state.focusable = true;
    state.focused = view->hasFocus() && view->currentIndex().row() == row() && view->focusedPart() == part;
    return state;
}

QStringList FileListButtonAccessible::actionNames() const {
    return isValid() ? QStringList{pressAction()} : QStringList{};
}

void FileListButtonAccessible::doAction(const QString& actionName) {
    FileListView* view = actionName == pressAction() ? viewWithButton() : nullptr;
    if (view == nullptr) return;
    // The last thing done: removing the file leaves this reading stale.
    view->activate(row(), FileListDelegate::buttonOf(view->listModel()->row(row())));
}

QStringList FileListButtonAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName != pressAction() || !isValid()) return {};
    // From the row: Tab, then Return; a file row also goes with Delete.
    return {QStringLiteral("Return")};
}

} // namespace tessary
