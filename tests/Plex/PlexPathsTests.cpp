#include "Plex/PlexPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessary {
namespace {

using std::filesystem::path;

TEST(PlexPaths, LexicalPathResolvesPiecesByTextAlone) {
    const struct {
        const char* given;
        const char* lexical;
    } cases[] = {
        {"/a/./b/../c", "/a/c"},
        {"//a///b/", "/a/b"},
        {"/../a", "/a"},
        {"/a/b/../../..", "/"},
        {"/", "/"},
        {"/a/.../b", "/a/.../b"},
        {"/a/..b/.c", "/a/..b/.c"},
        {"/Media/TV Shows/x.mkv", "/Media/TV Shows/x.mkv"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlexPaths::lexicalPath(c.given), c.lexical) << c.given;
}

TEST(PlexPaths, LexicalPathsCompareAccentsCanonicallyAndCaseExactly) {
    const auto precomposed = PlexPaths::lexicalPath("/Films/Am\u00e9lie/a.mkv");
    const auto decomposed = PlexPaths::lexicalPath("/Films/Ame\u0301lie/./a.mkv");
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_EQ(precomposed, "/Films/Am\u00e9lie/a.mkv");
    EXPECT_NE(PlexPaths::lexicalPath("/Films/a.mkv"), PlexPaths::lexicalPath("/films/a.mkv"));
}

TEST(PlexPaths, LexicalPathKeepsNamesThatAreNotUTF8Apart) {
    const auto first = PlexPaths::lexicalPath(path("/x/\xff.mkv"));
    const auto second = PlexPaths::lexicalPath(path("/x/\xfe.mkv"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, "/x/\xff.mkv");
}

TEST(PlexPaths, RelativeLocationsAreTakenFromTheCurrentFolder) {
    EXPECT_EQ(PlexPaths::lexicalPath("x/a.mkv"), PlexPaths::lexicalPath(std::filesystem::current_path() / "x/a.mkv"));
    const std::vector<path> kept =
        PlexPaths::deduplicatingByLexicalPath({path("x/a.mkv"), path("x/./a.mkv"), path("x/b.mkv")});
    EXPECT_EQ(kept, (std::vector<path>{path("x/a.mkv"), path("x/b.mkv")}));
}

TEST(PlexPaths, DeduplicatingKeepsTheFirstOfEachPathInOrder) {
    const std::vector<path> kept = PlexPaths::deduplicatingByLexicalPath(
        {path("/v/x/a.mkv"), path("/v/x/./a.mkv"), path("/v/x/b.mkv"), path("/v/x/Ame\u0301lie.mkv"),
         path("/v/x/Am\u00e9lie.mkv"), path("/v/x/A.mkv")});
    const std::vector<path> expected{path("/v/x/a.mkv"), path("/v/x/b.mkv"), path("/v/x/Ame\u0301lie.mkv"),
                                     path("/v/x/A.mkv")};
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(PlexPaths::deduplicatingByLexicalPath({}).empty());
}

} // namespace
} // namespace tessary
