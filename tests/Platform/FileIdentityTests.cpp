#include "Platform/FileIdentity.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessary {
namespace {

using std::filesystem::path;

TEST(FileIdentity, LexicalPathResolvesPiecesByTextAlone) {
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
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/a/b/", "/a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileIdentity::lexicalPath(c.given), c.lexical) << c.given;
}

TEST(FileIdentity, LexicalPathsCompareAccentsCanonicallyAndCaseExactly) {
    const auto precomposed = FileIdentity::lexicalPath("/Films/Am\u00e9lie/a.mkv");
    const auto decomposed = FileIdentity::lexicalPath("/Films/Ame\u0301lie/./a.mkv");
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_EQ(precomposed, "/Films/Am\u00e9lie/a.mkv");
    EXPECT_NE(FileIdentity::lexicalPath("/Films/a.mkv"), FileIdentity::lexicalPath("/films/a.mkv"));
}

TEST(FileIdentity, LexicalPathKeepsNamesThatAreNotUTF8Apart) {
    const auto first = FileIdentity::lexicalPath(path("/x/\xff.mkv"));
    const auto second = FileIdentity::lexicalPath(path("/x/\xfe.mkv"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, "/x/\xff.mkv");
}

TEST(FileIdentity, RelativeLocationsAreTakenFromTheCurrentFolder) {
    EXPECT_EQ(FileIdentity::lexicalPath("x/a.mkv"), FileIdentity::lexicalPath(std::filesystem::current_path() / "x/a.mkv"));
    const std::vector<path> kept =
        FileIdentity::deduplicatingByLexicalPath({path("x/a.mkv"), path("x/./a.mkv"), path("x/b.mkv")});
    EXPECT_EQ(kept, (std::vector<path>{path("x/a.mkv"), path("x/b.mkv")}));
}

TEST(FileIdentity, DeduplicatingKeepsTheFirstOfEachPathInOrder) {
    const std::vector<path> kept = FileIdentity::deduplicatingByLexicalPath(
        {path("/v/x/a.mkv"), path("/v/x/./a.mkv"), path("/v/x/b.mkv"), path("/v/x/Ame\u0301lie.mkv"),
         path("/v/x/Am\u00e9lie.mkv"), path("/v/x/A.mkv")});
    const std::vector<path> expected{path("/v/x/a.mkv"), path("/v/x/b.mkv"), path("/v/x/Ame\u0301lie.mkv"),
                                     path("/v/x/A.mkv")};
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(FileIdentity::deduplicatingByLexicalPath({}).empty());
}

} // namespace
} // namespace tessary
