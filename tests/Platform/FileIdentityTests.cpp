/*
 * Pins how a path is reduced to text that can be compared, and how that text together with device
 * and inode numbers tells whether two paths mean one file. The lexical form resolves dots and
 * composes accents, and deduplication goes by it while handing back the paths as they were given.
 * The spelled form resolves dots too but leaves accents as written. No test here creates a file:
 * the nodes in the kinship table are made up, and its lexical forms come from lexicalPath.
 */
#include "Platform/FileIdentity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tessary {
namespace {

using std::filesystem::path;

// A ".." takes away the piece before it and stops at the root, so "/a/b/../../.." ends as "/" with
// one ".." to spare. Names that merely begin with dots, such as "..." or "..b", are ordinary
// pieces and must stay.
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
    // The same é is written as one code point here and as e with a combining accent below; both
    // must come out in the composed form.
    const auto precomposed = FileIdentity::lexicalPath("/Films/Am\u00e9lie/a.mkv");
    const auto decomposed = FileIdentity::lexicalPath("/Films/Ame\u0301lie/./a.mkv");
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_EQ(precomposed, "/Films/Am\u00e9lie/a.mkv");
    EXPECT_NE(FileIdentity::lexicalPath("/Films/a.mkv"), FileIdentity::lexicalPath("/films/a.mkv"));
}

TEST(FileIdentity, LexicalPathKeepsNamesThatAreNotUTF8Apart) {
    // Neither 0xFF nor 0xFE can occur in UTF-8. Replacing such bytes with a common substitute
    // would make two different files look like one, so they must pass through unchanged.
    const auto first = FileIdentity::lexicalPath(path("/x/\xff.mkv"));
    const auto second = FileIdentity::lexicalPath(path("/x/\xfe.mkv"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, "/x/\xff.mkv");
}

TEST(FileIdentity, RelativeLocationsAreTakenFromTheCurrentFolder) {
    EXPECT_EQ(FileIdentity::lexicalPath("x/a.mkv"), FileIdentity::lexicalPath(std::filesystem::current_path() / "x/a.mkv"));
    // The current folder serves the comparison only: the paths kept are still relative, as given.
    const std::vector<path> kept =
        FileIdentity::deduplicatingByLexicalPath({path("x/a.mkv"), path("x/./a.mkv"), path("x/b.mkv")});
    EXPECT_EQ(kept, (std::vector<path>{path("x/a.mkv"), path("x/b.mkv")}));
}

TEST(FileIdentity, DeduplicatingKeepsTheFirstOfEachPathInOrder) {
    const std::vector<path> kept = FileIdentity::deduplicatingByLexicalPath(
        {path("/v/x/a.mkv"), path("/v/x/./a.mkv"), path("/v/x/b.mkv"), path("/v/x/Ame\u0301lie.mkv"),
         path("/v/x/Am\u00e9lie.mkv"), path("/v/x/A.mkv")});
    // Six paths leave four. The decomposed Amélie came first, so its spelling stays and the
    // composed one goes, while "A.mkv" stays beside "a.mkv" because case counts.
    const std::vector<path> expected{path("/v/x/a.mkv"), path("/v/x/b.mkv"), path("/v/x/Ame\u0301lie.mkv"),
                                     path("/v/x/A.mkv")};
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(FileIdentity::deduplicatingByLexicalPath({}).empty());
}

TEST(FileIdentity, SpelledPathResolvesPiecesButKeepsTheirUnicodeForm) {
    EXPECT_EQ(FileIdentity::spelledPath("/v/./Ame\u0301lie/x/../a.mkv"), "/v/Ame\u0301lie/a.mkv");
    // These two would be equal as lexical paths; the spelled form is what still tells them apart.
    EXPECT_NE(FileIdentity::spelledPath("/v/Ame\u0301lie.mkv"), FileIdentity::spelledPath("/v/Am\u00e9lie.mkv"));
}

// The one rule of when a path found now (its node just read) and a known path
// are one file; a remembered node is confirmed by what its path reaches now.
TEST(FileIdentity, KinshipOfAFoundPathAndAKnownOne) {
    using FileIdentity::Kinship;
    using FileIdentity::NodeAge;
    using Node = std::optional<FileIdentity::FileNode>;
    // Both nodes share a device and differ by inode alone, which is enough to make them two files.
    const Node first = FileIdentity::FileNode{.device = 1, .inode = 12};
    const Node second = FileIdentity::FileNode{.device = 1, .inode = 13};
    const path composed("/v/Caf\u00e9 (2001).mkv");
    const path decomposed("/v/Cafe\u0301 (2001).mkv");
    const path other("/v/Other (2001).mkv");
    // The rows fall into three groups: one spelling, one lexical path in two Unicode forms, and
    // different lexical paths. Where either node is missing, the lexical path alone decides. Where
    // remembered nodes contradict what the paths suggest, the answer is askNodeNow instead of a
    // verdict.
    const struct {
        const char* name;
        path found;
        Node foundNode;
        path known;
        // An empty value means not remembered when the age is remembered, and a path that reaches
        // nothing when it is current.
        Node knownNode;
        NodeAge age;
        Kinship kinship;
    } cases[] = {
        {"one spelling, replaced under it since", composed, second, path("/v/./Caf\u00e9 (2001).mkv"), first,
         NodeAge::remembered, Kinship::askNodeNow},
        {"one spelling, its remembered node still there", composed, first, composed, first, NodeAge::remembered,
         Kinship::same},
        {"one spelling, its node not remembered", composed, first, composed, std::nullopt, NodeAge::remembered,
         Kinship::same},
        {"one spelling, two nodes read now", composed, second, composed, first, NodeAge::current, Kinship::same},
        {"one spelling, nodes unknown", composed, std::nullopt, composed, std::nullopt, NodeAge::remembered,
         Kinship::same},
        {"two Unicode forms, two nodes", composed, first, decomposed, second, NodeAge::current, Kinship::different},
        {"two Unicode forms, one node", composed, first, decomposed, first, NodeAge::current, Kinship::same},
        {"two Unicode forms, the found node unknown", composed, std::nullopt, decomposed, second, NodeAge::remembered,
         Kinship::same},
        {"two Unicode forms, the known path reaching nothing", composed, first, decomposed, std::nullopt,
         NodeAge::current, Kinship::same},
        {"two Unicode forms, a remembered node", composed, first, decomposed, second, NodeAge::remembered,
         Kinship::askNodeNow},
        {"another path to one node", other, first, composed, first, NodeAge::current, Kinship::same},
        {"another path to a remembered node", other, first, composed, first, NodeAge::remembered,
         Kinship::askNodeNow},
        {"another path, the known one reaching nothing now", other, first, composed, std::nullopt, NodeAge::current,
         Kinship::different},
        {"another path, another node", other, first, composed, second, NodeAge::remembered, Kinship::different},
        {"another path, the found node unknown", other, std::nullopt, composed, first, NodeAge::remembered,
         Kinship::different},
    };
    for (const auto& c : cases) {
        const std::string foundLexical = FileIdentity::lexicalPath(c.found);
        const std::string knownLexical = FileIdentity::lexicalPath(c.known);
        // Each side brings its path as given along with its lexical form, so the "/v/./" row still
        // has to count as one spelling.
        EXPECT_EQ(FileIdentity::kinship({c.found, foundLexical, c.foundNode}, {c.known, knownLexical, c.knownNode},
                                        c.age),
                  c.kinship)
            << c.name;
    }
}

} // namespace
} // namespace tessary
