#include "support/FakeServer.hpp"

#include "Network/HTTPRequest.hpp"
#include "TMDB/FixtureTransport.hpp"
#include "support/ByteText.hpp"

#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace tessary::testing {

namespace {

// Nothing means the file could not be opened, which serveOwn treats as having no fixture; an empty
// file gives empty text.
std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string gzipped(std::string_view text) {
    z_stream stream{};
    // 16 added to the window bits asks for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib could not start");
    }
    // The whole text is compressed by one deflate call with Z_FINISH, so the buffer must hold the
    // largest possible result from the start.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    // deflate only reads its input; the cast is there because zlib's field is not const.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Checked after deflateEnd, so that zlib's memory is released on failure as well.
    if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress");
    return out;
}

// Gives the port in host byte order, as the library's request holds it. Other address families
// give -1, which matches no port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The server library gives a handler no socket, so the connection of a request
// is found among the process's descriptors by its two ports; -1 when it is gone.
int connectionOf(const httplib::Request& request) {
    // With an error code given, a directory that cannot be opened yields an empty loop and so -1,
    // not an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Fails for files, pipes and other descriptors that are not sockets; getpeername below
        // also rules out the listening socket, which has no peer.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        // Both ports are compared in this order because a client in the same process holds the
        // other end. If the server's end has local port 40000 and peer 51000, the client's end has
        // 51000 and 40000 and must not be picked.
        if (portOf(local) == request.local_port && portOf(peer) == request.remote_port) return fd;
    }
    return -1;
}

// Shut down: the client sees it close without a byte.
void closeConnection(const httplib::Request& request) {
    // Shuts the connection down without closing the descriptor, which belongs to the library;
    // closing it here would let its number be reused while the library still holds it.
    if (const int fd = connectionOf(request); fd >= 0) shutdown(fd, SHUT_RDWR);
}

// Whether the client closed its end while waiting for the answer: a client
// waiting sends nothing, so a read that finds the end of the stream means it left.
bool clientHungUp(const httplib::Request& request) {
    const int fd = connectionOf(request);
    // A connection that cannot be found is not counted as a hang-up.
    if (fd < 0) return false;
    char byte = 0;
    // MSG_PEEK leaves any byte in place for the library to read, and MSG_DONTWAIT gives -1 when
    // nothing has come, so 0 is left to mean the end of the stream.
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// One thread per connection, so that any number of answers can be held at once.
class ThreadPerTask final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        // Joins the threads that have finished before adding another, so the list does not grow
        // with every connection ever made. The flag is the last thing a thread sets, so these
        // joins hardly wait.
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.done->load()) return false;
            worker.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back(Worker{.thread = std::thread([task = std::move(task), done] {
                                      task();
                                      done->store(true);
                                  }),
                                  .done = done});
    }

    void shutdown() override {
        // The workers are taken out under the lock but joined without it, since a join lasts as
        // long as the connection's task.
        std::vector<Worker> workers;
        {
            const std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers) worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        // Shared between the list and the thread, because an atomic cannot be moved and a Worker
        // moves whenever the vector grows or is tidied.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

} // namespace

// Returns the first field whose name matches by sameHeaderName; later repeats are passed over.
std::optional<std::string> LoggedRequest::header(std::string_view name) const {
    for (const auto& [fieldName, value] : headers) {
        if (sameHeaderName(fieldName, name)) return value;
    }
    return std::nullopt;
}

// "?title" and "?title=" both give empty text, while a query without the name gives nothing. The
// first of several equal names wins.
std::optional<std::string> LoggedRequest::queryValue(std::string_view name) const {
    for (const auto& item : query) {
        if (item.name == name) return item.value.value_or("");
    }
    return std::nullopt;
}

struct FakeServer::State {
    struct Picture {
        std::string bytes;
        std::string contentType;
    };

    // Filled in before the listener starts and only read afterwards, so it is used without the
    // mutex.
    FakeServerOptions options;
    httplib::Server server;
    std::thread listener;
    int port = 0;

    mutable std::mutex mutex;
    // Shared by waiters with different conditions, so every change is announced with notify_all;
    // waking one thread could wake the wrong one.
    mutable std::condition_variable changed;
    bool stopping = false;
    // Counts the calls of release. A held answer waits for this number to differ from the one it
    // saw on arrival.
    std::uint64_t releases = 0;
    // Keyed by the path without its query; each request takes one answer from the front.
    std::map<std::string, std::deque<ScriptedAnswer>> scripts;
    std::map<std::string, Picture> pictures;
    std::map<std::string, std::string> skipSegments;
    std::vector<LoggedRequest> log;
    // Requests now inside handle, including held ones; peak is the highest value this has reached.
    std::size_t open = 0;
    std::size_t peak = 0;
    std::size_t hangUps = 0;

    void handle(const httplib::Request& request, httplib::Response& response);
    // arrivedAt: the count of releases when the request came; a later release lets it go.
    void play(ScriptedAnswer answer, std::uint64_t arrivedAt, const httplib::Request& request,
              httplib::Response& response);
    bool serveOwn(const httplib::Request& request, httplib::Response& response);
    // Waits until the predicate holds or the server stops; false when it stops.
    template <typename Predicate>
    bool waitUnlessStopping(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit, Predicate done);
    // waitUnlessStopping for a held or delayed answer, which also ends (false,
    // counted among the hang-ups) when the client closes the connection.
    template <typename Predicate>
    bool holdAnswer(std::unique_lock<std::mutex>& lock, const httplib::Request& request,
                    std::chrono::milliseconds limit, Predicate done);
};

// Reaching the limit also returns true, so with a predicate that never holds this is a pause that
// stopping the server cuts short.
template <typename Predicate>
bool FakeServer::State::waitUnlessStopping(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit,
                                          Predicate done) {
    changed.wait_for(lock, limit, [&] { return stopping || done(); });
    return !stopping;
}

template <typename Predicate>
bool FakeServer::State::holdAnswer(std::unique_lock<std::mutex>& lock, const httplib::Request& request,
                                   std::chrono::milliseconds limit, Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Waits in slices of 50 ms so that the client can be checked in between: a limit of 120 ms
        // wakes at about 50, 100 and 120, with checks after the first two.
        const auto look = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
        if (changed.wait_until(lock, look, [&] { return stopping || done(); })) return !stopping;
        if (std::chrono::steady_clock::now() >= deadline) return true;
        // The search through the process's descriptors runs unlocked so that other requests can go
        // on. A release or stop in that gap is not lost, because wait_until tests the condition
        // again before it sleeps.
        lock.unlock();
        const bool gone = clientHungUp(request);
        lock.lock();
        if (gone) {
            ++hangUps;
            // Wakes a test blocked in waitForHangUps.
            changed.notify_all();
            return false;
        }
    }
}

void FakeServer::State::handle(const httplib::Request& request, httplib::Response& response) {
    // The target is only a path and query, so a scheme and host are put before it to make an
    // address that can be parsed. An address that does not parse is logged with an empty query.
    LoggedRequest entry{.method = request.method,
                        .path = request.path,
                        .query = WebAddress::queryItems("http://127.0.0.1" + request.target)
                                     .value_or(std::vector<WebAddress::QueryItem>{}),
                        .headers = HeaderFields(request.headers.begin(), request.headers.end()),
                        .body = request.body,
                        .time = std::chrono::steady_clock::now(),
                        .clientPort = request.remote_port};
    std::optional<ScriptedAnswer> scripted;
    std::uint64_t arrivedAt = 0;
    {
        const std::lock_guard lock(mutex);
        // Read under the same lock that adds the log entry. A test that sees the request through
        // waitForRequests and then calls release is therefore sure to free it: the request holds 0
        // and the counter moves to 1.
        arrivedAt = releases;
        log.push_back(entry);
        peak = std::max(peak, ++open);
        // Once a path's queue is used up, requests for it go on to the responder and the built-in
        // answers.
        if (auto queue = scripts.find(request.path); queue != scripts.end() && !queue->second.empty()) {
            scripted = std::move(queue->second.front());
            queue->second.pop_front();
        }
    }
    changed.notify_all();
    // Outside the lock: the responder keeps state of its own.
    if (!scripted && options.responder) scripted = options.responder(entry);

    // The library would compress text answers by itself for a client that offers
    // it; answers here are compressed only when a script says so. The request is
    // the library's own, not a constant, so it may be changed.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");

    if (scripted) {
        play(std::move(*scripted), arrivedAt, request, response);
    } else if (!serveOwn(request, response)) {
        response.status = 404;
        response.set_content(textOf(FixtureTransport::notFoundBody()), "application/json");
    }

    {
        const std::lock_guard lock(mutex);
        // Counts the request as done when its answer is ready, before the library has written it,
        // so a trickled body is sent after its request has left this count.
        --open;
    }
    changed.notify_all();
}

void FakeServer::State::play(ScriptedAnswer answer, std::uint64_t arrivedAt, const httplib::Request& request,
                             httplib::Response& response) {
    {
        std::unique_lock lock(mutex);
        // The hold comes first and the delay after it: a held answer with a delay of 200 ms goes
        // out 200 ms after its release. A hold that reaches the hour goes on as if released.
        if (answer.holdUntilReleased &&
            !holdAnswer(lock, request, std::chrono::hours(1), [&] { return releases != arrivedAt; })) {
            return;
        }
        // The predicate never holds, so the delay runs in full unless the client leaves or the
        // server stops.
        if (answer.delay.count() > 0 && !holdAnswer(lock, request, answer.delay, [] { return false; })) return;
    }
    if (answer.closeWithoutReply) {
        closeConnection(request);
        return;
    }

    response.status = answer.status;
    if (answer.redirectTo) {
        response.set_header("Location", *answer.redirectTo);
        // A redirect scripted with status 200 is sent as 302, while one with 307 keeps it.
        if (answer.status < 300 || answer.status > 399) response.status = 302;
    }
    std::string contentType = "application/json";
    for (const auto& [name, value] : answer.headers) {
        // Kept apart from the other headers because the content calls below set the type
        // themselves; adding it here too would send it twice.
        if (sameHeaderName(name, "Content-Type")) {
            contentType = value;
        } else {
            response.set_header(name, value);
        }
    }
    std::string body = answer.gzip ? gzipped(answer.body) : std::move(answer.body);
    if (answer.gzip) response.set_header("Content-Encoding", "gzip");
    // An empty body has no byte to trickle, so it is sent the ordinary way.
    if (!answer.trickle || body.empty()) {
        response.set_content(body, contentType);
        return;
    }
    const auto interval = *answer.trickle;
    // The library calls the provider with a growing offset until the announced length is sent, one
    // byte each time. The first byte goes at once and each later one after a pause, so 5 bytes at
    // 100 ms take about 400 ms. Returning false breaks the body off, which lets a stopping server
    // finish.
    response.set_content_provider(
        body.size(), contentType,
        [this, body = std::move(body), interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0) {
                std::unique_lock lock(mutex);
                if (!waitUnlessStopping(lock, interval, [] { return false; })) return false;
            }
            return sink.write(body.data() + offset, 1);
        });
}

// True means the response is complete, even when it is a 404 or 401 set here; false leaves handle
// to send its own 404.
bool FakeServer::State::serveOwn(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    if (path.starts_with("/t/p/")) {
        // The search starts after the 5 characters of "/t/p/". In "/t/p/w500/abc.jpg" it finds the
        // slash at 9, giving the name "abc.jpg"; the size part is ignored, so each size returns
        // the same bytes.
        const auto slash = path.find('/', 5);
        const std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        const std::lock_guard lock(mutex);
        if (const auto picture = pictures.find(name); picture != pictures.end()) {
            response.set_content(picture->second.bytes, picture->second.contentType);
        } else {
            response.status = 404;
        }
        return true;
    }
    if (path == "/3/authentication") {
        const auto items = WebAddress::queryItems("http://127.0.0.1" + request.target);
        bool keyMatches = false;
        for (const auto& item : items.value_or(std::vector<WebAddress::QueryItem>{})) {
            // Either the key or the bearer token is enough. One left empty in the options never
            // matches, so a request with an empty key is still refused.
            if (item.name == "api_key" && !options.apiKey.empty() && item.value == options.apiKey) keyMatches = true;
        }
        const bool tokenMatches = !options.bearerToken.empty() &&
                                  request.get_header_value("Authorization") == "Bearer " + options.bearerToken;
        if (keyMatches || tokenMatches) {
            response.set_content(R"({"success":true,"status_code":1,"status_message":"Success."})", "application/json");
        } else {
            response.status = 401;
            response.set_content(textOf(FixtureTransport::unauthorizedBody()), "application/json");
        }
        return true;
    }
    if (path == "/api/segments") {
        const auto items = WebAddress::queryItems("http://127.0.0.1" + request.target);
        // The answer for an identifier that has no body set, and for a request without one.
        std::string body = R"({"segments":{}})";
        const std::lock_guard lock(mutex);
        for (const auto& item : items.value_or(std::vector<WebAddress::QueryItem>{})) {
            if (item.name != "imdb_id") continue;
            if (const auto found = skipSegments.find(item.value.value_or("")); found != skipSegments.end()) {
                body = found->second;
            }
            // Only the first imdb_id counts, whether or not it was found.
            break;
        }
        response.set_content(body, "application/json");
        return true;
    }
    // Last come the recorded fixtures; no folder, no file name for the address or no readable file
    // all count as unanswered.
    if (options.fixtures.empty()) return false;
    const auto name = FixtureTransport::fixtureFileName("http://127.0.0.1" + request.target);
    if (!name) return false;
    const auto text = readText(options.fixtures / *name);
    if (!text) return false;
    response.set_content(*text, "application/json");
    return true;
}

FakeServer::FakeServer() : FakeServer(FakeServerOptions{}) {}

FakeServer::FakeServer(FakeServerOptions options) : state_(std::make_unique<State>()) {
    // A client that hangs up while an answer is written must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The handlers keep this reference. It stays good because State is on the heap, and the
    // destructor joins the listener before state_ is destroyed.
    State& state = *state_;
    state.options = std::move(options);
    // The library takes ownership of the queue returned here and deletes it.
    state.server.new_task_queue = [] { return new ThreadPerTask; };
    // The library closes a connection after this many requests, so the limit is set high enough
    // for a test to keep using one connection.
    state.server.set_keep_alive_max_count(100'000);
    // Headers and body go out in separate writes; without this each answer would
    // wait for the client's delayed acknowledgement.
    state.server.set_tcp_nodelay(true);
    // An idle connection left open by a client lets the server stop within this.
    state.server.set_keep_alive_timeout(1);
    // The library reads a request's body only after its pre-routing handler, so
    // the methods that carry one go through ordinary routes, which see it (and
    // leave no unread body on a connection that is used again).
    const auto carriesBody = [](const std::string& method) {
        return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
    };
    state.server.set_pre_routing_handler(
        [&state, carriesBody](const httplib::Request& request, httplib::Response& response) {
            // Unhandled sends the request on to the routes below, which call the same handle once
            // the body has been read.
            if (carriesBody(request.method)) return httplib::Server::HandlerResponse::Unhandled;
            state.handle(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    const auto withBody = [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle(request, response);
    };
    state.server.Post(".*", withBody).Put(".*", withBody).Patch(".*", withBody).Delete(".*", withBody);
    // Binding happens before the thread starts, so the port is known and a failure is thrown while
    // there is no thread to join.
    state.port = state.server.bind_to_any_port("127.0.0.1");
    if (state.port <= 0) throw std::runtime_error("the fake server found no port on 127.0.0.1");
    state.listener = std::thread([&state] { state.server.listen_after_bind(); });
    // The library's stop() does nothing to a server that is not yet listening,
    // which would leave the destructor waiting for ever.
    while (!state.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
    {
        const std::lock_guard lock(state_->mutex);
        // Set under the lock so that a waiter cannot test the flag, miss the change and then sleep
        // through the notification.
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->server.stop();
    // The listener returns once the task queue has joined its connection threads, so no handler
    // uses State after this.
    state_->listener.join();
}

std::uint16_t FakeServer::port() const noexcept { return static_cast<std::uint16_t>(state_->port); }

// The text is appended as it is, so it must start with a slash or be empty.
std::string FakeServer::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(pathAndQuery);
}

// Several answers for one path are used in the order they were added, one for each request.
void FakeServer::script(std::string path, ScriptedAnswer answer) {
    const std::lock_guard lock(state_->mutex);
    state_->scripts[std::move(path)].push_back(std::move(answer));
}

// The name is the last part of the picture's path, without a slash; adding the same name again
// replaces the picture.
void FakeServer::addPicture(std::string fileName, Bytes bytes, std::string contentType) {
    const std::lock_guard lock(state_->mutex);
    state_->pictures[std::move(fileName)] =
        State::Picture{.bytes = textOf(bytes), .contentType = std::move(contentType)};
}

void FakeServer::setSkipSegments(std::string imdbID, std::string body) {
    const std::lock_guard lock(state_->mutex);
    state_->skipSegments[std::move(imdbID)] = std::move(body);
}

// Frees all answers held at this moment. A request that arrives later sees the new count and waits
// for the next call; answers that are only delayed are not hurried.
void FakeServer::release() {
    {
        const std::lock_guard lock(state_->mutex);
        ++state_->releases;
    }
    state_->changed.notify_all();
}

// Returns a copy, so the caller can read it while further requests are logged.
std::vector<LoggedRequest> FakeServer::requests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->log;
}

std::size_t FakeServer::openRequests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->open;
}

std::size_t FakeServer::peakOpenRequests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->peak;
}

// The count runs from the server's start, not from this call, so it returns true at once if that
// many clients have already left. False means the timeout passed first.
bool FakeServer::waitForHangUps(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->hangUps >= count; });
}

// Counts all requests logged since the start: after three earlier ones, waiting for the next means
// asking for 4. A request counts on arrival, before it is answered, so held ones are included.
bool FakeServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->log.size() >= count; });
}

} // namespace tessary::testing
