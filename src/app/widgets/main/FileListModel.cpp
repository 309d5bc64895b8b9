#include "widgets/main/FileListModel.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace tessary {
namespace {

// Whether two rows are the same row (kind and identity), whatever their state.
bool sameRow(const FileListModel::Row& a, const FileListModel::Row& b) {
    if (a.index() != b.index()) return false;
    if (const auto* file = std::get_if<FileRowState>(&a)) return file->id == std::get<FileRowState>(b).id;
    if (const auto* saved = std::get_if<FinishedRowState>(&a)) return saved->id == std::get<FinishedRowState>(b).id;
    if (const auto* title = std::get_if<FileListModel::SectionTitle>(&a)) {
        return title->id == std::get<FileListModel::SectionTitle>(b).id;
    }
    return true;
}

// Whether the row keeps its height: what wraps its name or adds a line is unchanged.
bool sameHeight(const FileListModel::Row& a, const FileListModel::Row& b) {
    const auto* first = std::get_if<FileRowState>(&a);
    const auto* second = std::get_if<FileRowState>(&b);
    if (first == nullptr || second == nullptr) {
        const auto* savedA = std::get_if<FinishedRowState>(&a);
        const auto* savedB = std::get_if<FinishedRowState>(&b);
        return savedA == nullptr || savedB == nullptr || savedA->fileName == savedB->fileName;
    }
    return first->name == second->name && first->selected == second->selected &&
           first->progress.has_value() == second->progress.has_value() && first->removable == second->removable &&
           first->status.pillText == second->status.pillText;
}

// A row's identity as a key: its kind, and its id for the kinds that have one.
std::string identity(const FileListModel::Row& row) {
    std::string key(1, static_cast<char>('0' + row.index()));
    if (const auto* file = std::get_if<FileRowState>(&row)) {
        key.append(reinterpret_cast<const char*>(file->id.bytes.data()), file->id.bytes.size());
    } else if (const auto* saved = std::get_if<FinishedRowState>(&row)) {
        key.append(reinterpret_cast<const char*>(saved->id.bytes.data()), saved->id.bytes.size());
    } else if (const auto* title = std::get_if<FileListModel::SectionTitle>(&row)) {
        key += title->id;
    }
    return key;
}

// Which of the positions, in order, form a longest increasing run of values:
// the rows that keep their order, where the rest move.
std::vector<bool> longestIncreasing(const std::vector<int>& values) {
    std::vector<std::size_t> tails;          // positions ending the best run of each length
    std::vector<std::size_t> previous(values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto place = std::ranges::lower_bound(tails, values[i], {}, [&](std::size_t p) { return values[p]; });
        if (place != tails.begin()) previous[i] = *(place - 1);
        if (place == tails.end()) {
            tails.push_back(i);
        } else {
            *place = i;
        }
    }
    std::vector<bool> kept(values.size(), false);
    for (std::size_t i = tails.empty() ? values.size() : tails.back(); i < values.size(); i = previous[i]) {
        kept[i] = true;
    }
    return kept;
}

} // namespace

void FileListModel::changed(int first, int last, bool heightChanged) {
    if (heightChanged) {
        for (int i = first; i <= last; ++i) heights_[static_cast<std::size_t>(i)] = 0;
    }
    emit dataChanged(index(first), index(last));
}

bool FileListModel::replaceFileRow(const FileRowState& row) {
    const int index = rowOf(row.id);
    if (index < 0) return false;
    auto& current = std::get<FileRowState>(rows_[static_cast<std::size_t>(index)]);
    if (current.sectionID != row.sectionID || current.kindRank != row.kindRank || current.name != row.name) {
        return false;
    }
    if (current == row) return true;
    const bool relayout = !sameHeight(rows_[static_cast<std::size_t>(index)], Row(row));
    current = row;
    changed(index, index, relayout);
    if (relayout) {
        // The list measures rows only when laid out again; the others keep their heights.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    return true;
}

void FileListModel::apply(const std::vector<FileSectionState>& sections, bool dropHighlighted,
                          const std::vector<FinishedRowState>& finished, const std::string& finishedCount) {
    std::size_t count = 1 + finished.size() + (finished.empty() ? 0 : 1);
    for (const auto& section : sections) count += 1 + section.rows.size();

    // The common change keeps every row where it was: compared in place, and
    // only the rows that differ are copied and told.
    const auto visit = [&](const auto& each) {
        std::size_t i = 0;
        for (const auto& section : sections) {
            if (!each(i++, Row(SectionTitle{section.id, section.title}))) return false;
            for (const auto& file : section.rows) {
                if (!each(i++, file)) return false;
            }
        }
        if (!each(i++, Row(DropRow{dropHighlighted}))) return false;
        if (!finished.empty()) {
            if (!each(i++, Row(SavedHeader{finishedCount}))) return false;
            for (const auto& record : finished) {
                if (!each(i++, record)) return false;
            }
        }
        return true;
    };
    const auto sameAt = [&](std::size_t i, const auto& value) {
        const Row& current = rows_[i];
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, Row>) {
            return sameRow(current, value);
        } else {
            const auto* held = std::get_if<Value>(&current);
            return held != nullptr && held->id == value.id;
        }
    };
    insertNewSavedRecords(count, finished);
    if (count == rows_.size() && visit([&](std::size_t i, const auto& value) { return sameAt(i, value); })) {
        int first = -1;
        bool relayout = false;
        bool runHeight = false;
        visit([&](std::size_t i, const auto& value) {
            const auto flush = [&] {
                if (first < 0) return;
                changed(first, static_cast<int>(i) - 1, runHeight);
                first = -1;
                runHeight = false;
            };
            Row& current = rows_[i];
            const bool equal = [&] {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, Row>) {
                    return current == value;
                } else {
                    return std::get<Value>(current) == value;
                }
            }();
            if (equal) {
                flush();
                return true;
            }
            Row next(value);
            const bool height = !sameHeight(current, next);
            relayout = relayout || height;
            runHeight = runHeight || height;
            current = std::move(next);
            if (first < 0) first = static_cast<int>(i);
            return true;
        });
        if (first >= 0) changed(first, static_cast<int>(rows_.size()) - 1, runHeight);
        if (relayout) {
            emit layoutAboutToBeChanged();
            emit layoutChanged();
        }
        return;
    }

    std::vector<Row> rows;
    rows.reserve(count);
    visit([&](std::size_t, const auto& value) {
        rows.emplace_back(value);
        return true;
    });
    change(std::move(rows));
}

void FileListModel::insertNewSavedRecords(std::size_t count, const std::vector<FinishedRowState>& finished) {
    // A save puts its record at the top of the saved list and leaves every other
    // row where it was: the new records are inserted there, and the rest is then
    // compared in place, rather than every row of a long queue being made again.
    if (finished.empty() || count <= rows_.size()) return;
    const std::size_t added = count - rows_.size();
    if (added >= finished.size()) return;
    const std::size_t start = count - finished.size(); // the first record's row, after the saved header
    if (start == 0 || !std::holds_alternative<SavedHeader>(rows_[start - 1])) return;
    for (std::size_t k = added; k < finished.size(); ++k) {
        const auto* held = std::get_if<FinishedRowState>(&rows_[start + k - added]);
        if (held == nullptr || held->id != finished[k].id) return;
    }
    beginInsertRows({}, static_cast<int>(start), static_cast<int>(start + added) - 1);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(start), finished.begin(),
                 finished.begin() + static_cast<std::ptrdiff_t>(added));
    heights_.insert(heights_.begin() + static_cast<std::ptrdiff_t>(start), added, 0);
    endInsertRows();
}

void FileListModel::change(std::vector<Row> rows) {
    // Each new row's place among the old rows, if it was there.
    std::unordered_map<std::string, int> oldPlaces;
    oldPlaces.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) oldPlaces.emplace(identity(rows_[i]), static_cast<int>(i));
    std::vector<int> from(rows.size(), -1);
    std::vector<int> keptFrom; // the old places of the rows that were there, in the new order
    std::vector<std::size_t> keptAt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto found = oldPlaces.find(identity(rows[i])); found != oldPlaces.end()) {
            from[i] = found->second;
            keptFrom.push_back(found->second);
            keptAt.push_back(i);
        }
    }
    // The longest run of old rows already in the new order stays; the other old
    // rows go, and come back in their new places with the new rows.
    const std::vector<bool> inOrder = longestIncreasing(keptFrom);
    std::vector<bool> stays(rows_.size(), false);
    for (std::size_t k = 0; k < keptFrom.size(); ++k) {
        if (inOrder[k]) {
            stays[static_cast<std::size_t>(keptFrom[k])] = true;
        } else {
            from[keptAt[k]] = -1;
        }
    }
    for (int end = static_cast<int>(rows_.size()); end > 0;) {
        if (stays[static_cast<std::size_t>(end - 1)]) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > 0 && !stays[static_cast<std::size_t>(begin - 1)]) --begin;
        beginRemoveRows({}, begin, end - 1);
        rows_.erase(rows_.begin() + begin, rows_.begin() + end);
        heights_.erase(heights_.begin() + begin, heights_.begin() + end);
        endRemoveRows();
        end = begin;
    }
    // rows_ now holds the staying rows in the new order: the others go in between.
    for (std::size_t i = 0; i < rows.size();) {
        if (from[i] >= 0) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < rows.size() && from[end] < 0) ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end) - 1);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(rows.begin() + i),
                     std::make_move_iterator(rows.begin() + end));
        heights_.insert(heights_.begin() + static_cast<std::ptrdiff_t>(i), end - i, 0);
        endInsertRows();
        i = end;
    }
    // The rows that stayed: told when their state changed.
    bool relayout = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (from[i] < 0 || rows_[i] == rows[i]) continue;
        const bool height = !sameHeight(rows_[i], rows[i]);
        relayout = relayout || height;
        rows_[i] = std::move(rows[i]);
        changed(static_cast<int>(i), static_cast<int>(i), height);
    }
    if (relayout) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

int FileListModel::measuredHeight(int index, int width) const {
    if (width != heightsWidth_ || index < 0 || static_cast<std::size_t>(index) >= heights_.size()) return 0;
    return heights_[static_cast<std::size_t>(index)];
}

void FileListModel::rememberHeight(int index, int width, int height) const {
    if (index < 0 || static_cast<std::size_t>(index) >= heights_.size()) return;
    if (width != heightsWidth_) {
        std::ranges::fill(heights_, 0);
        heightsWidth_ = width;
    }
    heights_[static_cast<std::size_t>(index)] = height;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& value = row(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (const auto* file = std::get_if<FileRowState>(&value)) {
            return QString::fromStdString(file->name + " \u00B7 " + file->status.pillText + " \u00B7 " +
                                          file->summary);
        }
        if (const auto* title = std::get_if<SectionTitle>(&value)) return QString::fromStdString(title->title);
        if (std::holds_alternative<DropRow>(value)) return QStringLiteral("Add more MKV files or folders");
        if (std::holds_alternative<SavedHeader>(value)) return QStringLiteral("Saved");
        if (const auto* saved = std::get_if<FinishedRowState>(&value)) {
            return QString::fromStdString(saved->fileName + " \u00B7 " + saved->summary);
        }
    }
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Row& value = row(index.row());
    if (std::holds_alternative<FileRowState>(value) || std::holds_alternative<DropRow>(value)) {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    return Qt::ItemIsEnabled;
}

int FileListModel::rowOf(const UUID& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (const auto* file = std::get_if<FileRowState>(&rows_[i]); file && file->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace tessary
