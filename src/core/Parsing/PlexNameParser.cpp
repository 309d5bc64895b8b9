/*
 * Guesses a video's metadata from its file name and the folders above it, and lays the file's
 * saved tags over the guess. parse splits the path with the helpers in detail, passes the names
 * through nameText, and tries an extras folder, then an episode, then a film. The overlay
 * functions let a callback change that guess and afterwards restore the season the name gave. The
 * remaining queries reuse parse or the same name helpers, so they read a path as the parser does.
 */
#include "Parsing/PlexNameParser.hpp"

#include "Parsing/PlexNameParserInternal.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"

#include <fmt/format.h>

#include <array>

namespace tessary::PlexNameParser {

namespace fs = std::filesystem;

const std::set<std::string>& genericRoots() {
    // "fixtures" and "test-work" keep the folders of test libraries from naming a show.
    static const std::set<std::string> roots{"tv", "tv shows", "shows", "series", "library", "fixtures", "test-work"};
    return roots;
}

const std::vector<std::string>& alternateCutWords() {
    static const std::vector<std::string> words{"original", "broadcast", "cut",      "extended", "uncut",
                                                "unrated",  "version",   "alternate", "alternative",
                                                "remastered", "edition", "restored", "pilot"};
    return words;
}

std::string EpisodePlace::code() const { return fmt::format("S{:02}E{:02}", season, episode); }

std::string seasonName(std::int64_t number) {
    return number == 0 ? std::string("Specials") : "Season " + std::to_string(number);
}

std::string episodeName(std::int64_t number) { return "Episode " + std::to_string(number); }

namespace detail {

namespace {

// Keeps a lone "/" but turns "/tv/Lost//" into "/tv/Lost". The result is a view into path, which
// must outlive it.
std::string_view withoutTrailingSlashes(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return std::string_view(path).substr(0, end);
}

} // namespace

// Unlike std::filesystem's filename, which is empty for "/tv/Lost/", this gives "Lost". The root
// gives "/" and an empty path gives an empty name.
std::string lastPathComponent(const fs::path& path) {
    const auto text = withoutTrailingSlashes(path.native());
    if (text == "/") return "/";
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// Climbing ends at "/" for an absolute path and at "." for a relative one, and stays there, so
// callers may go up several levels without checking the depth.
fs::path deletingLastPathComponent(const fs::path& path) {
    const auto text = withoutTrailingSlashes(path.native());
    const auto slash = text.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return fs::path(std::string(text.substr(0, slash)));
}

std::string fileStem(const fs::path& path) {
    std::string name = lastPathComponent(path);
    const auto dot = name.rfind('.');
    // Only the last extension goes: "Lost.S01E02.mkv" gives "Lost.S01E02". A name whose only dot
    // comes first, such as ".mkv", stays whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string trimmingASCII(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::int64_t> decimal(std::string_view digits) {
    // Eighteen nines still fit in 64 signed bits, so the loop below cannot overflow. Leading zeros
    // count towards the limit.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<PartialDate> yearDate(std::optional<std::int64_t> year) {
    if (!year) return std::nullopt;
    return PartialDate{.year = *year};
}

MediaMetadata makeMetadata(MediaKind kind, std::optional<CollectionMetadata> collection,
                           std::optional<SeasonMetadata> season, ItemMetadata item, ExternalIDs ids) {
    MediaMetadata result;
    result.kind = std::move(kind);
    result.collection = std::move(collection);
    result.season = std::move(season);
    result.item = std::move(item);
    result.externalIDs = std::move(ids);
    return result;
}

CollectionMetadata series(std::string title, std::optional<std::int64_t> year, ExternalIDs ids) {
    CollectionMetadata collection{.isFilmCollection = false, .title = std::move(title)};
    collection.releaseDate = yearDate(year);
    collection.externalIDs = std::move(ids);
    return collection;
}

bool isAlternateCutLabel(std::string_view label) {
    if (label.empty()) return false;
    const std::string lowered = Text::lowercased(label);
    for (const auto& word : alternateCutWords()) {
        // Matches inside the label, not only whole words: "Director's Cut" is lower-cased and
        // found through "cut".
        if (lowered.find(word) != std::string::npos) return true;
    }
    return false;
}

} // namespace detail

using namespace detail;

std::string nameText(std::string_view name) {
    // Decoding comes first, since normalising needs valid text. NFC then makes an accented letter
    // read the same whether it was stored as one character or as a letter and a mark.
    return Text::nfc(Text::isValidUTF8(name) ? name : Text::decodingWindows1252(name));
}

NamesNotUTF8 namesNotUTF8(const fs::path& path) {
    NamesNotUTF8 names{.fileName = !Text::isValidUTF8(lastPathComponent(path))};
    // The parent, the grandparent and, for an extra in a season's extras folder, the show folder.
    fs::path folder = deletingLastPathComponent(path);
    // Stops at the first folder that is not UTF-8. On a short path the climb repeats "/" or ".",
    // which are valid and change nothing.
    for (int level = 0; level < 3 && !names.folderName; ++level) {
        names.folderName = !Text::isValidUTF8(lastPathComponent(folder));
        folder = deletingLastPathComponent(folder);
    }
    return names;
}

MediaMetadata parse(const fs::path& path, LocalFolderCache* folders) {
    const std::string stem = nameText(fileStem(path));
    const fs::path parent = deletingLastPathComponent(path);
    const fs::path grandParent = deletingLastPathComponent(parent);
    const std::string parentName = nameText(lastPathComponent(parent));
    const std::string grandParentName = nameText(lastPathComponent(grandParent));

    const auto& folderCategories = extraFolderCategories();
    // Tested before the episode patterns, so a file in an extras folder is an extra even if its
    // name holds an episode code. For "/films/Heat (1995)/Featurettes/Making Of.mkv" the stem is
    // "Making Of" and the owner's folder is "/films/Heat (1995)".
    if (const auto found = folderCategories.find(Text::lowercased(parentName)); found != folderCategories.end()) {
        return parseFromExtraFolder(stem, found->second, grandParent, folders);
    }
    if (auto episode = tryParseTV(stem, parentName, grandParentName, folders)) return std::move(*episode);
    return parseFilm(stem, parentName, folders);
}

std::pair<MediaMetadata, SavedFileMetadata> parseWithSaved(
    const fs::path& path, const std::function<SavedFileMetadata(MediaMetadata&)>& merging, LocalFolderCache* folders) {
    return overlaySaved(parse(path, folders), merging);
}

std::pair<MediaMetadata, SavedFileMetadata> overlaySaved(
    MediaMetadata metadata, const std::function<SavedFileMetadata(MediaMetadata&)>& merging) {
    // The overlay has to finish before metadata is moved into the pair.
    SavedFileMetadata saved = overlaySavedInPlace(metadata, merging);
    return {std::move(metadata), std::move(saved)};
}

SavedFileMetadata overlaySavedInPlace(MediaMetadata& metadata,
                                      const std::function<SavedFileMetadata(MediaMetadata&)>& merging) {
    // Every kind outside the film family belongs to a season.
    std::optional<SeasonMetadata> nameSeason;
    // Copied before merging runs, because merging may overwrite or clear the season.
    if (!metadata.isFilmFamily()) nameSeason = metadata.season;

    SavedFileMetadata saved = merging(metadata);

    // Only the numbers are compared. If name and tags both say season 2, the tagged title and
    // summary stay. If the tags say 3, or leave no season, it is rebuilt from the name's number
    // and title alone, since the other details would describe a different season.
    if (nameSeason && !(metadata.season && metadata.season->number == nameSeason->number)) {
        metadata.season = SeasonMetadata{.number = nameSeason->number, .title = nameSeason->title};
        for (const auto key : {MetadataFieldKey::seasonTitle, MetadataFieldKey::seasonSummary,
                               MetadataFieldKey::seasonTotalEpisodes, MetadataFieldKey::seasonReleaseDate}) {
            // The rebuilt season no longer holds these tagged values, so they must not be reported
            // as filled from the file.
            saved.fields.erase(key);
        }
    }
    return saved;
}

std::optional<EpisodePlace> episodePlace(const fs::path& of) {
    const MediaMetadata metadata = parse(of, nullptr);
    if (!metadata.kind.isEpisode() && !metadata.kind.isTVAlternateCut()) return std::nullopt;
    // The kind alone does not ensure both numbers; if either is absent there is no place to give.
    if (!metadata.season || !metadata.item.episodeNumber) return std::nullopt;
    return EpisodePlace{.season = metadata.season->number, .episode = *metadata.item.episodeNumber};
}

std::optional<ParentRef> filmExtraParentRef(const fs::path& path) {
    const fs::path parent = deletingLastPathComponent(path);
    const std::string parentName = nameText(lastPathComponent(parent));
    if (extraFolderCategories().contains(Text::lowercased(parentName))) {
        // The folder above the extras folder names the owner, so its title and year are read
        // directly and the file name plays no part.
        const auto owner = extractTokens(nameText(lastPathComponent(deletingLastPathComponent(parent))));
        return ParentRef{.title = owner.title, .year = owner.year};
    }
    const MediaMetadata metadata = parse(path, nullptr);
    const auto* extra = metadata.kind.asExtra();
    // Outside an extras folder the full parse decides; anything that is not an extra, or is an
    // extra of another scope, has no film to name.
    if (extra == nullptr || extra->scope != ExtraScope::film) return std::nullopt;
    return extra->parentRef;
}

std::string titleKey(std::string_view text) {
    // Combining marks that do not compose stay with the letter they sit on, so
    // "q̃" and "q" keep different keys; marks on dropped characters go with them.
    static const Regex mark("\\p{M}");
    // Normalised on both sides of lower-casing, because lower-casing composed text need not leave
    // it composed.
    const std::u32string lowered = Text::codePoints(Text::nfc(Text::lowercased(Text::nfc(text))));
    std::u32string kept;
    bool onKeptBase = false;
    // Spaces and punctuation drop out, so "The Office (US)" becomes "theofficeus". No combining
    // mark lies below U+0300, so testing that bound first spares most Latin text the regular
    // expression.
    for (const char32_t c : lowered) {
        if (Text::isLetter(c) || Text::isNumber(c)) {
            kept.push_back(c);
            onKeptBase = true;
        } else if (c >= 0x300 && mark.matchesWhole(Text::fromCodePoint(c))) {
            if (onKeptBase) kept.push_back(c);
        } else {
            onKeptBase = false;
        }
    }
    return Text::fromCodePoints(kept);
}

bool sameTitle(std::string_view a, std::string_view b) {
    const std::string key = titleKey(a);
    return !key.empty() && key == titleKey(b);
}

std::optional<fs::path> seriesFolder(const fs::path& containing, std::string_view showTitle) {
    const std::string name = nameText(lastPathComponent(containing));
    // A season folder points to its parent without comparing showTitle: "/tv/Lost/Season 1" gives
    // "/tv/Lost". "/tv/Season 1" gives nothing, because "tv" is a generic root and names no show.
    if (parseSeasonFolderNumber(name)) {
        const fs::path parent = deletingLastPathComponent(containing);
        if (genericRoots().contains(Text::lowercased(nameText(lastPathComponent(parent))))) return std::nullopt;
        return parent;
    }
    // Without a season folder, the folder itself must carry the show's title; otherwise a folder
    // of mixed files would be taken for the series folder.
    if (sameTitle(extractTokens(name).title, showTitle)) return containing;
    return std::nullopt;
}

} // namespace tessary::PlexNameParser
