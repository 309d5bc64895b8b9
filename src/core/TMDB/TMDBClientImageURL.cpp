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
    // TMDB names a picture by one file name. A path of several segments comes
    // only from a broken answer, and its address would not lead back to it: the
    // file path of an address is its last segment.
    if (filePath.find('/') != std::string_view::npos) return std::nullopt;
    // A control character cannot be carried back out of an address, and a "." or
    // ".." segment would be resolved away and name another picture.
    for (const char c : filePath) {
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    if (filePath == "." || filePath == "..") return std::nullopt;
    std::string address(base);
    if (!address.ends_with('/')) address += '/';
    address += WebAddress::percentEncodedPath(size);
    address += '/';
    address += WebAddress::percentEncodedPath(filePath);
    return address;
}

} // namespace tessary
