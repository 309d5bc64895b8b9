/*
 * Decides where cast photos live, what their files are called, and which members have a photo or
 * need one fetched. The folder functions build on writeFolder, so a video with no write folder has
 * no read folders either. The member lists walk the item's cast before the collection's and keep
 * the first match for each exact actor name.
 */
#include "Artwork/ActorPhotos.hpp"

#include "Artwork/PictureNaming.hpp"
#include "Artwork/TMDBPicturePath.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/Text.hpp"

#include <functional>
#include <set>

namespace tessary::ActorPhotos {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view castFolderName = ".actors";

// The item's cast, then the collection's.
void forEachMember(const MediaMetadata& metadata, const std::function<void(const CastMember&)>& body) {
    for (const auto& member : metadata.item.cast) body(member);
    if (metadata.collection) {
        for (const auto& member : metadata.collection->cast) body(member);
    }
}

} // namespace

std::optional<fs::path> writeFolder(const fs::path& video, const MediaMetadata& metadata) {
    if (metadata.kind.isFilm()) return PictureNaming::videoFolder(video) / castFolderName;
    if (metadata.kind.isEpisode()) {
        if (auto series = PictureNaming::seriesFolder(video, metadata)) return *series / castFolderName;
    }
    return std::nullopt;
}

std::vector<fs::path> readFolders(const fs::path& video, const MediaMetadata& metadata) {
    const auto write = writeFolder(video, metadata);
    if (!write) return {};
    std::vector<fs::path> folders{*write};
    const fs::path beside = PictureNaming::videoFolder(video) / castFolderName;
    // Compared as lexical paths, so a film, or an episode lying directly in its series folder,
    // lists the folder once.
    if (FileIdentity::lexicalPath(beside) != FileIdentity::lexicalPath(*write)) folders.push_back(beside);
    return folders;
}

// Works byte by byte on ASCII characters, so the bytes of multi-byte UTF-8 letters pass unchanged.
// Trailing dots go last: "Ann Lee Jr." gives "Ann_Lee_Jr", and "..." gives an empty stem.
std::string fileStem(std::string_view actor) {
    std::string out;
    for (const char c : Text::trimmingWhitespaceAndNewlines(actor)) {
        switch (c) {
        case ' ':
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            out.push_back('_');
            break;
        default:
            out.push_back(c);
        }
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out;
}

std::vector<CastMember> photographed(const MediaMetadata& metadata) {
    std::vector<CastMember> out;
    std::set<std::string> kept;
    forEachMember(metadata, [&](const CastMember& member) {
        // The photo is tested before the insert; otherwise a member without one would claim the
        // name and hide a later entry that has it.
        if (member.photo && kept.insert(member.actor).second) out.push_back(member);
    });
    return out;
}

bool hasFetchableThumbURL(const std::optional<std::string>& url) {
    return url && tmdbPicturePath(*url).has_value();
}

std::vector<CastMember> pendingTMDBPhotos(const MediaMetadata& metadata) {
    std::set<std::string> names;
    // Seeding the set with every photographed name rules out an actor whose photo sits on another
    // entry, even a later one.
    for (const auto& member : photographed(metadata)) names.insert(member.actor);
    std::vector<CastMember> out;
    forEachMember(metadata, [&](const CastMember& member) {
        // The insert comes last, so an entry without a fetchable address does not use up the name
        // for a later entry that has one.
        if (!member.photo && hasFetchableThumbURL(member.thumbURL) && names.insert(member.actor).second) {
            out.push_back(member);
        }
    });
    return out;
}

} // namespace tessary::ActorPhotos
