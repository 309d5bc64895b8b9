/*
 * Gives the import mode its text and converts a pending chapter import to keyed JSON and back. The
 * ChapterImport decoder asks for a vector of ImportedChapter, whose own pair of functions stands
 * above it.
 */
#include "Model/ChapterImport.hpp"

namespace tessary {

std::string_view rawValue(ChapterImportMode mode) noexcept {
    switch (mode) {
    case ChapterImportMode::namesOnly: return "namesOnly";
    case ChapterImportMode::replace: return "replace";
    }
    // Only a value that is no named mode gets here, and it yields an empty view.
    return {};
}

KeyedCoding::Json encodeKeyed(const ImportedChapter& value) {
    return KeyedCoding::ObjectWriter{}.field("startNs", value.startNs).field("name", value.name).done();
}

ImportedChapter decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ImportedChapter>) {
    const KeyedCoding::ObjectReader in(json);
    // Both fields are asked for as plain types, so a chapter without a name is held as an empty
    // string, not as an absent one.
    return ImportedChapter{
        .startNs = in.field<std::uint64_t>("startNs"),
        .name = in.field<std::string>("name"),
    };
}

KeyedCoding::Json encodeKeyed(const ChapterImport& value) {
    return KeyedCoding::ObjectWriter{}
        .field("chapters", value.chapters)
        .field("sourceFileName", value.sourceFileName)
        .field("mode", value.mode)
        .done();
}

ChapterImport decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ChapterImport>) {
    const KeyedCoding::ObjectReader in(json);
    return ChapterImport{
        .chapters = in.field<std::vector<ImportedChapter>>("chapters"),
        .sourceFileName = in.field<std::string>("sourceFileName"),
        .mode = in.field<ChapterImportMode>("mode"),
    };
}

} // namespace tessary
