#pragma once

#include "Plex/PlexClient.hpp"
#include "Plex/PlexExtraOwner.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexSendItem.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// Which Plex items own the rows of one folder send, and which item each row
// is, asked of one server. Every children and extras list it fetches is kept,
// so that one pass over the rows fetches each list once; the caller empties the
// caches before each pass to see what the server lists now. Belongs to one send
// on one thread; its operations block on the client's requests and throw the
// PlexError of the first that fails (what was fetched before stays cached).
struct PlexOwnerIndex {
    PlexClient client;
    // The show or film the send is for.
    PlexItem owner;
    bool isShow;
    // By rating key: a show's seasons, a season's episodes.
    std::map<std::string, std::vector<PlexItem>> children = {};
    // By rating key.
    std::map<std::string, std::vector<PlexItem>> extras = {};

    // Nearest first: a film alone; in a show, [episode, season, show] as far as
    // the row's season folder and numbers are found, else [show].
    [[nodiscard]] std::vector<PlexExtraOwner> owners(const PlexSendItem& item);
    // The rating key of the item whose file is the row's; an episode's season
    // is looked through first.
    [[nodiscard]] std::optional<std::string> find(const PlexSendItem& item);
    void emptyCaches();

private:
    const std::vector<PlexItem>& childrenOf(const std::string& ratingKey);
    const std::vector<PlexItem>& extrasOf(const std::string& ratingKey);
};

} // namespace tessary
