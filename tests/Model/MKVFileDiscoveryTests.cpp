#include "Model/MKVFileDiscovery.hpp"
#include "Platform/FileIdentity.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
