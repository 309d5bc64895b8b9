#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <optional>

namespace tessary {

// A colour as the views name it: a token of the palette, at times at a lowered
// opacity, or none (left clear). The windows resolve the token when they paint,
// so the appearance in force decides the actual colour.
struct ColourRef {
    std::optional<design::Token> token;
    double opacity = 1.0;

    bool operator==(const ColourRef&) const = default;
};

} // namespace tessary
