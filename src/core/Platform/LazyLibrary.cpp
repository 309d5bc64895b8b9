/*
 * Wraps the system's dynamic loader, resolving all symbols at opening and keeping them local.
 */
#include "Platform/LazyLibrary.hpp"

#include <dlfcn.h>

namespace tessary::LazyLibrary {

void* open(const char* sharedName) noexcept { return dlopen(sharedName, RTLD_NOW | RTLD_LOCAL); }

void* find(void* library, const char* name) noexcept { return dlsym(library, name); }

} // namespace tessary::LazyLibrary
