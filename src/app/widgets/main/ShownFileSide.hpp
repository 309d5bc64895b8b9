#pragma once

#include "Platform/UUID.hpp"

#include <optional>

namespace tessary {

// A right-hand side that shows whichever file it is told: made once by the
// window's factory and kept for the window's life, told each file shown and
// hidden while none is.
class ShownFileSide {
public:
    virtual ~ShownFileSide() = default;
    // Another file, or none (the side is hidden then and lets go of the last).
    virtual void showFile(const std::optional<UUID>& file) = 0;
};

} // namespace tessary
