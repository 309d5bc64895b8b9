#include "Platform/GioLibrary.hpp"

#include <mutex>

namespace tessary::GioLibrary {

// Set once under the flag below, before any caller may use them; read-only after.
TESSARY_GIO_FUNCTIONS(TESSARY_LAZY_POINTER)

bool load() noexcept {
    static std::once_flag once;
    static bool complete = false;
    std::call_once(once, [] { complete = TESSARY_LAZY_FIND_ALL(TESSARY_GIO_FUNCTIONS, TESSARY_GIO_LIBRARY); });
    return complete;
}

} // namespace tessary::GioLibrary
