/*
 * Rejects a missing, empty or bare "/" component, so a returned path has text after its slash.
 */
#include "Artwork/TMDBPicturePath.hpp"

#include "Platform/WebAddress.hpp"

namespace tessary {

std::optional<std::string> tmdbPicturePath(std::string_view url) {
    auto component = WebAddress::lastPathComponent(url);
    if (!component || component->empty() || *component == "/") return std::nullopt;
    return "/" + *component;
}

} // namespace tessary
