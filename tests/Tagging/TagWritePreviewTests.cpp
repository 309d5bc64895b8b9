/*
 * Tests what TaggingService::buildPreview reports before a save: structure summary, field changes,
 * attachment names, renamed chapters, sidecar files, cast photos to fetch and the short chip text.
 * The fixture's tests build metadata and, where needed, a parsed file in memory, pass them through
 * preview() and compare the returned TagWritePreview with expected values, often in a table of
 * rows. Pictures that cannot be decoded and attachments that cannot be read show which parts of a
 * preview work without touching their bytes. The last two tests use real folders to check that a
 * preview changes nothing and opens the MKV only when its old attachment can decide something.
 */
#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/TaggingService.hpp"
#include "SidecarTestSupport.hpp"
#include "TaggingTestSupport.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/ScriptableFileGateway.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tessary {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ScratchFolder;
using testing::switches;

// Three bytes and two code points that a reader sees as one character. The synopsis test uses it
// to tell a cut by characters from a cut by bytes or code points, which would land elsewhere or
// part the accent from its letter.
const std::string decomposedE = "e\xCC\x81"; // e + COMBINING ACUTE ACCENT

// Three bytes that form no JPEG, whatever the MIME type says. Code that only asks whether a
// picture is present works with it, while code that has to render it fails.
ArtworkAsset brokenPicture() { return ArtworkAsset{.data = {1, 2, 3}, .mimeType = "image/jpeg"}; }

// An attachment that cannot be read: no bytes and no range.
MatroskaAttachment unreadable(std::string name) {
    MatroskaAttachment attachment;
    attachment.fileName = std::move(name);
    attachment.mimeType = "application/octet-stream";
    attachment.dataSize = 10;
    return attachment;
}

// A parsed file in memory, titled "Old title", with the attachments and as many chapters in one edition.
MatroskaFile parsedFile(const std::vector<std::string>& attachments = {}, std::int64_t chapters = 0) {
    MatroskaFile file;
    file.url = "/Films/Heat (1995)/Heat (1995).mkv";
    file.info = SegmentInfoSummary{.title = "Old title"};
    for (const auto& name : attachments) file.attachments.push_back(unreadable(name));
    if (chapters > 0) {
        ChapterEdition edition{.uid = 1};
        for (std::int64_t i = 0; i < chapters; ++i) {
            // UIDs start at 10 and starts lie one minute apart in nanoseconds, while names count
            // from 1: the third atom, i = 2, has UID 12, starts at 120,000,000,000 and is called
            // "Chapter 3".
            edition.atoms.push_back(ChapterAtom{.uid = static_cast<std::uint64_t>(i + 10),
                                                .startNs = static_cast<std::uint64_t>(i) * 60'000'000'000,
                                                .name = "Chapter " + std::to_string(i + 1),
                                                .originalPayload = Bytes{0}});
        }
        file.chapters.editions.push_back(std::move(edition));
        // No parser fills the count here, so it is set by hand and has to agree with the number of
        // atoms just added.
        file.chapters.count = chapters;
    }
    return file;
}

// An empty edition is not the same as none: film("") passes one that is present but blank, and the
// summary test expects it to count as an edition.
MediaMetadata film(std::optional<std::string> edition = std::nullopt) {
    return MediaMetadata{.kind = MediaKind::film(std::move(edition)), .item = ItemMetadata{.title = "Heat"}};
}

MediaMetadata episode() {
    return MediaMetadata{.kind = MediaKind::episode(),
                         .collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"},
                         .season = SeasonMetadata{.number = 1, .title = "Season 1"},
                         .item = ItemMetadata{.title = "Pilot", .episodeNumber = 1}};
}

// Starts with the embedded and sidecar switches off, then sets the three embedded parts one by
// one, so a test can tell tags, pictures and the Kodi attachment apart.
TagWriteOptions embedded(bool tags, bool artwork, bool kodi) {
    TagWriteOptions options = switches(false, false, false);
    options.writeEmbeddedTags = tags;
    options.writeEmbeddedArtwork = artwork;
    options.writeKodiMetadataAttachment = kodi;
    return options;
}

// Gives each test its own scratch folder and a service working on it. The order of the members
// matters: service and video are built from scratch, and service also takes gateway, so those two
// must be declared first. The video path is only a name, as no test of this fixture creates the
// MKV there.
class TagWritePreviewTest : public ::testing::Test {
protected:
    TagWritePreview preview(const MediaMetadata& metadata, const MatroskaFile* existing, const TagWriteOptions& options) {
        return service.buildPreview(metadata, existing, video, options);
    }

    ScratchFolder scratch;
    std::shared_ptr<const FileAccessGateway> gateway = std::make_shared<LocalFileAccessGateway>();
    TaggingService service{scratch / "Journal", gateway};
    fs::path video = scratch / "Films/Heat (1995)/Heat (1995).mkv";
};

TEST_F(TagWritePreviewTest, StructureSummaryByKind) {
    const auto inCollection = [](MediaMetadata metadata) {
        metadata.collection = CollectionMetadata{.isFilmCollection = true, .title = "Heat Collection"};
        return metadata;
    };
    // Each kind is set on the metadata of an episode, so the film extra still carries a series and
    // a season. Its row expects plain "Film extra", which fails if the summary is built from
    // leftover fields instead of the kind.
    const auto ofKind = [](MediaKind kind) {
        MediaMetadata metadata = episode();
        metadata.kind = std::move(kind);
        return metadata;
    };
    const std::vector<std::pair<MediaMetadata, std::string>> rows{
        {inCollection(film("Director's Cut")), "Collection \u00B7 Edition \u00B7 Film"},
        {inCollection(film()), "Collection \u00B7 Film"},
        {film(""), "Edition \u00B7 Film"},
        {film(), "Film details & player copies"},
        {ofKind(MediaKind::tvAlternateCut("Extended")), "Series \u00B7 Season \u00B7 Alternative version"},
        {ofKind(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)), "Film extra"},
        {ofKind(MediaKind::extra(ExtraScope::season, ExtraCategory::featurette)), "Series \u00B7 Season \u00B7 Extra"},
        {episode(), "Series \u00B7 Season \u00B7 Episode"},
    };
    for (const auto& [metadata, summary] : rows) {
        EXPECT_EQ(preview(metadata, nullptr, switches(true, false, false)).embedded.structureSummary, summary);
    }
}

// The names come from the save's own decisions, which render nothing and read
// nothing: the pictures here cannot be decoded and the attachments cannot be read.
TEST_F(TagWritePreviewTest, AttachmentNamesAfterTheSave) {
    // A managed picture in other letter case, a foreign attachment and the old metadata
    // attachment. COVER.jpg must count as the cover and not as a foreign file.
    const MatroskaFile existing = parsedFile({"COVER.jpg", "font.ttf", "kodi-metadata"});
    MediaMetadata collectionFilm = film();
    collectionFilm.collection = CollectionMetadata{.isFilmCollection = true, .title = "Heat Collection"};
    // Poster and fanart are set but no landscape, so the cover_land.jpg expected for the film has
    // to come from one of these; the service tests show that it goes away with the fanart.
    collectionFilm.artwork.poster = brokenPicture();
    collectionFilm.artwork.fanart = brokenPicture();
    MediaMetadata stillEpisode = episode();
    stillEpisode.artwork.landscape = brokenPicture();
    stillEpisode.artwork.poster = brokenPicture();
    MediaMetadata extra = collectionFilm;
    // The extra keeps both pictures of the film, so its shorter list comes from the kind alone: a
    // landscape cover with its small version, no fanart and no kodi-metadata.
    extra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    // The lists are compared with their order. New managed items come first, then the foreign font
    // that is kept, and the small cover last. The episode has a poster too, yet gets no cover.jpg.
    const struct {
        std::string name;
        MediaMetadata metadata;
        TagWriteOptions options;
        std::vector<std::string> after;
    } rows[] = {
        {"film, all on", collectionFilm, embedded(true, true, true),
         {"cover.jpg", "cover_land.jpg", "fanart.jpg", "kodi-metadata", "font.ttf", "small_cover.jpg"}},
        {"episode, all on", stillEpisode, embedded(true, true, true),
         {"cover_land.jpg", "kodi-metadata", "font.ttf", "small_cover_land.jpg"}},
        {"extra, all on", extra, embedded(true, true, true), {"cover_land.jpg", "font.ttf", "small_cover_land.jpg"}},
        // The save keeps COVER.jpg, but managed pictures are not listed.
        {"film, pictures off", collectionFilm, embedded(true, false, true), {"kodi-metadata", "font.ttf"}},
        {"film, all off", collectionFilm, embedded(false, false, false), {"font.ttf"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TagWritePreview shown = preview(row.metadata, &existing, row.options);
        EXPECT_EQ(shown.embedded.attachmentNamesAfter, row.after);
        EXPECT_THAT(shown.embedded.attachmentNamesBefore, ElementsAre("COVER.jpg", "font.ttf", "kodi-metadata"));
        // Of the three attachments only font.ttf is foreign, so the note says one in each row,
        // whatever the options do to the other two.
        EXPECT_EQ(shown.embedded.preservedItemsNote, "Untouched: video and audio, 1 existing attachment.");
        EXPECT_EQ(shown.planningProblem, std::nullopt);
    }
}

// The note appears when embedded pictures are on, the kind is an episode or an alternative
// version, and there is no picture for it. An extra made for an episode gets none, and neither
// does a film.
TEST_F(TagWritePreviewTest, NoEpisodeStillNote) {
    MediaMetadata withBackdrop = episode();
    withBackdrop.artwork.episodeBackdrop = brokenPicture();
    MediaMetadata alternateCut = episode();
    alternateCut.kind = MediaKind::tvAlternateCut("Extended");
    MediaMetadata extra = episode();
    extra.kind = MediaKind::extra(ExtraScope::episode, ExtraCategory::interview);
    const std::optional<std::string> note(EmbeddedWritePreview::noEpisodeStillPreviewNote);
    const struct {
        std::string name;
        MediaMetadata metadata;
        bool artwork;
        std::optional<std::string> shown;
    } rows[] = {
        {"episode without pictures", episode(), true, note},
        {"pictures off", episode(), false, std::nullopt},
        {"episode with a backdrop", withBackdrop, true, std::nullopt},
        {"alternate cut", alternateCut, true, note},
        {"extra", extra, true, std::nullopt},
        {"film", film(), true, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(preview(row.metadata, nullptr, embedded(true, row.artwork, false)).embedded.noEpisodeStillNote,
                  row.shown)
            << row.name;
    }
    EXPECT_EQ(*note, "No episode still: players make a thumbnail from the video.");
}

TEST_F(TagWritePreviewTest, UntouchedNoteAndRenamedChapters) {
    const MatroskaFile twelve = parsedFile({}, 12);
    const MatroskaFile one = parsedFile({}, 1);
    const MatroskaFile twelveAndFonts = parsedFile({"a.ttf", "cover.jpg", "b.ttf"}, 12);
    MediaMetadata handRenamed = film();
    // Keys count from zero, so 1 renames the second chapter, which is "Chapter 2" in the file.
    handRenamed.chapterNameEdits = std::map<std::int64_t, std::string>{{1, "Finale"}};
    // Makes a film with twelve imported chapters whose starts equal those of parsedFile({}, 12),
    // so only the names differ. The mode then decides alone what is left of the old chapters.
    const auto imported = [](ChapterImportMode mode) {
        MediaMetadata metadata = film();
        ChapterImport chapterImport{.sourceFileName = "chapters.txt", .mode = mode};
        for (std::uint64_t i = 0; i < 12; ++i) {
            chapterImport.chapters.push_back({.startNs = i * 60'000'000'000, .name = "Part " + std::to_string(i + 1)});
        }
        metadata.chapterImport = std::move(chapterImport);
        return metadata;
    };
    // The note lists what the save leaves alone. Unchanged chapters are counted, changed names
    // leave just the times, and a replacing import leaves nothing of the chapters to mention. Of
    // a.ttf, cover.jpg and b.ttf the cover is managed, so two remain as existing attachments.
    const struct {
        std::string name;
        MediaMetadata metadata;
        const MatroskaFile* existing;
        std::string note;
        std::size_t renamed;
    } rows[] = {
        {"no file", film(), nullptr, "Untouched: video and audio.", 0},
        {"12 chapters", film(), &twelve, "Untouched: video and audio, 12 chapters.", 0},
        {"1 chapter", film(), &one, "Untouched: video and audio, 1 chapter.", 0},
        {"hand renames", handRenamed, &twelve, "Untouched: video and audio, chapter times.", 1},
        {"names-only import", imported(ChapterImportMode::namesOnly), &twelve,
         "Untouched: video and audio, chapter times.", 12},
        {"import that replaces", imported(ChapterImportMode::replace), &twelve, "Untouched: video and audio.", 12},
        {"foreign attachments", film(), &twelveAndFonts,
         "Untouched: video and audio, 12 chapters, 2 existing attachments.", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TagWritePreview shown = preview(row.metadata, row.existing, switches(true, false, false));
        EXPECT_EQ(shown.embedded.preservedItemsNote, row.note);
        EXPECT_EQ(shown.embedded.renamedChapters.size(), row.renamed);
    }
    // The switches are off here and the rename is still listed, so renamed chapters don't depend
    // on writing tags.
    EXPECT_THAT(preview(handRenamed, &twelve, switches(false, false, false)).embedded.renamedChapters,
                ElementsAre(FieldChangePreview{.label = "Chapter 2", .before = "Chapter 2", .after = "Finale"}));
    const auto replaced = preview(imported(ChapterImportMode::replace), &twelve, switches(false, false, false));
    EXPECT_EQ(replaced.embedded.renamedChapters.front(),
              (FieldChangePreview{.label = "Chapter 1", .before = "Chapter 1", .after = "Part 1"}));

    // Without a parsed file the title before is absent rather than empty, which keeps "not known"
    // apart from a blank title.
    const TagWritePreview none = preview(film(), nullptr, switches(true, false, false));
    EXPECT_EQ(none.embedded.fileTitleBefore, std::nullopt);
    EXPECT_TRUE(none.embedded.attachmentNamesBefore.empty());
}

TEST_F(TagWritePreviewTest, SynopsisIsCutAfter72Characters) {
    // Seventy-one letters leave room for exactly one more character, so the accented e lands on
    // the limit. With it the text has 72 characters but 74 bytes and must stay whole; one further
    // letter makes 73 and brings the ellipsis.
    const std::string a71(71, 'a');
    const struct {
        std::string summary;
        std::optional<std::string> shown;
    } rows[] = {
        {std::string(72, 'a'), std::string(72, 'a')},
        {std::string(73, 'a'), std::string(72, 'a') + "\u2026"},
        {a71 + decomposedE, a71 + decomposedE}, // 72 characters, 73 code points
        {a71 + decomposedE + "b", a71 + decomposedE + "\u2026"}, // the mark stays with its letter
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        MediaMetadata metadata = film();
        metadata.item.summary = row.summary;
        // Stays empty when no row is labelled Synopsis, which is what an empty summary must lead
        // to: no row, rather than a row with blank text.
        std::optional<std::string> shown;
        for (const auto& change : preview(metadata, nullptr, switches(true, false, false)).embedded.fieldChanges) {
            if (change.label == "Synopsis") shown = change.after;
        }
        EXPECT_EQ(shown, row.shown) << row.summary;
    }
}

TEST_F(TagWritePreviewTest, DetailRowsAndTheFileTitleTheSaveLeaves) {
    MediaMetadata metadata = episode();
    metadata.season = SeasonMetadata{.number = 2, .title = "Season Two"};
    metadata.item.episodeNumber = 5;
    // No day is set, so the date is shown only as far as it is known: 2020-03.
    metadata.item.releaseDate = PartialDate{.year = 2020, .month = 3};
    metadata.item.summary = "Short.";
    metadata.item.genres = {"Drama", "Crime"};
    const MatroskaFile existing = parsedFile();
    const auto rows = preview(metadata, &existing, switches(true, false, false)).embedded.fieldChanges;
    // ElementsAre fixes the order of the rows as well. Each is label, before, after; only the
    // title has a before, as the parsed file is given no other details.
    EXPECT_THAT(rows, ElementsAre(FieldChangePreview{"File title", "Old title", "Pilot"},
                                  FieldChangePreview{"Series", std::nullopt, "Show"},
                                  FieldChangePreview{"Season", std::nullopt, "Season Two (2)"},
                                  FieldChangePreview{"Episode", std::nullopt, "Episode 5"},
                                  FieldChangePreview{"Release date", std::nullopt, "2020-03"},
                                  FieldChangePreview{"Synopsis", std::nullopt, "Short."},
                                  FieldChangePreview{"Genres", std::nullopt, "Drama, Crime"}));

    MediaMetadata collectionFilm = film();
    collectionFilm.collection = CollectionMetadata{.isFilmCollection = true, .title = "Heat Collection"};
    collectionFilm.item.title = " Heat ";
    EXPECT_EQ(preview(collectionFilm, nullptr, switches(true, false, false)).embedded.fieldChanges,
              (std::vector<FieldChangePreview>{{"File title", std::nullopt, "Heat"},
                                               {"Collection", std::nullopt, "Heat Collection"}}));

    // The title after is the one the save leaves: trimmed, kept without tags, gone when blank.
    MediaMetadata blank = film();
    blank.item.title = "  ";
    // The file's title before is "Old title" in each row. With tags off it is also the title
    // after, so the row stays in the list but does not count as changed. A title of two spaces
    // trims to nothing and takes the old one away, which is a change.
    const struct {
        std::string name;
        MediaMetadata metadata;
        TagWriteOptions options;
        std::string after;
        bool changed;
    } titles[] = {
        {"written", collectionFilm, switches(true, false, false), "Heat", true},
        {"tags off", collectionFilm, embedded(false, true, false), "Old title", false},
        {"blank", blank, switches(true, false, false), "", true},
    };
    for (const auto& row : titles) {
        const auto shown = preview(row.metadata, &existing, row.options).embedded;
        EXPECT_EQ(shown.fileTitleAfter, row.after) << row.name;
        // Reads the first row as the title row, so the preview has to put it first in each case,
        // also with tags off.
        EXPECT_EQ(shown.fieldChanges.front().isChanged(), row.changed) << row.name;
    }
}

TEST_F(TagWritePreviewTest, CastPhotosFetchedOnSave) {
    const std::string address = "https://image.tmdb.org/t/p/original/abc.jpg";
    const auto pending = [&](std::string actor) {
        return CastMember{.actor = std::move(actor), .character = "Role", .thumbURL = address};
    };
    MediaMetadata metadata = film();
    // Nine members give five rows. The first has its picture in memory, so there is nothing to
    // fetch, and the second cleans to the same file name and is left out. Jo/Ann and Jo:Ann both
    // become Jo_Ann.jpg and share one row, and a name of only spaces and a dot gets no row.
    metadata.item.cast = {CastMember{.actor = "Al Pacino", .photo = testing::jpegPicture(30, 45)},
                          pending("Al/Pacino"), // the same file as the photo already planned
                          pending("Jo/Ann"),    pending("Jo:Ann"), // one file for both
                          pending("Val Kilmer"), pending("Amy Brenneman"), pending("Tom Sizemore"),
                          pending("Ashley Judd"), pending(" . ")};
    const fs::path actors = video.parent_path() / ".actors";
    // The same picture is written once marked and once unmarked, so the mark alone makes the
    // difference between replace and skip.
    const Bytes picture = testing::jpegPicture(20, 30).data;
    // The file is found despite its letter case, and the row keeps the spelling on disk rather
    // than the one made from the actor's name.
    scratch.write("Films/Heat (1995)/.actors/VAL_KILMER.jpg", SidecarMark::markJPEG(picture)); // ours, listed in capitals
    scratch.write("Films/Heat (1995)/.actors/Amy_Brenneman.jpg", picture);                     // someone else's
    scratch.write("Films/Heat (1995)/.actors/Tom_Sizemore.jpg", "tiny");                      // too small for a mark

    using Row = std::pair<std::string, SidecarFileAction>;
    const auto rows = [&](const TagWritePreview& shown) {
        std::vector<Row> out;
        for (const auto& photo : shown.fetchedCastPhotos) {
            EXPECT_EQ(photo.roleDescription, "Cast photo (Kodi), from TMDB on Save");
            EXPECT_EQ(photo.url.parent_path(), actors);
            out.emplace_back(photo.relativeLabel(), photo.action);
        }
        return out;
    };
    TagWriteOptions options = switches(false, false, true);
    const TagWritePreview shown = preview(metadata, nullptr, options);
    EXPECT_THAT(rows(shown), ElementsAre(Row{".actors/Jo_Ann.jpg", SidecarFileAction::create},
                                         Row{".actors/VAL_KILMER.jpg", SidecarFileAction::replace},
                                         Row{".actors/Amy_Brenneman.jpg", SidecarFileAction::skipExisting},
                                         Row{".actors/Tom_Sizemore.jpg", SidecarFileAction::skipExisting},
                                         Row{".actors/Ashley_Judd.jpg", SidecarFileAction::create}));
    // The total includes skipped photos: all five fetched rows are added to the planned files,
    // although two of them are not to be written.
    EXPECT_EQ(shown.totalArtworkCount(), static_cast<std::int64_t>(shown.artworkFiles.size() + 5));

    // Overwriting makes even a file without a mark replaceable. Rows keep the order of the cast,
    // so index 3 is still Tom_Sizemore.jpg.
    options.overwriteExistingSidecars = true;
    EXPECT_EQ(rows(preview(metadata, nullptr, options))[3], (Row{".actors/Tom_Sizemore.jpg", SidecarFileAction::replace}));
    // With the folder gone nothing is in the way, so each row turns to create even though
    // overwriting is still on.
    fs::remove_all(actors);
    for (const auto& [label, action] : rows(preview(metadata, nullptr, options))) {
        EXPECT_EQ(action, SidecarFileAction::create) << label;
    }
    options.writeSidecarArtwork = false;
    EXPECT_TRUE(preview(metadata, nullptr, options).fetchedCastPhotos.empty());
}

// Works on previews put together by hand, so the text is tested apart from the planning that
// normally fills them.
TEST(TagWritePreviewChip, OnePartPerKindOfChange) {
    const auto nfo = [](SidecarFileAction action) {
        return PlannedSidecarFile{.url = "/Films/Heat/movie.nfo",
                                  .kind = SidecarKind::nfo,
                                  .roleDescription = "Film NFO",
                                  .action = action,
                                  .data = {}};
    };
    PlannedSidecarFile picture = nfo(SidecarFileAction::create);
    picture.kind = SidecarKind::artwork;
    const FieldChangePreview rename{.label = "Chapter 1", .before = std::nullopt, .after = "Intro"};
    const FetchedSidecarPreview photo{.url = "/Films/Heat/.actors/A.jpg",
                                      .roleDescription = std::string(FetchedSidecarPreview::castPhotoRoleDescription),
                                      .action = SidecarFileAction::create};
    const auto made = [](bool inFile, std::vector<FieldChangePreview> renamed, std::vector<PlannedSidecarFile> nfos,
                         std::vector<PlannedSidecarFile> pictures, std::vector<FetchedSidecarPreview> photos,
                         std::optional<std::string> reason) {
        TagWritePreview preview{.nfoFiles = std::move(nfos),
                                .artworkFiles = std::move(pictures),
                                .fetchedCastPhotos = std::move(photos),
                                .noNFOReason = std::move(reason)};
        preview.embedded.enabled = inFile;
        preview.embedded.renamedChapters = std::move(renamed);
        return preview;
    };
    using A = SidecarFileAction;
    // In the first row two planned pictures and one fetched photo add up to "3 sidecar images". A
    // count of one takes the singular, parts with nothing to count are left out, and a reason for
    // the missing NFO adds "no NFO" in its place.
    const struct {
        TagWritePreview preview;
        std::string chip;
    } rows[] = {
        {made(true, {rename, rename}, {nfo(A::create)}, {picture, picture}, {photo}, std::nullopt),
         "In file \u00B7 2 chapters renamed \u00B7 1 NFO \u00B7 3 sidecar images"},
        {made(false, {rename}, {}, {picture}, {}, std::nullopt), "1 chapter renamed \u00B7 1 sidecar image"},
        // Every listed NFO counts, whatever its action: the card lists a "Same" movie.nfo.
        {made(false, {}, {nfo(A::unchanged)}, {}, {}, std::nullopt), "1 NFO"},
        {made(false, {}, {nfo(A::create), nfo(A::skipExisting)}, {}, {}, std::nullopt), "2 NFOs"},
        {made(false, {}, {nfo(A::create), nfo(A::replace), nfo(A::remove)}, {}, {}, std::nullopt), "3 NFOs"},
        {made(false, {}, {}, {}, {photo}, "Sidecar NFO files are turned off in Settings."), "no NFO \u00B7 1 sidecar image"},
        {made(false, {}, {}, {}, {}, std::nullopt), "Nothing selected to write"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.preview.summaryChipText(), row.chip);
}

TEST_F(TagWritePreviewTest, WhyNoNFOIsWritten) {
    const std::string extrasText = "No NFO is written for extras or TV alternative versions so Plex stays clean and "
                                   "Kodi doesn't list them as duplicate episodes.";
    const std::string offText = "Sidecar NFO files are turned off in Settings.";
    MediaMetadata alternateCut = episode();
    alternateCut.kind = MediaKind::tvAlternateCut("Extended");
    MediaMetadata extra = film();
    extra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    // The extra with NFO files off expects the text about extras, so the kind decides before the
    // setting does. A film or an episode gets the text about Settings, and no reason at all when
    // NFO files are on.
    const struct {
        std::string name;
        MediaMetadata metadata;
        TagWriteOptions options;
        std::optional<std::string> reason;
    } rows[] = {
        {"alternate cut", alternateCut, switches(true, true, true), extrasText},
        {"extra", extra, switches(false, false, false), extrasText},
        {"film, NFO off", film(), switches(true, false, false), offText},
        {"episode, NFO off", episode(), switches(false, false, false), offText},
        {"film, NFO on", film(), switches(false, true, false), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(preview(row.metadata, nullptr, row.options).noNFOReason, row.reason) << row.name;
    }
    // A reason alone is enough for the chip to say "no NFO" and not "Nothing selected to write".
    EXPECT_EQ(preview(episode(), nullptr, switches(false, false, false)).summaryChipText(), "no NFO");
}

// A picture that cannot be rendered: the lists stay empty as before, and the
// reason the save will fail is carried for the inspector.
TEST_F(TagWritePreviewTest, APlanningErrorIsCarriedBesideTheEmptyLists) {
    MediaMetadata metadata = film();
    metadata.artwork.poster = brokenPicture();
    const TagWriteOptions options = switches(false, true, true);
    std::string expected;
    // Asks the planner directly for its error, so the preview is compared with the real text. If
    // planning succeeded, ADD_FAILURE would report it and expected would stay empty.
    try {
        (void)service.sidecarWriter().planSidecars(metadata, video, options, std::nullopt);
        ADD_FAILURE() << "the plan was made";
    } catch (const MatroskaError& error) {
        expected = error.errorDescription();
    }
    const TagWritePreview shown = preview(metadata, nullptr, options);
    // The failure is all or nothing: the NFO list is empty too, although only the poster cannot be
    // rendered.
    EXPECT_TRUE(shown.nfoFiles.empty());
    EXPECT_TRUE(shown.artworkFiles.empty());
    EXPECT_EQ(shown.noNFOReason, std::nullopt);
    EXPECT_EQ(shown.summaryChipText(), "Nothing selected to write");
    EXPECT_EQ(shown.planningProblem, expected);
    // Guards the comparison above, which two empty texts would also pass.
    EXPECT_FALSE(expected.empty());
}

TEST(TagWritePreviewDisk, APreviewWritesNothing) {
    const ScratchFolder scratch;
    const auto gateway =
        std::make_shared<testing::ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
    const TaggingService service(scratch / "Journal", gateway);
    const fs::path video = scratch.write("Films/Heat (1995)/Heat (1995).mkv", "not read");
    MediaMetadata metadata = testing::filmWithEveryPicture();
    metadata.item.cast.push_back(
        CastMember{.actor = "Val Kilmer", .thumbURL = "https://image.tmdb.org/t/p/original/v.jpg"});
    // A set, because a directory is walked in no fixed order. It holds paths only, so it catches
    // items that appear or vanish, the journal folder included; changed contents would have to
    // show in the gateway's log.
    const auto listing = [&] {
        std::set<std::string> items;
        for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) items.insert(entry.path());
        return items;
    };
    const auto before = listing();
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        const TagWritePreview shown =
            service.buildPreview(metadata, nullptr, video, switches(true, true, true, mode));
        EXPECT_GE(shown.artworkFiles.size(), 7u);
        EXPECT_EQ(shown.nfoFiles.size(), 1u);
        EXPECT_EQ(shown.fetchedCastPhotos.size(), 1u);
    }
    EXPECT_TRUE(gateway->changes().empty());
    EXPECT_EQ(listing(), before);
}

// The old attachment is read from the MKV only when an NFO beside it has its size.
TEST(TagWritePreviewDisk, TheOldAttachmentIsReadOnlyForAnNFOOfItsSize) {
    const ScratchFolder scratch;
    const TaggingService service(scratch / "Journal", std::make_shared<LocalFileAccessGateway>());
    const fs::path video = scratch / "Films/Heat (1995)/Heat (1995).mkv";
    const Bytes old = testing::oldFilmNFO();
    testing::makeSampleMKV(video, old);
    const MatroskaFile parsed = MatroskaParser::parse(video, ClusterScan::automatic);
    // Same length with the last byte set anew: the size check passes, and only comparing the bytes
    // can tell the two apart.
    Bytes sameSize = old;
    sameSize.back() = 'x';
    // The NFO beside the film may be replaced only if it equals the old attachment. One byte less
    // already settles that by size, without opening the MKV; at equal size the file has to be
    // read, and its bytes decide between replace and skip.
    const struct {
        std::string name;
        Bytes beside;
        bool read;
        SidecarFileAction action;
    } rows[] = {
        {"another size", Bytes(old.begin(), old.end() - 1), false, SidecarFileAction::skipExisting},
        {"the attachment's bytes", old, true, SidecarFileAction::replace},
        {"its size, other bytes", sameSize, true, SidecarFileAction::skipExisting},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::writeFile(video.parent_path() / "movie.nfo", row.beside);
        // Made after the sample is written and parsed, so it sees just the opens of the preview.
        testing::OpenWatch watch(video);
        const TagWritePreview shown = service.buildPreview(testing::filmWithEveryPicture(), &parsed, video,
                                                           switches(true, true, false));
        EXPECT_EQ(watch.opens() > 0, row.read);
        ASSERT_EQ(shown.nfoFiles.size(), 1u);
        EXPECT_EQ(shown.nfoFiles[0].action, row.action);
    }
}

} // namespace
} // namespace tessary
