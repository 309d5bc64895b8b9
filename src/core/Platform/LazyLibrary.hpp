#pragma once

// Libraries that only some work needs (pictures, HTTP, hashing, the keyring, the
// Trash) are loaded when that work first runs, not with the program: mapping and
// relocating them is a large part of the program's start. Each such library lists
// its functions once, as X(name) entries; every entry becomes a pointer of the
// function's own type under the function's own name, so that the code calling
// them reads as ordinary calls.

// Defines, or declares in a header, one pointer per function of a list.
#define TESSARY_LAZY_POINTER(name) decltype(&::name) name = nullptr;
#define TESSARY_LAZY_EXTERN(name) extern decltype(&::name) name;

// Finds every function of the list in the library opened under the shared name
// and sets its pointer; true when the library and all its functions were found.
// Run once per process, by the load function below: the pointers are read-only after.
#define TESSARY_LAZY_FIND_ALL(FUNCTIONS, sharedName)                                                            \
    [] {                                                                                                      \
        void* library = ::tessary::LazyLibrary::open(sharedName);                                             \
        bool found = library != nullptr;                                                                      \
        FUNCTIONS(TESSARY_LAZY_FIND_ONE)                                                                      \
        return found;                                                                                         \
    }()
#define TESSARY_LAZY_FIND_ONE(name)                                                                           \
    name = found ? reinterpret_cast<decltype(name)>(::tessary::LazyLibrary::find(library, #name)) : nullptr;  \
    found = found && name != nullptr;

// Defines `bool load() noexcept`: the list's functions found once per process,
// from any thread; false when the library or any of them is missing.
#define TESSARY_LAZY_LOAD_FUNCTION(FUNCTIONS, sharedName)                                                       \
    bool load() noexcept {                                                                                    \
        static const bool complete = TESSARY_LAZY_FIND_ALL(FUNCTIONS, sharedName);                            \
        return complete;                                                                                      \
    }

namespace tessary::LazyLibrary {

// The library under its shared name, loaded for the rest of the process; null
// when it cannot be loaded.
[[nodiscard]] void* open(const char* sharedName) noexcept;

// A function of an opened library (or of the libraries it brought); null when missing.
[[nodiscard]] void* find(void* library, const char* name) noexcept;

} // namespace tessary::LazyLibrary
