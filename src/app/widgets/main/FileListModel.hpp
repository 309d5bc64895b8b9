#pragma once

#include "presenters/main/FileListState.hpp"
#include "presenters/main/MainWindowState.hpp"

#include "model/FileQueue.hpp"

#include <QAbstractListModel>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

namespace tessary {

class TessaryModel;

// The rows of the file list's scrolling part, flattened: each section's title
// and its files' rows, the drop row, the saved header and the saved rows. It
// follows the model's queue (FileQueue) row by row and tells its view exactly
// what that changes: a new file's row inserted in its section (with the section's
// title when it is the first), a removed file's row removed (with the title when
// it was the last), a changed file's row made again alone and told only when it
// differs, and removed and inserted again only when its section, rank or name
// changed; a selection change makes two rows again. Nothing here walks the list
// for one file's change: a row is found by the order the rows keep (section key,
// rank, the collation key of the name, then queue order). The sections and their
// order are those of fileSections over the model's groupedItems(). A row's
// measured height is kept until the row changes.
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

    explicit FileListModel(QObject* parent);
    ~FileListModel() override;

    // Shows the model's queue, selection, write options and saved files, and
    // follows their changes from now on. The model outlives this list model.
    void follow(const TessaryModel& model);
    void setDropHighlighted(bool highlighted);

    // The height the row was measured at for that width, or 0 when not measured since it changed.
    [[nodiscard]] int measuredHeight(int index, int width) const;
    void rememberHeight(int index, int width, int height) const;

    [[nodiscard]] const Row& row(int index) const;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The list row of a queued file, or -1.
    [[nodiscard]] int rowOf(const UUID& id) const;
    // The row of the saved files' header, which the saved rows follow, or -1 while there is none.
    [[nodiscard]] int savedHeaderRow() const noexcept {
        return rows_.size() > dropRow_ + 1 ? static_cast<int>(dropRow_) + 1 : -1;
    }
    // The file shown as selected (the selected one, else the first queued).
    [[nodiscard]] const std::optional<UUID>& shownFile() const noexcept { return shown_; }

signals:
    // The row changed in a way that may change its height (its name's font, a
    // bar, a pill); laidOut is the height it was laid out at, 0 when not measured.
    // The view measures that row alone and moves the rows below only when it differs.
    void rowHeightMayChange(int row, int laidOut);

private:
    struct Entry;
    struct Section;
    // Where a row stands among the section titles and file rows.
    struct Place;
    [[nodiscard]] static Place placeOf(const Entry& entry);
    [[nodiscard]] std::size_t lowerBound(const Place& place) const;
    [[nodiscard]] std::size_t indexOf(const Entry& entry) const;

    void rebuild();
    void insertFiles(int first, int last);
    void removeFiles(int first, int last);
    void changeFiles(int first, int last);
    void replaceFiles(const std::vector<ReplacedFile>& replaced);
    void optionsChanged();
    void finishedChanged();
    void updateShown();

    // The entry's row made again from its file; whether its place changed.
    bool remake(Entry& entry, const QueuedFileItem& item);
    [[nodiscard]] std::unique_ptr<Entry> makeEntry(const QueuedFileItem& item, std::uint64_t order);
    // Sorts the entries by place and files them under their sections: the rows in
    // their order, a new section's title before its first file. Sections that
    // existed and got files are added to joined, when given. The one way both a
    // reset and an insertion make rows.
    [[nodiscard]] std::vector<std::unique_ptr<Entry>> fileUnderSections(std::vector<std::unique_ptr<Entry>> entries,
                                                                        std::vector<std::string>* joined);
    // Puts the entries into the list where their places are, with the titles of new sections.
    void place(std::vector<std::unique_ptr<Entry>> entries);
    // Takes the entries out of the list, with the titles of sections left empty.
    void unplace(const std::vector<Entry*>& entries);
    void retitle(const std::string& section);
    void tellChanged(std::size_t index, bool heightChanged);
    [[nodiscard]] std::size_t filePartEnd() const noexcept { return dropRow_; }

    const TessaryModel* model_ = nullptr;
    std::vector<std::unique_ptr<Entry>> rows_;
    // The drop row's index: the section titles and file rows come before it.
    std::size_t dropRow_ = 0;
    std::unordered_map<UUID, Entry*, UUIDHash> files_;
    std::map<std::string, Section> sections_;
    std::optional<UUID> shown_;
    std::optional<TagWriteOptions> options_;
    std::uint64_t nextOrder_ = 0;
    mutable int heightsWidth_ = 0;
};

} // namespace tessary
