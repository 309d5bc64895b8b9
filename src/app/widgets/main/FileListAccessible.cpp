/*
 * Answers a screen reader's questions about the painted file list: which items exist, how they
 * nest, where they lie on the screen, what they are called and what pressing them does. The model
 * is flat, but the tree told here is not: saved rows hang under their header, and a button hangs
 * under its row. Parent, child, count, index and hit-test functions therefore each translate
 * between a flat row number and a place in that tree, and have to agree with one another. Row and
 * button readings look their row up afresh on each question, and answer empty or null once there
 * is no view to ask.
 */
#include "widgets/main/FileListAccessible.hpp"

namespace tessary {
namespace {

// The view when its row has a button, else null.
FileListView* withButton(FileListView* view, int row) {
    // The null test has to come first, since the row is looked up through the view. Callers pass
    // liveView() straight in and rely on this to turn a stale reading into null.
    return view != nullptr && FileListDelegate::buttonOf(view->listModel()->row(row)) != FileListDelegate::Part::none
               ? view
               : nullptr;
}

// The saved files' header when the row is a saved file's (past the header), else -1.
int savedHeaderAbove(const FileListView& view, int row) {
    // With the header at row 4, rows 5 and 6 give 4, while rows 0 to 4 give -1: the header belongs
    // to the outer list, not to itself.
    const int header = view.listModel()->savedHeaderRow();
    return header >= 0 && row > header ? header : -1;
}

// The row at a point on the screen, or -1.
int rowAtPoint(const FileListView& view, int x, int y) {
    // Accessibility asks in screen coordinates, but indexAt() wants the viewport's.
    const QModelIndex index = view.indexAt(view.viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? index.row() : -1;
}

} // namespace

// --- The list

int FileListAccessible::childCount() const {
    // With 7 rows and the header at row 4, the list has 5 children, rows 0 to 4; rows 5 and 6 are
    // counted by the header instead. This holds only while the saved rows are the last in the
    // model.
    const int header = view()->listModel()->savedHeaderRow();
    return header >= 0 ? header + 1 : view()->listModel()->rowCount();
}

// A child's index is its row number, because the rows left out of the count all come after the
// header.
QAccessibleInterface* FileListAccessible::child(int index) const {
    return index >= 0 && index < childCount() ? view()->accessibleRow(index) : nullptr;
}

// A point over a saved row answers with the header, as only a direct child may be returned; asking
// the header's own childAt() then leads to the row.
QAccessibleInterface* FileListAccessible::childAt(int x, int y) const {
    const int row = rowAtPoint(*view(), x, y);
    if (row < 0) return nullptr;
    const int header = savedHeaderAbove(*view(), row);
    return view()->accessibleRow(header >= 0 ? header : row);
}

// May return something deeper than a direct child: a saved row, or the button when the focused
// part is not the row itself.
QAccessibleInterface* FileListAccessible::focusChild() const {
    FileListView* list = view();
    const QModelIndex current = list->currentIndex();
    if (!list->hasFocus() || !current.isValid()) return nullptr;
    return list->focusedPart() == FileListDelegate::Part::row ? list->accessibleRow(current.row())
                                                                : list->accessibleButton(current.row());
}

// --- A row

FileListView* FileListRowAccessible::viewWithButton() const { return withButton(liveView(), row()); }

FileListView* FileListRowAccessible::viewOfSavedHeader() const {
    FileListView* view = liveView();
    return view != nullptr && view->listModel()->savedHeaderRow() == row() ? view : nullptr;
}

// Has to mirror the header's child(): indexOfChild() accepts a saved row only if this leads back
// to the header.
QAccessibleInterface* FileListRowAccessible::parent() const {
    FileListView* view = liveView();
    const int header = view != nullptr ? savedHeaderAbove(*view, row()) : -1;
    return header >= 0 ? view->accessibleRow(header) : PaintedRowAccessible::parent();
}

// A row's children are its button; the saved files' header's are its button, then the saved rows.
int FileListRowAccessible::childCount() const {
    // For a header at row 4 of 7 with a button this is 1 + 7 - 4 - 1 = 3: the button, then rows 5
    // and 6.
    const int button = viewWithButton() != nullptr ? 1 : 0;
    const FileListView* header = viewOfSavedHeader();
    return header != nullptr ? button + header->listModel()->rowCount() - row() - 1 : button;
}

QAccessibleInterface* FileListRowAccessible::child(int index) const {
    FileListView* view = viewWithButton();
    if (index == 0 && view != nullptr) return view->accessibleButton(row());
    FileListView* header = viewOfSavedHeader();
    if (header == nullptr || index < 0 || index >= childCount()) return nullptr;
    // The button, when there is one, takes index 0 and moves the saved rows up by one. With the
    // header at row 4, index 1 is row 4 + 1 + 1 - 1 = 5; without a button, index 0 is row 5.
    return header->accessibleRow(row() + 1 + index - (view != nullptr ? 1 : 0));
}

int FileListRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    FileListView* view = viewWithButton();
    // Null is turned away before the button is compared, or it would match a button that came back
    // null.
    if (child == nullptr) return -1;
    if (view != nullptr && child == view->accessibleButton(row())) return 0;
    FileListView* header = viewOfSavedHeader();
    const auto* saved = dynamic_cast<const FileListRowAccessible*>(child);
    if (header == nullptr || saved == nullptr || saved->row() <= row() || !saved->isValid() || saved->parent() != this) {
        return -1;
    }
    // The inverse of child(): row 5 under a header at row 4 with a button gives 5 - 4 - 1 + 1 = 1.
    return saved->row() - row() - 1 + (view != nullptr ? 1 : 0);
}

QAccessibleInterface* FileListRowAccessible::childAt(int x, int y) const {
    if (FileListView* view = viewWithButton()) {
        QAccessibleInterface* button = view->accessibleButton(row());
        if (button != nullptr && button->rect().contains(x, y)) return button;
    }
    FileListView* header = viewOfSavedHeader();
    const int saved = header != nullptr ? rowAtPoint(*header, x, y) : -1;
    // Also null for -1 and for a point on the header itself, where only the button could have been
    // a child.
    return saved > row() ? header->accessibleRow(saved) : nullptr;
}

QString FileListRowAccessible::text(QAccessible::Text t) const {
    const FileListView* view = liveView();
    if (view == nullptr) return {};
    const FileListModel::Row& value = view->listModel()->row(row());
    switch (t) {
    case QAccessible::Name:
        if (const auto* file = std::get_if<FileRowState>(&value)) return QString::fromStdString(file->name);
        if (const auto* saved = std::get_if<FinishedRowState>(&value)) return QString::fromStdString(saved->fileName);
        // Titles, the drop row and the saved files' header are named by the model's display text.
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

// For the saved files' header this covers its own row only, so its saved rows lie outside it;
// childAt() finds them by row, not by this rectangle.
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
    if (std::holds_alternative<FileListModel::SectionTitle>(value)) return QAccessible::Heading;
    if (std::holds_alternative<FileListModel::SavedHeader>(value)) return QAccessible::List;
    // Files and saved files end here, as would any new kind of row not tested above.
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
        // The part is tested too, so that a row and its button never both claim the focus.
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
    // Worked out before the current index moves, so that the reference into the model is not read
    // after that.
    const auto part = std::holds_alternative<FileListModel::DropRow>(value) ? FileListDelegate::Part::dropRow
                                                                             : FileListDelegate::Part::row;
    // Pressing a file also makes it the keyboard's row; the drop row leaves the current row where
    // it was.
    if (part == FileListDelegate::Part::row) view->setCurrentIndex(view->listModel()->index(row()));
    // The last thing done: the call may change the rows and leave this reading stale.
    view->activate(row(), part);
}

QStringList FileListRowAccessible::keyBindingsForAction(const QString& actionName) const {
    return actionName == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
}

// --- A row's button

FileListView* FileListButtonAccessible::viewWithButton() const { return withButton(liveView(), row()); }

// Asks neither for a live reading nor for a button, unlike the other functions here, so a button
// that is no longer valid can still name its row.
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
    // The part cannot be none here, as viewWithButton() has ruled that out.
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

// Unlike a row's press, this leaves the current index alone.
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
