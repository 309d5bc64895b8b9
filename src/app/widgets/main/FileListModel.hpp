#pragma once

#include "presenters/main/FileListState.hpp"
#include "presenters/main/MainWindowState.hpp"

#include <QAbstractListModel>

#include <optional>
#include <variant>

namespace tessary {

// The rows of the file list's scrolling part, flattened: section titles, file
// rows, the drop row, the saved header and the saved rows. A change that keeps
// the rows' kinds and ids re-applies only the rows whose state differs.
class FileListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    struct SectionTitle {
        std::string id;
        std::string title;
        bool operator==(const SectionTitle&) const = default;
    };
    struct DropRow {
        bool highlighted = false;
        bool operator==(const DropRow&) const = default;
    };
    struct SavedHeader {
        std::string countText;
        bool operator==(const SavedHeader&) const = default;
    };
    using Row = std::variant<SectionTitle, FileRowState, DropRow, SavedHeader, FinishedRowState>;

    explicit FileListModel(QObject* parent) : QAbstractListModel(parent) {}

    // Re-applies the whole list; rows that are equal are left alone.
    void apply(const std::vector<FileSectionState>& sections, bool dropHighlighted,
               const std::vector<FinishedRowState>& finished, const std::string& finishedCount);

    [[nodiscard]] const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The list row of a queued file, or -1.
    [[nodiscard]] int rowOf(const UUID& id) const;

private:
    std::vector<Row> rows_;
};

} // namespace tessary
