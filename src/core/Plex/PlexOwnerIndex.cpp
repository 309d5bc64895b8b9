/*
 * Finds the server item that has a row's file by walking from the show to its seasons and their
 * episodes, or through the extras of the row's possible owners. owners gives the candidates that
 * find searches for an extra. Both fetch through childrenOf and extrasOf, which ask the client
 * just for keys not cached yet and return references into the cache, so emptyCaches must not run
 * while one is in use.
 */
#include "Plex/PlexOwnerIndex.hpp"

#include "Plex/PlexPaths.hpp"

#include <algorithm>

namespace tessary {
namespace {

using Level = PlexExtraOwner::Level;

// An item without a number never matches. The pointer leads into the given list and lives no
// longer than it.
const PlexItem* withIndex(const std::vector<PlexItem>& items, std::int64_t index) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const PlexItem& item) { return item.index == index; });
    return found == items.end() ? nullptr : &*found;
}

// The target must be cleaned already, since just the items' own paths are cleaned here.
const PlexItem* withFile(const std::vector<PlexItem>& items, const std::string& target) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const PlexItem& item) {
        return std::any_of(item.files.begin(), item.files.end(),
                           [&](const std::string& file) { return PlexPaths::clean(file) == target; });
    });
    return found == items.end() ? nullptr : &*found;
}

} // namespace

const std::vector<PlexItem>& PlexOwnerIndex::childrenOf(const std::string& ratingKey) {
    if (const auto cached = children.find(ratingKey); cached != children.end()) return cached->second;
    // The request runs before anything is stored, so a failed one leaves no entry and the next
    // call asks again. An empty answer is cached like any other.
    return children.emplace(ratingKey, client.children(ratingKey)).first->second;
}

const std::vector<PlexItem>& PlexOwnerIndex::extrasOf(const std::string& ratingKey) {
    if (const auto cached = extras.find(ratingKey); cached != extras.end()) return cached->second;
    return extras.emplace(ratingKey, client.extras(ratingKey)).first->second;
}

void PlexOwnerIndex::emptyCaches() {
    children.clear();
    extras.clear();
}

std::vector<PlexExtraOwner> PlexOwnerIndex::owners(const PlexSendItem& item) {
    if (!isShow) return {PlexExtraOwner{.level = Level::film, .item = owner, .show = std::nullopt}};
    std::vector<PlexExtraOwner> found;
    if (item.inSeasonFolder && item.seasonNumber) {
        // The cache's lists stay where they are while others are added.
        const PlexItem* season = withIndex(childrenOf(owner.ratingKey), *item.seasonNumber);
        // The episode is added before its season to keep the nearest owner first. With season 2
        // listed but not its episode 5, the result is [season, show].
        if (season && item.episodeNumber) {
            if (const PlexItem* episode = withIndex(childrenOf(season->ratingKey), *item.episodeNumber)) {
                found.push_back({.level = Level::episode, .item = *episode, .show = owner});
            }
        }
        if (season) found.push_back({.level = Level::season, .item = *season, .show = owner});
    }
    found.push_back({.level = Level::show, .item = owner, .show = owner});
    return found;
}

std::optional<std::string> PlexOwnerIndex::find(const PlexSendItem& item) {
    const std::string target = PlexPaths::clean(item.serverPath);
    if (item.kind == PlexSendItem::Kind::extra) {
        // Stops at the first owner whose extras hold the file, so the lists of farther owners are
        // not fetched needlessly.
        for (const auto& candidate : owners(item)) {
            if (const PlexItem* extra = withFile(extrasOf(candidate.item.ratingKey), target)) return extra->ratingKey;
        }
        return std::nullopt;
    }
    // The row's own season first, then the others, each in the server's order.
    const std::vector<PlexItem>& seasons = childrenOf(owner.ratingKey);
    std::vector<const PlexItem*> ordered;
    // For a row of season 2, seasons 0, 1, 2, 3 are searched as 2, 0, 1, 3. For a row without a
    // season number, seasons without one come first, as two absent values compare equal.
    for (const auto& season : seasons) {
        if (season.index == item.seasonNumber) ordered.push_back(&season);
    }
    for (const auto& season : seasons) {
        if (season.index != item.seasonNumber) ordered.push_back(&season);
    }
    for (const PlexItem* season : ordered) {
        if (const PlexItem* episode = withFile(childrenOf(season->ratingKey), target)) return episode->ratingKey;
    }
    return std::nullopt;
}

} // namespace tessary
