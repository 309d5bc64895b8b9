#include "Model/MKVFileDiscovery.hpp"
#include "Platform/FileIdentity.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using MKVFileDiscovery::discoverMKVFiles;

class MKVFileDiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
    }

    fs::path file(const std::string& relative) { return scratch.write(relative, "x"); }

    // Paths relative to the root, for readable failures.
    std::vector<std::string> relative(const std::vector<fs::path>& paths) const {
        std::vector<std::string> names;
        for (const auto& path : paths) names.push_back(path.lexically_relative(root).string());
        return names;
    }

    testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
};

TEST_F(MKVFileDiscoveryTest, FindsMKVFilesAtAnyDepthInFileManagerOrder) {
    file("Show/Season 10/Episode 1.mkv");
    file("Show/Season 2/Episode 10.mkv");
    file("Show/Season 2/Episode 2.mkv");
    file("Show/Season 2/b.mkv");
    file("Show/Season 2/A.MKV");
    file("Show/Season 2/notes.txt");
    file("Show/Season 2/clip.webm");
    file("Show/Season 2/audio.mka");
    file("Show/Season 2/Episode 3.mkv.part");
    file("Show/deep/er/still/x.Mkv");
    file("Show/Season 2/Kelvin.m\u212Av"); // the Kelvin sign lower-cases to "k"
    EXPECT_EQ(relative(discoverMKVFiles({root / "Show"})),
              (std::vector<std::string>{"Show/deep/er/still/x.Mkv", "Show/Season 2/A.MKV", "Show/Season 2/b.mkv",
                                        "Show/Season 2/Episode 2.mkv", "Show/Season 2/Episode 10.mkv",
                                        "Show/Season 2/Kelvin.m\u212Av", "Show/Season 10/Episode 1.mkv"}));
}

TEST_F(MKVFileDiscoveryTest, LeavesOutHiddenItems) {
    file("Films/.hidden.mkv");
    file("Films/._Film.mkv");
    file("Films/.cache/inside.mkv");
    file("Films/Film.mkv");
    const fs::path dropped = file(".direct.mkv");
    EXPECT_EQ(relative(discoverMKVFiles({root / "Films", dropped})), (std::vector<std::string>{"Films/Film.mkv"}));
}

TEST_F(MKVFileDiscoveryTest, DropsDuplicatesButNotOtherLetterCase) {
    const fs::path film = file("Films/Film.mkv");
    const fs::path other = file("Films/film.mkv");
    const auto found = discoverMKVFiles(
        {film, root / "Films" / "." / "Film.mkv", root / "Films" / "Sub" / ".." / "Film.mkv", root / "Films", other});
    // Paths that differ in letter case are different files; letter case only
    // breaks the tie in the order, lower case first. The first location of a path is kept.
    EXPECT_EQ(found, (std::vector<fs::path>{other, film}));
}

// Two names that differ only in Unicode form are two files on Linux file
// systems, found as two; as two names of one file (a hard link), they are one.
TEST_F(MKVFileDiscoveryTest, KeepsNamesThatDifferOnlyInUnicodeFormApartUnlessOneFileHasBoth) {
    const fs::path composed = file("Films/Caf\u00e9 (2001).mkv");
    const fs::path decomposed = file("Films/Cafe\u0301 (2001).mkv");
    const fs::path linked = file("Linked/Caf\u00e9 (2001).mkv");
    fs::create_hard_link(linked, root / "Linked" / "Cafe\u0301 (2001).mkv");
    const auto names = [&](const std::vector<fs::path>& dropped) {
        std::vector<std::string> found = relative(discoverMKVFiles(dropped));
        std::ranges::sort(found); // the two forms sort as equals, in listing order
        return found;
    };
    const std::vector<std::string> both{"Films/Cafe\u0301 (2001).mkv", "Films/Caf\u00e9 (2001).mkv"};
    EXPECT_EQ(names({root / "Films"}), both) << "their folder";
    EXPECT_EQ(names({composed, decomposed}), both) << "the two files";
    EXPECT_EQ(names({decomposed, root / "Films", composed}), both) << "each file and their folder";
    EXPECT_EQ(names({root / "Linked"}).size(), 1U) << "two names of one file";
}

TEST_F(MKVFileDiscoveryTest, HandsOutEachFileWithItsLexicalPath) {
    file("Films/Film.mkv");
    file("Films/Extras/Trailer.mkv");
    const fs::path dotted = root / "Films" / "." / "Film.mkv";
    const std::vector<fs::path> dropped{dotted, root / "Films", root / "Films" / "Extras" / ".." / "Film.mkv"};
    const auto found = MKVFileDiscovery::discoverMKVFilesWithLexicalPaths(dropped);
    std::vector<fs::path> urls;
    for (const auto& each : found) {
        urls.push_back(each.url);
        EXPECT_EQ(each.lexicalPath, FileIdentity::lexicalPath(each.url)) << each.url;
    }
    // The same files in the same order as without, each under the location it was first found at.
    EXPECT_EQ(urls, discoverMKVFiles(dropped));
    EXPECT_EQ(relative(urls), (std::vector<std::string>{"Films/Extras/Trailer.mkv", "Films/./Film.mkv"}));
}

// Found under each path that reaches it, a file has one node (links followed),
// which no other file shares.
TEST_F(MKVFileDiscoveryTest, HandsOutEachFileWithItsNodeWhateverPathReachesIt) {
    const fs::path film = file("Real/Film.mkv");
    file("Real/Other.mkv");
    fs::create_directory_symlink(root / "Real", root / "Linked");
    fs::create_directories(root / "Links");
    fs::create_symlink(film, root / "Links" / "Film.mkv");
    const auto text = [](const std::optional<FileIdentity::FileNode>& node) {
        return node ? std::to_string(node->device) + ":" + std::to_string(node->inode) : std::string("none");
    };
    struct stat status {};
    ASSERT_EQ(::stat(film.c_str(), &status), 0);
    const std::string filmNode = text(FileIdentity::FileNode{.device = status.st_dev, .inode = status.st_ino});

    std::map<std::string, std::string> nodes;
    for (const auto& found : MKVFileDiscovery::discoverMKVFilesWithLexicalPaths(
             {root / "Real", root / "Linked" / "Film.mkv", root / "Links"})) {
        nodes[found.url.lexically_relative(root).string()] = text(found.node);
    }
    ASSERT_EQ(nodes.size(), 4U);
    EXPECT_EQ(nodes["Real/Film.mkv"], filmNode) << "walked";
    EXPECT_EQ(nodes["Linked/Film.mkv"], filmNode) << "handed in through a link to its folder";
    EXPECT_EQ(nodes["Links/Film.mkv"], filmNode) << "a link met by the walk";
    EXPECT_NE(nodes["Real/Other.mkv"], filmNode);
    EXPECT_NE(nodes["Real/Other.mkv"], "none");
}

TEST_F(MKVFileDiscoveryTest, AStoppedDiscoveryFindsNothing) {
    const fs::path film = file("Films/Film.mkv");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(
        MKVFileDiscovery::discoverMKVFilesWithLexicalPaths({root / "Films", film}, {}, stop.get_token()).empty());
}

TEST_F(MKVFileDiscoveryTest, IgnoresWhatItCannotUse) {
    file("clip.webm");
    file("Locked/inside.mkv");
    file("Locked/Sub/deeper.mkv");
    file("Open/a.mkv");
    fs::create_directories(root / "Folder.mkv" / "Inner");
    file("Folder.mkv/Inner/real.mkv");
    EXPECT_TRUE(discoverMKVFiles({}).empty());
    EXPECT_TRUE(discoverMKVFiles({root / "gone.mkv", root / "gone", root / "clip.webm"}).empty());

    // A link to a folder is not followed, so a loop cannot trap the walk; a link
    // to a file is found by its name.
    fs::create_directory_symlink(root, root / "Open" / "loop");
    fs::create_symlink(root / "Open" / "a.mkv", root / "Open" / "link.mkv");
    EXPECT_EQ(relative(discoverMKVFiles({root / "Open", root / "Folder.mkv"})),
              (std::vector<std::string>{"Folder.mkv/Inner/real.mkv", "Open/a.mkv", "Open/link.mkv"}))
        << "a folder named .mkv is walked, not listed";

    // A dropped link to a folder is followed.
    EXPECT_EQ(relative(discoverMKVFiles({root / "Open" / "loop" / "Open"})).size(), 2U);

    fs::permissions(root / "Locked" / "Sub", fs::perms::none);
    const bool enforced = !std::ifstream(root / "Locked" / "Sub" / "deeper.mkv").good();
    if (enforced) {
        EXPECT_EQ(relative(discoverMKVFiles({root / "Locked", root / "Open" / "a.mkv"})),
                  (std::vector<std::string>{"Locked/inside.mkv", "Open/a.mkv"}));
    }
    fs::permissions(root / "Locked" / "Sub", fs::perms::owner_all);
}

} // namespace
} // namespace tessary
