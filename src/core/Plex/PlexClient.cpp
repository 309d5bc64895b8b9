/*
 * Builds the requests for a Plex server, sends them through the shared transport and hands listing
 * bodies to PlexAnswers. An operation forms a path, with keys passed through segment, and request
 * adds the base address, query, headers and time-out. perform is the one place that sends: it
 * checks scheme and token first, then sorts the outcome into a body or a PlexError. Operations
 * that read, and scan, go through get; the others call perform themselves and drop the body.
 */
#include "Plex/PlexClient.hpp"

#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "Plex/PlexAnswers.hpp"
#include "Plex/PlexError.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Uploads and match get the long limit, every other request here the short one.
constexpr auto shortTimeout = 15s;
constexpr auto longTimeout = 60s;

// A key the server gave stays one path segment, whatever it holds.
std::string segment(std::string_view key) {
    // Dot segments would be resolved on the way and reach another path.
    if (key == ".") return "%2E";
    if (key == "..") return "%2E%2E";
    const std::string encoded = WebAddress::percentEncodedPath(key);
    std::string result;
    result.reserve(encoded.size());
    for (const char c : encoded) {
        // Slashes that path encoding leaves in place are escaped afterwards, so "a/b" becomes
        // "a%2Fb" and stays one segment.
        if (c == '/') {
            result += "%2F";
        } else {
            result += c;
        }
    }
    return result;
}

// A header line must never be split or ended early by the token.
bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast a signed char would make UTF-8 bytes from 0x80 up negative, and they
        // would count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

CurlTransportOptions PlexClient::transportOptions() {
    return CurlTransportOptions{.defaultHeaders = {{"Accept", "application/json"}},
                                .idleTimeout = 20s,
                                .totalTimeout = 60s,
                                .redirects = RedirectPolicy::none};
}

std::optional<std::string> PlexClient::baseURL(std::string_view from) {
    std::string text = Text::trimmingWhitespaceAndNewlines(from);
    if (text.empty()) return std::nullopt;
    // Done before parsing: a bare "nas:8080" would otherwise have the form of a scheme followed by
    // a path.
    if (text.find("://") == std::string::npos) text = "http://" + text;
    auto parts = WebAddress::components(text);
    if (!parts || parts->host.empty()) return std::nullopt;
    if (!parts->port) parts->port = "32400";
    parts->path.clear();
    parts->query.reset();
    return WebAddress::address(*parts);
}

PlexClient::PlexClient(std::string baseURL, std::string token, std::shared_ptr<HTTPTransport> transport,
                       std::stop_token stop)
    : baseURL_(std::move(baseURL)), token_(std::move(token)), transport_(std::move(transport)),
      stop_(std::move(stop)) {}

std::string PlexClient::host() const {
    auto name = WebAddress::host(baseURL_);
    return name && !name->empty() ? std::move(*name) : baseURL_;
}

// Callers pass the path with its keys already encoded by segment, while query names and values
// arrive raw and are escaped here.
HTTPRequest PlexClient::request(std::string method, std::string_view path, const std::vector<QueryItem>& query,
                                std::chrono::seconds timeout) const {
    // Stays empty when the base address does not parse; the request then carries baseURL_ as it
    // is, without path or query, and perform judges its scheme.
    std::optional<std::string> url;
    if (auto parts = WebAddress::components(baseURL_)) {
        parts->path = std::string(path);
        parts->query.reset();
        url = WebAddress::address(*parts);
    }
    if (url && !query.empty()) {
        std::vector<WebAddress::QueryItem> items;
        items.reserve(query.size());
        for (const auto& item : query) items.push_back({.name = item.name, .value = item.value});
        // Every byte outside the unreserved set is escaped, so a "+" arrives as a
        // plus sign and not as a space.
        url = WebAddress::replacingQuery(*url, items);
    }
    return HTTPRequest{.method = std::move(method),
                       .url = url.value_or(baseURL_),
                       .headers = {{"Accept", "application/json"},
                                   {"X-Plex-Token", token_},
                                   {"X-Plex-Product", std::string(product)}},
                       .timeout = timeout,
                       .body = {}};
}

Bytes PlexClient::perform(const HTTPRequest& request) const {
    const auto scheme = WebAddress::scheme(request.url);
    // An address without a scheme compares unequal to both and is refused as well.
    if (scheme != "http" && scheme != "https") {
        throw PlexError::unreachable(host(), "Only http and https addresses are used; nothing was sent.");
    }
    if (holdsControlCharacter(token_)) {
        throw PlexError::unsendableToken();
    }
    HTTPResponse response;
    try {
        response = transport_->send(request, stop_);
    } catch (const std::bad_alloc&) {
        // Memory running out says nothing about the server, so it is passed on ahead of the
        // general handler, which would report it as unreachable.
        throw;
    } catch (const std::exception& error) {
        const auto said = describe(error);
        // The wording comes from outside this class, so it goes through the sanitiser together
        // with the token before it enters the error.
        throw PlexError::unreachable(
            host(), TMDBRedaction::sanitiseText(said.sentence + " (" + said.technical + ")", token_));
    }
    // The data is a member, so returning it without std::move would copy the body. A 204 returns
    // normally; a 302 falls through to the http error with its status.
    if (response.statusCode >= 200 && response.statusCode <= 299) return std::move(response.data);
    if (response.statusCode == 401 || response.statusCode == 403) {
        throw PlexError::tokenRefused("HTTP status " + std::to_string(response.statusCode) + ".");
    }
    throw PlexError::http(response.statusCode);
}

Bytes PlexClient::get(std::string_view path, const std::vector<QueryItem>& query) const {
    return perform(request("GET", path, query, shortTimeout));
}

PlexServerInfo PlexClient::serverInfo() const {
    const Bytes body = get("/");
    // host() is not used here, since it falls back on the whole base address and "Plex" would
    // never be reached.
    const auto hostName = WebAddress::host(baseURL_);
    return PlexAnswers::serverInfo(body, hostName && !hostName->empty() ? *hostName : "Plex");
}

std::vector<PlexLibrary> PlexClient::libraries() const { return PlexAnswers::libraries(get("/library/sections")); }

std::vector<PlexItem> PlexClient::search(std::string_view libraryKey, std::int64_t type,
                                         std::string_view title) const {
    return PlexAnswers::items(get("/library/sections/" + segment(libraryKey) + "/all",
                                  {{"type", std::to_string(type)}, {"title", std::string(title)}}));
}

std::vector<PlexItem> PlexClient::allItems(std::string_view libraryKey, std::int64_t type) const {
    return PlexAnswers::items(
        get("/library/sections/" + segment(libraryKey) + "/all", {{"type", std::to_string(type)}}));
}

std::optional<PlexItem> PlexClient::item(std::string_view ratingKey) const {
    auto items = PlexAnswers::items(get("/library/metadata/" + segment(ratingKey)));
    if (items.empty()) return std::nullopt;
    return std::move(items.front());
}

std::vector<PlexItem> PlexClient::children(std::string_view of) const {
    return PlexAnswers::items(get("/library/metadata/" + segment(of) + "/children"));
}

std::vector<PlexItem> PlexClient::extras(std::string_view of) const {
    return PlexAnswers::items(get("/library/metadata/" + segment(of) + "/extras"));
}

void PlexClient::uploadPoster(ByteView picture, std::string_view to) const {
    // request leaves the body empty and sets the common headers; the content type and the picture
    // are added to its result.
    HTTPRequest upload = request("POST", "/library/metadata/" + segment(to) + "/posters", {}, longTimeout);
    upload.headers.emplace_back("Content-Type", "image/jpeg");
    upload.body.assign(picture.begin(), picture.end());
    (void)perform(upload);
}

void PlexClient::uploadBackground(ByteView picture, std::string_view to) const {
    HTTPRequest upload = request("POST", "/library/metadata/" + segment(to) + "/arts", {}, longTimeout);
    upload.headers.emplace_back("Content-Type", "image/jpeg");
    upload.body.assign(picture.begin(), picture.end());
    (void)perform(upload);
}

void PlexClient::unlock(const std::vector<std::string>& fields, std::string_view of, std::string_view libraryKey,
                        std::int64_t type) const {
    // Without this an empty list would still send a PUT holding just type and id.
    if (fields.empty()) return;
    std::vector<QueryItem> query{{"type", std::to_string(type)}, {"id", std::string(of)}};
    // The field "title" becomes the pair title.locked=0; the item is named by id in the query, as
    // the path addresses the whole section.
    for (const auto& field : fields) query.push_back({field + ".locked", "0"});
    (void)perform(request("PUT", "/library/sections/" + segment(libraryKey) + "/all", query, shortTimeout));
}

std::vector<PlexMatchCandidate> PlexClient::matchCandidates(std::string_view ratingKey, std::string_view title,
                                                            std::string_view agent) const {
    return PlexAnswers::matchCandidates(get("/library/metadata/" + segment(ratingKey) + "/matches",
                                            {{"manual", "1"}, {"title", std::string(title)}, {"agent", std::string(agent)}}));
}

void PlexClient::match(std::string_view ratingKey, const PlexMatchCandidate& to) const {
    // The guid is always sent; name and year are left out when the candidate has none, not sent
    // empty.
    std::vector<QueryItem> query{{"guid", to.guid}};
    if (to.name) query.push_back({"name", *to.name});
    if (to.year) query.push_back({"year", std::to_string(*to.year)});
    (void)perform(request("PUT", "/library/metadata/" + segment(ratingKey) + "/match", query, longTimeout));
}

// Value and lock travel in one request, so neither is sent without the other. An empty summary is
// sent too, as an empty value.
void PlexClient::setSummary(std::string_view summary, std::string_view of, std::string_view libraryKey,
                            std::int64_t type) const {
    (void)perform(request("PUT", "/library/sections/" + segment(libraryKey) + "/all",
                          {{"type", std::to_string(type)},
                           {"id", std::string(of)},
                           {"summary.value", std::string(summary)},
                           {"summary.locked", "1"}},
                          shortTimeout));
}

// Addresses one item with a PUT, unlike scan, which sends a GET to a section's path with the same
// last segment.
void PlexClient::refresh(std::string_view ratingKey) const {
    (void)perform(request("PUT", "/library/metadata/" + segment(ratingKey) + "/refresh", {}, shortTimeout));
}

// The folder is a query value, so its slashes need no segment; the answer's body is dropped, and a
// status outside 2xx throws.
void PlexClient::scan(std::string_view libraryKey, std::string_view folder) const {
    (void)get("/library/sections/" + segment(libraryKey) + "/refresh", {{"path", std::string(folder)}});
}

} // namespace tessary
