#include "Matroska/MatroskaFile.hpp"
#include "Matroska/TagReading.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

MatroskaSimpleTag simple(std::string name, std::string value) {
    return MatroskaSimpleTag{.name = std::move(name), .stringValue = std::move(value)};
}

// 240,000 custom tags, half of them repeats, and lists of genres and actors
// whose entries come twice: repeats are found by look-up, not by searching every
// tag kept so far, and the first of each stays in file order.
TEST(SavedTagsCraftedInput, KeepsHundredsOfThousandsOfTagsWithoutRepeats) {
    constexpr int count = 120'000;
    constexpr int people = 20'000;
    MatroskaFile file;
    file.url = "/nowhere/file.mkv";
    for (int round = 0; round < 2; ++round) {
        MatroskaTag custom{.targets = {.targetTypeValue = 50}};
        custom.simpleTags.reserve(count);
        for (int i = 0; i < count; ++i) {
            custom.simpleTags.push_back(simple("CUSTOM_" + std::to_string(i % 1000), std::to_string(i)));
        }
        MatroskaTag lists{.targets = {.targetTypeValue = 50}};
        lists.simpleTags.reserve(2 * people);
        for (int i = 0; i < people; ++i) {
            lists.simpleTags.push_back(simple("GENRE", "Genre " + std::to_string(i)));
            lists.simpleTags.push_back(simple("ACTOR", "Actor " + std::to_string(i)));
        }
        file.tags.push_back(std::move(custom));
        file.tags.push_back(std::move(lists));
    }

    MediaMetadata metadata;
    metadata.item.genres = {"Genre 7", "Drama"};
    metadata.item.cast = {CastMember{.actor = "Actor 3"}, CastMember{.actor = "Actor 4", .thumbURL = "x"}};
    PlexNameParser::mergeExisting(file, metadata);

    ASSERT_EQ(metadata.preservedCustomTags.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(metadata.preservedCustomTags[1234],
              (CustomTag{.targetTypeValue = 50, .targetType = std::nullopt, .name = "CUSTOM_234", .value = "1234"}));
    ASSERT_EQ(metadata.item.genres.size(), static_cast<std::size_t>(people) + 1);
    EXPECT_EQ(metadata.item.genres[0], "Genre 7");
    EXPECT_EQ(metadata.item.genres[1], "Drama");
    EXPECT_EQ(metadata.item.genres[2], "Genre 0");
    // "Actor 3" is there already; "Actor 4" only with a picture, which a tag's member never has.
    ASSERT_EQ(metadata.item.cast.size(), static_cast<std::size_t>(people) + 1);
    EXPECT_EQ(metadata.item.cast[2], CastMember{.actor = "Actor 0"});
    EXPECT_EQ(metadata.item.cast[5], CastMember{.actor = "Actor 4"});
}

} // namespace
} // namespace tessary
