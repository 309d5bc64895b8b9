#include "Plex/PlexServerConfig.hpp"

namespace tessary {

using KeyedCoding::Json;
using KeyedCoding::ObjectReader;
using KeyedCoding::ObjectWriter;

Json encodeKeyed(const PlexFolderLink& value) {
    return ObjectWriter{}
        .field("libraryKey", value.libraryKey)
        .field("libraryTitle", value.libraryTitle)
        .field("libraryType", value.libraryType)
        .field("serverPath", value.serverPath)
        .field("localPath", value.localPath)
        .done();
}

PlexFolderLink decodeKeyed(const Json& json, KeyedCoding::Tag<PlexFolderLink>) {
    const ObjectReader in(json);
    return PlexFolderLink{
        .libraryKey = in.field<std::string>("libraryKey"),
        .libraryTitle = in.field<std::string>("libraryTitle"),
        .libraryType = in.field<std::string>("libraryType"),
        .serverPath = in.field<std::string>("serverPath"),
        .localPath = in.field<std::optional<std::string>>("localPath"),
    };
}

Json encodeKeyed(const PlexServerConfig& value) {
    return ObjectWriter{}
        .field("id", value.id)
        .field("name", value.name)
        .field("address", value.address)
        .field("folders", value.folders)
        .done();
}

PlexServerConfig decodeKeyed(const Json& json, KeyedCoding::Tag<PlexServerConfig>) {
    const ObjectReader in(json);
    return PlexServerConfig{
        .id = in.field<std::string>("id"),
        .name = in.field<std::string>("name"),
        .address = in.field<std::string>("address"),
        .folders = in.field<std::vector<PlexFolderLink>>("folders"),
    };
}

std::string PlexServerConfig::encodeList(const std::vector<PlexServerConfig>& servers) {
    try {
        return KeyedCoding::encodedText(servers);
    } catch (const nlohmann::json::exception& error) {
        // A folder name that is not UTF-8 cannot be written as JSON text.
        throw KeyedCodingError(std::string("The server list could not be encoded. (") + error.what() + ")");
    }
}

std::vector<PlexServerConfig> PlexServerConfig::decodeList(std::string_view text) {
    return KeyedCoding::decodedText<std::vector<PlexServerConfig>>(text);
}

} // namespace tessary
