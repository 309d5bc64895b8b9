/*
 * Gives each sidecar kind its text name, empty for a value outside them.
 */
#include "Sidecars/SidecarKind.hpp"

namespace tessary {

std::string_view rawValue(SidecarKind kind) noexcept {
    switch (kind) {
    case SidecarKind::nfo: return "nfo";
    case SidecarKind::artwork: return "artwork";
    }
    return {};
}

} // namespace tessary
