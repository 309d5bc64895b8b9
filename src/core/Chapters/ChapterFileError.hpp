#pragma once

#include "Platform/Error.hpp"

#include <string>

namespace tessary {

// A chapter file that gave no chapters.
class ChapterFileError : public Error {
public:
    enum class Kind { noChapters };

    // detail says why, for a report; the user sees one sentence for every cause.
    [[nodiscard]] static ChapterFileError noChapters(std::string detail = {});

    [[nodiscard]] Kind kind() const noexcept { return kind_; }

    bool operator==(const ChapterFileError& other) const noexcept { return kind_ == other.kind_; }

private:
    ChapterFileError(Kind kind, std::string detail);

    Kind kind_;
};

} // namespace tessary
