#include "Platform/GioLibrary.hpp"

namespace tessary::GioLibrary {

// Set once by the first load(), before any caller may use them; read-only after.
TESSARY_GIO_FUNCTIONS(TESSARY_LAZY_POINTER)

TESSARY_LAZY_LOAD_FUNCTION(TESSARY_GIO_FUNCTIONS, TESSARY_GIO_LIBRARY)

} // namespace tessary::GioLibrary
