#pragma once

#include "Matroska/TagReading.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/MediaKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

class LocalFolderCache;
struct MatroskaFile;

// The first guess of a video file's metadata from its file name and the names of
// the folders above it, read the way home media libraries name things: episode
// codes, season and "Specials" folders, extras folders, "{tmdb-…}" style tokens,
// "(Year)" and "-trailer" style suffixes. Never throws; a name that reads as
// nothing else is a film. Safe on any thread.
namespace PlexNameParser {

struct EpisodePlace {
    std::int64_t season;
    std::int64_t episode;

    // "S01E02"; longer numbers in full ("S2019E105").
    [[nodiscard]] std::string code() const;
    bool operator==(const EpisodePlace&) const = default;
};

// What a name says besides its title. Only tmdb, imdb and tvdb are ever set in ids.
struct NameTokens {
    std::string title;
    std::optional<std::int64_t> year = std::nullopt;
    ExternalIDs ids;
    std::optional<std::string> edition = std::nullopt;
    std::optional<std::string> versionLabel = std::nullopt;
    bool operator==(const NameTokens&) const = default;
};

// A name ending in "-" and an extras suffix such as "trailer".
struct TrailingExtraSuffix {
    std::string baseTitle;
    std::string extraName; // may be empty
    ExtraCategory category;
    bool operator==(const TrailingExtraSuffix&) const = default;
};

// Lower-cased folder names that never give a show title nor count as a series folder.
[[nodiscard]] const std::set<std::string>& genericRoots();
// A folder directly inside one of these (lower-cased, trimmed) is a show folder.
[[nodiscard]] const std::set<std::string>& tvLibraryFolderNames();
// Words that make an episode's "-other" label an alternate cut, in test order.
[[nodiscard]] const std::vector<std::string>& alternateCutWords();
// Lower-cased extras folder name → category ("featurettes", "extras", …).
[[nodiscard]] const std::map<std::string, ExtraCategory>& extraFolderCategories();
// Lower-cased text after a name's last "-" → category ("trailer", …).
[[nodiscard]] const std::map<std::string, ExtraCategory>& extraSuffixCategories();

// "Specials" for 0, else "Season N"; "Episode N". The names of untitled seasons and episodes.
[[nodiscard]] std::string seasonName(std::int64_t number);
[[nodiscard]] std::string episodeName(std::int64_t number);

// A file or folder name as the parser reads it, in NFC. A name that is not UTF-8
// is read as Windows-1252 (where such names usually come from), so that no
// guessed title holds a character standing for bytes that did not decode.
[[nodiscard]] std::string nameText(std::string_view name);

// Which names the parser reads for a file are not UTF-8 (and were read as
// Windows-1252): the file's own, or one of the three folders above it.
struct NamesNotUTF8 {
    bool fileName = false;
    bool folderName = false;
    [[nodiscard]] bool any() const noexcept { return fileName || folderName; }
    bool operator==(const NamesNotUTF8&) const = default;
};
[[nodiscard]] NamesNotUTF8 namesNotUTF8(const std::filesystem::path& path);

[[nodiscard]] MediaMetadata parse(const std::filesystem::path& path, LocalFolderCache* folders = nullptr);

// The parse of the names with the file's own tags overlaid by merging (which
// changes the metadata in place and tells which fields and slots it filled). A
// season number in the file name always wins over a tagged one.
[[nodiscard]] std::pair<MediaMetadata, SavedFileMetadata> parseWithSaved(
    const std::filesystem::path& path, const std::function<SavedFileMetadata(MediaMetadata&)>& merging,
    LocalFolderCache* folders = nullptr);

[[nodiscard]] inline std::pair<MediaMetadata, SavedFileMetadata> parseWithSaved(const std::filesystem::path& path,
                                                                                const MatroskaFile& merging,
                                                                                LocalFolderCache* folders = nullptr) {
    return parseWithSaved(
        path, [&merging](MediaMetadata& metadata) { return mergeExisting(merging, metadata); }, folders);
}

// The second half of parseWithSaved, for a parse of the names already made (with
// the same folder cache): the file's own tags overlaid on it.
[[nodiscard]] std::pair<MediaMetadata, SavedFileMetadata> overlaySaved(
    MediaMetadata fromNames, const std::function<SavedFileMetadata(MediaMetadata&)>& merging);

[[nodiscard]] inline std::pair<MediaMetadata, SavedFileMetadata> overlaySaved(MediaMetadata fromNames,
                                                                              const MatroskaFile& merging) {
    return overlaySaved(std::move(fromNames),
                        [&merging](MediaMetadata& metadata) { return mergeExisting(merging, metadata); });
}

// overlaySaved on metadata where it is, for a caller that keeps it there.
[[nodiscard]] SavedFileMetadata overlaySavedInPlace(MediaMetadata& fromNames,
                                                    const std::function<SavedFileMetadata(MediaMetadata&)>& merging);

[[nodiscard]] inline SavedFileMetadata overlaySavedInPlace(MediaMetadata& fromNames, const MatroskaFile& merging) {
    return overlaySavedInPlace(fromNames,
                               [&merging](MediaMetadata& metadata) { return mergeExisting(merging, metadata); });
}

[[nodiscard]] inline MediaMetadata parse(const std::filesystem::path& path, const MatroskaFile& merging,
                                         LocalFolderCache* folders = nullptr) {
    return parseWithSaved(path, merging, folders).first;
}

// Season and episode of an episode or a TV alternate cut; nothing for anything else.
[[nodiscard]] std::optional<EpisodePlace> episodePlace(const std::filesystem::path& of);
// The film a film extra belongs to.
[[nodiscard]] std::optional<ParentRef> filmExtraParentRef(const std::filesystem::path& path);

// True when the first title's key (lower-cased letters, numbers and their marks)
// is not empty and equals the second's.
[[nodiscard]] bool sameTitle(std::string_view a, std::string_view b);
[[nodiscard]] std::string titleKey(std::string_view text);

// The series folder of the folder holding an episode file, or nothing.
[[nodiscard]] std::optional<std::filesystem::path> seriesFolder(const std::filesystem::path& containing,
                                                                std::string_view showTitle);

[[nodiscard]] NameTokens extractTokens(std::string_view from);
[[nodiscard]] std::optional<TrailingExtraSuffix> splitTrailingExtraSuffix(std::string_view text);

// "Specials" is 0; "Season N" or "Series N" (any case, one to four digits) is N.
[[nodiscard]] std::optional<std::int64_t> parseSeasonFolderNumber(std::string_view name);
// Whether the folder is a TV show's: it lies in a TV library folder, or holds a
// "tvshow.nfo" or a season folder. Memoised in the cache; without one, a private
// cache serves the call.
[[nodiscard]] bool isShowFolder(const std::filesystem::path& folder, LocalFolderCache* folders = nullptr);

} // namespace PlexNameParser

} // namespace tessary
