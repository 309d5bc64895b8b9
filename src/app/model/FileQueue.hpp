#pragma once

#include "model/QueuedFileItem.hpp"
#include "model/QueuedPaths.hpp"

#include <QAbstractListModel>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessary {

// A row whose file another took the place of, with the id of the file that left it.
struct ReplacedFile {
    std::size_t row = 0;
    UUID was;
};

// The queue of files, as one list model: every change is told through Qt's own
// row signals (rows inserted, removed, their data changed, or a reset), naming
// exactly the rows it touched, and then once more as changed(), for listeners
// that only need to know that something in the queue changed. A file is found
// by id in constant time, and by what reaches it on disk through paths(), kept
// in step with every change told; nothing here walks the queue but the
// operations that are given a predicate or a whole new list. Main thread only.
class FileQueue final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FileQueue(QObject* parent = nullptr);

    [[nodiscard]] const QueuedFiles& items() const noexcept { return items_; }
    [[nodiscard]] std::size_t size() const noexcept { return items_.size(); }
    [[nodiscard]] bool empty() const noexcept { return items_.empty(); }
    [[nodiscard]] std::optional<std::size_t> rowOf(const UUID& id) const;
    // Null when the file is not queued; valid until the queue next changes.
    [[nodiscard]] const QueuedFileItem* find(const UUID& id) const;
    // The files told so far by lexical path, node and name.
    [[nodiscard]] const QueuedPaths& paths() const noexcept { return paths_; }
    // How many queued files are in that state.
    [[nodiscard]] std::size_t count(QueuedFileStatus status) const noexcept {
        return counts_[static_cast<std::size_t>(status)];
    }

    // The list afresh. When the files kept from the old list are still in their
    // order and the new ones come after them, it is told as the removals, the
    // kept rows changed and the new rows inserted; otherwise as a reset.
    void assign(QueuedFiles items);
    // The files join the end of the queue as one insertion.
    void append(std::vector<QueuedFileItem> files);
    // Makes one file at the end of the queue from args, where it stays, and
    // tells nothing yet: the files staged are told as one insertion by
    // tellStaged. Until then they are in items() alone (no row, no index, no
    // count), so their maker tells them before anything else reads the queue.
    template <class... Args> QueuedFileItem& stage(Args&&... args) {
        QueuedFileItem& file = items_.emplace_back(std::forward<Args>(args)...);
        ++staged_;
        return file;
    }
    // The staged files as one insertion; false when there were none.
    bool tellStaged();
    [[nodiscard]] std::size_t stagedCount() const noexcept { return staged_; }
    // Changes the file with that id, told as its row; false, and nothing
    // changed, when it is not queued.
    bool change(const UUID& id, const std::function<void(QueuedFileItem&)>& change);
    // Tells the rows of files already changed in place (through the owner's
    // storage()), in one operation. Rows may repeat and come in any order.
    void changed(std::vector<std::size_t> rows);
    void changed(std::size_t row) { changed(std::vector{row}); }
    // Runs change over every file; the files it returns true for are told changed.
    void changeEach(const std::function<bool(QueuedFileItem&)>& change);
    // Takes out the file with that id, told as its row; false when it is not queued.
    bool remove(const UUID& id);
    // Puts each file (an id of its own) in the row of the queued file with the
    // id paired with it, in its place, as one change: told as filesReplaced
    // (for the views, which know their files by id), then as those rows
    // changed. The files that left are returned; a pair whose file is not
    // queued is left out. Costs the rows it touches, not the queue's length.
    std::vector<QueuedFileItem> replace(std::vector<std::pair<UUID, QueuedFileItem>> files);

    // The files for their owner to change in place; each change is then told
    // with changed(). Ids are never changed, nor files added or taken out, here.
    [[nodiscard]] QueuedFiles& storage() noexcept { return items_; }

    // The file's name on DisplayRole; the views read the files themselves.
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

signals:
    // The rows whose files others took the place of, with the queue already as it
    // now stands; their rows are told changed right after.
    void filesReplaced(const std::vector<ReplacedFile>& replaced);
    // After the row signals of each operation above.
    void queueChanged();

private:
    void indexFrom(std::size_t first);
    // Takes out the file at that row, told as its row's removal.
    void takeOut(std::size_t row);
    void recount();
    void tellRows(std::vector<std::size_t> rows);

    QueuedFiles items_;
    // The files at the end of items_ made by stage() and not told yet.
    std::size_t staged_ = 0;
    std::unordered_map<UUID, std::size_t, UUIDHash> rows_;
    QueuedPaths paths_;
    // Each file's status as counted, so that a change told after it was made
    // moves its count from the old status to the new.
    std::vector<QueuedFileStatus> counted_;
    std::array<std::size_t, 5> counts_{};
};

} // namespace tessary
