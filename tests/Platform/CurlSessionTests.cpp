/*
 * Checks how CurlSession::failureCode turns a libcurl result and an errno value into a
 * TransferFailureCode. The table feeds it pairs directly, so no transfer is made.
 */
#include "Platform/CurlSession.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace tessary {
namespace {

// Failures that 127.0.0.1 cannot produce (no name service, no route, a dropped
// link) are checked on the mapping itself.
TEST(CurlSession, FailureCodesComeFromLibcurlAndTheSystemError) {
    // The libcurl code alone does not settle the outcome. CURLE_COULDNT_CONNECT gives three
    // different results depending on errno, and CURLE_RECV_ERROR is a lost connection with
    // ECONNRESET but no internet with ENETDOWN. A systemError of 0 stands for a failure with no
    // system error to go by. TLS failures, redirect loops and malformed replies fall to other.
    const struct {
        CURLcode curl;
        int systemError;
        TransferFailureCode code;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, TransferFailureCode::cannotFindHost},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, TransferFailureCode::cannotFindHost},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, TransferFailureCode::cannotConnectToHost},
        {CURLE_COULDNT_CONNECT, EHOSTUNREACH, TransferFailureCode::cannotConnectToHost},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, TransferFailureCode::notConnectedToInternet},
        {CURLE_COULDNT_CONNECT, ENETDOWN, TransferFailureCode::notConnectedToInternet},
        {CURLE_COULDNT_CONNECT, ETIMEDOUT, TransferFailureCode::timedOut},
        {CURLE_OPERATION_TIMEDOUT, 0, TransferFailureCode::timedOut},
        {CURLE_RECV_ERROR, ECONNRESET, TransferFailureCode::networkConnectionLost},
        {CURLE_SEND_ERROR, EPIPE, TransferFailureCode::networkConnectionLost},
        {CURLE_GOT_NOTHING, 0, TransferFailureCode::networkConnectionLost},
        {CURLE_PARTIAL_FILE, 0, TransferFailureCode::networkConnectionLost},
        {CURLE_RECV_ERROR, ENETDOWN, TransferFailureCode::notConnectedToInternet},
        {CURLE_ABORTED_BY_CALLBACK, 0, TransferFailureCode::cancelled},
        {CURLE_SSL_CONNECT_ERROR, 0, TransferFailureCode::other},
        {CURLE_PEER_FAILED_VERIFICATION, 0, TransferFailureCode::other},
        {CURLE_TOO_MANY_REDIRECTS, 0, TransferFailureCode::other},
        {CURLE_WEIRD_SERVER_REPLY, 0, TransferFailureCode::other},
    };
    // The message names the libcurl error and the errno, since several rows share a libcurl code
    // and could not be told apart by it alone.
    for (const auto& c : cases) {
        EXPECT_EQ(CurlSession::failureCode(c.curl, c.systemError), c.code)
            << curl_easy_strerror(c.curl) << ", errno " << c.systemError;
    }
}

} // namespace
} // namespace tessary
