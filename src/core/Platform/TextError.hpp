#pragma once

#include "Platform/Error.hpp"

#include <string>

namespace tessary {

// A failure of the text library itself (its data missing, an operation it
// refuses), from Text, Regex or Locale. A malformed regular expression is a
// programming error instead (std::invalid_argument).
class TextError : public Error {
public:
    // reason says what failed, as plain facts ("ICU collation data is missing").
    explicit TextError(std::string reason);

    [[nodiscard]] const std::string& reason() const noexcept { return technicalDetails(); }
};

} // namespace tessary
