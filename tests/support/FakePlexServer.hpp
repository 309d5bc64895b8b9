#pragma once

#include "support/FakeServer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::testing {

// One library section the fake Plex server lists.
struct FakePlexSection {
    std::string key;
    std::string title;
    // "movie" or "show".
    std::string type;
    std::optional<std::string> agent;
    std::vector<std::string> locations;
};

// One item the fake Plex server knows.
struct FakePlexItem {
    std::string ratingKey;
    // "movie", "show", "season", "episode" or "clip" (an extra).
    std::string type;
    std::optional<std::string> title;
    std::optional<std::int64_t> index;
    std::optional<std::int64_t> year;
    // A show's or a film's folders.
    std::vector<std::string> locations;
    // The media files.
    std::vector<std::string> files;
    // Where it is listed: in its section's listing (films and shows), among the
    // children of its parent (seasons and episodes), among the extras of an item.
    std::optional<std::string> section;
    std::optional<std::string> parent;
    std::optional<std::string> extraOf;
    std::optional<std::string> guid;
    std::optional<std::string> summary;
    // Unknown to the server until a scan of the section it belongs to or a
    // refresh of it or of an item it belongs to.
    bool appearsAfterScan = false;
};

// A Plex Media Server on 127.0.0.1, over FakeServer, for the Plex client and
// the code above it. It answers in this order:
// - the answers scripted for a path (statuses, broken bodies, redirects);
// - 401 with an empty body for a request whose "X-Plex-Token" is not its token;
// - its own: "/" (its identity), "/library/sections", a section's "all" (by
//   "type" 1 film, 2 show, 3 season, 4 episode, and a "title" found anywhere in
//   the item's title, letter case aside), an item, its "children" and "extras",
//   a section's "refresh" (a scan) and an item's "refresh", the uploads of
//   "posters" and "arts", "match", "matches" (none) and the changes of a section's
//   "all" (PUT), each answered 200 (an unknown item 404);
// - else 404.
// Items are listed in the order they were added. Every request is logged.
class FakePlexServer {
public:
    explicit FakePlexServer(std::string token = "plex-token");
    ~FakePlexServer();
    FakePlexServer(const FakePlexServer&) = delete;
    FakePlexServer& operator=(const FakePlexServer&) = delete;

    // "http://127.0.0.1:<port>".
    [[nodiscard]] std::string baseURL() const;
    [[nodiscard]] const std::string& token() const noexcept;

    void setIdentity(std::string name, std::string machineIdentifier, std::optional<std::string> version = std::nullopt);
    void addSection(FakePlexSection section);
    void addItem(FakePlexItem item);

    // The next request for the path (decoded, without the query) gets this answer.
    void script(std::string path, ScriptedAnswer answer);

    [[nodiscard]] std::vector<LoggedRequest> requests() const;
    // How many requests asked for the path (decoded, without the query).
    [[nodiscard]] std::size_t requestCount(std::string_view path) const;

    [[nodiscard]] FakeServer& http() noexcept { return *server_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<FakeServer> server_;
};

} // namespace tessary::testing
