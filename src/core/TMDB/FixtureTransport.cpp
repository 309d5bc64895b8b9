/*
 * Answers TMDB requests from files on disk. send stores a credential-free copy of each request
 * under the mutex, then lets the request as received choose between pictureAnswer, which looks up
 * the address's last segment under "images", and apiAnswer, which reads the file that
 * fixtureFileName derives from the path and query. What cannot be resolved or read ends as a 404
 * answer. The mutex covers the recorded requests and the rejection flag; the folder and hosts are
 * set at construction and read without it.
 */
#include "TMDB/FixtureTransport.hpp"

#include "Network/HTTPRequest.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tessary {

namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Changes only the bytes A to Z, so the result does not depend on the locale and bytes of
// multi-byte characters pass through untouched.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// A name read from the folder must stay a name inside it.
bool isPlainFileName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
    try {
        return FileSystemCalls::readWholeFile(path);
    } catch (const FileError&) {
        // A missing or unreadable recording is answered as not found.
        return std::nullopt;
    }
}

const HeaderFields jsonHeaders{{"Content-Type", "application/json"}};

HTTPResponse answer(std::int64_t status, const HeaderFields& headers, Bytes body) {
    HTTPResponse response{.statusCode = status, .headers = {}, .data = std::move(body)};
    for (const auto& [name, value] : headers) response.headers.emplace(name, value);
    return response;
}

} // namespace

FixtureTransport::FixtureTransport(std::filesystem::path fixturesDirectory, bool rejectAuthentication,
                                   TMDBHosts hosts)
    : fixturesDirectory_(std::move(fixturesDirectory)), hosts_(std::move(hosts)),
      rejectAuthentication_(rejectAuthentication) {
    // send tells the two kinds of request apart by host alone, ignoring ASCII case. With hosts
    // equal but for case, every API request would be taken for a picture.
    if (asciiLowercased(hosts_.api) == asciiLowercased(hosts_.images)) {
        throw std::invalid_argument("The TMDB API host and picture host must differ.");
    }
}

const Bytes& FixtureTransport::notFoundBody() {
    // Built on the first call and kept from then on, so the returned reference stays valid for
    // later callers.
    static const Bytes body = bytesOf(
        R"({"success":false,"status_code":34,"status_message":"The resource you requested could not be found."})");
    return body;
}

const Bytes& FixtureTransport::unauthorizedBody() {
    static const Bytes body = bytesOf(
        R"({"success":false,"status_code":7,"status_message":"Invalid API key: You must be granted a valid key."})");
    return body;
}

const Bytes& FixtureTransport::rateLimitBody() {
    static const Bytes body = bytesOf(
        R"({"success":false,"status_code":25,"status_message":"Your request count is over the allowed limit."})");
    return body;
}

bool FixtureTransport::rejectAuthentication() const {
    const std::lock_guard lock(mutex_);
    return rejectAuthentication_;
}

void FixtureTransport::setRejectAuthentication(bool reject) {
    const std::lock_guard lock(mutex_);
    rejectAuthentication_ = reject;
}

std::vector<HTTPRequest> FixtureTransport::recordedRequests() const {
    const std::lock_guard lock(mutex_);
    return recordedRequests_;
}

std::vector<std::string> FixtureTransport::recordedAPIPaths() const {
    std::vector<std::string> paths;
    // recordedRequests() returns a copy made under the lock, so this loop runs unlocked and a send
    // on another thread cannot disturb it.
    for (const auto& request : recordedRequests()) {
        if (request.url.empty() || WebAddress::host(request.url) != hosts_.api) continue;
        if (const auto path = WebAddress::path(request.url)) paths.push_back(pathAfterV3(*path));
    }
    return paths;
}

void FixtureTransport::resetRecordedRequests() {
    const std::lock_guard lock(mutex_);
    recordedRequests_.clear();
}

HTTPResponse FixtureTransport::send(const HTTPRequest& request, std::stop_token) {
    HTTPRequest record = request;
    if (!record.url.empty()) record.url = TMDBRedaction::sanitiseURL(record.url);
    for (auto& [name, value] : record.headers) {
        if (sameHeaderName(name, "Authorization")) value = "Bearer [redacted]";
    }
    bool reject = false;
    {
        const std::lock_guard lock(mutex_);
        recordedRequests_.push_back(std::move(record));
        // Read under the same lock as the recording, so the answer follows the flag as it stood
        // when this request was recorded. The lock ends before any file is read.
        reject = rejectAuthentication_;
    }

    // From here on the request as received, credentials and all, chooses the answer.
    const auto host = WebAddress::host(request.url);
    // The request is already recorded here, so an address without a path still shows up in
    // recordedRequests().
    if (request.url.empty() || !WebAddress::path(request.url)) return answer(404, {}, notFoundBody());
    if (host && asciiLowercased(*host) == asciiLowercased(hosts_.images)) return pictureAnswer(request.url);
    return apiAnswer(request.url, reject);
}

HTTPResponse FixtureTransport::pictureAnswer(const std::string& url) const {
    const auto name = WebAddress::lastPathSegment(url);
    if (!name || !isPlainFileName(*name)) return answer(404, {}, {});
    auto bytes = readFile(fixturesDirectory_ / "images" / *name);
    if (!bytes) return answer(404, {}, {});
    // The type comes from the name's ending, not the bytes: "Poster.PNG" gives image/png, and a
    // name with any other ending gives image/jpeg.
    const bool png = asciiLowercased(*name).ends_with(".png");
    return answer(200, {{"Content-Type", png ? "image/png" : "image/jpeg"}}, std::move(*bytes));
}

HTTPResponse FixtureTransport::apiAnswer(const std::string& url, bool rejectAuthentication) const {
    const auto path = WebAddress::path(url);
    // The key check never reads the folder: the flag alone decides between 200 and 401. Other API
    // paths ignore the flag.
    if (path && pathAfterV3(*path) == "authentication") {
        if (rejectAuthentication) return answer(401, jsonHeaders, unauthorizedBody());
        return answer(200, jsonHeaders, bytesOf(R"({"success":true,"status_code":1,"status_message":"Success."})"));
    }
    const auto name = fixtureFileName(url);
    auto bytes = name ? readFile(fixturesDirectory_ / *name) : std::nullopt;
    if (!bytes) return answer(404, jsonHeaders, notFoundBody());
    return answer(200, jsonHeaders, std::move(*bytes));
}

std::string FixtureTransport::pathAfterV3(std::string_view path) {
    // The slash after the 3 is part of the test: "/3/movie/603" becomes "movie/603", while "/30/x"
    // loses only its first slash and gives "30/x".
    if (path.starts_with("/3/")) {
        path.remove_prefix(3);
    } else if (path.starts_with("/")) {
        path.remove_prefix(1);
    }
    while (path.ends_with("/")) path.remove_suffix(1);
    return std::string(path);
}

std::optional<std::string> FixtureTransport::fixtureFileName(std::string_view url) {
    const auto path = WebAddress::path(url);
    if (!path) return std::nullopt;
    const std::string p = pathAfterV3(*path);
    std::string name = p;
    std::replace(name.begin(), name.end(), '/', '_');
    // Only searches let the query string into the name; "/3/movie/603" gives "movie_603.json"
    // whatever items follow it.
    if (p.starts_with("search/")) {
        const auto items = WebAddress::queryItems(url).value_or(std::vector<WebAddress::QueryItem>{});
        std::string query;
        std::string year;
        bool queryFound = false;
        bool yearFound = false;
        for (const auto& item : items) {
            // The first item of a name wins, even when its value is empty; later repeats are
            // ignored.
            if (!queryFound && item.name == "query") {
                query = item.value.value_or("");
                queryFound = true;
            }
            // Both spellings share one flag, so whichever comes first supplies the year. A blank
            // one trims to empty, adds no suffix and still keeps a later one from being used.
            if (!yearFound && (item.name == "year" || item.name == "first_air_date_year")) {
                year = Text::trimmingWhitespaceAndNewlines(item.value.value_or(""));
                yearFound = true;
            }
        }
        // The separator is added even for an empty slug: a bare "search/movie" gives
        // "search_movie__.json".
        name += "__" + slugifySearchQuery(query);
        if (!year.empty()) name += "__" + year;
    }
    name += ".json";
    // The path's slashes are already replaced and the slug holds only letters, digits and "-", but
    // the year is merely trimmed, so a year such as "19/99" is turned away here.
    if (!isPlainFileName(name)) return std::nullopt;
    return name;
}

std::string FixtureTransport::slugifySearchQuery(std::string_view query) {
    // Every byte outside a-z and 0-9 is part of a run that gives one "-", so
    // walking bytes gives what walking characters would.
    const std::string lowered = Text::lowercased(query);
    std::string slug;
    // True at the start, so a run at the front gives one "-" like any other run. For "a  b!" the
    // first space adds "-", the second adds nothing and "!" adds another, leaving "a-b-", which
    // the trimming below cuts to "a-b".
    bool previousCopied = true;
    for (const char c : lowered) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug.push_back(c);
            previousCopied = true;
        } else {
            if (previousCopied) slug.push_back('-');
            previousCopied = false;
        }
    }
    const auto first = slug.find_first_not_of('-');
    // No letter or digit was copied, so the slug is empty or just "-"; stopping here also keeps
    // npos out of the substr arithmetic.
    if (first == std::string::npos) return {};
    const auto last = slug.find_last_not_of('-');
    return slug.substr(first, last - first + 1);
}

} // namespace tessary
