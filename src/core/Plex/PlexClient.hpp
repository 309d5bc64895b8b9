#pragma once

#include "Network/CurlTransport.hpp"
#include "Network/HTTPTransport.hpp"
#include "Platform/Base64.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexLibrary.hpp"
#include "Plex/PlexMatchCandidate.hpp"
#include "Plex/PlexServerInfo.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// The client of one Plex Media Server's HTTP API: every request the system makes
// of a server, with its headers ("Accept", "X-Plex-Token", "X-Plex-Product") and
// time-out, its answer decoded, and every failure turned into one PlexError:
// - the transport gives no answer (no connection, a time-out, the stop): unreachable
//   with the server's host, as does a base address that is not http or https,
//   which is never sent;
// - a token holding a control character: unsendableToken, never sent;
// - status 401 or 403: tokenRefused; any other status outside 200 to 299 (a
//   redirect included, which is never followed): http with the status;
// - an answer that does not decode: unreadableAnswer.
// It never retries and keeps no state between requests. Every operation blocks
// until its answer came: call it from a worker thread. A client may be used by
// several threads at once.
class PlexClient {
public:
    static constexpr std::string_view product = "Tessary";
    static constexpr std::int64_t filmType = 1;
    static constexpr std::int64_t showType = 2;

    // The settings of the one transport the Plex requests share: every answer
    // returned as it came, redirects included, so that a token never follows
    // one to another host.
    [[nodiscard]] static CurlTransportOptions transportOptions();

    // The base address of a typed address: trimmed; "http://" put in front when
    // it holds no "://"; the port 32400 when none is given (whatever the scheme);
    // path and query dropped, the rest kept as typed. Absent when the text is
    // empty, is no address or has no host.
    [[nodiscard]] static std::optional<std::string> baseURL(std::string_view from);

    // The stop ends a request at once; it then fails as unreachable.
    PlexClient(std::string baseURL, std::string token, std::shared_ptr<HTTPTransport> transport,
               std::stop_token stop = {});

    [[nodiscard]] const std::string& baseURL() const noexcept { return baseURL_; }

    // The server's name falls back on the host of the base address, then "Plex";
    // an answer without a machine identifier is unreadable.
    [[nodiscard]] PlexServerInfo serverInfo() const;
    [[nodiscard]] std::vector<PlexLibrary> libraries() const;
    // The section's items of the type (filmType, showType) whose title the
    // server finds like the given one.
    [[nodiscard]] std::vector<PlexItem> search(std::string_view libraryKey, std::int64_t type,
                                               std::string_view title) const;
    [[nodiscard]] std::vector<PlexItem> allItems(std::string_view libraryKey, std::int64_t type) const;
    // The first item of the answer; absent when it lists none.
    [[nodiscard]] std::optional<PlexItem> item(std::string_view ratingKey) const;
    [[nodiscard]] std::vector<PlexItem> children(std::string_view of) const;
    [[nodiscard]] std::vector<PlexItem> extras(std::string_view of) const;
    // JPEG bytes, sent unchanged.
    void uploadPoster(ByteView picture, std::string_view to) const;
    void uploadBackground(ByteView picture, std::string_view to) const;
    // Sends nothing for an empty list.
    void unlock(const std::vector<std::string>& fields, std::string_view of, std::string_view libraryKey,
                std::int64_t type) const;
    [[nodiscard]] std::vector<PlexMatchCandidate> matchCandidates(std::string_view ratingKey, std::string_view title,
                                                                  std::string_view agent) const;
    void match(std::string_view ratingKey, const PlexMatchCandidate& to) const;
    // Sets the summary and locks it.
    void setSummary(std::string_view summary, std::string_view of, std::string_view libraryKey,
                    std::int64_t type) const;
    void refresh(std::string_view ratingKey) const;
    // Asks the section to scan one of its folders.
    void scan(std::string_view libraryKey, std::string_view folder) const;

private:
    struct QueryItem {
        std::string name;
        std::string value;
    };

    [[nodiscard]] HTTPRequest request(std::string method, std::string_view path, const std::vector<QueryItem>& query,
                                      std::chrono::seconds timeout) const;
    // The body of a 2xx answer.
    [[nodiscard]] Bytes perform(const HTTPRequest& request) const;
    [[nodiscard]] Bytes get(std::string_view path, const std::vector<QueryItem>& query = {}) const;
    // The host of the base address, or the whole base address when it has none.
    [[nodiscard]] std::string host() const;

    std::string baseURL_;
    std::string token_;
    std::shared_ptr<HTTPTransport> transport_;
    std::stop_token stop_;
};

} // namespace tessary
