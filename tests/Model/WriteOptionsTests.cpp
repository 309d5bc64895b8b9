/*
 * Tests the values that steer and report a tag write: the options, the save mode, the metadata
 * field keys and the progress reports. Progress clamps its fraction but keeps byte counts as
 * given, and its stage takes part in equality. The enumerations must read back only from their
 * exact raw text, and the options rely on that when they are decoded from keyed form. The options
 * tests start from one shared set of defaults and change single fields.
 */
#include "Model/MetadataFieldKey.hpp"
#include "Model/SaveMode.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Model/TagWriteProgress.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tessary {

namespace {

using Stage = TagWriteProgress::Stage;

// Sets all ten fields that the keyed form is later expected to hold, so a new option has to be
// added here and to the expected key count.
TagWriteOptions defaultOptions() {
    return TagWriteOptions{
        .writeEmbeddedTags = true,
        .writeEmbeddedArtwork = true,
        .writeKodiMetadataAttachment = true,
        .writeSidecarNFO = true,
        .writeSidecarArtwork = true,
        .writeOptionalFolderAndSquareArt = false,
        .saveMode = SaveMode::inPlace,
        .overwriteExistingSidecars = false,
        .filmSidecarNaming = FilmSidecarNaming::folder,
        .writeSkipMarkers = true,
    };
}

// Infinities go to the nearer end. NaN needs its own handling, since it compares false with both
// limits and would pass through a plain clamp; it must become 0. Values already in range, such as
// 0.42, are kept exactly, which is why exact comparison works here.
TEST(TagWriteProgress, KeepsFractionWithinZeroAndOne) {
    const struct {
        double given;
        double stored;
    } cases[] = {
        {-0.5, 0.0},
        {1.7, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {0.42, 0.42},
        {0.0, 0.0},
        {1.0, 1.0},
    };
    for (const auto& c : cases) {
        const TagWriteProgress progress(Stage::applyingPatches(), c.given, std::nullopt, std::nullopt);
        EXPECT_EQ(progress.fraction(), c.stored) << "given " << c.given;
    }
}

TEST(TagWriteProgress, StoresByteCountsUnchecked) {
    // 900 bytes done out of 100 is stored as it stands, so a reader of these counts cannot assume
    // that done is at most total, or that a total exists when done does.
    const TagWriteProgress over(Stage::copyingFile(), 0.5, 900, 100);
    EXPECT_EQ(over.bytesDone(), 900u);
    EXPECT_EQ(over.bytesTotal(), 100u);
    const TagWriteProgress doneOnly(Stage::copyingFile(), 0.5, 7, std::nullopt);
    EXPECT_EQ(doneOnly.bytesDone(), 7u);
    EXPECT_EQ(doneOnly.bytesTotal(), std::nullopt);
    EXPECT_NE(over, doneOnly);
    EXPECT_EQ(over, TagWriteProgress(Stage::copyingFile(), 0.5, 900, 100));
}

TEST(TagWriteProgress, StagesCompareByCaseAndSidecarCounts) {
    EXPECT_NE(Stage::writingSidecars(1, 3), Stage::writingSidecars(2, 3));
    EXPECT_NE(Stage::writingSidecars(1, 3), Stage::writingSidecars(1, 4));
    EXPECT_EQ(Stage::writingSidecars(2, 3), Stage::writingSidecars(2, 3));
    EXPECT_EQ(Stage::copyingFile(), Stage::copyingFile());
    EXPECT_NE(Stage::verifyingHash(), Stage::verifyingWrittenParts());
    EXPECT_TRUE(Stage::rollingBack().is<Stage::RollingBack>());
    EXPECT_EQ(Stage::rollingBack().sidecarCounts(), nullptr);
    // The counts come as a pointer that is null for stages without them, as rollingBack shows, so
    // this must stop the test before the next line follows it.
    ASSERT_NE(Stage::writingSidecars(2, 3).sidecarCounts(), nullptr);
    EXPECT_EQ(Stage::writingSidecars(2, 3).sidecarCounts()->total, 3);

    // Reports differ when only their stages do.
    EXPECT_NE(TagWriteProgress(Stage::writingSidecars(1, 3), 0.9, std::nullopt, std::nullopt),
              TagWriteProgress(Stage::writingSidecars(2, 3), 0.9, std::nullopt, std::nullopt));
}

TEST(SaveMode, ParsesExactRawValues) {
    EXPECT_EQ(fromRaw<SaveMode>("newCopy"), SaveMode::newCopy);
    EXPECT_EQ(fromRaw<SaveMode>("inPlace"), SaveMode::inPlace);
    // Reading has no case folding and no default: a near miss or an empty text gives nullopt.
    for (const char* text : {"NewCopy", "newcopy", "NEWCOPY", ""}) {
        EXPECT_EQ(fromRaw<SaveMode>(text), std::nullopt) << text;
    }
    EXPECT_EQ(displayName(SaveMode::inPlace), "Update file in place");
    EXPECT_EQ(displayName(SaveMode::newCopy), "Save as a new copy");
    EXPECT_EQ(allCases<SaveMode>().front(), SaveMode::inPlace);
}

TEST(MetadataFieldKey, ParsesCaseNamesInDeclaredOrder) {
    EXPECT_EQ(fromRaw<MetadataFieldKey>("seriesTotalParts"), MetadataFieldKey::seriesTotalParts);
    for (const char* text : {"SeriesTotalParts", "seriestotalparts", "series_total_parts", ""}) {
        EXPECT_EQ(fromRaw<MetadataFieldKey>(text), std::nullopt) << text;
    }
    const auto& cases = allCases<MetadataFieldKey>();
    // Stops the test on a wrong count, because the fixed positions below would otherwise read past
    // the end of a shorter list.
    ASSERT_EQ(cases.size(), 31u);
    EXPECT_EQ(cases.front(), MetadataFieldKey::title);
    // Positions 9 and 29 pin the order inside the list as well as at its ends, so a case inserted
    // or moved before them shows up here.
    EXPECT_EQ(cases[9], MetadataFieldKey::seriesTotalParts);
    EXPECT_EQ(cases[29], MetadataFieldKey::versionLabel);
    EXPECT_EQ(cases.back(), MetadataFieldKey::externalIDs);
    // Every case reads back from its own raw value.
    for (const auto key : cases) EXPECT_EQ(fromRaw<MetadataFieldKey>(rawValue(key)), key) << rawValue(key);
}

TEST(TagWriteOptions, EqualityCoversFilmSidecarNaming) {
    auto video = defaultOptions();
    video.filmSidecarNaming = FilmSidecarNaming::video;
    EXPECT_NE(defaultOptions(), video);
    EXPECT_EQ(defaultOptions(), defaultOptions());
}

TEST(TagWriteOptions, KeyedFormRoundTripsAndNeedsEveryKey) {
    // Two fields are moved away from the defaults, so a decoder that filled in the usual values
    // instead of reading them would not give an equal result.
    auto options = defaultOptions();
    options.saveMode = SaveMode::newCopy;
    options.filmSidecarNaming = FilmSidecarNaming::video;
    const auto json = KeyedCoding::encode(options);
    EXPECT_EQ(json.at("saveMode"), "newCopy");
    EXPECT_EQ(json.at("filmSidecarNaming"), "video");
    EXPECT_EQ(json.size(), 10u);
    EXPECT_EQ(KeyedCoding::decode<TagWriteOptions>(json), options);

    // Each pass removes one key from a fresh copy, so exactly one is missing at a time and the
    // object being walked is left alone. No option has a fallback on decoding.
    for (const auto& [key, _] : json.items()) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW((void)KeyedCoding::decode<TagWriteOptions>(missing), KeyedCodingError) << key;
    }
    auto badMode = json;
    // The key is present but its text has the wrong case, so the exact raw value rule turns into a
    // decoding error here.
    badMode["saveMode"] = "NewCopy";
    EXPECT_THROW((void)KeyedCoding::decode<TagWriteOptions>(badMode), KeyedCodingError);
}

} // namespace
} // namespace tessary
