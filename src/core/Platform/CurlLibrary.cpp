#include "Platform/CurlLibrary.hpp"

namespace tessary::CurlLibrary {

// Set once by the first load(), before any caller may use them; read-only after.
TESSARY_CURL_FUNCTIONS(TESSARY_LAZY_POINTER)

TESSARY_LAZY_LOAD_FUNCTION(TESSARY_CURL_FUNCTIONS, TESSARY_CURL_LIBRARY)

} // namespace tessary::CurlLibrary
