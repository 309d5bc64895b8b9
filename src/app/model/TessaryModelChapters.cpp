// Chapter names and chapter-file imports of queued files, held until a save.
#include "model/TessaryModel.hpp"

#include "model/FileDuration.hpp"

#include "Chapters/ChapterFileParser.hpp"
#include "Chapters/ChapterNames.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Text.hpp"

#include <QPointer>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace tessary {

namespace {

// Only importChapters shows this text. The other methods that check hasNestedChapters, such as
// setChapterName and tidyChapterNames, return without a message.
constexpr std::string_view nestedChaptersProblem = "This file has nested chapters, so Tessary leaves its chapters alone.";
// Lower case and without the dot, because isChapterFile strips the dot and lowercases before it
// compares.
constexpr std::array<std::string_view, 3> chapterFileExtensions{"txt", "xml", "chapters"};
// Taken off a chapter file's name before it is matched to a video, in this order.
constexpr std::array<std::string_view, 4> chapterFileSuffixes{".chapters", ".chapter", "_chapters", " chapters"};

// Changes only the bytes A to Z, so UTF-8 sequences pass through whole and the result does not
// depend on the locale.
std::string asciiLowercased(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

// Judges by name alone and never touches the disk: "Film.TXT" gives ".TXT", then "txt", and
// matches. A name without an extension is refused before substr(1) could throw on an empty string.
bool isChapterFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (extension.empty()) return false;
    extension = asciiLowercased(extension.substr(1));
    return std::ranges::find(chapterFileExtensions, extension) != chapterFileExtensions.end();
}

// A name as the user reads it: invalid bytes as U+FFFD, in NFC.
std::string displayName(const std::filesystem::path& path) { return Text::nfc(path.filename().string()); }

// The reference points into the item's parsed structure, or to a shared empty list when there is
// none. It must not be kept after that structure has been replaced.
const std::vector<ChapterEdition>& editionsOf(const QueuedFileItem& item) {
    static const std::vector<ChapterEdition> none;
    return item.parsedMKV ? item.parsedMKV->chapters.editions : none;
}

// A FIFO or a device named like a chapter file would block the read or never
// end; only regular files (links followed) are opened.
void requireRegularFile(const std::filesystem::path& file) {
    // Must run before the parser opens the file. The exception ends up in importChapters, which
    // turns it into the message the user reads.
    if (FileSystemCalls::status(file, "read").kind != FileKind::regular) {
        throw FileError("read", file, std::make_error_code(std::errc::invalid_argument), "Not a regular file");
    }
}

} // namespace

void TessaryModel::setFilePicker(std::shared_ptr<FilePicker> picker) { filePicker_ = std::move(picker); }

// One nested atom in any edition is enough. A file with no parsed structure has no editions and so
// counts as not nested.
bool TessaryModel::hasNestedChapters(const QueuedFileItem& item) {
    return std::ranges::any_of(editionsOf(item), [](const ChapterEdition& edition) {
        return std::ranges::any_of(edition.atoms, &ChapterAtom::hasNestedAtoms);
    });
}

// Keeps one entry for the whole model, not one per file, so the returned reference holds only
// until a call for another item overwrites it. Names typed by hand are not part of the key: the
// callers pass chapterNameEdits to the list themselves, so typing does not rebuild the entry.
const TessaryModel::ChapterMemo& TessaryModel::chapterMemo(const QueuedFileItem& item) const {
    // A parsed structure is never changed once made, only replaced whole: the
    // same structure has the same editions, without comparing 100,000 chapters
    // on every redraw.
    const std::shared_ptr<const MatroskaFile>& file = item.parsedMKV.shared();
    // The structure is compared by pointer, the import by its content. Two items without a
    // structure and with equal imports may share the entry, as both would give the same list.
    if (chapterMemo_ && chapterMemo_->file == file && chapterMemo_->chapterImport == item.chapterImport) {
        return *chapterMemo_;
    }
    // The list reads the structure's own editions: nothing is copied.
    static const auto noEditions = std::make_shared<const std::vector<ChapterEdition>>();
    // This pointer leads to the editions but shares ownership of the whole MatroskaFile, so a list
    // that is still in use stays valid after the item has got another structure.
    std::shared_ptr<const std::vector<ChapterEdition>> editions =
        file ? std::shared_ptr<const std::vector<ChapterEdition>>(file, &file->chapters.editions) : noEditions;
    std::optional<std::vector<ChapterAtom>> importedAtoms;
    // When apply gives nothing, importedAtoms stays unset and the list shows the file's own
    // chapters. When it gives zero editions, importedAtoms is set but empty, and the list has no
    // chapters. Of several editions only the first is used.
    if (item.chapterImport) {
        if (auto imported = ChapterImporter::apply(*item.chapterImport, *editions)) {
            importedAtoms.emplace(imported->empty() ? std::vector<ChapterAtom>{} : std::move(imported->front().atoms));
        }
    }
    // Without an import, the list made with the structure where it was read.
    const std::shared_ptr<const ChapterList>& made = item.parsedMKV.chapters();
    // The ready-made list serves only if no import changed the chapters and it reads these very
    // editions. Otherwise a new one is built; editions is copied into it, not moved, because the
    // memo below still needs the pointer.
    std::shared_ptr<const ChapterList> list =
        !importedAtoms && made && file && made->reads(file->chapters.editions)
            ? made
            : makeFreedOffMainThread<const ChapterList>(editions, std::move(importedAtoms), hasNestedChapters(item));
    // A new entry starts without a report. chapterImportReport fills it on demand, since it also
    // depends on the duration, which is not in the key.
    chapterMemo_ = ChapterMemo{
        .file = file,
        .chapterImport = item.chapterImport,
        .editions = std::move(editions),
        .list = std::move(list),
        .report = std::nullopt,
    };
    return *chapterMemo_;
}

// Returned as a shared pointer, so the caller's list outlives the memo entry it came from.
std::shared_ptr<const ChapterList> TessaryModel::chapterList(const QueuedFileItem& item) const {
    return chapterMemo(item).list;
}

// Typed names are not passed in here, unlike in editableChapters, so the result shows the import
// alone.
std::vector<ChapterAtom> TessaryModel::chaptersAfterImport(const QueuedFileItem& item) const {
    return chapterMemo(item).list->atoms();
}

std::vector<EditableChapterRow> TessaryModel::editableChapters(const QueuedFileItem& item) const {
    return chapterMemo(item).list->rows(item.chapterNameEdits);
}

std::vector<std::int64_t> TessaryModel::chaptersToTidy(const QueuedFileItem& item) const {
    return chapterMemo(item).list->placesToTidy(item.chapterNameEdits);
}

// Compares the imported chapters with the file's own editions, not with the list after the import.
// The result is kept along with the duration it was made for and is made again when that duration
// differs.
std::optional<ChapterImportReport> TessaryModel::chapterImportReport(const QueuedFileItem& item) const {
    if (!item.chapterImport) return std::nullopt;
    const ChapterMemo& memo = chapterMemo(item);
    const auto duration = FileDuration::nanoseconds(item);
    if (!memo.report || memo.report->first != duration) {
        // Written through the member because memo is a const view of the same entry; memo.editions
        // therefore stays valid during the call.
        chapterMemo_->report.emplace(duration, ChapterImporter::report(item.chapterImport->chapters, *memo.editions, duration));
    }
    return chapterMemo_->report->second;
}

// The picked file goes to importChapters with the id, not with the position found here. The item
// is looked up again then, and an id that has left the queue is ignored.
void TessaryModel::chooseChapterFile(const UUID& id) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    const bool queued = found != items_.end();
    if (queued && hasNestedChapters(*found)) return;
    if (!filePicker_) return;
    FilePickerRequest request{
        .title = "Import Chapters",
        .message = "Choose a chapter file: the CHAPTER01=… text format, or Matroska chapter XML.",
        .choose = FilePickerRequest::Choose::file,
        .startFolder = queued ? std::optional(found->url.parent_path()) : std::nullopt,
        .mimeTypes = {"text/plain", "application/xml", "text/*"},
        .otherTypesAllowed = true,
    };
    // The panel may answer after the queue has changed, or after the model is gone.
    QPointer<TessaryModel> self(this);
    filePicker_->pick(request, [self, id](std::optional<std::filesystem::path> chosen) {
        if (self && chosen) self->importChapters(*chosen, id);
    });
}

// Reads and parses before it changes anything: if the file cannot be used, the problem is set and
// the earlier import and typed names stay as they were.
void TessaryModel::importChapters(const std::filesystem::path& file, const UUID& id) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end()) return;
    if (hasNestedChapters(*found)) {
        setChapterImportProblem(std::string(nestedChaptersProblem));
        return;
    }
    const std::string name = displayName(file);
    std::vector<ImportedChapter> chapters;
    try {
        requireRegularFile(file);
        chapters = ChapterFileParser::parse(file);
    } catch (const std::exception& error) {
        setChapterImportProblem(name + ": " + describe(error).sentence);
        return;
    }
    // Must come before modifyItem, whose lambda moves the chapters away. The fit is measured
    // against the file's own editions, even if an earlier import is still pending.
    const auto report = ChapterImporter::report(chapters, editionsOf(*found), FileDuration::nanoseconds(*found));
    // Only a fit of NoChapters starts in replace mode; every other fit starts with names only.
    // setChapterImportReplaces can change this later.
    const bool replaces = std::holds_alternative<ChapterImportReport::Fit::NoChapters>(report.fit.value);
    modifyItem(id, [&](QueuedFileItem& item) {
        item.chapterImport = ChapterImport{.chapters = std::move(chapters),
                                           .sourceFileName = name,
                                           .mode = replaces ? ChapterImportMode::replace : ChapterImportMode::namesOnly};
        // Typed names are stored by position. Kept across an import, the name typed for position 3
        // would land on whatever chapter is now at position 3.
        item.chapterNameEdits.clear();
        item.recountChapters();
        item.readyAfterEdit();
    });
    // Reached only after a successful import, so a problem left by an earlier attempt goes away.
    setChapterImportProblem(std::nullopt);
}

// Compares names without folder, extension or case: "Film_Chapters.txt" becomes "film_chapters",
// then "film", and matches "Film.mkv". Videos of the same name in different folders are ambiguous
// and give no match.
std::optional<std::size_t> TessaryModel::videoIndex(const std::filesystem::path& chapterFile) const {
    std::string name = Text::lowercased(chapterFile.stem().string());
    // The loop does not stop at the first hit, so "film.chapter.chapters" loses ".chapters" and
    // then ".chapter". The order matters: "film.chapters.chapter" loses only its last part, as
    // ".chapters" was already tried.
    for (const std::string_view suffix : chapterFileSuffixes) {
        if (name.ends_with(suffix)) name.erase(name.size() - suffix.size());
    }
    std::optional<std::size_t> match;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (Text::lowercased(items_[index].url.stem().string()) != name) continue;
        if (match) return std::nullopt; // two videos of that name: neither is meant
        match = index;
    }
    return match;
}

bool TessaryModel::isDroppedChapterFile(const std::filesystem::path& path) { return isChapterFile(path); }

// Imports the chapter files among the dropped paths and returns the rest for the caller to handle.
// A chapter file that matched no video is reported, not returned.
std::vector<std::filesystem::path>
TessaryModel::importDroppedChapterFiles(const std::vector<std::filesystem::path>& dropped) {
    std::vector<std::filesystem::path> chapterFiles;
    std::vector<std::filesystem::path> others;
    for (const auto& path : dropped) (isChapterFile(path) ? chapterFiles : others).push_back(path);
    if (chapterFiles.empty()) return dropped;

    std::vector<std::string> unmatched;
    for (const auto& file : chapterFiles) {
        std::optional<UUID> video;
        if (const auto index = videoIndex(file)) {
            video = items_[*index].id;
        } else if (chapterFiles.size() == 1) {
            video = selectedID_;
        }
        if (!video) {
            unmatched.push_back(displayName(file));
            continue;
        }
        importChapters(file, *video);
        // The video is selected whether or not its import worked. After several files the last one
        // matched stays selected.
        setSelectedID(*video);
    }
    // Set after the loop, because each successful import clears the problem and would wipe a
    // message set earlier. Two files read as "a.txt, b.txt are for".
    if (!unmatched.empty()) {
        std::string names;
        for (const auto& name : unmatched) names += (names.empty() ? "" : ", ") + name;
        setChapterImportProblem("Couldn't tell which video " + names + (unmatched.size() == 1 ? " is" : " are") +
                                " for. Drop it on that video's Chapters card.");
    }
    return others;
}

// The two modes can give different lists, so names typed by position for one are dropped before
// the other is counted.
void TessaryModel::setChapterImportReplaces(bool replaces, const UUID& id) {
    modifyItem(id, [&](QueuedFileItem& item) {
        if (item.chapterImport) {
            item.chapterImport->mode = replaces ? ChapterImportMode::replace : ChapterImportMode::namesOnly;
        }
        item.chapterNameEdits.clear();
        item.recountChapters();
        item.readyAfterEdit();
    });
}

// Goes back to the file's own chapters. The typed names go too, as they were given to positions in
// the imported list.
void TessaryModel::clearChapterImport(const UUID& id) {
    modifyItem(id, [](QueuedFileItem& item) {
        item.chapterImport = std::nullopt;
        item.chapterNameEdits.clear();
        item.recountChapters();
    });
}

// Stores a name only where it differs from the chapter's name after the import. If position 1 is
// "Intro", typing "Intro 2" stores an edit and typing "Intro" again removes it.
void TessaryModel::setChapterName(const std::string& name, std::int64_t index, const UUID& id) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end() || hasNestedChapters(*found)) return;
    // Without an import the chapters are the file's first edition as it is,
    // read in place: a keystroke never has to check the list kept for the card.
    static const std::vector<ChapterAtom> noChapters;
    const auto& editions = editionsOf(*found);
    const std::vector<ChapterAtom>& atoms = found->chapterImport ? chapterMemo(*found).list->atoms()
                                            : editions.empty()   ? noChapters
                                                                 : editions.front().atoms;
    // The sign is tested first, as a negative index would become a huge number in the cast. A
    // position past the end is ignored.
    if (index < 0 || static_cast<std::uint64_t>(index) >= atoms.size()) return;
    // Copied, so the lambda does not rely on a reference into the memo or the structure. A chapter
    // without a name counts as "", so emptying its field removes the edit.
    const std::string baseline = atoms[static_cast<std::size_t>(index)].name.value_or("");
    modifyItem(id, [&](QueuedFileItem& item) {
        // Kept as typed, white space included: the list shows it back unchanged.
        if (name == baseline) {
            item.chapterNameEdits.erase(index);
        } else {
            item.chapterNameEdits[index] = name;
        }
        item.recountChapters();
        item.readyAfterEdit();
    });
}

// Needs no range check: erasing a position that has no edit does nothing.
void TessaryModel::revertChapterName(std::int64_t index, const UUID& id) {
    modifyItem(id, [&](QueuedFileItem& item) {
        item.chapterNameEdits.erase(index);
        item.recountChapters();
    });
}

void TessaryModel::tidyChapterNames(const UUID& id) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    // Nested chapters are never edited: the tidy is ignored like a typed name.
    if (found == items_.end() || hasNestedChapters(*found)) return;
    // Worked out before modifyItem, from the names as they stand with the typed edits. Positions
    // start at 0 and tidy names at 1, so position 0 gets tidyName(1).
    const auto places = chaptersToTidy(*found);
    modifyItem(id, [&](QueuedFileItem& item) {
        for (const std::int64_t index : places) item.chapterNameEdits[index] = ChapterNames::tidyName(index + 1);
        item.recountChapters();
        item.readyAfterEdit();
    });
}

} // namespace tessary
