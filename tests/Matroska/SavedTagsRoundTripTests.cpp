/*
 * Builds Tags and Attachments payloads from fixture metadata, splices them into a sample Matroska
 * file, parses the result and merges it into nearly empty metadata. The whole merged structure is
 * then compared with the written one, after adjusting the fields that come back in another form.
 * The list from buildAttachments serves twice: it is written to the file, and it supplies the
 * expected pictures. Artwork must therefore be set before that list is built.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "EBML/MatroskaID.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/MatroskaTagCodec.hpp"
#include "Matroska/TagReading.hpp"
#include "support/MatroskaSplice.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

// Metadata written as Tags and Attachments payloads into a real file, parsed and
// read back: what the tags carry comes back into the fields it came from.
namespace tessary {
namespace {

using Key = MetadataFieldKey;

const TagWriteOptions writeAll = MetadataFixtures::embeddingOptions();

// Only the bytes and the MIME type are set here; embedded() adds the size and source label that a
// picture read back is expected to have.
ArtworkAsset picture(int width, int height, const std::string& suffix, TestPictures::Options options = {}) {
    return ArtworkAsset{.data = TestPictures::make(width, height, suffix, options),
                        .mimeType = suffix == ".png" ? "image/png" : "image/jpeg"};
}

// The picture as the reader takes it back from the attachment of that name.
ArtworkAsset embedded(const std::vector<MatroskaAttachment>& written, const std::string& name) {
    // The search runs over the list that was written, not the parsed file, so the expected bytes
    // are the ones the codec put in the attachment, whatever it did to the source picture.
    const auto found = std::find_if(written.begin(), written.end(), [&](const auto& a) { return a.fileName == name; });
    EXPECT_NE(found, written.end()) << name;
    const auto size = ArtworkProcessor::inspect(*found->data);
    return ArtworkAsset{.data = *found->data,
                        .mimeType = found->mimeType,
                        .width = size->width,
                        .height = size->height,
                        .sourceLabel = "Embedded (" + name + ")"};
}

// Writes both payloads into a copy of a committed sample file and parses it.
MatroskaFile writtenFile(const testing::ScratchFolder& folder, const MediaMetadata& metadata,
                         const std::vector<MatroskaAttachment>& attachments) {
    const auto withTags = folder / "tags.mkv";
    const auto withBoth = folder / "both.mkv";
    MatroskaSplice::replaceTopLevelElement(TestData::path("mkvmerge-full.mkv"), withTags, MatroskaID::tags,
                                           MatroskaTagCodec::encodeTagsPayload(MatroskaTagCodec::buildTags(metadata, {})));
    // Starts from the output of the first splice, so the file parsed below holds both payloads;
    // starting from the sample again would lose the new tags.
    MatroskaSplice::replaceTopLevelElement(withTags, withBoth, MatroskaID::attachments,
                                           MatroskaAttachmentCodec::encodeAttachmentsPayload(attachments));
    return MatroskaParser::parse(withBoth, ClusterScan::everyCluster);
}

TEST(SavedTagsRoundTrip, FilmComesBackFromARealFile) {
    testing::ScratchFolder folder;
    MediaMetadata written = MetadataFixtures::filmWithCollection();
    written.artwork.poster = picture(900, 1350, ".jpg");
    written.artwork.landscape = picture(1600, 900, ".jpg");
    written.artwork.fanart = picture(1280, 720, ".jpg");
    // The logo is a PNG with four bands because JPEG cannot hold transparency.
    written.artwork.clearlogo = picture(400, 200, ".png", {.bands = 4, .transparentCorner = true});
    const auto attachments = MatroskaAttachmentCodec::buildAttachments(written, {}, "/nowhere.mkv", writeAll);

    // Only the kind is given beforehand, so a title or cast found after the merge must have come
    // from the file.
    MediaMetadata read{.kind = MediaKind::film(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    const auto saved = PlexNameParser::mergeExisting(writtenFile(folder, written, attachments), read);

    MediaMetadata expected = written;
    expected.synopsisState = {};
    // The ids are expected with their type in front of the number, as in movie/603 for the film
    // and collection/2344 for its collection.
    expected.externalIDs.tmdb = "movie/603";
    expected.collection->externalIDs.tmdb = "collection/2344";
    // The same comment text is expected twice at level 50, because an entry with a target type and
    // one without are different tags.
    expected.preservedCustomTags = {
        CustomTag{.targetTypeValue = 50, .targetType = "MOVIE", .name = "COMMENT", .value = "Director's Cut"},
        CustomTag{.targetTypeValue = 50, .name = "COMMENT", .value = "Director's Cut"}};
    expected.artwork.poster = embedded(attachments, "cover.jpg");
    expected.artwork.landscape = embedded(attachments, "cover_land.jpg");
    expected.artwork.fanart = embedded(attachments, "fanart.jpg");
    expected.artwork.clearlogo = embedded(attachments, "clearlogo.png");
    EXPECT_EQ(read, expected);
    EXPECT_EQ(saved.artworkSlots, (std::set{ArtworkSlotKind::poster, ArtworkSlotKind::fanart, ArtworkSlotKind::landscape,
                                            ArtworkSlotKind::clearlogo}));
    EXPECT_TRUE(saved.fields.contains(Key::title));
    EXPECT_TRUE(saved.fields.contains(Key::cast));
}

TEST(SavedTagsRoundTrip, EpisodeComesBackFromARealFile) {
    testing::ScratchFolder folder;
    MediaMetadata written = MetadataFixtures::episode();
    written.artwork.episodeBackdrop = picture(1920, 1080, ".jpg");
    const auto attachments = MatroskaAttachmentCodec::buildAttachments(written, {}, "/nowhere.mkv", writeAll);
    // Kept in a variable because the file is needed again after the merge, for the season title.
    const MatroskaFile file = writtenFile(folder, written, attachments);

    MediaMetadata read{.kind = MediaKind::episode(), .item = {}, .synopsisState = {}, .externalIDs = {}};
    const auto saved = PlexNameParser::mergeExisting(file, read);

    MediaMetadata expected = written;
    expected.synopsisState = {};
    expected.collection->externalIDs.tmdb = "tv/57243";
    // The episode number and version note are not restored to the item, so the expected copy must
    // drop them.
    expected.item.episodeNumber.reset();
    expected.item.versionNote.reset();
    // The item is expected to carry the collection's genres, whatever genres the episode was
    // written with.
    expected.item.genres = expected.collection->genres;
    expected.preservedCustomTags = {
        CustomTag{.targetTypeValue = 50, .targetType = "EPISODE", .name = "COMMENT", .value = "Broadcast version"},
        CustomTag{.targetTypeValue = 50, .name = "COMMENT", .value = "Broadcast version"}};
    // The still comes back as the landscape picture; the small copy and the NFO are not read.
    expected.artwork.episodeBackdrop.reset();
    expected.artwork.landscape = embedded(attachments, "cover_land.jpg");
    EXPECT_EQ(read, expected);
    // The slot reported is the one filled on reading, landscape, although the picture was supplied
    // as the episode backdrop.
    EXPECT_EQ(saved.artworkSlots, std::set{ArtworkSlotKind::landscape});
    // The season title is asked of the parsed file directly, not taken from the merged metadata.
    EXPECT_EQ(PlexNameParser::seasonTitle(file), "Series One");
}

} // namespace
} // namespace tessary
