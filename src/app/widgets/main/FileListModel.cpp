/*
 * Keeps a flat Qt list model in step with a file queue: the signals connected in follow() lead to
 * handlers that change the rows and tell the view. rows_ owns the entries, while files_ and
 * sections_ hold raw pointers to them, so the three are changed together. The rows before dropRow_
 * stay sorted by Place, so a row is found by binary search and its index is not stored. New files
 * pass through makeEntry and fileUnderSections, and they leave through unplace or, for the whole
 * queue at once, in removeFiles. follow() has to come first, because the handlers read model_ and
 * options_.
 */
#include "widgets/main/FileListModel.hpp"

#include "presenters/design/Formatting.hpp"

#include "model/SystemLocale.hpp"
#include "model/TessaryModel.hpp"

#include "Platform/Locale.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

namespace tessary {

// One row of the list. A file row keeps what places it besides its state.
struct FileListModel::Entry {
    // Its section and rank are part of the row's place, so they may not change while the entry
    // stands in rows_; remake checks for that.
    Row row;
    std::string sortKey;      // of fileName, in the user's collation
    std::string fileName;     // as the queue sorts it
    std::string sectionTitle; // the title this file gives its section when it is the section's first
    // Breaks ties between equal sort keys, so no two file rows share a place, and decides which
    // file names the section.
    std::uint64_t order = 0;  // the file's place in the queue, as an ever-rising number
    // Mutable because a view that holds the model as const stores its measurements through
    // rememberHeight.
    mutable int height = 0;   // at heightsWidth_, 0 when not measured since the row changed
};

// Owns nothing: the title and the files are entries held by rows_. The pointers survive
// insertions, since the vector moves its unique_ptrs and not the entries.
struct FileListModel::Section {
    Entry* title = nullptr;
    // By queue order: the first file names the section, as in groupedItems().
    std::map<std::uint64_t, Entry*> files;
};

// The views point into the entry it was made from, so a Place must not outlive that entry or a
// change of its strings.
struct FileListModel::Place {
    std::string_view section;
    int rank = 0; // a title comes before its section's files
    std::string_view sortKey;
    std::uint64_t order = 0;

    // Compares the members in the order they are declared, so reordering them would reorder the
    // list.
    auto operator<=>(const Place&) const = default;
};

namespace {

// Whether the row keeps its height: what wraps its name or adds a line is unchanged.
bool sameHeight(const FileListModel::Row& a, const FileListModel::Row& b) {
    // Only the presence of a progress bar counts, not how far it has come: a bar that merely
    // advances keeps the row's height and costs no new measurement.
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

std::string savedCountText(std::size_t count) {
    return design::groupedFormatter().countText(static_cast<std::int64_t>(count));
}

} // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

// Defined here, where Entry and Section are complete; the header only declares them, and the
// unique_ptrs in rows_ need the full type to delete it.
FileListModel::~FileListModel() = default;

// Takes section titles and file rows only; std::get throws for the drop row and the saved rows,
// which is why searches stop at dropRow_.
FileListModel::Place FileListModel::placeOf(const Entry& entry) {
    if (const auto* title = std::get_if<SectionTitle>(&entry.row)) {
        // The lowest int puts the title ahead of its files whatever their kindRank is.
        return {.section = title->id, .rank = std::numeric_limits<int>::min(), .sortKey = {}, .order = 0};
    }
    const auto& file = std::get<FileRowState>(entry.row);
    return {.section = file.sectionID, .rank = file.kindRank, .sortKey = entry.sortKey, .order = entry.order};
}

// The first row before the drop row that does not come before the place, or dropRow_ when there is
// none. It relies on the rows being sorted, so it must not be called halfway through a change of
// rows_.
std::size_t FileListModel::lowerBound(const Place& place) const {
    const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(dropRow_);
    return static_cast<std::size_t>(
        std::partition_point(rows_.begin(), end, [&](const auto& entry) { return placeOf(*entry) < place; }) -
        rows_.begin());
}

// Exact only for an entry that is in rows_; for another one it gives the index where it would be
// inserted.
std::size_t FileListModel::indexOf(const Entry& entry) const { return lowerBound(placeOf(entry)); }

const FileListModel::Row& FileListModel::row(int index) const { return rows_[static_cast<std::size_t>(index)]->row; }

// May be called again with another model: the old connections are cut first, so that no handler
// runs for a model no longer shown.
void FileListModel::follow(const TessaryModel& model) {
    if (model_ != nullptr) disconnect(model_, nullptr, this, nullptr);
    if (model_ != nullptr) disconnect(&model_->queue(), nullptr, this, nullptr);
    model_ = &model;
    const FileQueue* queue = &model.queue();
    connect(queue, &FileQueue::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        insertFiles(first, last);
    });
    // Told before the removal, because removeFiles reads the ids of the files from the queue's
    // items, where they must still be.
    connect(queue, &FileQueue::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeFiles(first, last); });
    // The shown file is settled only after the removal, when the first remaining item can stand in
    // for a selected file that has gone.
    connect(queue, &FileQueue::rowsRemoved, this, &FileListModel::updateShown);
    connect(queue, &FileQueue::filesReplaced, this, &FileListModel::replaceFiles);
    connect(queue, &FileQueue::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) { changeFiles(top.row(), bottom.row()); });
    connect(queue, &FileQueue::modelReset, this, &FileListModel::rebuild);
    connect(&model, &TessaryModel::selectionChanged, this, &FileListModel::updateShown);
    connect(&model, &TessaryModel::settingsChanged, this, &FileListModel::optionsChanged);
    connect(&model, &TessaryModel::finishedChanged, this, &FileListModel::finishedChanged);
    rebuild();
}

// Reads shown_ and dereferences options_, so both must be up to date before the call.
std::unique_ptr<FileListModel::Entry> FileListModel::makeEntry(const QueuedFileItem& item, std::uint64_t order) {
    auto entry = std::make_unique<Entry>();
    entry->row = fileRowState(item, shown_ == item.id, *options_, item.groupKey());
    entry->fileName = item.url.filename().string();
    entry->sortKey = SystemLocale::fileNameCollator().sortKey(entry->fileName);
    entry->sectionTitle = item.groupDisplayTitle();
    entry->order = order;
    return entry;
}

void FileListModel::rebuild() {
    beginResetModel();
    // The highlight is carried over the reset. On the first call rows_ is empty, so the bounds
    // check fails and the drop row starts without it.
    const bool dropHighlighted = dropRow_ < rows_.size() && std::get<DropRow>(rows_[dropRow_]->row).highlighted;
    rows_.clear();
    files_.clear();
    sections_.clear();
    // Options and shown file are set before any entry is made, since makeEntry builds each row's
    // state from them.
    options_ = model_->settings().writeOptions();
    const auto& items = model_->items();
    const QueuedFileItem* shown = model_->selectedID() ? model_->queue().find(*model_->selectedID()) : nullptr;
    if (shown == nullptr && !items.empty()) shown = &items.front();
    shown_ = shown ? std::optional(shown->id) : std::nullopt;
    std::vector<std::unique_ptr<Entry>> entries;
    entries.reserve(items.size());
    // The counter is never set back, so an order is not handed out twice, even across resets.
    for (const auto& item : items) entries.push_back(makeEntry(item, nextOrder_++));
    rows_ = fileUnderSections(std::move(entries), nullptr);
    dropRow_ = rows_.size();
    auto drop = std::make_unique<Entry>();
    drop->row = DropRow{dropHighlighted};
    rows_.push_back(std::move(drop));
    const auto& finished = model_->finished();
    if (!finished.empty()) {
        auto header = std::make_unique<Entry>();
        header->row = SavedHeader{savedCountText(finished.size())};
        rows_.push_back(std::move(header));
        for (auto& record : finishedRows(finished, std::nullopt)) {
            auto saved = std::make_unique<Entry>();
            saved->row = std::move(record);
            rows_.push_back(std::move(saved));
        }
    }
    endResetModel();
}

// Updates files_ and sections_ at once, but leaves the rows to the caller, who must put them into
// rows_. Until then the maps know files that the list does not have.
std::vector<std::unique_ptr<FileListModel::Entry>>
FileListModel::fileUnderSections(std::vector<std::unique_ptr<Entry>> entries, std::vector<std::string>* joined) {
    // Sorting swaps the pointers only; the strings that the Places view stay where they are.
    std::ranges::sort(entries, [](const auto& a, const auto& b) { return placeOf(*a) < placeOf(*b); });
    std::vector<std::unique_ptr<Entry>> rows;
    rows.reserve(entries.size() + 2);
    std::vector<Section*> made;
    for (auto& entry : entries) {
        const auto& row = std::get<FileRowState>(entry->row);
        auto [found, inserted] = sections_.try_emplace(row.sectionID);
        Section& section = found->second;
        if (inserted) {
            auto title = std::make_unique<Entry>();
            // The title text stays empty until all files are filed. The section id is enough for
            // sorting the row.
            title->row = SectionTitle{row.sectionID, {}};
            section.title = title.get();
            made.push_back(&section);
            rows.push_back(std::move(title));
        } else if (joined != nullptr) {
            // Adds the section once per file, so the key may repeat; the second retitle then finds
            // nothing to change.
            joined->push_back(row.sectionID);
        }
        section.files.emplace(entry->order, entry.get());
        files_.insert_or_assign(row.id, entry.get());
        rows.push_back(std::move(entry));
    }
    // A section is named by its first file in queue order, as in groupedItems().
    for (Section* section : made) {
        // The rows are sorted by name, so the first one need not be first in the queue: with
        // "a.mkv" at order 7 and "b.mkv" at order 5, the row of "a.mkv" comes first but "b.mkv"
        // names the section.
        std::get<SectionTitle>(section->title->row).title = section->files.begin()->second->sectionTitle;
    }
    return rows;
}

void FileListModel::place(std::vector<std::unique_ptr<Entry>> entries) {
    std::vector<std::string> joined; // sections that existed and got files
    std::vector<std::unique_ptr<Entry>> adding = fileUnderSections(std::move(entries), &joined);
    // Rows that fall into one gap between the rows there go in as one insertion.
    std::size_t start = 0;
    // Say dropRow_ is 3 and a last section comes with a title and two files: all three have lower
    // bound 3, so they go in as rows 3 to 5 and dropRow_ becomes 6. Each later run is searched in
    // the list as it stands after the insertions before it.
    while (start < adding.size()) {
        const std::size_t at = lowerBound(placeOf(*adding[start]));
        std::size_t end = start + 1;
        while (end < adding.size() && lowerBound(placeOf(*adding[end])) == at) ++end;
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + end - start) - 1);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                     std::make_move_iterator(adding.begin() + static_cast<std::ptrdiff_t>(start)),
                     std::make_move_iterator(adding.begin() + static_cast<std::ptrdiff_t>(end)));
        // Moved before endInsertRows, so that a listener to the insertion already finds the drop
        // row at its new index.
        dropRow_ += end - start;
        endInsertRows();
        start = end;
    }
    // A file earlier in the queue than a section's first names it now.
    for (const auto& section : joined) retitle(section);
}

// Destroys the entries, so the caller's pointers dangle afterwards; anything still needed from
// them must be read before.
void FileListModel::unplace(const std::vector<Entry*>& entries) {
    std::vector<std::size_t> going;
    going.reserve(entries.size() + 1);
    std::vector<std::string> left; // sections that keep files
    // All indices are taken while the rows are still complete and sorted; the erasing starts only
    // after the last search.
    for (Entry* entry : entries) going.push_back(indexOf(*entry));
    for (Entry* entry : entries) {
        const auto& file = std::get<FileRowState>(entry->row);
        const auto section = sections_.find(file.sectionID);
        section->second.files.erase(entry->order);
        files_.erase(file.id);
        if (section->second.files.empty()) {
            // The title's index is looked up before the section is erased, since the section holds
            // the only pointer that leads to it.
            going.push_back(indexOf(*section->second.title));
            sections_.erase(section);
        } else {
            left.push_back(file.sectionID);
        }
    }
    std::ranges::sort(going);
    // From the last run back, so that each range is still where it was.
    for (std::size_t end = going.size(); end > 0;) {
        // With going {2, 3, 6}, row 6 is removed first and then rows 2 to 3; going forward
        // instead, row 6 would have moved to 4 by its turn.
        std::size_t begin = end - 1;
        while (begin > 0 && going[begin - 1] + 1 == going[begin]) --begin;
        const std::size_t first = going[begin];
        const std::size_t last = going[end - 1];
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                    rows_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        dropRow_ -= last - first + 1;
        endRemoveRows();
        end = begin;
    }
    for (const auto& section : left) {
        // A section noted here may have lost its last file later in the same loop, and at() in
        // retitle would throw for it.
        if (sections_.contains(section)) retitle(section);
    }
}

// The section must exist and hold at least one file. Its title row must be in rows_ already, as
// its index is searched for.
void FileListModel::retitle(const std::string& key) {
    const Section& section = sections_.at(key);
    auto& title = std::get<SectionTitle>(section.title->row);
    const std::string& now = section.files.begin()->second->sectionTitle;
    if (title.title == now) return;
    title.title = now;
    tellChanged(indexOf(*section.title), false);
}

void FileListModel::tellChanged(std::size_t index, bool heightChanged) {
    // The old height is cleared before dataChanged, so a view that asks during that signal
    // measures anew. It is then passed on as laidOut, which lets the view compare the two.
    const int laidOut = std::exchange(rows_[index]->height, 0);
    if (!heightChanged) rows_[index]->height = laidOut;
    emit dataChanged(this->index(static_cast<int>(index)), this->index(static_cast<int>(index)));
    if (heightChanged) emit rowHeightMayChange(static_cast<int>(index), laidOut);
}

void FileListModel::insertFiles(int first, int last) {
    // Comes first so that makeEntry sees the right shown file. A new file that becomes the shown
    // one has no row yet, so only the row shown before is made again here.
    updateShown();
    const auto& items = model_->items();
    std::vector<std::unique_ptr<Entry>> entries;
    entries.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        // The new files get orders above all those in the list, so in a section that exists they
        // come after its present files when it is named.
        entries.push_back(makeEntry(items[static_cast<std::size_t>(row)], nextOrder_++));
    }
    place(std::move(entries));
}

void FileListModel::removeFiles(int first, int last) {
    const auto& items = model_->items();
    std::vector<Entry*> going;
    going.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        if (const auto found = files_.find(items[static_cast<std::size_t>(row)].id); found != files_.end()) {
            going.push_back(found->second);
        }
    }
    // Going section by section would tell the view of a removal per run of rows; here the titles
    // and files go as one range.
    if (static_cast<std::size_t>(last - first + 1) == items.size()) {
        // The whole queue: one removal of every section.
        if (dropRow_ > 0) {
            beginRemoveRows({}, 0, static_cast<int>(dropRow_) - 1);
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(dropRow_));
            files_.clear();
            sections_.clear();
            dropRow_ = 0;
            endRemoveRows();
        }
        return;
    }
    unplace(going);
}

// Returns true, with the entry untouched, when the row would belong elsewhere: changing the key of
// a row in place would break the order that lowerBound searches by.
bool FileListModel::remake(Entry& entry, const QueuedFileItem& item) {
    FileRowState next = fileRowState(item, shown_ == item.id, *options_, item.groupKey());
    auto& current = std::get<FileRowState>(entry.row);
    std::string fileName = item.url.filename().string();
    if (next.sectionID != current.sectionID || next.kindRank != current.kindRank || fileName != entry.fileName) {
        return true;
    }
    std::string sectionTitle = item.groupDisplayTitle();
    // Checked before the rows are compared, because this title is not part of the row's state: it
    // can change while the row stays equal.
    if (sectionTitle != entry.sectionTitle) {
        entry.sectionTitle = std::move(sectionTitle);
        retitle(current.sectionID);
    }
    if (next == current) return false;
    // Compared before next is moved into the row, as the old state is gone afterwards.
    const bool height = !sameHeight(entry.row, Row(next));
    current = std::move(next);
    tellChanged(indexOf(entry), height);
    return false;
}

void FileListModel::changeFiles(int first, int last) {
    const auto& items = model_->items();
    std::vector<Entry*> moving;
    // Runs parallel to moving: moved[k] is the queue's item for the entry moving[k].
    std::vector<const QueuedFileItem*> moved;
    for (int row = first; row <= last; ++row) {
        const QueuedFileItem& item = items[static_cast<std::size_t>(row)];
        const auto found = files_.find(item.id);
        if (found == files_.end()) continue;
        if (remake(*found->second, item)) {
            moving.push_back(found->second);
            moved.push_back(&item);
        }
    }
    if (moving.empty()) return;
    // Another section, rank or name: taken out, and put in again where it now belongs.
    std::vector<std::uint64_t> orders;
    orders.reserve(moving.size());
    // The orders are saved because unplace frees the entries. With its old order a renamed file
    // keeps its rank in the queue, and so its claim to name a section.
    for (const Entry* entry : moving) orders.push_back(entry->order);
    unplace(moving); // the entries are gone with their rows
    std::vector<std::unique_ptr<Entry>> entries;
    entries.reserve(moved.size());
    for (std::size_t k = 0; k < moved.size(); ++k) entries.push_back(makeEntry(*moved[k], orders[k]));
    place(std::move(entries));
}

// Each new file takes over the row of the file whose place it took, and is shown
// where that one was; the change of its row told next makes the row again.
void FileListModel::replaceFiles(const std::vector<ReplacedFile>& replaced) {
    const auto& items = model_->items();
    for (const auto& [row, was] : replaced) {
        const auto found = files_.find(was);
        if (found == files_.end()) continue;
        Entry* entry = found->second;
        files_.erase(found);
        const UUID& now = items[row].id;
        // The id plays no part in a row's place, so it can be swapped without moving the row.
        std::get<FileRowState>(entry->row).id = now;
        files_.insert_or_assign(now, entry);
        if (shown_ == was) shown_ = now;
    }
}

// Falls back to the first queued file when nothing is selected or the selected id is not in the
// queue, and to none when the queue is empty.
void FileListModel::updateShown() {
    const QueuedFileItem* shown = model_->selectedID() ? model_->queue().find(*model_->selectedID()) : nullptr;
    if (shown == nullptr && !model_->items().empty()) shown = &model_->items().front();
    const std::optional<UUID> next = shown ? std::optional(shown->id) : std::nullopt;
    if (next == shown_) return;
    // shown_ is changed before the rows are made again, since remake reads it to decide which one
    // is selected.
    const std::optional<UUID> previous = std::exchange(shown_, next);
    for (const auto& id : {previous, next}) {
        if (!id) continue;
        const auto found = files_.find(*id);
        const QueuedFileItem* item = model_->queue().find(*id);
        // The previous file may have left the queue, and the next may not have its row yet; both
        // are passed over.
        if (found == files_.end() || item == nullptr) continue;
        remake(*found->second, *item);
    }
}

void FileListModel::optionsChanged() {
    const TagWriteOptions options = model_->settings().writeOptions();
    if (options_ == options) return;
    options_ = options;
    // The options reach every status line; a row's place stays.
    bool relayout = false;
    for (std::size_t index = 0; index < dropRow_; ++index) {
        Entry& entry = *rows_[index];
        auto* file = std::get_if<FileRowState>(&entry.row);
        if (file == nullptr) continue;
        const QueuedFileItem* item = model_->queue().find(file->id);
        if (item == nullptr) continue;
        // The row's own section id is passed back in, so the new state cannot land in another
        // section.
        FileRowState next = fileRowState(*item, shown_ == item->id, options, file->sectionID);
        if (next == *file) continue;
        if (!sameHeight(entry.row, Row(next))) {
            entry.height = 0;
            relayout = true;
        }
        *file = std::move(next);
    }
    // One signal spans all titles and files, where a signal for each row would grow with the list.
    if (dropRow_ > 0) emit dataChanged(index(0), index(static_cast<int>(dropRow_) - 1));
    if (relayout) {
        // Every row may have another height: the list measures them all again.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

void FileListModel::finishedChanged() {
    const auto& finished = model_->finished();
    // Only the saved part follows the drop row: the header at dropRow_ + 1 and the records from
    // dropRow_ + 2 on.
    const bool hasHeader = rows_.size() > dropRow_ + 1;
    const std::size_t firstSaved = dropRow_ + 2;
    const std::size_t kept = hasHeader ? rows_.size() - firstSaved : 0;
    // A save only puts records in at the top, each with an id of its own, and any
    // other change makes the list anew: the two ends of the rows kept tell whether
    // they are still the records' tail, without a walk that grows with the list.
    const auto keptAt = [&](std::size_t k) { return std::get<FinishedRowState>(rows_[firstSaved + k]->row).id; };
    // With two rows kept and three records now, the kept rows must match finished[1] and
    // finished[2], so one record is new. The size test comes first, as finished.size() - kept
    // would wrap around when records were taken away.
    const bool grewAtTop = kept <= finished.size() &&
                           (kept == 0 || (keptAt(0) == finished[finished.size() - kept].id &&
                                          keptAt(kept - 1) == finished.back().id));
    const auto makeRows = [](std::span<const FinishedTagRecord> records) {
        std::vector<std::unique_ptr<Entry>> made;
        for (auto& record : finishedRows(records, std::nullopt)) {
            auto saved = std::make_unique<Entry>();
            saved->row = std::move(record);
            made.push_back(std::move(saved));
        }
        return made;
    };
    if (grewAtTop && hasHeader) {
        // A save puts its record at the top; the records below stay where they are.
        const std::size_t added = finished.size() - kept;
        if (added == 0) return;
        auto made = makeRows(std::span(finished).first(added));
        // With dropRow_ at 4 and one new record, the new row is 6: right below the header at 5,
        // with the older records pushed down.
        beginInsertRows({}, static_cast<int>(firstSaved), static_cast<int>(firstSaved + added) - 1);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(firstSaved), std::make_move_iterator(made.begin()),
                     std::make_move_iterator(made.end()));
        endInsertRows();
        std::get<SavedHeader>(rows_[dropRow_ + 1]->row).countText = savedCountText(finished.size());
        tellChanged(dropRow_ + 1, false);
        return;
    }
    // Any other change is made as from scratch.
    if (hasHeader) {
        beginRemoveRows({}, static_cast<int>(dropRow_) + 1, static_cast<int>(rows_.size()) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(dropRow_) + 1, rows_.end());
        endRemoveRows();
    }
    if (finished.empty()) return;
    auto made = makeRows(finished);
    auto header = std::make_unique<Entry>();
    header->row = SavedHeader{savedCountText(finished.size())};
    made.insert(made.begin(), std::move(header));
    // made already includes the header, so two records give three rows: with dropRow_ at 4 they
    // are rows 5 to 7.
    beginInsertRows({}, static_cast<int>(dropRow_) + 1, static_cast<int>(dropRow_ + made.size()));
    rows_.insert(rows_.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    endInsertRows();
}

void FileListModel::setDropHighlighted(bool highlighted) {
    // Before follow() has built the rows there is no drop row to highlight.
    if (dropRow_ >= rows_.size()) return;
    auto& drop = std::get<DropRow>(rows_[dropRow_]->row);
    if (drop.highlighted == highlighted) return;
    drop.highlighted = highlighted;
    tellChanged(dropRow_, false);
}

// Heights are kept for one width at a time, so a question about another width gets 0, the same
// answer as for a row not yet measured.
int FileListModel::measuredHeight(int index, int width) const {
    if (width != heightsWidth_ || index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return 0;
    return rows_[static_cast<std::size_t>(index)]->height;
}

void FileListModel::rememberHeight(int index, int width, int height) const {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
    if (width != heightsWidth_) {
        // The first height for a new width drops all the old ones, or heights of two widths would
        // be mixed under one heightsWidth_.
        for (const auto& entry : rows_) entry->height = 0;
        heightsWidth_ = width;
    }
    rows_[static_cast<std::size_t>(index)]->height = height;
}

// Screen readers and the display role get the same line; other roles get an empty value, and so
// does a row outside the list.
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
    // Section titles, the saved header and the saved rows are enabled but cannot become the
    // selection.
    return Qt::ItemIsEnabled;
}

int FileListModel::rowOf(const UUID& id) const {
    const auto found = files_.find(id);
    if (found == files_.end()) return -1;
    // A listener of one insertion may ask for a file whose row comes with the next.
    const std::size_t index = indexOf(*found->second);
    // files_ is filled before the rows go in, so the index may point to where the row will be.
    // Only finding this very entry there proves that it has arrived; the bound is checked first to
    // keep the drop row and the end of rows_ out.
    return index < dropRow_ && rows_[index].get() == found->second ? static_cast<int>(index) : -1;
}

} // namespace tessary
