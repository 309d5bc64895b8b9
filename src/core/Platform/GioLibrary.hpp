#pragma once

#include "Platform/LazyLibrary.hpp"

#include <gio/gio.h>

// GIO (the Trash, the default applications) is loaded with the first use
// (Platform/LazyLibrary). A file that says `using namespace GioLibrary;` inside
// namespace tessary calls these instead of the library's declarations.
namespace tessary::GioLibrary {

#define TESSARY_GIO_FUNCTIONS(X)                                                                                 \
    X(g_object_unref) X(g_io_error_quark) X(g_file_new_for_path) X(g_file_trash) X(g_file_query_info)            \
    X(g_file_info_get_attribute_boolean) X(g_app_info_get_default_for_uri_scheme) X(g_app_info_launch_uris)

TESSARY_GIO_FUNCTIONS(TESSARY_LAZY_EXTERN)

// Loads the library and finds every function above, once per process and from
// any thread; false when the library or any of them is missing. Nothing above may
// be called before it returned true.
[[nodiscard]] bool load() noexcept;

} // namespace tessary::GioLibrary
