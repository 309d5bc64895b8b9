#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// One row of the chapter list of a queued file: a chapter of the first edition
// as the pending import leaves it, with the name typed for it by hand.
struct EditableChapterRow {
    std::int64_t id;     // the chapter's index in the first edition, from 0
    std::int64_t number; // id + 1
    std::uint64_t startNs;
    std::string baselineName;  // the name after the import; "" when it has none
    std::string currentText;   // the typed name when there is one, else baselineName
    std::string effectiveName; // currentText trimmed; "Chapter <number>" when that is empty
    bool isHandEdited;         // a typed name exists and effectiveName differs from baselineName
    bool isImportedChange;     // the import renamed or built this chapter
    std::optional<std::uint64_t> skipType = std::nullopt; // the raw ChapterSkipType the chapter carries

    bool operator==(const EditableChapterRow&) const = default;
};

} // namespace tessary
