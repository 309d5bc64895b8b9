/*
 * Finds the desktop's handler for a scheme through GIO and launches it with an address. Both entry
 * points share one lookup, which loads GIO first, so a library that cannot be loaded reads as no
 * handler.
 */
#include "Platform/DefaultApplications.hpp"

#include "Platform/GioLibrary.hpp"

#include <memory>
#include <string>

namespace tessary::DefaultApplications {

using namespace GioLibrary;

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, ObjectUnref>;

AppInfoPtr handlerFor(std::string_view scheme) {
    if (!GioLibrary::load()) return nullptr;
    const std::string name(scheme);
    // GIO hands over a reference, released by ObjectUnref, or null.
    return AppInfoPtr(g_app_info_get_default_for_uri_scheme(name.c_str()));
}

} // namespace

bool hasHandler(std::string_view scheme) noexcept { return handlerFor(scheme) != nullptr; }

bool open(std::string_view scheme, const std::string& address) noexcept {
    const AppInfoPtr app = handlerFor(scheme);
    if (!app) {
        return false;
    }
    // A one-element list on the stack: its null links end it, so nothing is freed.
    GList uris{};
    uris.data = const_cast<char*>(address.c_str());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_uris(app.get(), &uris, nullptr, &error) != FALSE;
    if (error != nullptr) {
        g_error_free(error);
    }
    return launched;
}

} // namespace tessary::DefaultApplications
