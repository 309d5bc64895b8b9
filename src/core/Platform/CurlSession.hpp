#pragma once

#include "Platform/Base64.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

// Why a transfer ended without an HTTP answer.
enum class TransferFailureCode {
    timedOut,
    cannotFindHost,
    cannotConnectToHost,
    notConnectedToInternet,
    networkConnectionLost,
    cancelled,
    other,
};

struct TransferFailure {
    TransferFailureCode code = TransferFailureCode::other;
    // libcurl's own words with its code, for a report only; never shown as the sentence.
    std::string detail;
    bool operator==(const TransferFailure&) const = default;
};

// Header fields in order, names as written.
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// One request as libcurl sends it.
struct CurlExchange {
    // "GET", "HEAD", or any other method, which is sent with the body.
    std::string_view method = "GET";
    // http and https only; libcurl refuses every other scheme.
    std::string_view url;
    std::span<const std::pair<std::string, std::string>> headers;
    // The longest time without a byte received, connecting included.
    std::chrono::milliseconds idleTimeout{20'000};
    // The longest time the whole exchange may take.
    std::chrono::milliseconds totalTimeout{60'000};
    // Sent with any method but GET and HEAD; it must outlive the exchange.
    ByteView body;
    // A longer answer body ends the exchange as a failure (other). Absent: no limit.
    std::optional<std::size_t> maxBodyBytes;
    // The longest single wait for socket activity: the exchange looks at its stop
    // and its idle clock at least this often even if no wake-up came.
    std::chrono::milliseconds longestPoll{1000};
};

// One HTTP answer, whatever its status.
struct CurlReply {
    long statusCode = 0;
    // The final response's fields (an interim 1xx answer's are dropped), in order.
    HeaderFields headers;
    // Decoded when the server compressed it.
    Bytes body;
    // Where a redirect answer points, resolved against the request's address;
    // empty when the answer is no redirect. Never followed here.
    std::string redirectURL;
};

// HTTP exchanges over libcurl: no cookies, no cache, every compression libcurl
// knows offered and decoded, the system's proxy settings honoured. Connections
// are kept between exchanges and reused. One instance serves any number of
// threads at once; each exchange blocks its caller.
class CurlSession {
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // Sends the request and waits for the whole answer, a failure, a time-out or
    // the stop (which ends the transfer at once, as cancelled). Redirects are
    // returned as answers.
    [[nodiscard]] std::variant<CurlReply, TransferFailure> perform(const CurlExchange& exchange,
                                                                   std::stop_token stop);

    // libcurl's result code and the system's errno of a failed transfer, as our code.
    [[nodiscard]] static TransferFailureCode failureCode(int curlCode, int systemError) noexcept;

private:
    // An easy handle inside a multi handle of its own, which keeps its connections.
    struct Handle;
    struct HandleDeleter {
        void operator()(Handle* handle) const noexcept;
    };
    using HandlePointer = std::unique_ptr<Handle, HandleDeleter>;

    HandlePointer acquire();
    void release(HandlePointer handle);

    std::mutex mutex_;
    std::vector<HandlePointer> idle_;
};

} // namespace tessary
