#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBClient.hpp"

namespace tessary {

std::optional<std::string> TMDBClient::imageURL(std::string_view filePath, std::string_view size) {
    return imageAddress(imageBaseURL, filePath, size);
}

std::optional<std::string> TMDBClient::imageAddress(std::string_view base, std::string_view filePath,
                                                    std::string_view size) {
    if (filePath.starts_with('/')) filePath.remove_prefix(1);
    if (filePath.empty()) return std::nullopt;
    // A control character cannot be carried back out of an address, and a "." or
    // ".." segment would be resolved away and name another picture.
    for (const char c : filePath) {
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    for (std::size_t start = 0;;) {
        const auto slash = filePath.find('/', start);
        const auto segment = filePath.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::string address(base);
    if (!address.ends_with('/')) address += '/';
    address += WebAddress::percentEncodedPath(size);
    address += '/';
    address += WebAddress::percentEncodedPath(filePath);
    return address;
}

} // namespace tessary
