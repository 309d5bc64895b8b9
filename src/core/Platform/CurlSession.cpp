#include "Platform/CurlSession.hpp"

#include "Platform/CurlLibrary.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>

namespace tessary {

using namespace CurlLibrary;

namespace {

using Clock = std::chrono::steady_clock;

// libcurl is loaded and its global state set up once per process, before the
// first handle, from whichever thread comes first.
CURLcode globalInitialisation() {
    static const CURLcode result = CurlLibrary::load() ? curl_global_init(CURL_GLOBAL_DEFAULT) : CURLE_FAILED_INIT;
    return result;
}

// An idle exchange of a few keep-alive connections per thread is plenty; more
// handles than this are closed when their exchange ends.
constexpr std::size_t maximumIdleHandles = 16;

struct SlistDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool isASCIIBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view trimmedBlanks(std::string_view text) noexcept {
    while (!text.empty() && isASCIIBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isASCIIBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalIgnoringASCIICase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A header line must not be able to start another line or end early.
bool isSafeHeaderText(std::string_view text) noexcept {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// What the callbacks of one exchange fill; they run on the thread of perform.
struct Transfer {
    HeaderFields headers;
    Bytes body;
    Clock::time_point lastActivity;
    std::exception_ptr callbackFailure;
    std::optional<std::size_t> maxBodyBytes;
};

// One header line of an answer: a status line starts a new answer (after an
// interim 1xx one), a line starting with a blank continues the field before it.
void takeHeaderLine(Transfer& transfer, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return;
    if (line.starts_with("HTTP/")) {
        transfer.headers.clear();
        return;
    }
    if (isASCIIBlank(line.front())) {
        if (!transfer.headers.empty()) {
            auto& value = transfer.headers.back().second;
            const auto more = trimmedBlanks(line);
            if (!more.empty()) {
                if (!value.empty()) value.push_back(' ');
                value.append(more);
            }
        }
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    transfer.headers.emplace_back(std::string(trimmedBlanks(line.substr(0, colon))),
                                  std::string(trimmedBlanks(line.substr(colon + 1))));
}

extern "C" std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    try {
        transfer.lastActivity = Clock::now();
        takeHeaderLine(transfer, std::string_view(data, length));
    } catch (...) {
        // An exception must not cross libcurl; a short count ends the transfer.
        transfer.callbackFailure = std::current_exception();
        return 0;
    }
    return length;
}

extern "C" std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    try {
        transfer.lastActivity = Clock::now();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        // A short count ends the transfer: the answer is longer than the caller takes.
        if (transfer.maxBodyBytes && length > *transfer.maxBodyBytes - std::min(transfer.body.size(), *transfer.maxBodyBytes))
            return 0;
        transfer.body.insert(transfer.body.end(), bytes, bytes + length);
    } catch (...) {
        transfer.callbackFailure = std::current_exception();
        return 0;
    }
    return length;
}

void check(CURLcode result) {
    if (result == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
}

long milliseconds(std::chrono::milliseconds duration) {
    // libcurl reads 0 as "no limit"; a limit that has run out still means one.
    return static_cast<long>(std::max<std::chrono::milliseconds::rep>(duration.count(), 1));
}

TransferFailure failure(TransferFailureCode code, std::string detail) {
    return TransferFailure{.code = code, .detail = std::move(detail)};
}

} // namespace

struct CurlSession::Handle {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
};

void CurlSession::HandleDeleter::operator()(Handle* handle) const noexcept {
    // The easy handle is never left inside the multi handle between exchanges.
    if (handle->easy) curl_easy_cleanup(handle->easy);
    if (handle->multi) curl_multi_cleanup(handle->multi);
    delete handle;
}

// The library is loaded with the first exchange, not here: a session is made at start-up.
CurlSession::CurlSession() = default;

CurlSession::~CurlSession() = default;

CurlSession::HandlePointer CurlSession::acquire() {
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto handle = std::move(idle_.back());
            idle_.pop_back();
            return handle;
        }
    }
    HandlePointer handle(new Handle);
    handle->multi = curl_multi_init();
    handle->easy = curl_easy_init();
    if (!handle->multi || !handle->easy) throw std::bad_alloc();
    return handle;
}

void CurlSession::release(HandlePointer handle) {
    {
        const std::lock_guard lock(mutex_);
        if (idle_.size() < maximumIdleHandles) {
            idle_.push_back(std::move(handle));
            return;
        }
    }
    // Closing its connections happens outside the lock.
    handle.reset();
}

std::variant<CurlReply, TransferFailure> CurlSession::perform(const CurlExchange& exchange, std::stop_token stop) {
    if (const CURLcode init = globalInitialisation(); init != CURLE_OK) {
        return failure(TransferFailureCode::other,
                       CurlLibrary::load() ? "libcurl could not be initialised: " + std::string(curl_easy_strerror(init))
                                           : std::string("libcurl could not be loaded."));
    }
    if (stop.stop_requested()) return failure(TransferFailureCode::cancelled, "Stopped before sending.");

    const std::string url(exchange.url);
    const std::string method(exchange.method);
    if (url.find('\0') != std::string::npos || method.empty() || !isSafeHeaderText(method) ||
        method.find_first_of(" \t") != std::string::npos) {
        return failure(TransferFailureCode::other, "The request's address or method cannot be sent.");
    }

    Slist headerList;
    bool hasContentType = false;
    for (const auto& [name, value] : exchange.headers) {
        if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value) || name.find(':') != std::string::npos) {
            return failure(TransferFailureCode::other, "A header field of the request cannot be sent.");
        }
        hasContentType = hasContentType || equalIgnoringASCIICase(name, "Content-Type");
        // libcurl sends "Name;" as a field with an empty value ("Name:" would remove it).
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(headerList.get(), line.c_str());
        if (!grown) throw std::bad_alloc();
        (void)headerList.release();
        headerList.reset(grown);
    }
    const bool plainMethod = method == "GET" || method == "HEAD";
    const auto removeField = [&headerList](const char* emptyField) {
        curl_slist* grown = curl_slist_append(headerList.get(), emptyField);
        if (!grown) throw std::bad_alloc();
        (void)headerList.release();
        headerList.reset(grown);
    };
    // A body of no stated type must not be announced as a form.
    if (!plainMethod && !hasContentType) removeField("Content-Type:");
    // A larger body goes out at once, not after waiting up to a second for the
    // server's go-ahead ("Expect: 100-continue").
    if (!plainMethod && !exchange.body.empty()) removeField("Expect:");

    auto handle = acquire();
    CURL* easy = handle->easy;
    Transfer transfer;
    transfer.maxBodyBytes = exchange.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};

    // Reset keeps the handle's connections and drops every option of the last exchange.
    curl_easy_reset(easy);
    check(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
    check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    // An empty list offers every encoding this libcurl decodes (gzip among them).
    check(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
    check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(exchange.idleTimeout)));
    check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(exchange.totalTimeout)));
    check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get()));
    check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &receiveHeader));
    check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
    check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receiveBody));
    check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
    check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText));
    if (method == "HEAD") {
        check(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    } else if (method != "GET") {
        // libcurl reads the bytes in place while it sends them; a null pointer
        // would ask it for a read callback instead.
        const void* bytes = exchange.body.empty() ? static_cast<const void*>("") : exchange.body.data();
        check(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes));
        check(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size())));
        check(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()));
    }

    CURLM* multi = handle->multi;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_easy_reset(easy);
        release(std::move(handle));
        return failure(TransferFailureCode::other, "libcurl could not start the transfer.");
    }

    std::optional<CURLcode> finished;
    std::optional<TransferFailure> abandoned;
    {
        // A stop wakes the wait below at once, from whichever thread asks for it.
        const std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        transfer.lastActivity = Clock::now();
        while (true) {
            int running = 0;
            if (const CURLMcode result = curl_multi_perform(multi, &running); result != CURLM_OK) {
                abandoned = failure(TransferFailureCode::other, curl_multi_strerror(result));
                break;
            }
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) finished = message->data.result;
            }
            if (finished) break;
            if (stop.stop_requested()) {
                abandoned = failure(TransferFailureCode::cancelled, "Stopped during the transfer.");
                break;
            }
            const auto idleLeft = transfer.lastActivity + exchange.idleTimeout - Clock::now();
            if (idleLeft <= Clock::duration::zero()) {
                abandoned = failure(TransferFailureCode::timedOut,
                                    "No data received for " + std::to_string(exchange.idleTimeout.count()) + " ms.");
                break;
            }
            const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(idleLeft), exchange.longestPoll);
            if (const CURLMcode result = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
                result != CURLM_OK) {
                abandoned = failure(TransferFailureCode::other, curl_multi_strerror(result));
                break;
            }
        }
    }
    // Removing an unfinished transfer closes its connection, so no half-read
    // answer is left for the next exchange.
    curl_multi_remove_handle(multi, easy);

    std::variant<CurlReply, TransferFailure> outcome = TransferFailure{};
    if (abandoned) {
        outcome = std::move(*abandoned);
    } else if (*finished != CURLE_OK) {
        long systemError = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &systemError);
        std::string detail = "curl error " + std::to_string(static_cast<int>(*finished)) + ": " +
                             (errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(*finished));
        if (systemError != 0) detail += " (errno " + std::to_string(systemError) + ")";
        outcome = failure(failureCode(static_cast<int>(*finished), static_cast<int>(systemError)), std::move(detail));
    } else {
        CurlReply reply;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.statusCode);
        char* redirect = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
            reply.redirectURL = redirect;
        }
        reply.headers = std::move(transfer.headers);
        reply.body = std::move(transfer.body);
        outcome = std::move(reply);
    }
    // The handle goes back holding no pointer into this call (header list,
    // callbacks' data, error buffer); its connections stay.
    curl_easy_reset(easy);
    release(std::move(handle));

    if (transfer.callbackFailure) std::rethrow_exception(transfer.callbackFailure);
    if (finished && *finished == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
    return outcome;
}

TransferFailureCode CurlSession::failureCode(int curlCode, int systemError) noexcept {
    const bool networkDown = systemError == ENETUNREACH || systemError == ENETDOWN;
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
        return TransferFailureCode::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferFailureCode::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        if (networkDown) return TransferFailureCode::notConnectedToInternet;
        if (systemError == ETIMEDOUT) return TransferFailureCode::timedOut;
        return TransferFailureCode::cannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return networkDown ? TransferFailureCode::notConnectedToInternet : TransferFailureCode::networkConnectionLost;
    case CURLE_ABORTED_BY_CALLBACK:
        return TransferFailureCode::cancelled;
    default:
        return TransferFailureCode::other;
    }
}

} // namespace tessary
