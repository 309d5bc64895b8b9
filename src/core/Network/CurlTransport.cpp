/*
 * Sends a request through a CurlSession and follows redirects itself, one exchange for each hop.
 * Every pass of the loop checks the scheme and the time left, chooses the headers for the server
 * it is about to ask, and runs the exchange. A failed transfer is thrown as an HTTPTransportError;
 * a reply either becomes the HTTPResponse or supplies the address and method of the next pass. One
 * deadline, set before the first pass, covers the whole chain.
 */
#include "Network/CurlTransport.hpp"

#include "Network/HTTPTransportError.hpp"
#include "Platform/WebAddress.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace tessary {

namespace {

using Clock = std::chrono::steady_clock;

// More hops than any service of ours needs; a loop ends here.
constexpr int maximumRedirects = 10;

// Other 3xx statuses, such as 300 and 304, are not followed and reach the caller as answers.
bool isRedirectStatus(long status) noexcept {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Only http and https are ever sent; an address that does not parse is no request at all.
void checkScheme(std::string_view url) {
    const auto scheme = WebAddress::scheme(url);
    if (!scheme) throw HTTPTransportError(HTTPTransportErrorCode::other, "The address cannot be read.");
    if (*scheme != "http" && *scheme != "https") throw NonHTTPResponseError();
}

// Fields that carry credentials of the server the request was made for.
bool isCredentialField(std::string_view name) noexcept {
    return sameHeaderName(name, "Authorization") || sameHeaderName(name, "Cookie");
}

// The defaults that the request does not replace, then the request's own fields.
HeaderFields mergedHeaders(const HeaderFields& defaults, const HeaderFields& own) {
    HeaderFields merged;
    merged.reserve(defaults.size() + own.size());
    for (const auto& field : defaults) {
        // Compared without letter case, so a request's own "accept" drops the default "Accept"
        // instead of both being sent.
        const bool replaced = std::any_of(own.begin(), own.end(),
                                          [&](const auto& mine) { return sameHeaderName(mine.first, field.first); });
        if (!replaced) merged.push_back(field);
    }
    merged.insert(merged.end(), own.begin(), own.end());
    return merged;
}

HTTPResponse response(CurlReply reply) {
    HTTPResponse result{.statusCode = reply.statusCode, .headers = {}, .data = std::move(reply.body)};
    for (auto& [name, value] : reply.headers) {
        // The map's own lookup tells letter cases apart, hence the scan. "Vary: Accept" followed
        // by "vary: Origin" becomes one entry, "Vary", holding "Accept, Origin"; the first
        // spelling stays.
        const auto same = std::find_if(result.headers.begin(), result.headers.end(),
                                       [&](const auto& field) { return sameHeaderName(field.first, name); });
        if (same == result.headers.end()) {
            result.headers.emplace(std::move(name), std::move(value));
        } else {
            same->second += ", " + value;
        }
    }
    return result;
}

} // namespace

CurlTransport::CurlTransport() : CurlTransport(CurlTransportOptions{}) {}

CurlTransport::CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {}

HTTPResponse CurlTransport::send(const HTTPRequest& request, std::stop_token stop) {
    const auto deadline = Clock::now() + options_.totalTimeout;
    const auto idle = request.timeout && request.timeout->count() > 0 ? *request.timeout : options_.idleTimeout;
    const auto firstOrigin = WebAddress::origin(request.url);
    const HeaderFields allHeaders = mergedHeaders(options_.defaultHeaders, request.headers);
    HeaderFields elsewhereHeaders = allHeaders;
    // Runs on the merged fields, so credentials among the defaults are held back from other
    // servers too.
    std::erase_if(elsewhereHeaders, [](const auto& field) { return isCredentialField(field.first); });

    std::string url = request.url;
    std::string method = request.method;
    // Counts the redirects already followed. The first exchange runs at 0 and the last at 10, so
    // at most eleven are made.
    for (int redirects = 0;; ++redirects) {
        // Repeated on each pass, because a redirect can name any scheme; the session must not see
        // an address before this check.
        checkScheme(url);
        // Cut to whole milliseconds: less than one left counts as none, so the session is given a
        // limit of at least 1 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            throw HTTPTransportError(HTTPTransportErrorCode::timedOut, "The request's total time ran out.");
        }
        // Compared with the first address, not the previous hop: a chain that leaves the server
        // and returns to it carries the credentials again. An origin that cannot be read counts as
        // another server.
        const bool sameServer = firstOrigin && WebAddress::origin(url) == firstOrigin;
        const HeaderFields& headers = sameServer ? allHeaders : elsewhereHeaders;

        auto outcome = session_.perform(CurlExchange{.method = method,
                                                     .url = url,
                                                     .headers = headers,
                                                     .idleTimeout = idle,
                                                     .totalTimeout = left,
                                                     .body = request.body,
                                                     .maxBodyBytes = request.maxBodyBytes,
                                                     .longestPoll = options_.longestPoll},
                                        stop);
        if (auto* failed = std::get_if<TransferFailure>(&outcome)) {
            throw HTTPTransportError(failed->code, std::move(failed->detail));
        }
        auto& reply = std::get<CurlReply>(outcome);
        // A redirect status without a target address cannot be followed and is returned as an
        // ordinary answer.
        const bool follow = options_.redirects == RedirectPolicy::follow && isRedirectStatus(reply.statusCode) &&
                            !reply.redirectURL.empty();
        if (!follow) return response(std::move(reply));
        if (redirects == maximumRedirects) {
            throw HTTPTransportError(HTTPTransportErrorCode::other,
                                     "More than " + std::to_string(maximumRedirects) + " redirects.");
        }
        // As browsers do: 303 asks for the new address with GET, and so do 301
        // and 302 after a POST; 307 and 308 keep the method.
        if ((reply.statusCode == 303 && method != "HEAD") ||
            ((reply.statusCode == 301 || reply.statusCode == 302) && method == "POST")) {
            // The change lasts for the rest of the chain: a POST answered by 302 and then by 307
            // stays a GET.
            method = "GET";
        }
        url = std::move(reply.redirectURL);
    }
}

} // namespace tessary
