#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/RawValue.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// How a pending chapter import is applied on save.
enum class ChapterImportMode {
    namesOnly, // the imported names rename the file's own chapters, whose times stay
    replace,   // the imported chapters replace the file's chapters
};

[[nodiscard]] std::string_view rawValue(ChapterImportMode mode) noexcept;

template <>
struct CaseList<ChapterImportMode> {
    static constexpr std::array cases{ChapterImportMode::namesOnly, ChapterImportMode::replace};
};

// One chapter of a chapter file.
struct ImportedChapter {
    std::uint64_t startNs;
    std::string name; // empty when the file gives none

    bool operator==(const ImportedChapter&) const = default;
};

// A chapter file imported for a video and not yet written.
struct ChapterImport {
    std::vector<ImportedChapter> chapters;
    std::string sourceFileName; // for display
    ChapterImportMode mode;

    bool operator==(const ChapterImport&) const = default;
};

KeyedCoding::Json encodeKeyed(const ImportedChapter& value);
ImportedChapter decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ImportedChapter>);
KeyedCoding::Json encodeKeyed(const ChapterImport& value);
ChapterImport decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ChapterImport>);

} // namespace tessary
