#include "Chapters/ChapterImporter.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/ExternalTool.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// "Café" typed with a combining accent, and as a file reads it back (NFC).
const std::string decomposed = "Cafe\xCC\x81";
const std::string composed = "Caf\xC3\xA9";

// Names typed or imported in decomposed form are stored composed, as every text
// of the core is, so what is written is what verification reads back.
TEST(ChapterNameNormalisation, ImportsAndRenamesStoreComposedNames) {
    const std::vector<ChapterEdition> file{ChapterEdition{
        .atoms = {ChapterAtom{.uid = 1, .startNs = 0, .name = "Opening"},
                  ChapterAtom{.uid = 2, .startNs = 60'000'000'000, .name = composed}}}};
    const std::vector<ImportedChapter> imported{{.startNs = 0, .name = decomposed + " Noir"},
                                                {.startNs = 60'000'000'000, .name = " " + decomposed}};

    for (const auto mode : {ChapterImportMode::namesOnly, ChapterImportMode::replace}) {
        const auto applied =
            ChapterImporter::apply({.chapters = imported, .sourceFileName = "chapters.txt", .mode = mode}, file);
        ASSERT_TRUE(applied.has_value());
        EXPECT_EQ(applied->at(0).atoms.at(0).name, composed + " Noir");
        EXPECT_EQ(applied->at(0).atoms.at(1).name, composed);
    }
    // The second chapter already has that name: importing it again changes nothing.
    EXPECT_EQ(ChapterImporter::apply({.chapters = {imported[1]}, .sourceFileName = "chapters.txt",
                                      .mode = ChapterImportMode::namesOnly},
                                     file),
              std::nullopt);

    const auto renamed = ChapterImporter::applyNameEdits({{0, decomposed + "\n"}}, file);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->at(0).atoms.at(0).name, composed);
    EXPECT_EQ(ChapterImporter::applyNameEdits({{1, decomposed}}, file), std::nullopt);
    const auto planned = ChapterImporter::plannedRenames(std::nullopt, std::map<std::int64_t, std::string>{{0, decomposed}}, file);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].after, composed);
}

// Trailing zero bytes are padding to a Matroska reader: a name that ends in them
// is stored without them, or it could never read back as written.
TEST(ChapterNameNormalisation, TrailingZeroBytesAreDropped) {
    const std::vector<ChapterEdition> file{
        ChapterEdition{.atoms = {ChapterAtom{.uid = 1, .startNs = 0, .name = "Opening"}}}};
    const auto applied = ChapterImporter::apply({.chapters = {{.startNs = 0, .name = std::string("Intro\0\0", 7)}},
                                                 .sourceFileName = "chapters.txt",
                                                 .mode = ChapterImportMode::replace},
                                                file);
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->at(0).atoms.at(0).name, "Intro");
    EXPECT_EQ(ChapterImporter::applyNameEdits({{0, std::string("Opening\0", 8)}}, file), std::nullopt);
}

// A decomposed rename written into a copy of a real file verifies, with either
// check, and every reader sees the composed name.
TEST(ChapterNameNormalisation, DecomposedRenameWrittenInPlaceVerifies) {
    ScratchFolder folder;
    JournalTestSupport::TestVolumes volumes;
    MatroskaWriter writer{RollbackJournal(folder / "Journal", volumes), std::make_shared<LocalFileAccessGateway>()};

    TagWriteOptions chaptersOnly = WriteDriverSupport::embedding(SaveMode::inPlace);
    chaptersOnly.writeEmbeddedTags = chaptersOnly.writeEmbeddedArtwork = chaptersOnly.writeKodiMetadataAttachment = false;
    MediaMetadata metadata;
    metadata.chapterNameEdits = std::map<std::int64_t, std::string>{{0, decomposed}};

    for (const auto check : {WriteCheck::wholeFile, WriteCheck::writtenParts}) {
        SCOPED_TRACE(rawValue(check));
        const fs::path path = folder / "film.mkv";
        fs::copy_file(TestData::path("ffmpeg-chapters.mkv"), path, fs::copy_options::overwrite_existing);

        const MatroskaWriteResult result =
            writer.write(metadata, path, chaptersOnly, std::nullopt, check, ClusterScan::automatic, std::nullopt, {}, {});
        ASSERT_TRUE(result.parsedAfterWrite.has_value());
        EXPECT_EQ(result.parsedAfterWrite->chapters.editions.at(0).atoms.at(0).name, composed);
        EXPECT_FALSE(fs::exists(folder / "Journal") && !fs::is_empty(folder / "Journal"));

        const MatroskaFile reread = MatroskaParser::parse(path, ClusterScan::everyCluster);
        EXPECT_EQ(reread.chapters.editions.at(0).atoms.at(0).name, composed);
        const fs::path simple = folder / "chapters.txt";
        const auto extracted = ExternalTool::run("mkvextract", {path.string(), "chapters", "-s", simple.string()});
        ASSERT_EQ(extracted.exitStatus, 0) << extracted.output << extracted.errors;
        const Bytes text = JournalTestSupport::readFile(simple);
        EXPECT_NE(std::string(text.begin(), text.end()).find("CHAPTER01NAME=" + composed + "\n"), std::string::npos);
    }
}

} // namespace
} // namespace tessary
