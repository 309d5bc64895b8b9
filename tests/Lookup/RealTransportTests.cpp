/*
 * Resolves one film through the matcher, client and curl transport against a fake server, to check
 * that a temporary server failure is retried below the matcher and does not reach its outcome. The
 * film's details come from a file in the scratch folder, and the client's wait between attempts is
 * replaced by a recorder.
 */
#include "Lookup/TMDBMatcherInternal.hpp"
#include "Network/CurlTransport.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "support/FakeServer.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "LookupTestSupport.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace tessary {
namespace {

using namespace tessary::testing;

// One resolution over HTTP: the first answer is a 503, the retry gets the film.
TEST(ResolutionOverHTTP, RetriedAfterServiceUnavailable) {
    ScratchFolder scratch;
    (void)scratch.write("answers/movie_603.json", R"({"id":603,"title":"The Matrix","release_date":"1999-03-30"})");
    FakeServer server(FakeServerOptions{.fixtures = scratch / "answers", .apiKey = {}, .bearerToken = {}, .responder = {}});
    // Scripted for the details path only. The next request for that path is answered from the file
    // written above.
    server.script("/3/movie/603", ScriptedAnswer{.status = 503});
    CurlTransport transport;
    TMDBCache cache(scratch / "cache");
    TMDBRateLimiter limiter{4, 1000, 1.0};
    std::mutex mutex;
    std::vector<double> pauses;
    // The sleep function stands in for the real wait: it notes the length in seconds and returns
    // at once, so the test does not spend that time.
    TMDBClient client(transport, cache, limiter, TMDBKey::parse("0123456789abcdef0123456789abcdef"), false, true, 1,
                      TMDBClientOptions{.apiBaseURL = server.url("/3/"),
                                        .imageBaseURL = server.url("/t/p/"),
                                        .sleep = [&](std::chrono::duration<double> pause, std::stop_token) {
                                            const std::lock_guard lock(mutex);
                                            pauses.push_back(pause.count());
                                            return true;
                                        }});
    TMDBMatcher matcher(client);

    const auto outcome =
        TMDBMatcherInternal::resolveFilmGroup(matcher, queued("/films/The Matrix {tmdb-603}.mkv"), "en-US", false);
    // The checks below read through asMatched, so the test must end here if the film was not
    // matched.
    ASSERT_TRUE(outcome.asMatched()) << ::testing::PrintToString(outcome);
    EXPECT_EQ(outcome.asMatched()->movie.title, "The Matrix");
    EXPECT_EQ(outcome.asMatched()->method, MatchMethod::byID);
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    // The details path appears twice, once for the 503 and once for the retry; the images are
    // asked for only after the details arrived.
    EXPECT_EQ(paths, (std::vector<std::string>{"/3/movie/603", "/3/movie/603", "/3/movie/603/images"}));
    // One failure leads to exactly one pause, of one second.
    EXPECT_EQ(pauses, std::vector<double>{1.0});
}

} // namespace
} // namespace tessary
