#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "support/CountingFileGateway.hpp"
#include "support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::CountingFileGateway;
using testing::ScratchFolder;

class LocalFolderCacheTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    std::shared_ptr<CountingFileGateway> gateway =
        std::make_shared<CountingFileGateway>(std::make_shared<LocalFileAccessGateway>());
    LocalFolderCache cache{gateway};
};

TEST_F(LocalFolderCacheTest, AnswersFromOneListingPerFolderRegardlessOfCase) {
    scratch.write("a/b/Poster.JPG");
    scratch.write("a/b/fanart.jpg");
    const auto folder = scratch / "a/b";

    EXPECT_TRUE(cache.exists(folder / "poster.jpg"));
    EXPECT_TRUE(cache.exists(scratch / "a/b/../b/./FANART.JPG"));
    EXPECT_TRUE(cache.exists(scratch / "a/./x/../b/Poster.JPG"));
    EXPECT_FALSE(cache.exists(folder / "banner.jpg"));
    EXPECT_EQ(cache.listedItem(folder / "POSTER.jpg"), folder / "Poster.JPG");
    EXPECT_EQ(cache.listedItem(folder / "banner.jpg"), std::nullopt);
    EXPECT_EQ(gateway->totalListings(), 1u);
    EXPECT_EQ(gateway->existenceTests(), 0u);

    // Later changes on disk are not seen for the rest of the cache's life.
    scratch.write("a/b/banner.jpg");
    EXPECT_FALSE(cache.exists(folder / "banner.jpg"));
    EXPECT_EQ(gateway->totalListings(), 1u);

    // Another cache lists again.
    LocalFolderCache other(gateway);
    EXPECT_TRUE(other.exists(folder / "banner.jpg"));
    EXPECT_EQ(gateway->totalListings(), 2u);
}

TEST_F(LocalFolderCacheTest, KeepsNamesThatDifferOnlyInCaseApart) {
    scratch.write("Show/poster.jpg");
    scratch.write("Show/Poster.jpg");
    const auto show = scratch / "Show";
    EXPECT_THAT(cache.matchingItems(show / "POSTER.JPG"), ElementsAre(show / "Poster.jpg", show / "poster.jpg"));
    EXPECT_THAT(cache.matchingItems(show / "poster.jpg"), ElementsAre(show / "poster.jpg", show / "Poster.jpg"));
    // Two files match and neither has the asked name: no single file is chosen.
    EXPECT_EQ(cache.listedItem(show / "POSTER.JPG"), std::nullopt);
    EXPECT_EQ(cache.listedItem(show / "Poster.jpg"), show / "Poster.jpg");
    EXPECT_TRUE(cache.exists(show / "POSTER.jpg"));
}

TEST_F(LocalFolderCacheTest, MatchesAcrossNormalisationFormsButKeepsTheNameOnDisk) {
    const std::string decomposed = "Ame\xCC\x81lie";  // as some file systems hand names back
    const std::string composed = "Am\xC3\xA9lie";
    scratch.write(decomposed + "/Caf" + std::string("e\xCC\x81") + ".jpg");
    const auto onDisk = scratch / decomposed;

    EXPECT_TRUE(cache.exists(onDisk / "CAF\xC3\x89.JPG"));
    EXPECT_EQ(cache.listedItem(onDisk / "caf\xC3\xA9.jpg"), onDisk / "Cafe\xCC\x81.jpg");
    // The composed spelling of the folder shares the listing made through the real one.
    EXPECT_TRUE(cache.exists(scratch / composed / "cafe\xCC\x81.jpg"));
    EXPECT_EQ(gateway->totalListings(), 1u);
}

TEST_F(LocalFolderCacheTest, TestsFilesDirectlyInAFolderThatCannotBeListed) {
    const auto missing = scratch / "Missing";
    EXPECT_FALSE(cache.exists(missing / "poster.jpg"));
    EXPECT_FALSE(cache.exists(missing / "fanart.jpg"));
    EXPECT_EQ(cache.listedItem(missing / "poster.jpg"), std::nullopt);
    EXPECT_EQ(gateway->listings(missing), 1u);
    EXPECT_EQ(gateway->existenceTests(), 3u);

    // The listing is not retried, but each direct test sees the disk as it is now.
    scratch.write("Missing/poster.jpg");
    EXPECT_TRUE(cache.exists(missing / "poster.jpg"));
    EXPECT_EQ(cache.listedItem(missing / "poster.jpg"), missing / "poster.jpg");
    EXPECT_EQ(gateway->listings(missing), 1u);
}

TEST_F(LocalFolderCacheTest, MemoisesValuesByKeyAndType) {
    int runs = 0;
    const auto compute = [&] {
        ++runs;
        return true;
    };
    EXPECT_TRUE(cache.value<bool>("show folder:/Media/Show", compute));
    EXPECT_TRUE(cache.value<bool>("show folder:/Media/Show", compute));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(cache.value<bool>("show folder:/Media/show", compute));
    EXPECT_EQ(runs, 2);

    // Asked for as another type, the computation runs and its result replaces the Boolean.
    EXPECT_EQ(cache.value<std::string>("show folder:/Media/Show", [] { return std::string("text"); }), "text");
    EXPECT_EQ(cache.value<bool>("show folder:/Media/Show", [] { return false; }), false);
    EXPECT_EQ(cache.value<bool>("show folder:/Media/Show", compute), false);

    // An absent result is stored like any other; a computation may use the cache.
    int nested = 0;
    EXPECT_EQ(cache.value<std::optional<int>>("nfo:/x",
                                              [&] {
                                                  ++nested;
                                                  return cache.value<bool>("inner", [] { return true; })
                                                             ? std::nullopt
                                                             : std::optional<int>(1);
                                              }),
              std::nullopt);
    EXPECT_EQ(cache.value<std::optional<int>>("nfo:/x", [] { return std::optional<int>(2); }), std::nullopt);
    EXPECT_EQ(nested, 1);
}

TEST_F(LocalFolderCacheTest, ServesManyThreadsAtOnce) {
    constexpr int folders = 16;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < 8; ++i) scratch.write("f" + std::to_string(f) + "/File" + std::to_string(i) + ".jpg");
    }
    // ICU sets its tables up once, with atomics that a thread sanitizer cannot see
    // inside the uninstrumented library; do it before the threads start.
    EXPECT_FALSE(cache.exists(scratch / "warm-up.jpg"));

    constexpr int threads = 8;
    std::atomic<int> wrong{0};
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (int f = 0; f < folders; ++f) {
                    const auto folder = scratch / ("f" + std::to_string((f + t) % folders));
                    if (!cache.exists(folder / ("file" + std::to_string(round % 8) + ".JPG"))) ++wrong;
                    if (cache.exists(folder / "missing.jpg")) ++wrong;
                    const auto key = "show folder:" + folder.string();
                    if (cache.value<bool>(key, [] { return true; }) != true) ++wrong;
                }
            }
        });
    }
    workers.clear();
    EXPECT_EQ(wrong.load(), 0);
    // Only threads that missed the same folder at the same moment list it twice.
    for (int f = 0; f < folders; ++f) {
        const auto count = gateway->listings(scratch / ("f" + std::to_string(f)));
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, static_cast<std::size_t>(threads));
    }
}

} // namespace
} // namespace tessary
