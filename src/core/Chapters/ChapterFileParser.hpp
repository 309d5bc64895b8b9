#pragma once

#include "Model/ChapterImport.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Reads chapter files: the "CHAPTER01=00:00:00.000" / "CHAPTER01NAME=…" text form
// and Matroska chapter XML. Only outermost chapters with a readable start are
// taken; their names are the first ChapterString of each.
namespace tessary::ChapterFileParser {

// Files larger than this are refused unread: no chapter file comes near it.
inline constexpr std::uint64_t maximumFileSize = 16u * 1024 * 1024;

// The file's chapters sorted by start (equal starts keep the order the file gave).
// Bytes that are not valid UTF-8 are read as ISO Latin-1. Throws FileError when
// the file cannot be read, ChapterFileError::noChapters when it is larger than
// maximumFileSize or holds no chapters.
[[nodiscard]] std::vector<ImportedChapter> parse(const std::filesystem::path& path);

// The same for a text in memory: XML when it mentions "<ChapterAtom", else the
// text form. Throws only ChapterFileError::noChapters.
[[nodiscard]] std::vector<ImportedChapter> parse(std::string_view text);
// Texts, never paths: without these a string literal could be either.
[[nodiscard]] inline std::vector<ImportedChapter> parse(const std::string& text) { return parse(std::string_view(text)); }
[[nodiscard]] inline std::vector<ImportedChapter> parse(const char* text) { return parse(std::string_view(text)); }

} // namespace tessary::ChapterFileParser
