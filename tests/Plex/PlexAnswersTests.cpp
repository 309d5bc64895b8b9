/*
 * Decodes JSON literals with PlexAnswers and compares the resulting items, libraries, server info
 * and match candidates, without a server or a transport. itemsWith wraps the members under test in
 * the envelope of a listing, and failureKindOf turns a thrown PlexError into its kind, so that a
 * check fits on one line. The last tests cover the agent checks of PlexLibrary and the sentences
 * and equality of PlexError.
 */
#include "Plex/PlexAnswers.hpp"
#include "Plex/PlexError.hpp"
#include "support/ByteText.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using testing::bytesOf;

// The items of a listing whose one item has the given members besides its key.
std::vector<PlexItem> itemsWith(const std::string& members, const std::string& key = R"("ratingKey":"7")") {
    // The comma is added only when there are members, because a trailing one would make the JSON
    // invalid and the test would fail for the wrong reason.
    return PlexAnswers::items(bytesOf(R"({"MediaContainer":{"Metadata":[{)" + key +
                                      (members.empty() ? "" : "," + members) + "}]}}"));
}

// Catches PlexError alone; an exception of another type passes through and fails the test by
// itself.
PlexError::Kind failureKindOf(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const PlexError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "decoded";
    // Reached only after the failure is recorded. The decoding tests expect unreadableAnswer, so
    // this kind can't pass for a match.
    return PlexError::Kind::badAddress;
}

TEST(PlexAnswers, ItemsDecodeEveryKeyOfTheirTable) {
    // List entries without a usable value are skipped, not refused. Location has three entries and
    // gives one path, because the second has no path and the third a null one. Files are gathered
    // through Media and Part in document order, which gives a, b, c. Of the four fields only thumb
    // counts as locked: art says false, the third has no name and summary has no locked member.
    const auto items = itemsWith(
        R"("title":"Alien","type":"movie","subtype":"clip","index":3,"year":1979,"unknown":{"x":1},)"
        R"("Location":[{"path":"/a"},{},{"path":null}],)"
        R"("Media":[{"Part":[{"file":"/a.mkv"},{"file":"/b.mkv"}]},{"Part":[{"file":"/c.mkv"},{}]},{}],)"
        R"("guid":"plex://movie/1","Guid":[{"id":"tmdb://348"},{},{"id":"imdb://tt0078748"}],"summary":"In space.",)"
        R"("Field":[{"name":"thumb","locked":true},{"name":"art","locked":false},{"locked":true},{"name":"summary"}])");
    ASSERT_EQ(items.size(), 1U);
    PlexItem expected{.ratingKey = "7",
                      .title = "Alien",
                      .type = "movie",
                      .subtype = "clip",
                      .index = 3,
                      .locations = {"/a"},
                      .files = {"/a.mkv", "/b.mkv", "/c.mkv"}};
    expected.year = 1979;
    expected.guid = "plex://movie/1";
    expected.externalIDs = {"tmdb://348", "imdb://tt0078748"};
    expected.summary = "In space.";
    expected.lockedFields = {"thumb"};
    EXPECT_EQ(items[0], expected);
    // An item needs nothing but its rating key; the other members keep their defaults.
    EXPECT_EQ(itemsWith("")[0], PlexItem{.ratingKey = "7"});
}

TEST(PlexAnswers, StrictKeysFailTheAnswerAndTolerantKeysAreLeftEmpty) {
    // The rating key as a number, as text, missing.
    EXPECT_EQ(itemsWith("", R"("ratingKey":4711)")[0].ratingKey, "4711");
    EXPECT_EQ(itemsWith("", R"("ratingKey":"4711")")[0].ratingKey, "4711");
    // Here the key argument replaces the rating key with another member, so the item has none.
    EXPECT_EQ(failureKindOf([] { (void)itemsWith(R"("title":"x")", R"("key":"/x")"); }), PlexError::Kind::unreadableAnswer);
    EXPECT_EQ(failureKindOf([] { (void)itemsWith("", R"("ratingKey":true)"); }), PlexError::Kind::unreadableAnswer);

    // These members have a value of the wrong type, which fails the whole answer. That differs
    // from a missing or null value, which the test above accepts. The wrong type counts at any
    // depth: the list itself, an entry in it, or the path or file inside an entry.
    const std::string strict[] = {
        R"("index":"3")",
        R"("title":5)",
        R"("type":[])",
        R"("subtype":false)",
        R"("Location":[{"path":5}])",
        R"("Location":{"path":"/a"})",
        R"("Location":["/a"])",
        R"("Media":[{"Part":[{"file":1}]}])",
        R"("Media":[{"Part":{}}])",
    };
    for (const auto& members : strict) {
        EXPECT_EQ(failureKindOf([&] { (void)itemsWith(members); }), PlexError::Kind::unreadableAnswer) << members;
    }

    const auto tolerated = itemsWith(
        R"("title":"Alien","year":"2001","guid":7,"Guid":[{"id":"tmdb://1"},{"id":5}],"summary":{},)"
        R"("Field":[{"name":"thumb","locked":true},{"name":"art","locked":"yes"}])");
    PlexItem expected{.ratingKey = "7", .title = "Alien"};
    EXPECT_EQ(tolerated.at(0), expected);
}

TEST(PlexAnswers, ListingsAndTheirEnvelopes) {
    // A container without Metadata, or with null there, is an empty listing and no error.
    EXPECT_TRUE(PlexAnswers::items(bytesOf(R"({"MediaContainer":{"size":0}})")).empty());
    EXPECT_TRUE(PlexAnswers::items(bytesOf(R"({"MediaContainer":{"Metadata":null}})")).empty());
    const auto two = PlexAnswers::items(bytesOf(R"({"MediaContainer":{"Metadata":[{"ratingKey":"2"},{"ratingKey":"1"}]}})"));
    // The order of the server is kept, not sorted by key: 2 stays before 1.
    EXPECT_EQ(two, (std::vector<PlexItem>{{.ratingKey = "2"}, {.ratingKey = "1"}}));
    // The container itself must be there and be an object, and Metadata must not be an object. An
    // empty body is unreadable as well, not an empty listing.
    for (const std::string body : {"", "{}", "[]", "not json", R"({"MediaContainer":null})", R"({"MediaContainer":[]})",
                                   R"({"MediaContainer":{"Metadata":{}}})"}) {
        EXPECT_EQ(failureKindOf([&] { (void)PlexAnswers::items(bytesOf(body)); }), PlexError::Kind::unreadableAnswer)
            << body;
    }
}

TEST(PlexAnswers, ServerInfoLibrariesAndMatchCandidates) {
    // The second argument stands in for the name when the answer has no friendlyName.
    EXPECT_EQ(PlexAnswers::serverInfo(bytesOf(R"({"MediaContainer":{"machineIdentifier":"m1"}})"), "10.0.0.5"),
              (PlexServerInfo{.name = "10.0.0.5", .machineIdentifier = "m1"}));
    // An empty friendlyName is still a name, so the fallback "h" is not used.
    EXPECT_EQ(PlexAnswers::serverInfo(
                  bytesOf(R"({"MediaContainer":{"friendlyName":"","machineIdentifier":"m1","version":"1.4"}})"), "h"),
              (PlexServerInfo{.name = "", .machineIdentifier = "m1", .version = "1.4"}));
    // The machine identifier is required: missing, empty and numeric ones all fail.
    for (const std::string root : {R"({"friendlyName":"Den"})", R"({"machineIdentifier":""})",
                                   R"({"machineIdentifier":7})"}) {
        EXPECT_EQ(failureKindOf([&] {
                      (void)PlexAnswers::serverInfo(bytesOf(R"({"MediaContainer":)" + root + "}"), "h");
                  }),
                  PlexError::Kind::unreadableAnswer)
            << root;
    }

    // The location that has just an id is skipped, so two of three paths remain. The second
    // library shows that a key is enough, with title and type left empty.
    const auto libraries = PlexAnswers::libraries(bytesOf(
        R"({"MediaContainer":{"Directory":[{"key":"1","title":"Films","type":"movie","agent":"tv.plex.agents.movie",)"
        R"("Location":[{"path":"/data/films"},{"id":3},{"path":"/more"}]},{"key":"2"}]}})"));
    EXPECT_EQ(libraries, (std::vector<PlexLibrary>{{.key = "1",
                                                    .title = "Films",
                                                    .type = "movie",
                                                    .locations = {"/data/films", "/more"},
                                                    .agent = "tv.plex.agents.movie"},
                                                   {.key = "2", .title = "", .type = ""}}));
    EXPECT_TRUE(PlexAnswers::libraries(bytesOf(R"({"MediaContainer":{}})")).empty());
    // A library without a key fails the answer, even though it has a title.
    EXPECT_EQ(failureKindOf([] { (void)PlexAnswers::libraries(bytesOf(R"({"MediaContainer":{"Directory":[{"title":"x"}]}})")); }),
              PlexError::Kind::unreadableAnswer);

    // A null name counts as missing, so the second candidate equals one built from its guid alone.
    EXPECT_EQ(PlexAnswers::matchCandidates(bytesOf(
                  R"({"MediaContainer":{"SearchResult":[{"guid":"g1","name":"Alien","year":1979},{"guid":"g2","name":null}]}})")),
              (std::vector<PlexMatchCandidate>{{.guid = "g1", .name = "Alien", .year = 1979}, {.guid = "g2"}}));
    // The guid is required, and a year given as text fails here, while the same mistake in an item
    // is tolerated.
    for (const std::string entry : {R"({"name":"x"})", R"({"guid":"g","year":"1979"})", R"({"guid":"g","name":1})"}) {
        EXPECT_EQ(failureKindOf([&] {
                      (void)PlexAnswers::matchCandidates(
                          bytesOf(R"({"MediaContainer":{"SearchResult":[)" + entry + "]}}"));
                  }),
                  PlexError::Kind::unreadableAnswer)
            << entry;
    }
}

TEST(PlexLibrary, AgentTests) {
    const auto library = [](std::optional<std::string> agent) {
        return PlexLibrary{.key = "1", .title = "t", .type = "movie", .locations = {}, .agent = std::move(agent)};
    };
    // The agent counts when nfo is part of a longer identifier, and also in capitals.
    EXPECT_TRUE(library("com.example.XBMCnfoMoviesImporter").usesNFOAgent());
    EXPECT_TRUE(library("NFO").usesNFOAgent());
    EXPECT_FALSE(library("tv.plex.agents.movie").usesNFOAgent());
    EXPECT_FALSE(library(std::nullopt).usesNFOAgent());
    EXPECT_TRUE(library("tv.plex.agents.movie").usesPlexMovieAgent());
    // This comparison is exact: one capital letter makes it another agent.
    EXPECT_FALSE(library("tv.plex.agents.Movie").usesPlexMovieAgent());
    EXPECT_FALSE(library(std::nullopt).usesPlexMovieAgent());
}

TEST(PlexError, SentencesByteForByte) {
    // The escaped bytes E2 80 9C and E2 80 9D are the curly quotation marks in UTF-8, while the
    // apostrophes are plain ASCII. An empty address still gets its pair of quotation marks.
    const struct {
        PlexError error;
        std::string sentence;
    } cases[] = {
        {PlexError::badAddress("my server"),
         "\xE2\x80\x9Cmy server\xE2\x80\x9D isn't an address Tessary can use for a Plex server."},
        {PlexError::badAddress(""), "\xE2\x80\x9C\xE2\x80\x9D isn't an address Tessary can use for a Plex server."},
        {PlexError::unreachable("192.168.1.10"), "Tessary couldn't reach the Plex server at 192.168.1.10."},
        {PlexError::http(404), "The Plex server answered with an error (404)."},
        {PlexError::tokenRefused(), "The Plex server didn't accept the token."},
        {PlexError::unreadableAnswer(), "Tessary couldn't read the Plex server's answer."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.sentence);
        // what() must give the same sentence, so code that catches a plain std::exception shows
        // the same text.
        EXPECT_STREQ(c.error.what(), c.sentence.c_str());
    }
    EXPECT_EQ(PlexError::badAddress("x"), PlexError::badAddress("x"));
    EXPECT_FALSE(PlexError::badAddress("x") == PlexError::unreachable("x"));
    EXPECT_FALSE(PlexError::http(404) == PlexError::http(500));
    // The second argument, a technical reason, takes no part in equality. Tests can therefore
    // compare with an expected error without knowing the reason.
    EXPECT_EQ(PlexError::unreachable("h", "one reason"), PlexError::unreachable("h", "another"));
}

} // namespace
} // namespace tessary
