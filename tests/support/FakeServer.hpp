#pragma once

#include "Platform/Base64.hpp"
#include "Platform/CurlSession.hpp"
#include "Platform/WebAddress.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::testing {

// One answer the fake server gives, instead of its own, to the next request
// for a path.
struct ScriptedAnswer {
    int status = 200;
    // "Content-Type" among them sets the body's type (else "application/json").
    HeaderFields headers;
    std::string body;
    // Nothing is sent for this long (after any hold). A held or delayed answer
    // ends unsent when the client closes the connection first.
    std::chrono::milliseconds delay{0};
    // Nothing is sent until release() is called after the request arrived.
    bool holdUntilReleased = false;
    // The connection is closed without a byte of answer.
    bool closeWithoutReply = false;
    // The body is sent gzip-encoded, with "Content-Encoding: gzip".
    bool gzip = false;
    // Sent as "Location"; the status becomes 302 unless it is a 3xx already.
    std::optional<std::string> redirectTo;
    // The body is sent one byte at a time, this long apart.
    std::optional<std::chrono::milliseconds> trickle;
};

// One request as the server received it.
struct LoggedRequest {
    std::string method;
    // Percent-decoded.
    std::string path;
    // Decoded, in their order.
    std::vector<WebAddress::QueryItem> query;
    HeaderFields headers;
    std::string body;
    std::chrono::steady_clock::time_point time;
    // The client's end of the connection: equal ports, one connection reused.
    int clientPort = 0;

    // The first field of that name, whatever its letter case.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
    // The value of the first query item of that name.
    [[nodiscard]] std::optional<std::string> queryValue(std::string_view name) const;
};

struct FakeServerOptions {
    // Served as the recorded-answers transport reads them (by fixtureFileName);
    // empty for none.
    std::filesystem::path fixtures;
    // What "/3/authentication" accepts: this "api_key" query value, or
    // "Authorization: Bearer <token>". Empty accepts nothing.
    std::string apiKey;
    std::string bearerToken;
    // Asked after the scripts and before the server's own answers; an answer it
    // gives is played like a scripted one. Called on the server's threads.
    std::function<std::optional<ScriptedAnswer>(const LoggedRequest&)> responder;
};

// A web server on 127.0.0.1 at a port of its own, for the tests of the web
// clients. In this order it answers a request with:
// - the next answer scripted for its path;
// - the responder's answer, when it gives one;
// - a picture added for its name, under "/t/p/<any size>/<name>" (404 with an
//   empty body when none);
// - on "/3/authentication", 200 with TMDB's success answer when the key or the
//   token matches, else 401 with the transport's unauthorizedBody;
// - on "/api/segments" (SkipDB), 200 with the timings set for its "imdb_id",
//   else 200 with an answer without timings;
// - the fixture file of its address;
// - else 404 with the transport's notFoundBody.
// It never compresses an answer unless the script asks, and logs every request.
// Dropping it ends every held or delayed answer.
class FakeServer {
public:
    FakeServer();
    explicit FakeServer(FakeServerOptions options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    [[nodiscard]] std::uint16_t port() const noexcept;
    // "http://127.0.0.1:<port>" followed by the path and query given.
    [[nodiscard]] std::string url(std::string_view pathAndQuery) const;

    // Queued per path (decoded, without the query); each is used once, in order.
    void script(std::string path, ScriptedAnswer answer);
    void addPicture(std::string fileName, Bytes bytes, std::string contentType = "image/jpeg");
    // The SkipDB answer for an IMDb ID, whatever the other query items; a script
    // for "/api/segments" gives statuses, broken bodies and holds.
    void setSkipSegments(std::string imdbID, std::string body);
    // Lets go every held answer whose request has arrived.
    void release();

    [[nodiscard]] std::vector<LoggedRequest> requests() const;
    // Requests being answered now, and the most there were at once.
    [[nodiscard]] std::size_t openRequests() const;
    [[nodiscard]] std::size_t peakOpenRequests() const;
    // Waits until this many requests have arrived; false when the time ran out
    // (a bound only a test that would otherwise hang reaches).
    [[nodiscard]] bool waitForRequests(std::size_t count,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // Waits until the clients of this many held or delayed answers have closed
    // their connection before the answer (such an answer is not sent); false when
    // the time ran out.
    [[nodiscard]] bool waitForHangUps(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tessary::testing
