/*
 * Tests how the attachment list of a Matroska file is built from metadata, pictures and the
 * attachments already there, and how that list is encoded. Building drops the old attachments it
 * is about to replace, renders pictures and the NFO, and loads the bytes of the ones it keeps from
 * their range in the source file. Encoding comes second and needs those bytes in memory. Most
 * tests work on small hand-made attachments and one shared set of pictures. The last one carries a
 * built list through a real file and has mkvmerge and mkvextract read it back.
 */
#include "Artwork/ArtworkProcessor.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Edit/MatroskaAttachmentCodec.hpp"
#include "Matroska/ClusterScan.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/ExternalTool.hpp"
#include "support/MatroskaSplice.hpp"
#include "support/MetadataFixtures.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace M = MatroskaID;
using MatroskaAttachmentCodec::buildAttachments;
using MatroskaAttachmentCodec::deterministicUID;
using MatroskaAttachmentCodec::encodeAttachmentsPayload;

// The defaults leave tags and NFO on, so options(true) yields pictures and an NFO and
// options(false) an NFO alone. The NFO needs both of the last two switches, which is why passing
// false for tags is enough to drop it.
TagWriteOptions options(bool artwork, bool tags = true, bool nfo = true) {
    TagWriteOptions result = MetadataFixtures::embeddingOptions();
    result.writeEmbeddedTags = tags;
    result.writeEmbeddedArtwork = artwork;
    result.writeKodiMetadataAttachment = nfo;
    return result;
}

// The type is taken on trust and not compared with the bytes, which lets a test pass off three
// stray bytes as a JPEG.
ArtworkAsset asset(Bytes data, std::string mime) {
    return ArtworkAsset{.data = std::move(data), .mimeType = std::move(mime)};
}

// Real pictures: a large poster, a 16:9 still and a PNG logo with transparency.
struct Pictures {
    // All three are larger than the sizes written, so each rendering is a reduction: 1500x2250
    // becomes 1000x1500 for the cover and 120x180 for the small one, and 1200x600 becomes a
    // 1000x500 logo.
    ArtworkAsset poster = asset(TestPictures::make(1500, 2250, ".jpg"), "image/jpeg");
    ArtworkAsset still = asset(TestPictures::make(2400, 1350, ".jpg"), "image/jpeg");
    ArtworkAsset logo = asset(TestPictures::make(1200, 600, ".png", {.bands = 4, .transparentCorner = true}), "image/png");
};

// The pictures are made on the first call and then shared by the tests. They are handed out as
// const, so a test copies what it puts into its metadata.
const Pictures& pictures() {
    static const Pictures shared;
    return shared;
}

// Makes an attachment that is already in memory and has no range, so keeping it needs no source
// file. A UID of 0 stands for "none yet".
MatroskaAttachment loaded(std::string name, std::string mime, Bytes data, std::uint64_t uid = 0) {
    MatroskaAttachment a;
    a.uid = uid;
    a.fileName = std::move(name);
    a.mimeType = std::move(mime);
    // The size has to be read before the next line moves the bytes away.
    a.dataSize = static_cast<std::int64_t>(data.size());
    a.data = std::move(data);
    return a;
}

// Keeps the order, because the tests check where each attachment stands as well as whether it is
// there.
std::vector<std::string> names(const std::vector<MatroskaAttachment>& attachments) {
    std::vector<std::string> out;
    for (const auto& a : attachments) out.push_back(a.fileName);
    return out;
}

// The old list mixes two names the codec manages (in one case with other letter case) with two
// foreign files, one held in memory and one known only by its range. The first two must be
// replaced and the last two kept.
TEST(MatroskaAttachmentCodec, FilmWithEveryPictureAndForeignAttachments) {
    testing::ScratchFolder folder;
    const Bytes notes{'n', 'o', 't', 'e', 's'};
    const std::filesystem::path source = folder / "source.mkv";
    {
        // The stream has a block of its own so that it is closed, and its bytes are on disk,
        // before the build reads the file.
        std::ofstream out(source, std::ios::binary);
        // Ten filler bytes push the notes to offset 10, so a loader that ignored the start of the
        // range would return digits.
        out << "0123456789";
        out.write(reinterpret_cast<const char*>(notes.data()), static_cast<std::streamsize>(notes.size()));
    }
    MatroskaAttachment ranged;
    ranged.uid = 42;
    ranged.fileName = "notes.txt";
    ranged.mimeType = "text/plain";
    // The end is exclusive: 15 - 10 gives the five bytes of "notes".
    ranged.dataRange = ByteRange{.start = 10, .end = 15};
    ranged.dataSize = 5;

    MediaMetadata film = MetadataFixtures::filmWithCollection();
    film.artwork.poster = pictures().poster;
    film.artwork.fanart = pictures().still;
    film.artwork.clearlogo = pictures().logo;
    const std::vector<MatroskaAttachment> existing{
        loaded("Cover.JPG", "image/jpeg", {1}), loaded("font.ttf", "font/ttf", {7, 7, 7}),
        loaded("kodi-metadata", "text/xml", {'<'}), ranged};

    // The expected order is the large pictures, the NFO, the foreign files in their old order, and
    // the small cover last. One fan art picture supplies two entries, cover_land.jpg and
    // fanart.jpg, at different sizes. The old Cover.JPG and kodi-metadata are gone, so no name
    // appears twice.
    const auto result = buildAttachments(film, existing, source, options(true));
    ASSERT_EQ(names(result), (std::vector<std::string>{"cover.jpg", "cover_land.jpg", "fanart.jpg", "clearlogo.png",
                                                       "kodi-metadata", "font.ttf", "notes.txt", "small_cover.jpg"}));

    // One row for each attachment, in the order just asserted. A width of 0 marks an entry that is
    // not a picture and skips the size check. The still is 2400x1350: scaled by 8/15 it gives
    // 1280x720, and by 4/5 it gives 1920x1080.
    const struct {
        std::string mime;
        std::optional<std::string> description;
        std::int64_t width;
        std::int64_t height;
    } expected[] = {
        {"image/jpeg", "Cover poster", 1000, 1500},   {"image/jpeg", "Landscape cover", 1280, 720},
        {"image/jpeg", "Backdrop fanart", 1920, 1080}, {"image/png", "Clear logo", 1000, 500},
        {"text/xml", "Kodi metadata NFO", 0, 0},      {"font/ttf", std::nullopt, 0, 0},
        {"text/plain", std::nullopt, 0, 0},           {"image/jpeg", "Small cover poster", 120, 180},
    };
    for (std::size_t i = 0; i < result.size(); ++i) {
        const MatroskaAttachment& a = result[i];
        SCOPED_TRACE(a.fileName);
        EXPECT_EQ(a.mimeType, expected[i].mime);
        EXPECT_EQ(a.description, expected[i].description);
        ASSERT_TRUE(a.data.has_value());
        EXPECT_EQ(a.dataSize, static_cast<std::int64_t>(a.data->size()));
        if (expected[i].width != 0) {
            // Reads size and type from the encoded bytes, so a picture labelled with the wrong
            // type is caught as well.
            const auto size = ArtworkProcessor::inspect(*a.data);
            ASSERT_TRUE(size.has_value());
            EXPECT_EQ(size->width, expected[i].width);
            EXPECT_EQ(size->height, expected[i].height);
            EXPECT_EQ(size->mimeType, expected[i].mime);
        }
    }
    // New attachments carry the UID of their name and bytes and no range.
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 7u}) {
        // Positions 5 and 6 are left out of this loop because they hold the two foreign files,
        // which follow other rules.
        EXPECT_EQ(result[i].uid, deterministicUID(result[i].fileName, *result[i].data)) << result[i].fileName;
        EXPECT_EQ(result[i].dataRange, std::nullopt);
    }
    // The build receives no edition as an argument of its own, so the name expected here has to
    // come out of its other inputs.
    const std::string nfo = NFOWriter::movieNFOXML(film, "Director's Cut");
    EXPECT_EQ(*result[4].data, Bytes(nfo.begin(), nfo.end()));
    // The foreign font had no UID and gets one; the notes keep theirs, their range and their bytes.
    EXPECT_EQ(result[5].uid, deterministicUID("font.ttf", Bytes{7, 7, 7}));
    EXPECT_EQ(result[6].uid, 42u);
    // The range stays beside the loaded bytes. Encoding works from the bytes alone, so the
    // leftover range does no harm there.
    EXPECT_EQ(result[6].dataRange, ranged.dataRange);
    EXPECT_EQ(result[6].data, notes);

    // Rendering again gives the same bytes and so the same UIDs.
    const auto again = buildAttachments(film, existing, source, options(true));
    // The whole lists are compared, encoded pictures included. As the UIDs are derived from those
    // bytes, an encoder that varied between runs would give a new UID on each save.
    EXPECT_EQ(again, result);
}

TEST(MatroskaAttachmentCodec, WhichPicturesEachKindGets) {
    // Builds metadata with no poster and only the three wide pictures passed in, so any landscape
    // cover in the result must come from one of them.
    const auto only = [](MediaKind kind, std::optional<ArtworkAsset> landscape, std::optional<ArtworkAsset> fanart,
                         std::optional<ArtworkAsset> backdrop) {
        MediaMetadata m{.kind = std::move(kind), .item = {.title = "T"}, .synopsisState = {}, .externalIDs = {}};
        m.artwork.poster = std::nullopt;
        m.artwork.landscape = std::move(landscape);
        m.artwork.fanart = std::move(fanart);
        m.artwork.episodeBackdrop = std::move(backdrop);
        return m;
    };
    const ArtworkAsset& still = pictures().still;
    // All three names are managed, in spite of the capitals and the PNG ending. They have to go in
    // every case below, even where no new picture takes their place.
    const std::vector<MatroskaAttachment> old{loaded("cover.jpg", "image/jpeg", {1}), loaded("FANART.jpg", "image/jpeg", {2}),
                                              loaded("small_cover_land.png", "image/png", {3})};
    // A film takes its landscape cover from the fan art and ignores an episode backdrop, and an
    // episode does the reverse: with fan art alone it gets no picture. Only the film also gets
    // fanart.jpg, and here it has no small landscape cover. The alternate cut and the extra get no
    // NFO.
    const struct {
        std::string name;
        MediaMetadata metadata;
        std::vector<std::string> names;
        std::string stillDescription;
    } cases[] = {
        {"film with fan art only", only(MediaKind::film(), std::nullopt, still, std::nullopt),
         {"cover_land.jpg", "fanart.jpg", "kodi-metadata"}, "Landscape cover"},
        {"film without either", only(MediaKind::film(), std::nullopt, std::nullopt, still), {"kodi-metadata"}, ""},
        {"episode with a backdrop", only(MediaKind::episode(), std::nullopt, still, still),
         {"cover_land.jpg", "kodi-metadata", "small_cover_land.jpg"}, "Episode still"},
        {"episode without a still", only(MediaKind::episode(), std::nullopt, still, std::nullopt), {"kodi-metadata"}, ""},
        {"alternate cut", only(MediaKind::tvAlternateCut("X"), still, std::nullopt, std::nullopt),
         {"cover_land.jpg", "small_cover_land.jpg"}, "Episode still"},
        {"extra with fan art", only(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), std::nullopt, still, still),
         {"cover_land.jpg", "small_cover_land.jpg"}, "Episode still"},
    };
    for (const auto& c : cases) {
        // The path need not exist: nothing in the old list is kept, so nothing is read from the
        // source.
        const auto result = buildAttachments(c.metadata, old, "/nowhere.mkv", options(true));
        EXPECT_EQ(names(result), c.names) << c.name;
        // Rendered ahead, as a save renders them while it reads the file, the pictures are the same.
        EXPECT_EQ(MatroskaAttachmentCodec::buildPlannedAttachments(
                      MatroskaAttachmentCodec::planAttachments(c.metadata, old, options(true)), c.metadata, old,
                      "/nowhere.mkv", MatroskaAttachmentCodec::renderPictures(c.metadata, options(true))),
                  result)
            << c.name;
        // An empty text marks the cases without a picture. In the others the landscape cover comes
        // first, since there is no poster to go before it.
        if (!c.stillDescription.empty()) {
            EXPECT_EQ(result.at(0).description, c.stillDescription) << c.name;
        }
        // The NFO is the document of the file's own kind.
        for (const MatroskaAttachment& a : result) {
            // Kinds without an NFO simply pass through this loop. The comparison of names above
            // already settles whether one should be there.
            if (a.fileName != "kodi-metadata") continue;
            const std::string nfo = NFOWriter::itemNFOXML(c.metadata).value_or("");
            EXPECT_EQ(a.data, Bytes(nfo.begin(), nfo.end())) << c.name;
        }
    }
}

TEST(MatroskaAttachmentCodec, ManagedNamesIgnoreLetterCaseOnly) {
    // The whole name has to match. The covers and the fan art count with .jpg or .png, the logo
    // only as .png, and a trailing space, a prefix or .jpeg makes the name foreign. Widening the
    // match would drop users' own attachments from a file whenever pictures are written.
    const struct {
        std::string name;
        bool managed;
    } cases[] = {
        {"cover.jpg", true},
        {"COVER.PNG", true},
        {"Cover_Land.jpg", true},
        {"cover_land.PNG", true},
        {"fanart.jpg", true},
        {"FanArt.png", true},
        {"CLEARLOGO.png", true},
        {"small_cover.jpg", true},
        {"Small_Cover.png", true},
        {"small_cover_land.jpg", true},
        {"SMALL_COVER_LAND.png", true},
        {"Kodi-Metadata", true},
        {"clearlogo.jpg", false},
        {"cover.jpeg", false},
        {"cover.jpg ", false},
        {"my-cover.jpg", false},
        {"kodi-metadata.nfo", false},
        {"poster.jpg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatroskaAttachmentCodec::isManagedName(c.name), c.managed) << c.name;
}

TEST(MatroskaAttachmentCodec, PicturesAreFittedNotForcedIntoTheirShape) {
    // A 4:3 backdrop is far from 16:9 and keeps its shape; a small poster is never enlarged.
    MediaMetadata film = MetadataFixtures::filmWithCollection();
    // The source types are crossed: a PNG poster comes out as JPEG and a JPEG logo as PNG. The
    // format depends on the attachment and not on the picture supplied.
    film.artwork.poster = asset(TestPictures::make(400, 640, ".png"), "image/png");
    film.artwork.fanart = asset(TestPictures::make(1600, 1200, ".jpg"), "image/jpeg");
    film.artwork.clearlogo = asset(TestPictures::make(2000, 400, ".jpg"), "image/jpeg");
    // With tags off there is no NFO, although its own switch is still on.
    const auto result = buildAttachments(film, {}, "/nowhere.mkv", options(true, false));
    ASSERT_EQ(names(result), (std::vector<std::string>{"cover.jpg", "cover_land.jpg", "fanart.jpg", "clearlogo.png",
                                                       "small_cover.jpg"}));
    // The 1600x1200 picture is limited by its height: 720 gives a width of 960, and 1080 gives
    // 1440. The small cover goes by its width: 400 to 120 is a factor of 0.3, so 640 becomes 192,
    // taller than the 180 of a 2:3 poster.
    const struct {
        std::int64_t width;
        std::int64_t height;
        std::string mime;
    } expected[] = {{400, 640, "image/jpeg"}, {960, 720, "image/jpeg"}, {1440, 1080, "image/jpeg"},
                    {1000, 200, "image/png"}, {120, 192, "image/jpeg"}};
    for (std::size_t i = 0; i < result.size(); ++i) {
        SCOPED_TRACE(result[i].fileName);
        const auto size = ArtworkProcessor::inspect(*result[i].data);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, expected[i].width);
        EXPECT_EQ(size->height, expected[i].height);
        EXPECT_EQ(size->mimeType, expected[i].mime);
        EXPECT_EQ(result[i].mimeType, expected[i].mime);
    }
}

TEST(MatroskaAttachmentCodec, ArtworkOffKeepsTheFilesPicturesAndRebuildsTheNFO) {
    MediaMetadata film = MetadataFixtures::filmWithCollection();
    // This poster must have no effect, because artwork writing is off in every call below.
    film.artwork.poster = pictures().poster;
    const std::vector<MatroskaAttachment> existing{loaded("KODI-METADATA", "text/xml", {'x'}),
                                                   loaded("cover.jpg", "image/jpeg", {1, 2}),
                                                   loaded("extra.bin", "application/octet-stream", {3})};
    auto result = buildAttachments(film, existing, "/nowhere.mkv", options(false));
    // The rebuilt NFO moves to the front and takes the lower-case name, while the others keep
    // their order. The file's cover.jpg is a managed name, but it is dropped only when pictures
    // are being written.
    EXPECT_EQ(names(result), (std::vector<std::string>{"kodi-metadata", "cover.jpg", "extra.bin"}));
    EXPECT_EQ(result[1].data, (Bytes{1, 2}));
    EXPECT_EQ(result[1].uid, 0u); // a retained managed picture keeps its UID as read

    // The NFO needs both switches; the old one goes all the same.
    for (const auto& o : {options(false, false, true), options(false, true, false)}) {
        EXPECT_EQ(names(buildAttachments(film, existing, "/nowhere.mkv", o)),
                  (std::vector<std::string>{"cover.jpg", "extra.bin"}));
    }
}

TEST(MatroskaAttachmentCodec, RetainedAttachmentsOfAParsedFileAreLoadedFromTheirRange) {
    const std::filesystem::path sample = TestData::path("mkvmerge-full.mkv");
    const MatroskaFile file = MatroskaParser::parse(sample, ClusterScan::everyCluster);
    ASSERT_EQ(file.attachments.size(), 1u);
    const MatroskaAttachment& cover = file.attachments[0];
    ASSERT_TRUE(cover.dataRange.has_value());
    // The expected bytes are cut from the whole file here, independently of the codec's own
    // loading.
    const Bytes whole = testing::readFile(sample);
    const Bytes expected(whole.begin() + static_cast<std::ptrdiff_t>(cover.dataRange->start),
                         whole.begin() + static_cast<std::ptrdiff_t>(cover.dataRange->end));

    const MediaMetadata film = MetadataFixtures::filmWithCollection();
    // With every switch off the attachment is still loaded, because a kept attachment must carry
    // its bytes before it can be encoded.
    const auto kept = buildAttachments(film, file.attachments, sample, options(false, false, false));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].data, expected);
    EXPECT_EQ(kept[0].uid, cover.uid);
    EXPECT_EQ(kept[0].description, "Cover");
    EXPECT_EQ(kept[0].dataSize, static_cast<std::int64_t>(expected.size()));

    // With artwork writing on, the file's cover is the system's own and goes.
    EXPECT_TRUE(buildAttachments(film, file.attachments, sample, options(true, false, false)).empty());
}

TEST(MatroskaAttachmentCodec, FailuresStopTheBuild) {
    MediaMetadata film = MetadataFixtures::filmWithCollection();
    // Has neither bytes nor a range. Its name is foreign, so the build has to keep it and finds
    // nothing to load.
    MatroskaAttachment empty;
    empty.fileName = "lost.bin";
    // A try block is used where the error itself is compared. The ADD_FAILURE line is reached only
    // if nothing was thrown.
    try {
        (void)buildAttachments(film, {empty}, "/nowhere.mkv", options(false));
        ADD_FAILURE() << "no error";
    } catch (const MatroskaError& error) {
        EXPECT_EQ(error, MatroskaError::ioError("Attachment lost.bin has no data range"));
    }

    // Now there is a range but the file is missing. That surfaces as a FileError, so callers of
    // buildAttachments have two error types to expect.
    MatroskaAttachment ranged = empty;
    ranged.dataRange = ByteRange{.start = 0, .end = 4};
    EXPECT_THROW((void)buildAttachments(film, {ranged}, "/nowhere/missing.mkv", options(false)),
                 FileError);

    // Bytes that are not a picture stop the build rather than leaving the cover out. Only the kind
    // is checked, so the wording of the details may change.
    film.artwork.poster = asset({1, 2, 3}, "image/jpeg");
    try {
        (void)buildAttachments(film, {}, "/nowhere.mkv", options(true));
        ADD_FAILURE() << "no error";
    } catch (const MatroskaError& error) {
        EXPECT_EQ(error.kind(), MatroskaError::Kind::encodingError);
    }
}

TEST(MatroskaAttachmentCodec, DeterministicUIDs) {
    // Fixed numbers pin the derivation itself. A change to it would give the same name and bytes
    // another UID than before. The second case has a non-ASCII name and no data, and the third
    // shows that one changed byte is enough for a new UID.
    EXPECT_EQ(deterministicUID("cover.jpg", Bytes{1, 2, 3}), 3291286886571054563u);
    EXPECT_EQ(deterministicUID("\u00DCberblick.txt", {}), 5931329594250868621u);
    EXPECT_NE(deterministicUID("cover.jpg", Bytes{1, 2, 4}), deterministicUID("cover.jpg", Bytes{1, 2, 3}));
}

TEST(MatroskaAttachmentCodec, EncodesAttachedFiles) {
    MatroskaAttachment described = loaded("a.jpg", "image/jpeg", {1, 2}, 0x0102030405060708);
    described.description = "Cover";
    described.dataRange = ByteRange{.start = 100, .end = 102}; // a read range changes nothing
    // Covers the empty values. A UID of 0 is replaced by the derived one during encoding, and an
    // empty description leaves its element out, but empty data still gets an element.
    MatroskaAttachment plain = loaded("b.txt", "text/plain", {}, 0);
    plain.description = "";

    // The payload is the run of attached files without an enclosing attachments element. Inside
    // each one the order is description, name, type, data, UID, and the comparison is byte for
    // byte, so reordering them fails.
    const Bytes expected = W::build({
        W::master(M::attachedFile, {W::stringElement(M::fileDescription, "Cover"), W::stringElement(M::fileName, "a.jpg"),
                                    W::stringElement(M::fileMediaType, "image/jpeg"), W::element(M::fileData, {1, 2}),
                                    W::uintElement(M::fileUID, 0x0102030405060708)}),
        W::master(M::attachedFile, {W::stringElement(M::fileName, "b.txt"), W::stringElement(M::fileMediaType, "text/plain"),
                                    W::element(M::fileData, {}), W::uintElement(M::fileUID, deterministicUID("b.txt", {}))}),
    });
    EXPECT_EQ(encodeAttachmentsPayload({described, plain}), expected);
    EXPECT_TRUE(encodeAttachmentsPayload({}).empty());

    // Data that is absent differs from data that is empty: the same attachment was encoded without
    // complaint above. Refusing it keeps a file from being written with its content silently lost.
    MatroskaAttachment unloaded = plain;
    unloaded.data.reset();
    try {
        (void)encodeAttachmentsPayload({described, unloaded});
        ADD_FAILURE() << "no error";
    } catch (const MatroskaError& error) {
        EXPECT_EQ(error, MatroskaError::encodingError("Attachment b.txt has no loaded data"));
    }
}

TEST(MatroskaAttachmentCodec, ExtractedAttachmentsAreThePicturesWritten) {
    testing::ScratchFolder folder;
    MediaMetadata film = MetadataFixtures::filmWithCollection();
    film.artwork.poster = ArtworkAsset{.data = TestPictures::make(1200, 1800, ".jpg"), .mimeType = "image/jpeg"};
    film.artwork.fanart = ArtworkAsset{.data = TestPictures::make(1920, 1080, ".jpg"), .mimeType = "image/jpeg"};
    film.artwork.clearlogo =
        ArtworkAsset{.data = TestPictures::make(600, 300, ".png", {.bands = 4, .transparentCorner = true}),
                     .mimeType = "image/png"};
    // Neither a UID nor a size is set, so this one also shows what outside tools read back for a
    // barely filled attachment.
    MatroskaAttachment foreign;
    foreign.fileName = "notes.txt";
    foreign.mimeType = "text/plain";
    foreign.data = Bytes{'h', 'i'};
    const auto attachments = buildAttachments(film, {foreign}, "/nowhere.mkv", options(true));
    // Four large pictures, the NFO, the foreign file and the small cover.
    ASSERT_EQ(attachments.size(), 7u);

    const std::filesystem::path mkv = folder / "film.mkv";
    // Only the attachments of a real sample are exchanged, so the tools get a complete file to
    // open.
    MatroskaSplice::replaceTopLevelElement(TestData::path("mkvmerge-full.mkv"), mkv, MatroskaID::attachments,
                                           MatroskaAttachmentCodec::encodeAttachmentsPayload(attachments));

    const auto identified = ExternalTool::run("mkvmerge", {"-J", mkv.string()});
    // mkvmerge exits with 1 for warnings, so asking for 0 rejects a file that it merely complains
    // about.
    ASSERT_EQ(identified.exitStatus, 0) << identified.output << identified.errors;
    const auto listed = nlohmann::json::parse(identified.output)["attachments"];
    // The loop below indexes both lists by the same position, so their lengths must agree first.
    ASSERT_EQ(listed.size(), attachments.size());
    std::vector<std::string> extract{mkv.string(), "attachments"};
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const MatroskaAttachment& a = attachments[i];
        SCOPED_TRACE(a.fileName);
        EXPECT_EQ(listed[i]["file_name"], a.fileName);
        EXPECT_EQ(listed[i]["content_type"], a.mimeType);
        // The key may be missing for an attachment without a description, so both sides fall back
        // to an empty text.
        EXPECT_EQ(listed[i].value("description", ""), a.description.value_or(""));
        EXPECT_EQ(listed[i]["size"], a.data->size());
        EXPECT_EQ(listed[i]["properties"]["uid"].get<std::uint64_t>(),
                  a.uid != 0 ? a.uid : MatroskaAttachmentCodec::deterministicUID(a.fileName, *a.data));
        // mkvextract counts attachments from 1, so the first is requested as "1:" followed by the
        // path of out0.
        extract.push_back(std::to_string(i + 1) + ":" + (folder / ("out" + std::to_string(i))).string());
    }
    const auto extracted = ExternalTool::run("mkvextract", extract);
    ASSERT_EQ(extracted.exitStatus, 0) << extracted.output << extracted.errors;
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        EXPECT_EQ(testing::readFile(folder / ("out" + std::to_string(i))), *attachments[i].data) << attachments[i].fileName;
    }
}

} // namespace
} // namespace tessary
