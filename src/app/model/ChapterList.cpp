/*
 * Turns a file's chapters into rows to show and edit, and tells which names were typed over and
 * which a tidy would change. The chapters stay in one vector that atoms_ points to, an import's or
 * the first edition's, while typed names are passed into each call as a map by index.
 * withChapterList builds a list over a parsed file, does the long walks while nobody else holds
 * the list, and only then attaches it. Content numbers let a later comparison skip the chapters
 * when the answer is already known.
 */
#include "model/ChapterList.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "Chapters/ChapterNames.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <atomic>

namespace tessary {

namespace {

bool isASCIISpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

std::string ChapterList::trimmed(std::string_view text) {
    // Plain ASCII text that starts and ends with a visible character is already
    // trimmed, which spares the text library a pass over every chapter.
    const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && !text.empty() && !isASCIISpace(text.front()) && !isASCIISpace(text.back())) return std::string(text);
    return Text::trimmingWhitespaceAndNewlines(text);
}

namespace {

// Numbers start at 1, so the 0 in differsFrom_ matches no list. Only uniqueness matters, across
// threads too, hence the relaxed order.
std::uint64_t newContentNumber() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

ChapterList::ChapterList(std::shared_ptr<const std::vector<ChapterEdition>> editions,
                         std::optional<std::vector<ChapterAtom>> imported, bool nested)
    : editions_(std::move(editions)), nested_(nested), contentNumber_(newContentNumber()) {
    static const std::vector<ChapterAtom> none;
    // An import that is present but empty still counts: the list is then empty and does not fall
    // back to the first edition.
    if (imported) {
        imported_ = std::move(*imported);
        atoms_ = &imported_;
    } else {
        atoms_ = editions_ && !editions_->empty() ? &editions_->front().atoms : &none;
    }
}

std::string ChapterList::effectiveName(std::int64_t index, std::string_view text) {
    std::string name = trimmed(text);
    // Indexes count from 0 and tidy names from 1: a blank text at index 4 gets tidyName(5).
    if (name.empty()) name = ChapterNames::tidyName(index + 1);
    return name;
}

EditableChapterRow ChapterList::row(std::int64_t index, const NameEdits& edits) const {
    const ChapterAtom& atom = (*atoms_)[static_cast<std::size_t>(index)];
    const auto typed = edits.find(index);
    const bool hasTyped = typed != edits.end();
    EditableChapterRow row{
        .id = index,
        .number = index + 1,
        .startNs = atom.startNs,
        .baselineName = atom.name.value_or(""),
        .currentText = hasTyped ? typed->second : atom.name.value_or(""),
        .effectiveName = {},
        .isHandEdited = false,
        .isImportedChange = atom.isRenamed || atom.isNew(),
        .skipType = atom.skipType,
    };
    row.effectiveName = effectiveName(index, row.currentText);
    // Typing alone is not an edit: with the baseline "Intro", a typed " Intro " trims back to it
    // and stays false. handEditedCount applies the same rule and must change with this one.
    row.isHandEdited = hasTyped && row.effectiveName != row.baselineName;
    return row;
}

std::vector<EditableChapterRow> ChapterList::rows(const NameEdits& edits) const {
    std::vector<EditableChapterRow> result;
    result.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) result.push_back(row(static_cast<std::int64_t>(i), edits));
    return result;
}

std::int64_t ChapterList::handEditedCount(const NameEdits& edits) const {
    std::int64_t count = 0;
    for (const auto& [index, typed] : edits) {
        // Typed names may lie past the end of this list and are not counted. The sign is tested
        // first, since the cast would make a negative index huge.
        if (index < 0 || static_cast<std::uint64_t>(index) >= size()) continue;
        const auto& baseline = (*atoms_)[static_cast<std::size_t>(index)].name;
        count += effectiveName(index, typed) != (baseline ? std::string_view(*baseline) : std::string_view());
    }
    return count;
}

const std::vector<std::int64_t>& ChapterList::genericPlaces() const {
    // Fills the cache from a const method without a lock, so the first call must be over before
    // another thread can reach the list.
    if (!genericPlaces_) {
        // As ChapterNames::placesToTidy, read from the atoms without copying their names.
        std::vector<std::int64_t> places;
        for (std::size_t i = 0; i < atoms_->size(); ++i) {
            const auto& name = (*atoms_)[i].name;
            const auto index = static_cast<std::int64_t>(i);
            if (ChapterNames::needsTidy(index, name ? std::string_view(*name) : std::string_view())) {
                places.push_back(index);
            }
        }
        genericPlaces_ = std::move(places);
    }
    return *genericPlaces_;
}

std::vector<std::int64_t> ChapterList::placesToTidy(const NameEdits& edits) const {
    if (nested_) return {};
    // A hand-typed name only takes its place out of the tidy.
    std::vector<std::int64_t> places;
    std::ranges::copy_if(genericPlaces(), std::back_inserter(places),
                         [&](std::int64_t index) { return !edits.contains(index); });
    return places;
}

std::size_t ChapterList::tidyCount(const NameEdits& edits) const {
    if (nested_) return 0;
    const auto& places = genericPlaces();
    std::size_t typedAtPlaces = 0;
    // The search needs the places ascending, as genericPlaces builds them. With places 0, 2, 5 and
    // names typed at 2 and 3, one matches and 2 remain. Map keys are unique, so the subtraction
    // cannot go below zero.
    for (const auto& entry : edits) typedAtPlaces += std::ranges::binary_search(places, entry.first);
    return places.size() - typedAtPlaces;
}

bool ChapterList::sameChapters(const ChapterList& other) const {
    if (contentNumber_ == other.contentNumber_) return true;
    // Holds because lists share a number only when found equal: differing from one means differing
    // from all with its number.
    if (differsFrom_ == other.contentNumber_ || other.differsFrom_ == contentNumber_) return false;
    return *this == other;
}

void ChapterList::compareWithEarlier(const ChapterList& earlier) {
    if (*this == earlier) {
        contentNumber_ = earlier.contentNumber_;
    } else {
        differsFrom_ = earlier.contentNumber_;
    }
}

SharedMatroskaFile withChapterList(MatroskaFile file, const SharedMatroskaFile& earlier) {
    SharedMatroskaFile shared(std::move(file));
    const std::shared_ptr<const MatroskaFile>& held = shared.shared();
    const auto& editions = held->chapters.editions;
    const bool nested = std::ranges::any_of(editions, [](const ChapterEdition& edition) {
        return std::ranges::any_of(edition.atoms, &ChapterAtom::hasNestedAtoms);
    });
    // The pointer aims at the editions but shares ownership of the whole file, so the chapters
    // live as long as the list.
    auto list = makeFreedOffMainThread<ChapterList>(std::shared_ptr<const std::vector<ChapterEdition>>(held, &editions),
                                                    std::nullopt, nested);
    list->workOutTidyPlaces();
    if (earlier && earlier.chapters()) list->compareWithEarlier(*earlier.chapters());
    shared.attachChapters(std::move(list), ChapterImporter::plannedRenameCount(std::nullopt, {}, editions));
    return shared;
}

} // namespace tessary
