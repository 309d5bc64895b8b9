#pragma once

#include "presenters/main/FileListState.hpp"
#include "presenters/main/MainWindowState.hpp"

#include <QAbstractListModel>

#include <optional>
#include <variant>

namespace tessary {

// The rows of the file list's scrolling part, flattened: section titles, file
// rows, the drop row, the saved header and the saved rows. A change tells the
// view only what differs: the rows whose state changed, and the rows that came,
// went or moved (as removed and inserted again), never a reset of the whole
// list. The rows' heights are kept, so that laying the list out again measures
// only rows that changed.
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

    // The height the row was measured at for that width, or 0 when not measured since it changed.
    [[nodiscard]] int measuredHeight(int index, int width) const;
    void rememberHeight(int index, int width, int height) const;

    [[nodiscard]] const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Re-applies one file's row in place; false when the file has no row or the
    // change moves it (another section, name or rank), which needs apply().
    bool replaceFileRow(const FileRowState& row);
    // The list row of a queued file, or -1.
    [[nodiscard]] int rowOf(const UUID& id) const;

private:
    // Inserts the records a save put at the top of the saved list, when that is all that changed there.
    void insertNewSavedRecords(std::size_t count, const std::vector<FinishedRowState>& finished);
    // Makes rows_ the rows given, told as removals, insertions and changes.
    void change(std::vector<Row> rows);
    // Tells the rows from first to last changed; whether one of them changed its height.
    void changed(int first, int last, bool heightChanged);

    std::vector<Row> rows_;
    // Parallel to rows_: each row's height at heightsWidth_, 0 when not measured.
    mutable std::vector<int> heights_;
    mutable int heightsWidth_ = 0;
};

} // namespace tessary
