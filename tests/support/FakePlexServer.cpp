/*
 * Imitates a Plex library on top of FakeServer, which does the HTTP work and keeps the request
 * log. The constructor installs a responder that passes requests without a scripted answer to
 * State::answer, which checks the token, splits the path and picks a route; when it returns
 * nothing, FakeServer goes on to its own replies. Sections and items live in State behind one
 * mutex, and a list of flags beside the items hides some of them until a refresh reveals them.
 */
#include "support/FakePlexServer.hpp"

#include "Platform/Text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessary::testing {

namespace {

using Json = nlohmann::ordered_json;

// Empty pieces are dropped, so "/library//sections/" gives "library" and "sections", and "/" gives
// an empty list, which answer takes as the server's root.
std::vector<std::string> pieces(std::string_view path) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) found.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return found;
}

// An absent or unknown number gives nothing, which the section listing takes as no filter:
// "type=9" lists items of every type.
std::optional<std::string> typeOfNumber(std::string_view number) {
    if (number == "1") return "movie";
    if (number == "2") return "show";
    if (number == "3") return "season";
    if (number == "4") return "episode";
    return std::nullopt;
}

// Puts the content under the one outer key, so {"size":0} is sent as
// {"MediaContainer":{"size":0}}.
ScriptedAnswer json(const Json& container) {
    return ScriptedAnswer{.status = 200, .body = Json{{"MediaContainer", container}}.dump()};
}

ScriptedAnswer status(int code) { return ScriptedAnswer{.status = code, .headers = {{"Content-Type", "text/plain"}}}; }

Json itemJSON(const FakePlexItem& item) {
    Json entry{{"ratingKey", item.ratingKey}, {"key", "/library/metadata/" + item.ratingKey}, {"type", item.type}};
    // Fields that are not set are left out of the JSON altogether, not sent as null or as empty
    // text.
    if (item.title) entry["title"] = *item.title;
    if (item.index) entry["index"] = *item.index;
    if (item.year) entry["year"] = *item.year;
    if (item.guid) entry["guid"] = *item.guid;
    if (item.summary) entry["summary"] = *item.summary;
    if (!item.locations.empty()) {
        Json locations = Json::array();
        for (const auto& path : item.locations) locations.push_back(Json{{"path", path}});
        entry["Location"] = locations;
    }
    if (!item.files.empty()) {
        Json parts = Json::array();
        for (const auto& file : item.files) parts.push_back(Json{{"file", file}});
        // All files become Parts of a single Media entry: two files give one Media with two Parts.
        entry["Media"] = Json::array({Json{{"Part", parts}}});
    }
    return entry;
}

// The pointers lead into State::items, so this runs while answer still holds the lock; the JSON
// keeps copies.
Json listing(const std::vector<const FakePlexItem*>& items) {
    Json metadata = Json::array();
    for (const auto* item : items) metadata.push_back(itemJSON(*item));
    return Json{{"size", items.size()}, {"Metadata", metadata}};
}

} // namespace

struct FakePlexServer::State {
    mutable std::mutex mutex;
    std::string token;
    std::string name = "Fake Plex";
    std::string machineIdentifier = "fake-machine";
    std::optional<std::string> version = "1.40.0";
    std::vector<FakePlexSection> sections;
    std::vector<FakePlexItem> items;
    // visible[i] belongs to items[i], so the two lists must grow together, as they do in addItem.
    std::vector<bool> visible;

    // Takes the mutex for the whole answer. The helpers below do not lock and rely on that.
    std::optional<ScriptedAnswer> answer(const LoggedRequest& request);

    // A hidden item counts as absent, so asking for it gives 404 until it is revealed.
    [[nodiscard]] const FakePlexItem* find(std::string_view ratingKey) const {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (visible[i] && items[i].ratingKey == ratingKey) return &items[i];
        }
        return nullptr;
    }

    // The section an item belongs to, through its parents and owners.
    [[nodiscard]] std::optional<std::string> sectionOf(const FakePlexItem& item, int depth = 0) const {
        // An episode whose season's show has section "1" reaches "1" in two steps up. Hidden
        // parents are walked through as well.
        if (item.section) return item.section;
        const auto& above = item.parent ? item.parent : item.extraOf;
        // The walk ends after 17 steps up, so items that name each other as parents end with no
        // section instead of recursing for ever.
        if (!above || depth > 16) return std::nullopt;
        for (const auto& other : items) {
            if (other.ratingKey == *above) return sectionOf(other, depth + 1);
        }
        return std::nullopt;
    }

    // An item belongs to itself, so refreshing a show reveals the show along with its seasons,
    // episodes and extras. The walk upwards has the same depth limit as sectionOf.
    [[nodiscard]] bool belongsTo(const FakePlexItem& item, std::string_view ratingKey, int depth = 0) const {
        if (item.ratingKey == ratingKey) return true;
        const auto& above = item.parent ? item.parent : item.extraOf;
        if (!above || depth > 16) return false;
        for (const auto& other : items) {
            if (other.ratingKey == *above) return belongsTo(other, ratingKey, depth + 1);
        }
        return false;
    }

    // Keeps the order of items. The pointers hold only until the next addItem, which may move the
    // items.
    template <typename Predicate>
    [[nodiscard]] std::vector<const FakePlexItem*> visibleWhere(Predicate matches) const {
        std::vector<const FakePlexItem*> found;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (visible[i] && matches(items[i])) found.push_back(&items[i]);
        }
        return found;
    }

    // Only turns flags on; an item once revealed stays visible.
    template <typename Predicate>
    void reveal(Predicate matches) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (matches(items[i])) visible[i] = true;
        }
    }
};

std::optional<ScriptedAnswer> FakePlexServer::State::answer(const LoggedRequest& request) {
    const std::lock_guard lock(mutex);
    // A missing header is an empty optional, which differs from every token, even an empty one.
    if (request.header("X-Plex-Token") != token) return ScriptedAnswer{.status = 401, .body = ""};
    const auto parts = pieces(request.path);
    const std::string& method = request.method;

    if (parts.empty() && method == "GET") {
        Json root{{"friendlyName", name}, {"machineIdentifier", machineIdentifier}};
        if (version) root["version"] = *version;
        return json(root);
    }
    if (parts.size() < 2 || parts[0] != "library") return std::nullopt;

    if (parts[1] == "sections") {
        if (parts.size() == 2 && method == "GET") {
            Json directory = Json::array();
            for (const auto& section : sections) {
                Json entry{{"key", section.key}, {"title", section.title}, {"type", section.type}};
                if (section.agent) entry["agent"] = *section.agent;
                Json locations = Json::array();
                for (const auto& path : section.locations) locations.push_back(Json{{"path", path}});
                entry["Location"] = locations;
                directory.push_back(entry);
            }
            return json(Json{{"size", sections.size()}, {"Directory", directory}});
        }
        // From here a path must be "library", "sections", a key and an action, so four pieces.
        if (parts.size() != 4) return std::nullopt;
        const std::string& key = parts[2];
        const bool known = std::any_of(sections.begin(), sections.end(), [&](const auto& s) { return s.key == key; });
        if (!known) return status(404);
        if (parts[3] == "all" && method == "GET") {
            const auto type = typeOfNumber(request.queryValue("type").value_or(""));
            const auto title = request.queryValue("title");
            return json(listing(visibleWhere([&](const FakePlexItem& item) {
                // Seasons, episodes and extras are matched through their parents, so without a
                // type they are listed beside the films and shows. An item that leads to no
                // section is in no listing.
                if (sectionOf(item) != key || (type && item.type != *type)) return false;
                if (!title) return true;
                // An item without a title fails any title query, while an empty "title=" matches
                // every item that has one.
                return item.title &&
                       Text::lowercased(*item.title).find(Text::lowercased(*title)) != std::string::npos;
            })));
        }
        // Accepted without changing any item; what was sent can be read from the request log.
        if (parts[3] == "all" && method == "PUT") return status(200);
        if (parts[3] == "refresh" && method == "GET") {
            // The scan is complete before its answer goes out, so the next listing already shows
            // the new items.
            reveal([&](const FakePlexItem& item) { return sectionOf(item) == key; });
            return status(200);
        }
        return std::nullopt;
    }

    if (parts[1] != "metadata" || parts.size() < 3) return std::nullopt;
    const std::string& key = parts[2];
    if (parts.size() == 3 && method == "GET") {
        const auto* item = find(key);
        if (!item) return status(404);
        return json(listing({item}));
    }
    if (parts.size() != 4) return std::nullopt;
    const std::string& action = parts[3];
    if (action == "refresh" && method == "PUT") {
        // Looks at hidden items too, unlike find, because a refresh is one of the ways a hidden
        // item comes to light.
        const bool known = std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.ratingKey == key; });
        if (!known) return status(404);
        reveal([&](const FakePlexItem& item) { return belongsTo(item, key); });
        return status(200);
    }
    // The remaining actions need a visible item; this check also comes before an unknown action is
    // turned down.
    if (!find(key)) return status(404);
    if (action == "children" && method == "GET") {
        return json(listing(visibleWhere([&](const FakePlexItem& item) { return item.parent == key; })));
    }
    if (action == "extras" && method == "GET") {
        return json(listing(visibleWhere([&](const FakePlexItem& item) { return item.extraOf == key; })));
    }
    if (action == "matches" && method == "GET") return json(Json{{"size", 0}});
    if ((action == "posters" || action == "arts") && method == "POST") return status(200);
    if (action == "match" && method == "PUT") return status(200);
    return std::nullopt;
}

// The token is set before the server starts and is not changed afterwards, which is why token()
// can hand out a reference without locking.
FakePlexServer::FakePlexServer(std::string token) : state_(std::make_shared<State>()) {
    state_->token = std::move(token);
    FakeServerOptions options;
    // The responder holds its own share of State, so the state lives at least as long as the
    // server that may call it.
    options.responder = [state = state_](const LoggedRequest& request) { return state->answer(request); };
    server_ = std::make_unique<FakeServer>(std::move(options));
}

FakePlexServer::~FakePlexServer() = default;

std::string FakePlexServer::baseURL() const { return server_->url(""); }

const std::string& FakePlexServer::token() const noexcept { return state_->token; }

// Leaving out the version removes it from the identity answer; it does not keep the earlier
// "1.40.0".
void FakePlexServer::setIdentity(std::string name, std::string machineIdentifier, std::optional<std::string> version) {
    const std::lock_guard lock(state_->mutex);
    state_->name = std::move(name);
    state_->machineIdentifier = std::move(machineIdentifier);
    state_->version = std::move(version);
}

void FakePlexServer::addSection(FakePlexSection section) {
    const std::lock_guard lock(state_->mutex);
    state_->sections.push_back(std::move(section));
}

void FakePlexServer::addItem(FakePlexItem item) {
    const std::lock_guard lock(state_->mutex);
    // Reads the flag before the next line moves the item away.
    state_->visible.push_back(!item.appearsAfterScan);
    state_->items.push_back(std::move(item));
}

// A scripted answer is used before the responder is asked, so it skips the token check, and a
// scripted refresh reveals nothing.
void FakePlexServer::script(std::string path, ScriptedAnswer answer) { server_->script(std::move(path), std::move(answer)); }

std::vector<LoggedRequest> FakePlexServer::requests() const { return server_->requests(); }

std::size_t FakePlexServer::requestCount(std::string_view path) const {
    const auto log = server_->requests();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const LoggedRequest& request) { return request.path == path; }));
}

} // namespace tessary::testing
