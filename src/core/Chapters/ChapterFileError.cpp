/*
 * Pairs one fixed user sentence with a varying detail for the base Error; the constructor is
 * private, so callers go through noChapters.
 */
#include "Chapters/ChapterFileError.hpp"

#include <utility>

namespace tessary {

ChapterFileError::ChapterFileError(Kind kind, std::string detail)
    : Error("No chapters found. Tessary reads the CHAPTER01=… text format and Matroska chapter XML.",
            std::move(detail)),
      kind_(kind) {}

ChapterFileError ChapterFileError::noChapters(std::string detail) {
    return ChapterFileError(Kind::noChapters, std::move(detail));
}

} // namespace tessary
