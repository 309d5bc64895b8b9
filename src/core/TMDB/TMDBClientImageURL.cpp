#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBClient.hpp"

namespace tessary {

std::optional<std::string> TMDBClient::imageURL(std::string_view filePath, std::string_view size) {
    if (filePath.starts_with('/')) filePath.remove_prefix(1);
    if (filePath.empty()) return std::nullopt;
    std::string address(imageBaseURL);
    address += WebAddress::percentEncodedPath(size);
    address += '/';
    address += WebAddress::percentEncodedPath(filePath);
    return address;
}

} // namespace tessary
