#pragma once

#include "Network/HTTPTransport.hpp"
#include "TMDB/TMDBHosts.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// Answers TMDB requests from a folder of recorded answers instead of the
// network, and keeps the requests it was asked, free of credentials. The
// application never makes one; it lets a TMDB client run against fixed answers.
//
// The folder holds one file per API answer, named by fixtureFileName, and a
// folder "images" with the pictures, each named as the last segment of its
// address on the picture host.
class FixtureTransport final : public HTTPTransport {
public:
    // The two hosts must differ (letter case aside): the picture host is how a
    // picture request is told from an API request. Throws std::invalid_argument.
    FixtureTransport(std::filesystem::path fixturesDirectory, bool rejectAuthentication, TMDBHosts hosts = {});

    // Never fails: what cannot be answered from the folder is a 404 answer.
    // Reads the folder on the caller's thread.
    [[nodiscard]] HTTPResponse send(const HTTPRequest& request, std::stop_token stop) override;

    [[nodiscard]] const std::filesystem::path& fixturesDirectory() const noexcept { return fixturesDirectory_; }
    [[nodiscard]] const TMDBHosts& hosts() const noexcept { return hosts_; }

    // When set, the key check ("authentication") is refused with 401.
    [[nodiscard]] bool rejectAuthentication() const;
    void setRejectAuthentication(bool reject);

    // Every request received, in order, with "api_key" taken out of the address
    // and any Authorization field reading "Bearer [redacted]".
    [[nodiscard]] std::vector<HTTPRequest> recordedRequests() const;
    // pathAfterV3 of each recorded request to the API host (compared as
    // written), in order, repeats included.
    [[nodiscard]] std::vector<std::string> recordedAPIPaths() const;
    void resetRecordedRequests();

    // "/3/movie/603/" and "/movie/603" give "movie/603".
    [[nodiscard]] static std::string pathAfterV3(std::string_view path);
    // The file that answers the address: the API path with "/" as "_", and for
    // a search the query's slug and the year ("search_movie__the-matrix__1999.json").
    // Absent when the address has no path or the name would not be a plain file
    // name in the folder (holding "/" or a zero byte, or "." or "..").
    [[nodiscard]] static std::optional<std::string> fixtureFileName(std::string_view url);
    // Lower-cased, ASCII letters and digits kept, every run of anything else one
    // "-", none at either end: " Amélie! " gives "am-lie".
    [[nodiscard]] static std::string slugifySearchQuery(std::string_view query);

    // TMDB's own error answers, as compact JSON.
    [[nodiscard]] static const Bytes& notFoundBody();
    [[nodiscard]] static const Bytes& unauthorizedBody();
    // Offered to whoever assembles answers; send never gives it.
    [[nodiscard]] static const Bytes& rateLimitBody();

private:
    HTTPResponse pictureAnswer(const std::string& url) const;
    HTTPResponse apiAnswer(const std::string& url, bool rejectAuthentication) const;

    std::filesystem::path fixturesDirectory_;
    TMDBHosts hosts_;
    mutable std::mutex mutex_;
    std::vector<HTTPRequest> recordedRequests_;
    bool rejectAuthentication_;
};

} // namespace tessary
