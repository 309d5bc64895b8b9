#pragma once

#include "Model/KeyedCoding.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One folder of a library section of a Plex Media Server, with the same folder
// as this computer sees it.
struct PlexFolderLink {
    std::string libraryKey;
    std::string libraryTitle;
    // As the server gives it ("movie", "show", …).
    std::string libraryType;
    // The folder as the server names it.
    std::string serverPath;
    // Absent until guessed or chosen; an empty text counts as absent.
    std::optional<std::string> localPath = std::nullopt;

    // libraryKey + "|" + serverPath.
    [[nodiscard]] std::string id() const { return libraryKey + "|" + serverPath; }

    bool operator==(const PlexFolderLink&) const = default;
};

// One configured Plex Media Server.
struct PlexServerConfig {
    // The machine identifier the server reports; its token is kept in the keyring
    // under it.
    std::string id;
    std::string name;
    // As typed or as discovery reported it; PlexClient::baseURL makes the base
    // address of it.
    std::string address;
    std::vector<PlexFolderLink> folders;

    bool operator==(const PlexServerConfig&) const = default;

    // The stored form of the configured servers: one JSON array of server
    // objects, each folder without "localPath" when it has none. A folder on this
    // computer reads back byte for byte: its path is not normalised, and one that
    // is not UTF-8 is written as the Base64 of its bytes under "localPathBytes"
    // instead. Throws KeyedCodingError when any other text is not valid UTF-8.
    [[nodiscard]] static std::string encodeList(const std::vector<PlexServerConfig>& servers);
    // Reads the stored form back as a whole: throws KeyedCodingError when it is no
    // JSON array of servers, a required key is missing, null or of another type,
    // a "localPath" is neither text nor null (null reads as absent), or a
    // "localPathBytes" is not Base64 (it wins over "localPath"). Other keys are
    // ignored.
    [[nodiscard]] static std::vector<PlexServerConfig> decodeList(std::string_view text);
};

KeyedCoding::Json encodeKeyed(const PlexFolderLink& value);
PlexFolderLink decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<PlexFolderLink>);
KeyedCoding::Json encodeKeyed(const PlexServerConfig& value);
PlexServerConfig decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<PlexServerConfig>);

} // namespace tessary
