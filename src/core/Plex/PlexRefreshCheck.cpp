/*
 * Works out which NFO files are still missing on this computer and words one piece of advice about
 * them. whatToTagFirst branches on the owner's level: a film's files are tested directly, while
 * episodes are counted by episodesWithoutNFO, with their lists fetched from the server for a
 * season or a show. restAdvice then joins that count with the test for tvshow.nfo. No state is
 * kept between calls.
 */
#include "Plex/PlexRefreshCheck.hpp"

#include "Plex/PlexPaths.hpp"

#include <algorithm>
#include <filesystem>

namespace tessary::PlexRefreshCheck {
namespace {

using Level = PlexExtraOwner::Level;

// The NFO named after the video, on this computer; absent when the file cannot be mapped.
std::optional<std::filesystem::path> localNFO(const std::string& serverFile, const PlexFolderLink& link) {
    const auto local = PlexPaths::localPath(serverFile, link);
    if (!local) return std::nullopt;
    std::filesystem::path nfo(*local);
    // Only the last extension is replaced: "Film.2001.mkv" gives "Film.2001.nfo".
    nfo.replace_extension(".nfo");
    return nfo;
}

bool hasOwnNFO(const std::string& serverFile, const PlexFolderLink& link, const FileAccessGateway& files) {
    const auto nfo = localNFO(serverFile, link);
    return nfo && files.fileExists(*nfo);
}

bool hasTVShowNFO(const PlexExtraOwner& owner, const PlexFolderLink& link, const FileAccessGateway& files) {
    // Only the first Location is looked at: that is the folder Plex reads it from.
    if (!owner.show || owner.show->locations.empty()) return false;
    const auto folder = PlexPaths::localPath(owner.show->locations.front(), link);
    return folder && files.fileExists(std::filesystem::path(*folder) / "tvshow.nfo");
}

std::string titleOr(const PlexItem& item, std::string fallback) {
    return item.title ? *item.title : std::move(fallback);
}

std::optional<std::string> filmAdvice(const PlexItem& film, const PlexFolderLink& link,
                                      const FileAccessGateway& files) {
    const std::string advice = "save " + titleOr(film, "the film") + " first: it has no NFO";
    // Without this line a film with no files would pass through the loop untested and count as
    // ready.
    if (film.files.empty()) return advice;
    for (const auto& file : film.files) {
        const auto nfo = localNFO(file, link);
        if (!nfo) return advice;
        if (files.fileExists(*nfo)) continue;
        // For a film, a movie.nfo in the same folder also counts; hasOwnNFO accepts no such
        // substitute for an episode.
        if (files.fileExists(nfo->parent_path() / "movie.nfo")) continue;
        return advice;
    }
    return std::nullopt;
}

// The shared ending of a season's and a show's advice.
std::optional<std::string> restAdvice(std::size_t count, bool tvShowNFO, const std::string& title,
                                      const std::string& showTitle) {
    if (count == 0) {
        if (tvShowNFO) return std::nullopt;
        return "save " + showTitle + " first: there's no tvshow.nfo";
    }
    // A count of 3 for "Season 1" without a tvshow.nfo reads "save the rest of Season 1 first: 3
    // episodes have no NFO and there's no tvshow.nfo".
    return "save the rest of " + title + " first: " + plural(count) + " no NFO" +
           (tvShowNFO ? "" : " and there's no tvshow.nfo");
}

} // namespace

std::string plural(std::size_t count) {
    if (count == 1) return "1 episode has";
    return std::to_string(count) + " episodes have";
}

std::size_t episodesWithoutNFO(const std::vector<PlexItem>& episodes, const PlexFolderLink& in,
                               const FileAccessGateway& fileManager) {
    return static_cast<std::size_t>(std::count_if(episodes.begin(), episodes.end(), [&](const PlexItem& episode) {
        // all_of is true for an empty list, so an episode without files has to be counted as
        // missing here.
        if (episode.files.empty()) return true;
        return !std::all_of(episode.files.begin(), episode.files.end(),
                            [&](const std::string& file) { return hasOwnNFO(file, in, fileManager); });
    }));
}

std::optional<std::string> whatToTagFirst(const PlexExtraOwner& owner, const PlexFolderLink& in,
                                          const PlexClient& client, const FileAccessGateway& fileManager) {
    if (owner.level == Level::film) return filmAdvice(owner.item, in, fileManager);

    const std::string showTitle = owner.show ? titleOr(*owner.show, "the show") : "the show";
    const bool tvShowNFO = hasTVShowNFO(owner, in, fileManager);
    switch (owner.level) {
    case Level::episode: {
        const std::size_t count = episodesWithoutNFO({owner.item}, in, fileManager);
        // The empty title is harmless, as restAdvice uses it only for a count above zero.
        if (count == 0) return restAdvice(0, tvShowNFO, {}, showTitle);
        // The episode's own NFO comes first; a tvshow.nfo missing as well is not mentioned until a
        // later call.
        return "save " + titleOr(owner.item, "its episode") + " first: it has no NFO";
    }
    case Level::season: {
        const std::size_t count = episodesWithoutNFO(client.children(owner.item.ratingKey), in, fileManager);
        return restAdvice(count, tvShowNFO, titleOr(owner.item, "the season"), showTitle);
    }
    case Level::show: {
        std::size_t count = 0;
        // One request lists the seasons and one more goes out for each: a show with 4 seasons
        // takes 5.
        for (const auto& season : client.children(owner.item.ratingKey)) {
            count += episodesWithoutNFO(client.children(season.ratingKey), in, fileManager);
        }
        return restAdvice(count, tvShowNFO, showTitle, showTitle);
    }
    // A film has already returned above the switch.
    case Level::film: break;
    }
    return std::nullopt;
}

} // namespace tessary::PlexRefreshCheck
