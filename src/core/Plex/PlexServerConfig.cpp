#include "Plex/PlexServerConfig.hpp"

#include "Platform/Text.hpp"

namespace tessary {

using KeyedCoding::Json;
using KeyedCoding::ObjectReader;
using KeyedCoding::ObjectWriter;

namespace {
// A folder on this computer whose path is not UTF-8 (a name on a disk from
// elsewhere) cannot be JSON text: its bytes are kept under this key instead.
constexpr const char* plexLocalPathBytesKey = "localPathBytes";
} // namespace

Json encodeKeyed(const PlexFolderLink& value) {
    ObjectWriter out;
    out.field("libraryKey", value.libraryKey)
        .field("libraryTitle", value.libraryTitle)
        .field("libraryType", value.libraryType)
        .field("serverPath", value.serverPath);
    if (value.localPath && !Text::isValidUTF8(*value.localPath)) {
        out.field(plexLocalPathBytesKey, Bytes(value.localPath->begin(), value.localPath->end()));
    } else {
        out.field("localPath", value.localPath);
    }
    return out.done();
}

PlexFolderLink decodeKeyed(const Json& json, KeyedCoding::Tag<PlexFolderLink>) {
    const ObjectReader in(json);
    std::optional<std::string> localPath;
    // The path as the user chose it, never normalised like other text: a folder
    // named in decomposed form on its disk is found only under those bytes.
    if (const auto bytes = in.field<std::optional<Bytes>>(plexLocalPathBytesKey)) {
        localPath = std::string(bytes->begin(), bytes->end());
    } else if (const auto found = json.find("localPath"); found != json.end() && !found->is_null()) {
        if (!found->is_string()) KeyedCoding::detail::typeMismatch("a string", *found);
        localPath = found->get<std::string>();
    }
    return PlexFolderLink{
        .libraryKey = in.field<std::string>("libraryKey"),
        .libraryTitle = in.field<std::string>("libraryTitle"),
        .libraryType = in.field<std::string>("libraryType"),
        .serverPath = in.field<std::string>("serverPath"),
        .localPath = std::move(localPath),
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
        // Only a text other than a folder on this computer can be invalid here.
        throw KeyedCodingError(std::string("The server list could not be encoded. (") + error.what() + ")");
    }
}

std::vector<PlexServerConfig> PlexServerConfig::decodeList(std::string_view text) {
    return KeyedCoding::decodedText<std::vector<PlexServerConfig>>(text);
}

} // namespace tessary
