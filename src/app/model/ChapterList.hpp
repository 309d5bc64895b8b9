#pragma once

#include "model/EditableChapterRow.hpp"
#include "model/SharedMatroskaFile.hpp"

#include "Matroska/MatroskaChapters.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The chapters the inspector lists for a file: the first edition as the pending
// import leaves it, each name trimmed once. The model makes one for the last
// file asked about and shares it, never changed, so that a view can keep it and
// make any row of the list when it needs it, without a copy of the chapters
// and without the other rows. Main thread only (the tidy places are worked out
// on first use), except for a list made on a worker that calls
// workOutTidyPlaces() there before handing it over.
class ChapterList {
public:
    // The hand-typed names of a file, by chapter index (QueuedFileItem::chapterNameEdits).
    using NameEdits = std::map<std::int64_t, std::string>;

    // The chapters of the file's first edition, shared with whoever keeps the
    // editions (no copy of them), or, when an import made them, `imported`.
    // `nested`: whether any chapter of the file's editions holds chapters.
    ChapterList(std::shared_ptr<const std::vector<ChapterEdition>> editions,
                std::optional<std::vector<ChapterAtom>> imported, bool nested);
    ChapterList(const ChapterList&) = delete;
    ChapterList& operator=(const ChapterList&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return atoms_->size(); }
    [[nodiscard]] bool empty() const noexcept { return atoms_->empty(); }
    [[nodiscard]] const std::vector<ChapterAtom>& atoms() const noexcept { return *atoms_; }
    [[nodiscard]] bool hasNestedChapters() const noexcept { return nested_; }

    // Row `index` (0 ≤ index < size()) with the file's typed names.
    [[nodiscard]] EditableChapterRow row(std::int64_t index, const NameEdits& edits) const;
    // Every row, in order.
    [[nodiscard]] std::vector<EditableChapterRow> rows(const NameEdits& edits) const;
    // How many rows are hand-edited; walks the typed names only, makes no row.
    [[nodiscard]] std::int64_t handEditedCount(const NameEdits& edits) const;
    // The indexes a tidy would change, ascending: the generic names that are not
    // their tidy name yet, without those that have a typed name. Nothing for a
    // file with nested chapters.
    [[nodiscard]] std::vector<std::int64_t> placesToTidy(const NameEdits& edits) const;
    // The number of placesToTidy, without listing them: walks the typed names only
    // once the generic places are known.
    [[nodiscard]] std::size_t tidyCount(const NameEdits& edits) const;

    // Works the tidy places out now, so that later calls only read them.
    void workOutTidyPlaces() const { (void)genericPlaces(); }
    // Whether the list reads these editions (and no import).
    [[nodiscard]] bool reads(const std::vector<ChapterEdition>& editions) const noexcept {
        return editions_.get() == &editions && atoms_ != &imported_;
    }

    // The name without white space and line breaks around it; the list's rule.
    [[nodiscard]] static std::string trimmed(std::string_view text);

    bool operator==(const ChapterList& other) const { return nested_ == other.nested_ && atoms() == other.atoms(); }
    // Whether both hold the same chapters, as == tells; at once when a worker
    // compared them already (compareWithEarlier).
    [[nodiscard]] bool sameChapters(const ChapterList& other) const;
    // Compares this list, before it is shared, with the file's list before it, so
    // that the main thread need not: a file of 100,000 chapters read back after
    // a save would hold the window for milliseconds.
    void compareWithEarlier(const ChapterList& earlier);

private:
    [[nodiscard]] const std::vector<std::int64_t>& genericPlaces() const;
    // The name a save writes for a text at `index`: trimmed, or the tidy name when blank.
    [[nodiscard]] static std::string effectiveName(std::int64_t index, std::string_view text);

    std::shared_ptr<const std::vector<ChapterEdition>> editions_;
    std::vector<ChapterAtom> imported_;
    const std::vector<ChapterAtom>* atoms_; // imported_ or the first edition's
    bool nested_;
    mutable std::optional<std::vector<std::int64_t>> genericPlaces_;
    // Lists known to hold the same chapters share a number; a list made without
    // that knowledge has one of its own.
    std::uint64_t contentNumber_;
    // The number of the earlier list it was found to differ from; 0: none.
    std::uint64_t differsFrom_ = 0;
};

// A parsed structure shared, with the list of its own chapters, their tidy places
// and its plain planned renames worked out: for the worker that read it, so that
// showing or counting a file of 100,000 chapters does not walk them on the main thread.
// `earlier`: the file's structure before this one (read back after a save), whose
// list this one is compared with there.
[[nodiscard]] SharedMatroskaFile withChapterList(MatroskaFile file, const SharedMatroskaFile& earlier = {});

} // namespace tessary
