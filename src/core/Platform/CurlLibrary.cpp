#include "Platform/CurlLibrary.hpp"

#include <dlfcn.h>

#include <mutex>

namespace tessary::CurlLibrary {

// Set once under the flag below, before any caller may use them; read-only after.
#define TESSARY_CURL_POINTER(name) decltype(&::name) name = nullptr;
TESSARY_CURL_FUNCTIONS(TESSARY_CURL_POINTER)
#undef TESSARY_CURL_POINTER

bool load() noexcept {
    static std::once_flag once;
    static bool complete = false;
    std::call_once(once, [] {
        // Stays loaded for the rest of the process.
        void* library = dlopen(TESSARY_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        bool found = true;
#define TESSARY_CURL_FIND(name)                                                                                   \
    name = reinterpret_cast<decltype(name)>(dlsym(library, #name));                                              \
    found = found && name != nullptr;
        TESSARY_CURL_FUNCTIONS(TESSARY_CURL_FIND)
#undef TESSARY_CURL_FIND
        complete = found;
    });
    return complete;
}

} // namespace tessary::CurlLibrary
