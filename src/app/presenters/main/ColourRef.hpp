#pragma once

#include <string_view>

namespace tessary {

// A colour as the views name it: a token of the palette by its name ("warnBg"),
// at times at a lowered opacity. The windows resolve the name when they paint,
// so the appearance in force decides the actual colour.
struct ColourRef {
    std::string_view token;
    double opacity = 1.0;

    bool operator==(const ColourRef&) const = default;
};

} // namespace tessary
