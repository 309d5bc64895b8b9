#include "widgets/main/FileListModel.hpp"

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

} // namespace

void FileListModel::apply(const std::vector<FileSectionState>& sections, bool dropHighlighted,
                          const std::vector<FinishedRowState>& finished, const std::string& finishedCount) {
    std::vector<Row> rows;
    std::size_t count = 1 + finished.size() + (finished.empty() ? 0 : 1);
    for (const auto& section : sections) count += 1 + section.rows.size();
    rows.reserve(count);
    for (const auto& section : sections) {
        rows.emplace_back(SectionTitle{section.id, section.title});
        for (const auto& file : section.rows) rows.emplace_back(file);
    }
    rows.emplace_back(DropRow{dropHighlighted});
    if (!finished.empty()) {
        rows.emplace_back(SavedHeader{finishedCount});
        for (const auto& record : finished) rows.emplace_back(record);
    }

    const bool sameShape = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(), sameRow);
    if (!sameShape) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Only the rows that changed are told, in runs.
    int first = -1;
    for (std::size_t i = 0; i <= rows.size(); ++i) {
        const bool changed = i < rows.size() && !(rows[i] == rows_[i]);
        if (changed) {
            rows_[i] = std::move(rows[i]);
            if (first < 0) first = static_cast<int>(i);
        } else if (first >= 0) {
            emit dataChanged(index(first), index(static_cast<int>(i) - 1));
            first = -1;
        }
    }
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
