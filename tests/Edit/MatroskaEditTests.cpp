/*
 * Tests how metadata and switches are turned into a keep, remove or replace for the title, tags,
 * attachments and chapters of a file. MatroskaEdit::decide settles names and renames cheaply, and
 * MatroskaEdit::plan builds the payloads that follow from them. Expected tag and attachment
 * payloads come from calling the codecs directly with the same inputs, so these tests check the
 * choice between payloads and not their bytes. One parsed sample is shared read-only, and a test
 * that needs a different file copies it or parses another.
 */
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Edit/MatroskaEdit.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/Printers.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tessary {
namespace {

using Change = ElementChange<Bytes>;
using TitleChange = ElementChange<std::string>;

// A file with the title "Sample Title", tags, chapters and one managed attachment ("cover.jpg").
const MatroskaFile& sample() {
    // Parsed once, on first use. A test that wants to alter the file must take a copy, as the last
    // one does.
    static const MatroskaFile file = MatroskaParser::parse(TestData::path("mkvmerge-full.mkv"), ClusterScan::everyCluster);
    return file;
}

// A film without an edition, pictures or chapter changes.
MediaMetadata plainFilm() {
    MediaMetadata metadata = MetadataFixtures::filmWithCollection();
    metadata.kind = MediaKind::film();
    metadata.artwork = {};
    // The chapter fields have to go as well: an import left in the fixture counts as a request
    // even with every switch off, and the tests that expect an empty plan would fail.
    metadata.chapterImport.reset();
    metadata.chapterNameEdits.reset();
    metadata.skipSegments.reset();
    return metadata;
}

// Sets three switches and leaves the rest as the fixture has them. Skip markers are not among the
// three, so a test that needs them turns them on itself.
TagWriteOptions switches(bool tags, bool artwork, bool kodi) {
    TagWriteOptions options = MetadataFixtures::embeddingOptions();
    options.writeEmbeddedTags = tags;
    options.writeEmbeddedArtwork = artwork;
    options.writeKodiMetadataAttachment = kodi;
    return options;
}

MatroskaEdit planFor(const MediaMetadata& metadata, const TagWriteOptions& options) {
    // The path must name the file that sample() was parsed from, because kept attachments are read
    // from it at the ranges found by that parse.
    return MatroskaEdit::plan(metadata, options, sample(), TestData::path("mkvmerge-full.mkv"));
}

// A file without chapters.
MatroskaEdit planWithoutChapters(const MediaMetadata& metadata, const TagWriteOptions& options) {
    const std::filesystem::path path = TestData::path("ffmpeg-cues.mkv");
    return MatroskaEdit::plan(metadata, options, MatroskaParser::parse(path, ClusterScan::everyCluster), path);
}

TEST(MatroskaEdit, NothingAskedForChangesNothing) {
    const MediaMetadata metadata = plainFilm();
    const TagWriteOptions off = switches(false, false, false);
    // isRequested is answered from metadata and switches alone, without a file. isEmpty is known
    // only once a plan has been made against one.
    EXPECT_FALSE(MatroskaEdit::isRequested(metadata, off));
    const MatroskaEdit edit = planFor(metadata, off);
    EXPECT_TRUE(edit.isEmpty());
    // The "after" lists describe the file as it will stand after the save, so they are filled from
    // the file even when nothing is rewritten.
    EXPECT_EQ(edit.tagsAfter, sample().tags);
    EXPECT_EQ(edit.attachmentsAfter, sample().attachments);
    EXPECT_FALSE(edit.chaptersWritten.has_value());
    EXPECT_FALSE(edit.chaptersImported);

    // The metadata document alone rewrites nothing for a kind it does not describe.
    MediaMetadata extra = metadata;
    extra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::featurette);
    EXPECT_TRUE(planFor(extra, switches(false, false, true)).isEmpty());
}

// Each switch replaces or removes only the payloads it owns, with what the codecs build.
TEST(MatroskaEdit, EachPayloadIsKeptRemovedOrReplaced) {
    const MediaMetadata metadata = plainFilm();
    // The file's own tags go in too, so the expected list has to be built from the same two inputs
    // that the plan uses.
    const std::vector<MatroskaTag> tags = MatroskaTagCodec::buildTags(metadata, sample().tags);
    const Change newTags = Change::replace(MatroskaTagCodec::encodeTagsPayload(tags));
    const auto attachmentsFor = [&](const TagWriteOptions& options) {
        const auto built = MatroskaAttachmentCodec::buildAttachments(metadata, sample().attachments,
                                                                     TestData::path("mkvmerge-full.mkv"), options);
        // An empty list encodes to no bytes at all, so it has to become a removal instead of a
        // replacement by an empty payload.
        return built.empty() ? Change::remove() : Change::replace(MatroskaAttachmentCodec::encodeAttachmentsPayload(built));
    };
    // The title has no switch of its own and follows the tags. With tags and the metadata document
    // on, the file's cover stays and an NFO joins it. With pictures alone, the attachments change
    // is a removal, since this film brings none.
    const struct {
        std::string name;
        TagWriteOptions options;
        bool tagsReplaced;
        bool attachmentsRewritten;
    } rows[] = {
        {"tags", switches(true, false, false), true, false},
        {"tags and the metadata document", switches(true, false, true), true, true},
        {"pictures", switches(false, true, false), false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MatroskaEdit edit = planFor(metadata, row.options);
        EXPECT_TRUE(MatroskaEdit::isRequested(metadata, row.options));
        EXPECT_FALSE(edit.isEmpty());
        EXPECT_EQ(edit.title, row.tagsReplaced ? TitleChange::replace(metadata.segmentTitle()) : TitleChange::keep());
        EXPECT_EQ(edit.tags, row.tagsReplaced ? newTags : Change::keep());
        EXPECT_EQ(edit.tagsAfter, row.tagsReplaced ? tags : sample().tags);
        EXPECT_EQ(edit.attachments, row.attachmentsRewritten ? attachmentsFor(row.options) : Change::keep());
        EXPECT_TRUE(edit.chapters.isKeep());
    }
    // Pictures on but none given: the file's managed cover goes, and with it the element.
    EXPECT_EQ(planFor(metadata, switches(false, true, false)).attachments, Change::remove());
    EXPECT_TRUE(planFor(metadata, switches(false, true, false)).attachmentsAfter.empty());

    // The title: the same one (after trimming) stays; a blank one takes the file's out.
    MediaMetadata same = metadata;
    same.item.title = " Sample Title\n";
    EXPECT_EQ(planFor(same, switches(true, false, false)).title, TitleChange::keep());
    MediaMetadata blank = metadata;
    // Two spaces trim to nothing, and that is treated as a wish for no title and not as a title to
    // write.
    blank.item.title = "  ";
    EXPECT_EQ(planFor(blank, switches(true, false, false)).title, TitleChange::remove());
}

TEST(MatroskaEdit, ImportedAndSkipChaptersAreWrittenWithTheirUIDs) {
    MediaMetadata imported = plainFilm();
    // Start times are in nanoseconds, so the second chapter begins at one second. The target file
    // has no chapters, and the names found below can therefore only come from this import.
    imported.chapterImport = ChapterImport{.chapters = {{.startNs = 0, .name = "Opening"},
                                                        {.startNs = 1'000'000'000, .name = "Middle"}},
                                           .sourceFileName = "chapters.txt",
                                           .mode = ChapterImportMode::replace};
    const TagWriteOptions off = switches(false, false, false);
    // No switch is on: the import is itself the request.
    ASSERT_TRUE(MatroskaEdit::isRequested(imported, off));
    const MatroskaEdit edit = planWithoutChapters(imported, off);
    EXPECT_TRUE(edit.chaptersImported);
    EXPECT_TRUE(edit.replacesChapters);
    ASSERT_TRUE(edit.chaptersWritten.has_value());
    // The payload is encoded from the same editions that the plan reports as written, so a later
    // check can compare the file with them.
    EXPECT_EQ(edit.chapters, Change::replace(MatroskaChapterCodec::encodeChaptersPayload(*edit.chaptersWritten)));
    std::vector<std::string> names;
    for (const ChapterEdition& edition : *edit.chaptersWritten) {
        for (const ChapterAtom& atom : edition.atoms) {
            EXPECT_TRUE(atom.uid.has_value()) << "verification compares the UIDs it wrote";
            names.push_back(atom.name.value_or(""));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Opening", "Middle"}));
    EXPECT_TRUE(edit.title.isKeep() && edit.tags.isKeep() && edit.attachments.isKeep());

    MediaMetadata skipped = plainFilm();
    // The segment runs from 100 to 400 milliseconds and is marked for inclusion. It carries no
    // chapter name; "Intro" below follows from its kind.
    skipped.skipSegments = std::vector<SkipSegment>{{.kind = SkipKind::intro,
                                                     .startMs = 100,
                                                     .endMs = 400,
                                                     .match = "exact",
                                                     .confidence = 0.9,
                                                     .source = "test",
                                                     .include = true}};
    TagWriteOptions skipMarkers = off;
    // Unlike an import, skip segments are not a request in themselves and need their switch.
    EXPECT_TRUE(planWithoutChapters(skipped, skipMarkers).isEmpty()) << "skip markers are off";
    skipMarkers.writeSkipMarkers = true;
    const MatroskaEdit withSkips = planWithoutChapters(skipped, skipMarkers);
    EXPECT_FALSE(withSkips.chaptersImported);
    EXPECT_FALSE(withSkips.skipMarkerNotes.empty());
    ASSERT_TRUE(withSkips.chaptersWritten.has_value());
    const auto& atoms = withSkips.chaptersWritten->at(0).atoms;
    // Searches by name instead of position, so the test does not depend on other chapters placed
    // around the marker.
    EXPECT_TRUE(std::any_of(atoms.begin(), atoms.end(), [](const ChapterAtom& atom) { return atom.name == "Intro"; }));
    EXPECT_FALSE(withSkips.chapters.isKeep());
}

std::vector<std::string> namesOf(const std::vector<MatroskaAttachment>& attachments) {
    std::vector<std::string> names;
    for (const auto& attachment : attachments) names.push_back(attachment.fileName);
    return names;
}

// The decisions are what the payloads are built on: the same names in the same
// order, and the same chapter renames the chapters written show.
TEST(MatroskaEdit, PayloadsFollowTheDecisions) {
    const auto picture = [](int width, int height) {
        return ArtworkAsset{.data = TestPictures::make(width, height, ".jpg"), .mimeType = "image/jpeg"};
    };
    // The three items cover different picture rules: a film with poster and fan art, an episode
    // with a backdrop, and an extra with fan art only. Each is run with four sets of switches,
    // which makes twelve comparisons.
    MediaMetadata film = plainFilm();
    film.artwork.poster = picture(60, 90);
    film.artwork.fanart = picture(96, 54);
    MediaMetadata episode = MetadataFixtures::episode();
    episode.artwork = {};
    episode.artwork.episodeBackdrop = picture(80, 45);
    MediaMetadata extra = MetadataFixtures::extra(ExtraScope::film);
    extra.artwork = {};
    extra.artwork.fanart = picture(96, 54);
    for (const MediaMetadata& metadata : {film, episode, extra}) {
        for (const TagWriteOptions& options : {switches(true, true, true), switches(true, false, true),
                                               switches(false, true, false), switches(true, false, false)}) {
            const MatroskaEdit::Decisions decisions = MatroskaEdit::decide(metadata, options, sample());
            const MatroskaEdit edit = planFor(metadata, options);
            EXPECT_EQ(decisions.title, edit.title);
            // A decision without an attachment list means that the file's attachments stay
            // untouched, so the plan must say keep in exactly those cases.
            EXPECT_EQ(decisions.attachments.has_value(), !edit.attachments.isKeep());
            if (!decisions.attachments) continue;
            std::vector<std::string> decided;
            for (const auto& planned : *decisions.attachments) decided.push_back(planned.fileName);
            // The order is compared too, so a preview made from the decisions lists the
            // attachments just as they will be written.
            EXPECT_EQ(decided, namesOf(edit.attachmentsAfter)) << metadata.item.title;
        }
    }

    MediaMetadata renamed = plainFilm();
    // The key counts chapters from 0, so 1 is the second one, "Ende", and the new name is looked
    // for in atoms[1] below.
    renamed.chapterNameEdits = std::map<std::int64_t, std::string>{{1, "Finale"}};
    const std::filesystem::path path = TestData::path("ffmpeg-chapters.mkv");
    const MatroskaFile chaptered = MatroskaParser::parse(path, ClusterScan::everyCluster);
    // A rename, like an import, takes effect with every switch off.
    const auto decisions = MatroskaEdit::decide(renamed, switches(false, false, false), chaptered);
    EXPECT_EQ(decisions.chapterRenames,
              (std::vector<ChapterImporter::PlannedRename>{{.index = 1, .before = "Ende", .after = "Finale"}}));
    const MatroskaEdit edit = MatroskaEdit::plan(renamed, switches(false, false, false), chaptered, path);
    ASSERT_TRUE(edit.chaptersWritten.has_value());
    EXPECT_EQ(edit.chaptersWritten->front().atoms[1].name, "Finale");
}

// Deciding renders no picture and reads no attachment: both fail only when the payloads are built.
TEST(MatroskaEdit, DecisionsNeitherRenderNorRead) {
    MediaMetadata film = plainFilm();
    film.artwork.poster = ArtworkAsset{.data = {1, 2, 3}, .mimeType = "image/jpeg"};
    MatroskaFile file = sample();
    // Under its old name the cover would be dropped as a managed picture and its data not needed.
    // The new name makes it foreign, so it has to be kept, and without a range it cannot be
    // loaded.
    file.attachments.at(0).fileName = "notes.txt";
    file.attachments.at(0).dataRange.reset();
    const auto decisions = MatroskaEdit::decide(film, switches(true, true, true), file);
    ASSERT_TRUE(decisions.attachments.has_value());
    std::vector<std::string> decided;
    for (const auto& planned : *decisions.attachments) decided.push_back(planned.fileName);
    // The poster counts as two attachments here although its three bytes cannot be decoded.
    EXPECT_EQ(decided, (std::vector<std::string>{"cover.jpg", "kodi-metadata", "notes.txt", "small_cover.jpg"}));
    EXPECT_THROW((void)MatroskaEdit::plan(film, switches(true, true, true), file, TestData::path("mkvmerge-full.mkv")),
                 MatroskaError);
    // The first plan had two reasons to fail, the broken poster and the attachment without a
    // range. Clearing the artwork leaves only the second, which proves that it is enough by
    // itself.
    film.artwork = {};
    EXPECT_THROW((void)MatroskaEdit::plan(film, switches(true, true, true), file, TestData::path("mkvmerge-full.mkv")),
                 MatroskaError);
}

} // namespace
} // namespace tessary
