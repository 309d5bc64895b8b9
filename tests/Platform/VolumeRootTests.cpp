/*
 * Checks two ways of finding the folder a drive is mounted on: asking the system about an existing
 * file, and working from the text of a path alone. Reading and writing of UUIDs is checked here
 * too.
 */
#include "Platform/UUID.hpp"
#include "Platform/VolumeRoot.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(VolumeRoot, FindsTheMountRootAboveAFile) {
    const testing::ScratchFolder folder;
    const auto file = folder.write("a/b/film.mkv", "x");
    const auto& volumes = VolumeRoot::system();
    const auto volume = volumes.volumeOf(file);
    ASSERT_TRUE(volume.has_value());
    EXPECT_TRUE(volumes.isMountRoot(*volume));
    // lexically_relative compares names without looking at the disk, so symbolic links in the
    // scratch path have to be resolved first.
    const auto relative = std::filesystem::canonical(file).lexically_relative(*volume);
    EXPECT_FALSE(relative.empty());
    // A leading .. would mean that the file lies outside the volume. With / as the volume, the
    // first part is simply the top folder's name.
    EXPECT_NE(*relative.begin(), "..");

    EXPECT_TRUE(volumes.isMountRoot("/"));
    EXPECT_TRUE(volumes.isMountRoot("/./"));
    EXPECT_FALSE(volumes.isMountRoot(folder / "a")) << "an ordinary folder";
    EXPECT_FALSE(volumes.isMountRoot(folder / "missing"));
    EXPECT_FALSE(volumes.volumeOf(folder / "missing").has_value());
}

TEST(VolumeRoot, KnowsWhereDrivesAreMounted) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/media/anna/Films/Up/Up.mkv", "/media/anna/Films"},
        {"/media/Films/Up.mkv", "/media/Films"},
        {"/run/media/anna/Films/Up.mkv", "/run/media/anna/Films"},
        {"/mnt/nas/Films/Up.mkv", "/mnt/nas"},
        {"/mnt/Up.mkv", "/"},
        {"/home/anna/Up.mkv", "/"},
        {"//media//anna/Films/Up.mkv", "/media/anna/Films"},
        {"Up.mkv", "/"},
    };
    // None of these paths has to exist. Under /media two folder levels are taken if the file still
    // lies below them, so /media/Films/Up.mkv stops at /media/Films; a file directly in /mnt
    // belongs to the root.
    for (const auto& c : cases) EXPECT_EQ(VolumeRoot::conventionalMountFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(VolumeRoot::standardized("/a/./b/../c/"), "/a/c");
}

TEST(UUID, ReadsAndWritesTheCanonicalForm) {
    const auto id = UUID::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(id.has_value());
    // Lower case is accepted, but the text is written in capitals, so compare parsed values and
    // not strings.
    EXPECT_EQ(id->text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    for (const char* bad : {"0f8fad5bd9cb469fa16570867728950e", "0f8fad5b-d9cb-469f-a165-70867728950", "",
                            "0f8fad5b-d9cb-469f-a165_70867728950e", "0g8fad5b-d9cb-469f-a165-70867728950e"}) {
        EXPECT_FALSE(UUID::parse(bad).has_value()) << bad;
    }
    const UUID a = UUID::random(), b = UUID::random();
    EXPECT_NE(a, b);
    // Index 14 opens the third group, after 8 + 1 + 4 + 1 characters, and holds the version, 4 for
    // random UUIDs.
    EXPECT_EQ(a.text()[14], '4');
    EXPECT_EQ(UUID::parse(a.text()), a);
}

} // namespace
} // namespace tessary
