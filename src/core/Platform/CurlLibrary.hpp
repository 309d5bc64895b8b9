#pragma once

#include "Platform/LazyLibrary.hpp"

#include <curl/curl.h>

// libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH and more) are
// loaded when the first address is parsed or the first request made
// (Platform/LazyLibrary). A file that says `using namespace CurlLibrary;` inside
// namespace tessary calls these instead of the library's declarations.
namespace tessary::CurlLibrary {

#define TESSARY_CURL_FUNCTIONS(X)                                                                                \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_reset) X(curl_easy_setopt)            \
    X(curl_easy_getinfo) X(curl_easy_strerror) X(curl_multi_init) X(curl_multi_cleanup) X(curl_multi_add_handle) \
    X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_wakeup)                    \
    X(curl_multi_info_read) X(curl_multi_strerror) X(curl_slist_append) X(curl_slist_free_all) X(curl_url)       \
    X(curl_url_cleanup) X(curl_url_set) X(curl_url_get) X(curl_free)

TESSARY_CURL_FUNCTIONS(TESSARY_LAZY_EXTERN)

// Loads the library and finds every function above, once per process and from
// any thread; false when the library or any of them is missing. Nothing above may
// be called before it returned true.
[[nodiscard]] bool load() noexcept;

} // namespace tessary::CurlLibrary
