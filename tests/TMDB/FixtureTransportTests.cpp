/*
 * Exercises a transport that answers TMDB requests from files in a folder instead of the network.
 * An API address is turned into a JSON file name, a picture address into a name under images, and
 * what has no file gets a 404 answer rather than an error. The key check is answered without a
 * file and depends on a flag that can change between requests. Requests are also recorded with
 * their credentials removed, and that record lasts until it is reset. Each test builds its own
 * scratch folder, so files and records don't carry over.
 */
#include "TMDB/FixtureTransport.hpp"
#include "support/ByteText.hpp"
#include "support/HTTPTestSupport.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace tessary {
namespace {

using testing::ScratchFolder;

const std::string api = "https://api.themoviedb.org";
const std::string imagesURL = "https://image.tmdb.org/t/p";
// Responses are compared whole, so an API answer with one more or one fewer header than this
// fails.
const std::map<std::string, std::string> json{{"Content-Type", "application/json"}};

using testing::get;
using testing::textOf;

TEST(FixtureTransport, FileNamesFollowThePathAndForSearchesTheSlugAndYear) {
    // Slashes become underscores, and the leading "/3", a trailing slash and unrelated query items
    // leave no trace in the name. For a search the slug follows two underscores, then the year
    // after two more if it isn't blank. The first of two query items counts. For shows,
    // first_air_date_year is taken and the year item ignored, so 2005 wins over 1963.
    const struct {
        std::string url;
        std::optional<std::string> name;
    } cases[] = {
        {api + "/3/movie/603", "movie_603.json"},
        {api + "/3/movie/603/", "movie_603.json"},
        {api + "/movie/603", "movie_603.json"},
        {api + "/3/tv/1399/season/1?language=en-US", "tv_1399_season_1.json"},
        {api + "/3/search/movie?query=The%20Matrix&year=1999", "search_movie__the-matrix__1999.json"},
        {api + "/3/search/movie?year=%20%0A&query=The%20Matrix", "search_movie__the-matrix.json"},
        {api + "/3/search/tv?query=Doctor%20Who&first_air_date_year=2005&year=1963",
         "search_tv__doctor-who__2005.json"},
        {api + "/3/search/movie", "search_movie__.json"},
        {api + "/3/search/movie?query=%20Am%C3%A9lie!%20&query=Other", "search_movie__am-lie.json"},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FixtureTransport::fixtureFileName(c.url), c.name) << c.url;

    const struct {
        const char* query;
        const char* slug;
    } slugs[] = {
        {" Am\u00e9lie! ", "am-lie"},
        {"Spider-Man: No Way Home", "spider-man-no-way-home"},
        {"?!... --", ""},
        {"\u00c9T\u00c9 2049", "t-2049"},
        // The Kelvin sign lower-cases to an ASCII "k".
        {"\u212aING", "king"},
    };
    for (const auto& s : slugs) EXPECT_EQ(FixtureTransport::slugifySearchQuery(s.query), s.slug) << s.query;

    EXPECT_EQ(FixtureTransport::pathAfterV3("/3/authentication"), "authentication");
    EXPECT_EQ(FixtureTransport::pathAfterV3("/3//"), "");
}

TEST(FixtureTransport, CannedAnswersAreTMDBsCompactErrorBodies) {
    // The byte counts pin the compact form: a single space added after a colon or comma would
    // change them.
    EXPECT_EQ(FixtureTransport::notFoundBody().size(), 100U);
    EXPECT_EQ(FixtureTransport::unauthorizedBody().size(), 102U);
    EXPECT_EQ(FixtureTransport::rateLimitBody().size(), 99U);
    EXPECT_EQ(textOf(FixtureTransport::notFoundBody()),
              R"({"success":false,"status_code":34,"status_message":"The resource you requested could not be found."})");

    ScratchFolder folder;
    // The folder is empty, so the success answer must come from the transport itself.
    FixtureTransport transport(folder.path(), false);
    const auto granted = transport.send(get(api + "/3/authentication"), {});
    EXPECT_EQ(granted.statusCode, 200);
    EXPECT_EQ(granted.data.size(), 60U);
    EXPECT_EQ(textOf(granted.data), R"({"success":true,"status_code":1,"status_message":"Success."})");
}

TEST(FixtureTransport, AnswersFromRecordedFilesAndNeverFails) {
    ScratchFolder folder;
    folder.write("movie_603.json", R"({"id":603})");
    // Pictures are stored by their last path segment alone, so one file answers for w500, original
    // or another size.
    folder.write("images/Poster.PNG", "png bytes");
    folder.write("images/still.webp", "webp bytes");
    folder.write("images/photo.jpg", "jpg bytes");
    FixtureTransport transport(folder.path(), false);

    EXPECT_EQ(transport.send(get(api + "/3/movie/603?api_key=abc"), {}),
              (HTTPResponse{.statusCode = 200, .headers = json, .data = Bytes{'{', '"', 'i', 'd', '"', ':', '6', '0', '3', '}'}}));
    EXPECT_EQ(transport.send(get(api + "/3/movie/604"), {}),
              (HTTPResponse{.statusCode = 404, .headers = json, .data = FixtureTransport::notFoundBody()}));
    // Even an empty address gets an answer, but without the JSON header that a missing API file
    // has.
    EXPECT_EQ(transport.send(get(""), {}),
              (HTTPResponse{.statusCode = 404, .headers = {}, .data = FixtureTransport::notFoundBody()}));

    // The type comes from the extension: PNG is matched in capitals too, and the other extensions
    // here, webp included, are served as JPEG.
    const struct {
        std::string url;
        std::int64_t status;
        std::optional<std::string> type;
    } pictures[] = {
        {imagesURL + "/w500/Poster.PNG", 200, "image/png"},
        {imagesURL + "/original/still.webp", 200, "image/jpeg"},
        // The picture host is recognised whatever its letter case.
        {"https://IMAGE.tmdb.org/t/p/w185/photo.jpg", 200, "image/jpeg"},
        {imagesURL + "/w500/missing.jpg", 404, std::nullopt},
    };
    for (const auto& p : pictures) {
        const auto response = transport.send(get(p.url), {});
        EXPECT_EQ(response.statusCode, p.status) << p.url;
        EXPECT_EQ(response.header("Content-Type"), p.type) << p.url;
        // A missing picture has neither body nor headers, unlike a missing API file, which carries
        // TMDB's error body.
        if (p.status == 404) {
            EXPECT_TRUE(response.data.empty());
            EXPECT_TRUE(response.headers.empty());
        }
    }
    // These host names differ only in letter case and so count as equal. Requests to the two hosts
    // couldn't be told apart, hence the constructor refuses them.
    EXPECT_THROW(FixtureTransport(folder.path(), false, TMDBHosts{.api = "tmdb.test", .images = "TMDB.test"}),
                 std::invalid_argument);
}

TEST(FixtureTransport, TheAuthenticationFlagRefusesOnlyTheKeyCheck) {
    ScratchFolder folder;
    // A file with the name the key check would map to must not change the answer: with the flag
    // on, the check still gives 401.
    folder.write("authentication.json", "never read");
    folder.write("movie_603.json", "{}");
    FixtureTransport transport(folder.path(), false);
    EXPECT_EQ(transport.send(get(api + "/3/authentication"), {}).statusCode, 200);

    transport.setRejectAuthentication(true);
    EXPECT_TRUE(transport.rejectAuthentication());
    EXPECT_EQ(transport.send(get(api + "/3/authentication/"), {}),
              (HTTPResponse{.statusCode = 401, .headers = json, .data = FixtureTransport::unauthorizedBody()}));
    EXPECT_EQ(transport.send(get(api + "/3/movie/603"), {}).statusCode, 200);
}

TEST(FixtureTransport, RecordsRequestsWithoutCredentials) {
    ScratchFolder folder;
    folder.write("movie_603.json", "{}");
    FixtureTransport transport(folder.path(), false);

    // The answer is chosen from the address as received, key and all.
    EXPECT_EQ(transport.send(get(api + "/3/movie/603?api_key=0123&language=de"), {}).statusCode, 200);
    (void)transport.send(get(api + "/3/movie/603", {{"authorization", "Bearer eyJ.secret.token"}}), {});
    (void)transport.send(get(imagesURL + "/w500/a.jpg"), {});
    (void)transport.send(get(api + "/3/movie/603?API_KEY=0123"), {});
    (void)transport.send(get("https://other.example/3/movie/1"), {});

    // All five requests are kept in the order sent, including the picture and the one for a
    // foreign host.
    const auto recorded = transport.recordedRequests();
    ASSERT_EQ(recorded.size(), 5U);
    // Only the key item is cut out, and language stays.
    EXPECT_EQ(recorded[0].url, api + "/3/movie/603?language=de");
    // The header was sent in lower case and is found regardless of case. Its scheme word stays, so
    // a test can still tell that a token was sent.
    EXPECT_EQ(recorded[1].header("Authorization"), "Bearer [redacted]");
    // The key's name is matched in any letter case, and the question mark goes once no item is
    // left.
    EXPECT_EQ(recorded[3].url, api + "/3/movie/603");
    // Only requests to the API host count here. The last address has the same path shape but
    // another host, so it is left out.
    EXPECT_EQ(transport.recordedAPIPaths(), (std::vector<std::string>{"movie/603", "movie/603", "movie/603"}));

    transport.resetRecordedRequests();
    EXPECT_TRUE(transport.recordedRequests().empty());
    EXPECT_TRUE(transport.recordedAPIPaths().empty());
}

// Names made from the "year" item and from decoded picture names stay inside
// the folder: anything that would lead out of it is not found.
TEST(FixtureTransport, NamesThatWouldLeaveTheFolderAreNotFound) {
    // The fixtures folder lies one level below the scratch root, which puts the two secret files
    // just outside it. The extra folders make the climbing paths resolvable on disk:
    // "search_movie__x__/../../secret.json" goes up to fixtures, then to the root, where the file
    // exists. A 404 therefore can't be put down to a missing folder on the way.
    ScratchFolder scratch;
    const auto fixtures = scratch.folder("fixtures");
    scratch.write("secret.json", "outside");
    scratch.write("secret.jpg", "outside");
    scratch.folder("fixtures/search_movie__x__");
    scratch.folder("fixtures/images/sub");
    FixtureTransport transport(fixtures, false);

    // The same year is given with plain and with encoded slashes, since decoding yields the same
    // text.
    for (const auto* url : {"/3/search/movie?query=x&year=/../../secret", "/3/search/movie?query=x&year=%2F..%2F..%2Fsecret"}) {
        const auto response = transport.send(get(api + url), {});
        EXPECT_EQ(response.statusCode, 404) << url;
        EXPECT_EQ(textOf(response.data), textOf(FixtureTransport::notFoundBody())) << url;
        // No name is produced at all, so the refusal doesn't depend on what the disk holds.
        EXPECT_EQ(FixtureTransport::fixtureFileName(api + url), std::nullopt) << url;
    }
    // Besides the climbing names, this covers those that mean a folder: "..", its encoded form
    // "%2E%2E", "." and the empty name after a final slash.
    for (const auto* path : {"/w500/..%2F..%2Fsecret.jpg", "/w500/sub%2F..%2F..%2F..%2Fsecret.jpg", "/w500/..",
                             "/w500/%2E%2E", "/w500/.", "/w500/"}) {
        const auto response = transport.send(get(imagesURL + path), {});
        EXPECT_EQ(response.statusCode, 404) << path;
        EXPECT_TRUE(response.data.empty()) << path;
    }
}

} // namespace
} // namespace tessary
