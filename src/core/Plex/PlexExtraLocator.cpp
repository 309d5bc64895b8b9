/*
 * Maps a video file's path on the server to Plex items, using the folder structure of the path and
 * requests through client_. split cuts the path below the library folder, findOwner turns the top
 * folder into a show or film, and the public look-ups go on from there to seasons, episodes or
 * extras where they need them. Titles only choose which items are fetched, and cleaned paths
 * decide the match. Exceptions of the client are not caught here, so an absent result means "not
 * found" and not "request failed".
 */
#include "Plex/PlexExtraLocator.hpp"

#include "Platform/Regex.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexPaths.hpp"
#include "TMDB/TMDBTitleNormalizer.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace tessary {
namespace {

using Level = PlexExtraOwner::Level;

// Search results and listing entries fetched one by one, at most.
constexpr std::size_t searchResultsFetched = 8;
constexpr std::size_t closestListedFetched = 10;

bool isFilmLibrary(const PlexFolderLink& link) { return link.libraryType == "movie"; }

// A file's path on the server, split below the library folder.
struct LibraryPath {
    // Kept in cleaned form, so that it can be passed to hasFile as it is.
    std::string path;
    // The show or film folder first, the file name last.
    std::vector<std::string> components;
    // The library folder plus the first component; empty when there are no components.
    std::string ownerFolder;
};

// With the library folder "/tv", the path "/tv/Show/Season 1/a.mkv" gives the components "Show",
// "Season 1" and "a.mkv" and the owner folder "/tv/Show".
std::optional<LibraryPath> split(std::string_view serverPath, const PlexFolderLink& link) {
    const std::string root = PlexPaths::clean(link.serverPath);
    LibraryPath result{.path = PlexPaths::clean(serverPath), .components = {}, .ownerFolder = {}};
    // The added "/" keeps a sibling with the same beginning out: "/tv2/a.mkv" does not lie in
    // "/tv".
    if (!result.path.starts_with(root + "/")) return std::nullopt;
    const std::string_view rest = std::string_view(result.path).substr(root.size() + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        const auto slash = rest.find('/', start);
        const auto end = slash == std::string_view::npos ? rest.size() : slash;
        // Empty parts are skipped, so a doubled or trailing slash cannot shift the positions that
        // callers read by index.
        if (end > start) result.components.emplace_back(rest.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (!result.components.empty()) result.ownerFolder = root + "/" + result.components.front();
    return result;
}

// The folder that holds a path: everything before its last "/" ("/" for a
// file at the top).
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // An empty result matches no owner folder in owners, since an owner folder there holds at
    // least one "/".
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The caller must pass a path that is already cleaned; only the item's own paths are cleaned here.
bool hasFile(const PlexItem& item, const std::string& cleanedPath) {
    return std::any_of(item.files.begin(), item.files.end(),
                       [&](const std::string& file) { return PlexPaths::clean(file) == cleanedPath; });
}

// How near two normalised titles are: 1000 when equal, else ten for each word
// they share less the difference of their word counts.
std::int64_t closeness(const std::string& a, const std::string& b) {
    if (a == b) return 1000;
    const auto words = [](const std::string& text) {
        // A set, so a repeated word counts once, both among the shared words and in the word
        // counts.
        std::set<std::string> found;
        std::size_t start = 0;
        while (start <= text.size()) {
            const auto space = text.find(' ', start);
            const auto end = space == std::string::npos ? text.size() : space;
            if (end > start) found.insert(text.substr(start, end - start));
            if (space == std::string::npos) break;
            start = space + 1;
        }
        return found;
    };
    const auto first = words(a);
    const auto second = words(b);
    const auto shared = std::count_if(first.begin(), first.end(), [&](const auto& word) { return second.contains(word); });
    // The sizes are unsigned, so they are made signed first; otherwise the difference would wrap
    // round when the second title has more words.
    const auto sizeDifference = std::llabs(static_cast<long long>(first.size()) - static_cast<long long>(second.size()));
    // "the office us" against "the office" shares two words and differs by one in length: 20 - 1 =
    // 19. Titles without a shared word score zero or less.
    return 10 * static_cast<std::int64_t>(shared) - static_cast<std::int64_t>(sizeDifference);
}

// The title of the film an extra belongs to, as its parent reference names it.
std::optional<std::string> filmTitle(const MediaMetadata& metadata) {
    // An empty title counts as none, which lets the caller fall back to the folder's title.
    if (const auto* extra = metadata.kind.asExtra(); extra && extra->parentRef && !extra->parentRef->title.empty()) {
        return extra->parentRef->title;
    }
    return std::nullopt;
}

std::optional<std::int64_t> seasonNumber(const MediaMetadata& metadata) {
    if (!metadata.season) return std::nullopt;
    return metadata.season->number;
}

// The name without its last extension; a name that only starts with a dot has none.
std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

PlexExtraOwner showOwner(const PlexItem& show) { return {.level = Level::show, .item = show, .show = show}; }

} // namespace

PlexExtraLocator::OwnerNumbers PlexExtraLocator::ownerNumbers(const MediaMetadata& metadata) {
    if (metadata.kind.isTVAlternateCut()) {
        return {.season = seasonNumber(metadata), .episode = metadata.item.episodeNumber};
    }
    if (const auto* extra = metadata.kind.asExtra()) {
        // A season named by the parent is taken together with the parent's episode, even if that
        // episode is absent. For an extra filed under season 1, a parent with season 2 and episode
        // 5 gives 2 and 5; a parent with only episode 5 gives 1 and 5.
        if (extra->parentRef && extra->parentRef->seasonNumber) {
            return {.season = extra->parentRef->seasonNumber, .episode = extra->parentRef->episodeNumber};
        }
        return {.season = seasonNumber(metadata),
                .episode = extra->parentRef ? extra->parentRef->episodeNumber : std::nullopt};
    }
    return {.season = seasonNumber(metadata), .episode = std::nullopt};
}

bool PlexExtraLocator::isSeasonFolder(std::string_view name) {
    // Static, so the pattern is built once, on the first call. It needs only lower-case words
    // because the name is lower-cased before matching.
    static const Regex numbered(R"(^(season|series)\s*\d+$)");
    const std::string folded = Text::trimmingWhitespace(Text::lowercased(name));
    // The whole name has to fit: "Season 3" does, "Season 3 Extras" does not.
    return folded == "specials" || numbered.matchesWhole(folded);
}

// Works in at most two rounds over candidates: the search results first, then the entries of the
// full listing that are closest to the folder's name. The first full item that passes the test is
// returned and ends the requests. An empty title leaves the first round without candidates, so the
// listing is asked at once. In the worst case 8 + 10 = 18 items are fetched, besides the search
// and the listing.
std::optional<PlexItem> PlexExtraLocator::findOwner(std::string_view libraryKey, std::int64_t type,
                                                    std::string_view title, std::string_view folderName,
                                                    const Test& matches) const {
    // The keys tried in both rounds. A search result that failed the test is not fetched again
    // when the listing brings it back, though it still takes one of the ten places there.
    std::set<std::string> fetched;
    std::vector<PlexItem> candidates;
    if (!title.empty()) {
        candidates = client_.search(libraryKey, type, title);
        if (candidates.size() > searchResultsFetched) candidates.resize(searchResultsFetched);
    }
    for (bool listed = false;; listed = true) {
        for (const auto& candidate : candidates) {
            if (!fetched.insert(candidate.ratingKey).second) continue;
            // The listings leave fields out; the decision is made on the full item.
            auto full = client_.item(candidate.ratingKey);
            if (full && matches(*full)) return full;
        }
        // The second round has failed as well, so there is nothing left to try; without this the
        // loop would not end.
        if (listed) return std::nullopt;

        // Both sides of the comparison go through the same normalisation, since closeness compares
        // words exactly. The yardstick is the folder's name, not the title that the search has
        // already used.
        const std::string folderKey = TMDBTitleNormalizer::normalize(PlexPaths::folderTitle(folderName));
        auto all = client_.allItems(libraryKey, type);
        std::vector<std::pair<std::int64_t, PlexItem>> scored;
        scored.reserve(all.size());
        for (auto& item : all) {
            const auto score = closeness(TMDBTitleNormalizer::normalize(item.title.value_or("")), folderKey);
            scored.emplace_back(score, std::move(item));
        }
        // Stable, so that equally close entries keep the server's order.
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (scored.size() > closestListedFetched) scored.resize(closestListedFetched);
        candidates.clear();
        for (auto& [score, item] : scored) candidates.push_back(std::move(item));
    }
}

std::optional<PlexItem> PlexExtraLocator::findShow(std::string_view libraryKey, const std::string& ownerFolder,
                                                   std::string_view folderName,
                                                   const MediaMetadata& metadata) const {
    // This title only steers the search. A wrong one costs requests but cannot bring back a wrong
    // show, because the test below looks at locations alone.
    const std::string title = metadata.collection && !metadata.collection->title.empty()
                                  ? metadata.collection->title
                                  : PlexPaths::folderTitle(folderName);
    // A show may have several locations, and one that equals the owner folder is enough.
    return findOwner(libraryKey, PlexClient::showType, title, folderName, [&](const PlexItem& item) {
        return std::any_of(item.locations.begin(), item.locations.end(),
                           [&](const std::string& location) { return PlexPaths::clean(location) == ownerFolder; });
    });
}

std::optional<std::vector<PlexExtraOwner>> PlexExtraLocator::owners(std::string_view serverPath,
                                                                    const PlexFolderLink& in,
                                                                    const MediaMetadata& metadata) const {
    const auto file = split(serverPath, in);
    // At least a folder and a file name are needed: a video lying directly in the library folder
    // has no top folder that could name its owner.
    if (!file || file->components.size() < 2) return std::nullopt;
    const std::string& folderName = file->components.front();

    if (isFilmLibrary(in)) {
        const std::string title = filmTitle(metadata).value_or(PlexPaths::folderTitle(folderName));
        auto found = findOwner(in.libraryKey, PlexClient::filmType, title, folderName, [&](const PlexItem& item) {
            return std::any_of(item.files.begin(), item.files.end(), [&](const std::string& part) {
                // The film's own file must lie directly in the top folder. For an extra below
                // "/films/Film", an item with "/films/Film/Film.mkv" matches, but one with
                // "/films/Film/Disc 1/Film.mkv" does not.
                return folderOf(PlexPaths::clean(part)) == file->ownerFolder;
            });
        });
        if (!found) return std::nullopt;
        return std::vector<PlexExtraOwner>{{.level = Level::film, .item = std::move(*found), .show = std::nullopt}};
    }

    const auto show = findShow(in.libraryKey, file->ownerFolder, folderName, metadata);
    if (!show) return std::nullopt;
    const auto [season, episode] = ownerNumbers(metadata);
    // The show alone is the owner when the file lies directly in the show's folder, when the next
    // folder is no season folder (such as "Show/Trailers/a.mkv"), or when no season number is
    // known. No seasons are requested then.
    if (file->components.size() == 2 || !isSeasonFolder(file->components[1]) || !season) {
        return std::vector<PlexExtraOwner>{showOwner(*show)};
    }

    // Held in a local variable because seasonItem points into it until the end of the method.
    const auto seasons = client_.children(show->ratingKey);
    const auto seasonItem =
        std::find_if(seasons.begin(), seasons.end(), [&](const PlexItem& item) { return item.index == season; });
    if (seasonItem == seasons.end()) return std::vector<PlexExtraOwner>{showOwner(*show)};
    const PlexExtraOwner seasonOwner{.level = Level::season, .item = *seasonItem, .show = *show};
    if (!episode) return std::vector<PlexExtraOwner>{seasonOwner, showOwner(*show)};

    const auto episodes = client_.children(seasonItem->ratingKey);
    const auto episodeItem =
        std::find_if(episodes.begin(), episodes.end(), [&](const PlexItem& item) { return item.index == episode; });
    // An episode that the server does not list is no failure: the list of owners just starts one
    // level higher.
    if (episodeItem == episodes.end()) return std::vector<PlexExtraOwner>{seasonOwner, showOwner(*show)};
    return std::vector<PlexExtraOwner>{{.level = Level::episode, .item = *episodeItem, .show = *show}, seasonOwner,
                                       showOwner(*show)};
}

std::optional<PlexExtraTarget> PlexExtraLocator::find(std::string_view serverPath,
                                                      const std::vector<PlexExtraOwner>& among) const {
    if (among.empty()) return std::nullopt;
    const std::string target = PlexPaths::clean(serverPath);
    for (const auto& owner : among) {
        // Each owner costs a request, made only when the owners before it did not have the file.
        // An extra listed under both the season and the show is therefore reported from the season
        // if that comes first.
        for (const auto& extra : client_.extras(owner.item.ratingKey)) {
            if (hasFile(extra, target)) {
                return PlexExtraTarget{.ratingKey = extra.ratingKey, .title = extra.title.value_or("")};
            }
        }
    }
    return std::nullopt;
}

std::optional<PlexExtraTarget> PlexExtraLocator::find(std::string_view serverPath, const PlexFolderLink& in,
                                                      const MediaMetadata& metadata) const {
    const auto found = owners(serverPath, in, metadata);
    if (!found) return std::nullopt;
    return find(serverPath, *found);
}

std::optional<PlexItem> PlexExtraLocator::episode(std::string_view serverPath, const PlexFolderLink& in,
                                                  const MediaMetadata& metadata) const {
    // Answered before any request is made, as is a path that split refuses or that has no folder.
    if (isFilmLibrary(in)) return std::nullopt;
    const auto file = split(serverPath, in);
    if (!file || file->components.size() < 2) return std::nullopt;
    const auto show = findShow(in.libraryKey, file->ownerFolder, file->components.front(), metadata);
    if (!show) return std::nullopt;

    auto seasons = client_.children(show->ratingKey);
    const auto wanted = seasonNumber(metadata);
    // Moves the wanted season to the front and keeps the server's order otherwise: for season 2,
    // the seasons 0, 1, 2, 3 are searched as 2, 0, 1, 3. This only saves requests, as the other
    // seasons are still searched when the first has no match.
    std::stable_partition(seasons.begin(), seasons.end(), [&](const PlexItem& season) { return season.index == wanted; });
    for (const auto& season : seasons) {
        for (auto& candidate : client_.children(season.ratingKey)) {
            // candidate is a reference, so without the explicit move the item would be copied on
            // return.
            if (hasFile(candidate, file->path)) return std::move(candidate);
        }
    }
    return std::nullopt;
}

std::optional<PlexItem> PlexExtraLocator::film(std::string_view serverPath, const PlexFolderLink& in,
                                               const MediaMetadata& metadata) const {
    if (!isFilmLibrary(in)) return std::nullopt;
    const auto file = split(serverPath, in);
    // Unlike owners, this accepts a single component, since a film file may lie directly in the
    // library folder.
    if (!file || file->components.empty()) return std::nullopt;
    // For such a file its name stands in for the folder: "Film (1999).mkv" is looked up as "Film
    // (1999)".
    const std::string folderName =
        file->components.size() >= 2 ? file->components.front() : withoutExtension(file->components.front());
    const std::string title =
        !metadata.item.title.empty() ? metadata.item.title : PlexPaths::folderTitle(folderName);
    return findOwner(in.libraryKey, PlexClient::filmType, title, folderName,
                     [&](const PlexItem& item) { return hasFile(item, file->path); });
}

} // namespace tessary
