/*
 * Keeps the files in list order, along with what is derived from them: a map from id to row, the
 * path lookup, and a tally per status with the status each row was last counted under. An
 * operation changes the list and these together, inside Qt's begin and end calls when rows come or
 * go, and emits queueChanged last, so a listener to that signal finds them agreeing. Files changed
 * in place or staged are the exception: the derived data catches up when tellRows or tellStaged
 * runs.
 */
#include "model/FileQueue.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tessary {

FileQueue::FileQueue(QObject* parent) : QAbstractListModel(parent) {}

// A staged file is not in the map yet, so it is reported as absent until tellStaged has run.
std::optional<std::size_t> FileQueue::rowOf(const UUID& id) const {
    const auto found = rows_.find(id);
    if (found == rows_.end()) return std::nullopt;
    return found->second;
}

const QueuedFileItem* FileQueue::find(const UUID& id) const {
    const auto row = rowOf(id);
    return row ? &items_[*row] : nullptr;
}

// Only writes entries and drops none, so callers erase the ids that left before calling it. It is
// needed from the first row that shifted; the rows before it keep their entries.
void FileQueue::indexFrom(std::size_t first) {
    for (std::size_t row = first; row < items_.size(); ++row) rows_.insert_or_assign(items_[row].id, row);
}

void FileQueue::recount() {
    counts_ = {};
    counted_.clear();
    counted_.reserve(items_.size());
    for (const auto& item : items_) {
        counted_.push_back(item.status);
        // The status value is the array index, so a status numbered past the array's five slots
        // would write outside it.
        ++counts_[static_cast<std::size_t>(item.status)];
    }
}

// With A B C D E queued and A D F given, the kept rows are 0 and 3: row 4 is removed, then rows 1
// to 2, then rows 0 to 1 are told changed and F is inserted at row 2.
void FileQueue::assign(QueuedFiles items) {
    for (QueuedFileItem& item : items) item.recountChapters();
    // Where each new file was; the kept files must keep their order and come first.
    std::vector<std::size_t> keptFrom;
    bool inOrder = true;
    for (const auto& item : items) {
        const auto row = rowOf(item.id);
        if (!row) break;
        if (!keptFrom.empty() && *row <= keptFrom.back()) {
            inOrder = false;
            break;
        }
        keptFrom.push_back(*row);
    }
    // A queued file found after the first new one breaks the order too: A B becoming A C B ends in
    // a reset.
    for (std::size_t k = keptFrom.size(); k < items.size() && inOrder; ++k) inOrder = !rows_.contains(items[k].id);
    // Two non-empty lists with no file in common are also told as a reset.
    if (!inOrder || (keptFrom.empty() && !items_.empty() && !items.empty())) {
        beginResetModel();
        items_ = std::move(items);
        rows_.clear();
        indexFrom(0);
        paths_.clear();
        for (const QueuedFileItem& item : items_) paths_.add(item);
        recount();
        endResetModel();
        emit queueChanged();
        return;
    }
    std::vector<bool> kept(items_.size(), false);
    for (const std::size_t row : keptFrom) kept[row] = true;
    // Going from the end backwards keeps the row numbers in kept right for the rows still to be
    // looked at. Each run of neighbouring rows is one removal.
    for (std::size_t end = items_.size(); end > 0;) {
        if (kept[end - 1]) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && !kept[begin - 1]) --begin;
        beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end) - 1);
        for (std::size_t row = begin; row < end; ++row) {
            rows_.erase(items_[row].id);
            paths_.remove(items_[row].id);
        }
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(begin), items_.begin() + static_cast<std::ptrdiff_t>(end));
        counted_.erase(counted_.begin() + static_cast<std::ptrdiff_t>(begin),
                       counted_.begin() + static_cast<std::ptrdiff_t>(end));
        indexFrom(begin);
        endRemoveRows();
        end = begin;
    }
    // What a kept file holds now is not compared: every kept row is told changed.
    const std::size_t keptCount = keptFrom.size();
    // The removals have left just the kept files, in the order of the new list, so the same row
    // number fits both lists.
    for (std::size_t row = 0; row < keptCount; ++row) {
        items_[row] = std::move(items[row]);
        paths_.refresh(items_[row]);
    }
    // The removals above left the tally alone, and a kept file may have come back with another
    // status.
    recount();
    if (keptCount > 0) emit dataChanged(index(0), index(static_cast<int>(keptCount) - 1));
    if (items.size() > keptCount) {
        const auto first = items_.size();
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + items.size() - keptCount) - 1);
        items_.insert(items_.end(), std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(keptCount)),
                      std::make_move_iterator(items.end()));
        indexFrom(first);
        for (std::size_t row = first; row < items_.size(); ++row) paths_.add(items_[row]);
        recount();
        endInsertRows();
    }
    emit queueChanged();
}

void FileQueue::append(std::vector<QueuedFileItem> files) {
    for (QueuedFileItem& file : files) stage(std::move(file));
    tellStaged();
}

bool FileQueue::tellStaged() {
    if (staged_ == 0) return false;
    const std::size_t first = items_.size() - staged_;
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(items_.size()) - 1);
    // rowCount leaves staged files out, so clearing this between the begin and end calls makes the
    // row count grow exactly within the insertion.
    staged_ = 0;
    for (std::size_t row = first; row < items_.size(); ++row) {
        const QueuedFileItem& file = items_[row];
        ++counts_[static_cast<std::size_t>(file.status)];
        counted_.push_back(file.status);
        rows_.insert_or_assign(file.id, row);
        paths_.add(file);
    }
    endInsertRows();
    emit queueChanged();
    return true;
}

bool FileQueue::change(const UUID& id, const std::function<void(QueuedFileItem&)>& change) {
    const auto row = rowOf(id);
    if (!row) return false;
    change(items_[*row]);
    changed(*row);
    return true;
}

void FileQueue::tellRows(std::vector<std::size_t> rows) {
    // Sorted and without repeats, neighbouring rows can be joined below: 5, 2, 3, 3 becomes 2, 3,
    // 5, told as rows 2 to 3 and row 5.
    std::ranges::sort(rows);
    const auto [last, end] = std::ranges::unique(rows);
    rows.erase(last, end);
    for (const std::size_t row : rows) {
        // The item already holds its new status, so the old one to subtract comes from counted_.
        QueuedFileStatus& counted = counted_[row];
        --counts_[static_cast<std::size_t>(counted)];
        counted = items_[row].status;
        ++counts_[static_cast<std::size_t>(counted)];
        paths_.refresh(items_[row]);
    }
    // One signal per run of neighbouring rows.
    for (std::size_t k = 0; k < rows.size();) {
        std::size_t next = k + 1;
        while (next < rows.size() && rows[next] == rows[next - 1] + 1) ++next;
        emit dataChanged(index(static_cast<int>(rows[k])), index(static_cast<int>(rows[next - 1])));
        k = next;
    }
}

// queueChanged is emitted even when rows is empty, as when changeEach finds nothing to change.
void FileQueue::changed(std::vector<std::size_t> rows) {
    tellRows(std::move(rows));
    emit queueChanged();
}

void FileQueue::changeEach(const std::function<bool(QueuedFileItem&)>& change) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < items_.size(); ++row) {
        if (change(items_[row])) rows.push_back(row);
    }
    changed(std::move(rows));
}

void FileQueue::takeOut(std::size_t row) {
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    rows_.erase(items_[row].id);
    paths_.remove(items_[row].id);
    // Subtracts the status the row was counted under, which can differ from the item's own if that
    // was changed and not told yet.
    --counts_[static_cast<std::size_t>(counted_[row])];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(row));
    counted_.erase(counted_.begin() + static_cast<std::ptrdiff_t>(row));
    indexFrom(row);
    endRemoveRows();
}

bool FileQueue::remove(const UUID& id) {
    const auto row = rowOf(id);
    if (!row) return false;
    takeOut(*row);
    emit queueChanged();
    return true;
}

std::vector<QueuedFileItem> FileQueue::replace(std::vector<std::pair<UUID, QueuedFileItem>> files) {
    std::vector<QueuedFileItem> left;
    std::vector<ReplacedFile> replaced;
    std::vector<std::size_t> rows;
    for (auto& [id, file] : files) {
        const auto row = rowOf(id);
        if (!row) continue;
        // The row number stays the same and only its id changes, so no other row needs indexing
        // again.
        rows_.erase(id);
        rows_.insert_or_assign(file.id, *row);
        paths_.remove(id);
        left.push_back(std::exchange(items_[*row], std::move(file)));
        paths_.add(items_[*row]);
        replaced.push_back({.row = *row, .was = id});
        rows.push_back(*row);
    }
    if (rows.empty()) return left;
    emit filesReplaced(replaced);
    // Moves the tally from the status of the file that left to that of its replacement, since
    // counted_ still holds the former.
    changed(std::move(rows));
    return left;
}

int FileQueue::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size() - staged_);
}

QVariant FileQueue::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(items_[static_cast<std::size_t>(index.row())].url.filename().string());
}

} // namespace tessary
