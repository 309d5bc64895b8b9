/*
 * Reduces a picture address to "/" and its last path component, so one ending in "/original/a.jpg"
 * gives "/a.jpg".
 */
#include "TMDB/TMDBMetadataMapper.hpp"

#include "Platform/WebAddress.hpp"

namespace tessary::TMDBMetadataMapper {

std::optional<std::string> tmdbFilePath(std::string_view url) {
    auto component = WebAddress::lastPathComponent(url);
    if (!component || component->empty() || *component == "/") return std::nullopt;
    return "/" + *component;
}

} // namespace tessary::TMDBMetadataMapper
