/*
 * Runs whole saves through TaggingService::execute on sample MKV files and checks the file, the
 * sidecars beside it, the progress reports and the errors. The tests rest on one order: the old
 * attachment is read before the MKV is written, and the sidecars come after it, so an MKV failure
 * leaves them untouched while a sidecar failure leaves the new tags in place. Results are read
 * back with mkvmerge, mkvextract and the parser, and saves are broken off by hooks or by a gateway
 * told to fail a certain write. Where a preview is compared, it is built before the save changes
 * the folder.
 */
#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/FileError.hpp"
#include "Sidecars/NFOWriter.hpp"
#include "Sidecars/SidecarMark.hpp"
#include "Tagging/TagExecutionError.hpp"
#include "Tagging/TaggingService.hpp"
#include "SidecarTestSupport.hpp"
#include "TaggingTestSupport.hpp"
#include "support/ExternalTool.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/ScriptableFileGateway.hpp"
#include "support/XMLCheck.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;
using testing::makeSampleMKV;
using testing::oldFilmNFO;
using testing::readFile;
using testing::ScratchFolder;
using testing::ScriptableFileGateway;
using testing::switches;
using Stage = TagWriteProgress::Stage;

// Thrown by test hooks; no part of the system knows it.
struct HookStop {};

// Every report, from whichever thread made it.
class Reports {
public:
    // The callback keeps a pointer to this object, so the object must outlive the save that
    // reports to it.
    TagWriteProgressCallback callback() {
        return [this](const TagWriteProgress& report) {
            const std::lock_guard guard(lock_);
            all_.push_back(report);
        };
    }
    // (current, total, fraction) of each writingSidecars report, in order.
    std::vector<std::tuple<std::int64_t, std::int64_t, double>> sidecarSteps() const {
        const std::lock_guard guard(lock_);
        std::vector<std::tuple<std::int64_t, std::int64_t, double>> steps;
        for (const auto& report : all_) {
            // sidecarCounts() is null for the stages of the MKV writer, which leaves just the
            // sidecar reports. These count files, so they must carry no byte counts.
            if (const auto* counts = report.stage().sidecarCounts()) {
                EXPECT_FALSE(report.bytesDone() || report.bytesTotal());
                steps.emplace_back(counts->current, counts->total, report.fraction());
            }
        }
        return steps;
    }
    // The largest fraction of the MKV writer's own reports.
    double largestMKVFraction() const {
        const std::lock_guard guard(lock_);
        // Starts below any valid fraction, so a save without a single MKV report shows as -1 and
        // not as progress of 0.
        double largest = -1;
        for (const auto& report : all_) {
            if (!report.stage().sidecarCounts()) largest = std::max(largest, report.fraction());
        }
        return largest;
    }

private:
    mutable std::mutex lock_;
    std::vector<TagWriteProgress> all_;
};

// One fanart leads to several files: fanart.jpg and landscape.jpg as sidecars, fanart.jpg and
// cover_land.jpg in the MKV. Tests that want few files switch it off.
MediaMetadata heat(bool fanart = true, bool clearlogo = false) {
    MediaMetadata film{.kind = MediaKind::film(),
                       .item = ItemMetadata{.title = "Heat", .summary = "A new text.", .genres = {"Crime"}}};
    film.artwork.poster = testing::jpegPicture(40, 60);
    if (fanart) film.artwork.fanart = testing::jpegPicture(96, 54);
    if (clearlogo) film.artwork.clearlogo = testing::pngPicture(60, 30);
    return film;
}

// The check of the exit status records a failure but goes on; if the output is then no JSON,
// parse() throws and ends the test.
nlohmann::json identify(const fs::path& mkv) {
    const auto result = ExternalTool::run("mkvmerge", {"-J", mkv.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    return nlohmann::json::parse(result.output);
}

std::vector<std::string> attachmentNames(const nlohmann::json& identified) {
    std::vector<std::string> names;
    for (const auto& attachment : identified["attachments"]) names.push_back(attachment["file_name"]);
    return names;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class TaggingServiceTest : public ::testing::Test {
protected:
    // Each test of the fixture starts from a fresh sample whose kodi-metadata attachment holds
    // oldFilmNFO(), the bytes by which an unmarked NFO beside the film can be recognised as
    // replaceable.
    void SetUp() override { makeSampleMKV(video, oldFilmNFO()); }

    // What mkvextract finds in the file: the attachment of that name, and the tags.
    Bytes extractedAttachment(const fs::path& mkv, const std::string& name) {
        const auto names = attachmentNames(identify(mkv));
        const auto found = std::find(names.begin(), names.end(), name);
        // A missing attachment comes back as empty bytes without a failure here, so the caller's
        // own check has to notice it.
        if (found == names.end()) return {};
        const fs::path out = scratch / "extracted" / name;
        fs::create_directories(out.parent_path());
        // mkvextract counts attachments from 1 in file order, so the name at position 0 has the ID
        // 1.
        const auto id = std::to_string(found - names.begin() + 1);
        const auto result = ExternalTool::run("mkvextract", {mkv.string(), "attachments", id + ":" + out.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
        return readFile(out);
    }
    std::vector<std::string> extractedTitles(const fs::path& mkv) {
        const fs::path xml = scratch / "extracted" / "tags.xml";
        fs::create_directories(xml.parent_path());
        const auto result = ExternalTool::run("mkvextract", {mkv.string(), "tags", xml.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
        const auto parsed = XMLCheck::parse(text(readFile(xml)));
        EXPECT_TRUE(parsed.wellFormed()) << parsed.error;
        std::vector<std::string> titles;
        // In the tag XML a Name stands before the String it belongs to. The loop remembers the
        // last Name and takes a String only when that was TITLE, so it depends on the elements
        // being listed in document order.
        std::string name;
        for (const auto& element : parsed.elements) {
            if (element.name == "Name") name = element.text;
            if (element.name == "String" && name == "TITLE") titles.push_back(element.text);
        }
        return titles;
    }
    // Only create and replace lead to a written file. Files with another action are left out,
    // which makes the list comparable with the report's writtenURLs.
    std::vector<fs::path> previewedWrites(const TagWritePreview& preview) {
        std::vector<fs::path> urls;
        for (const auto* list : {&preview.nfoFiles, &preview.artworkFiles}) {
            for (const auto& file : *list) {
                if (file.action == SidecarFileAction::create || file.action == SidecarFileAction::replace) {
                    urls.push_back(file.url);
                }
            }
        }
        return urls;
    }

    // scratch and gateway come before service because its initialiser uses them, and folder comes
    // before video for the same reason. The gateway keeps its scriptable type here so that tests
    // can make writes fail and read its log.
    ScratchFolder scratch;
    std::shared_ptr<ScriptableFileGateway> gateway =
        std::make_shared<ScriptableFileGateway>(std::make_shared<LocalFileAccessGateway>());
    TaggingService service{scratch / "Journal", gateway};
    fs::path folder = scratch / "Films/Heat (1995)";
    fs::path video = folder / "Heat (1995).mkv";
};

TEST_F(TaggingServiceTest, SavesInPlaceThenTheSidecarsBesideIt) {
    // An NFO an earlier version wrote unmarked, equal to the file's attachment: ours to replace.
    testing::writeFile(folder / "movie.nfo", oldFilmNFO());
    const MediaMetadata film = heat();
    const TagWriteOptions options = switches(true, true, true);
    // Parsed and previewed before the save: afterwards movie.nfo would be a new, marked file, and
    // the preview would describe another state of the folder.
    const MatroskaFile known = MatroskaParser::parse(video, ClusterScan::automatic);
    const TagWritePreview preview = service.buildPreview(film, &known, video, options);

    const TagExecutionResult result = service.execute(
        film, {.videoURL = video, .options = options, .knownStructure = &known, .check = WriteCheck::wholeFile});

    EXPECT_EQ(result.mkvResult.outputURL, video);
    EXPECT_FALSE(result.mkvResult.usedNewCopy);
    EXPECT_EQ(preview.embedded.attachmentNamesAfter, result.mkvResult.attachmentsWrittenNames);
    EXPECT_THAT(result.sidecarReport.writtenURLs, UnorderedElementsAreArray(previewedWrites(preview)));
    EXPECT_THAT(result.sidecarReport.writtenURLs,
                UnorderedElementsAreArray({folder / "movie.nfo", folder / "poster.jpg", folder / "fanart.jpg",
                                           folder / "landscape.jpg"}));

    // The file as independent tools read it.
    const auto identified = identify(video);
    EXPECT_EQ(identified["container"]["properties"]["title"], "Heat");
    EXPECT_THAT(attachmentNames(identified), ElementsAre("cover.jpg", "cover_land.jpg", "fanart.jpg", "kodi-metadata",
                                                         "font.ttf", "small_cover.jpg"));
    EXPECT_THAT(extractedTitles(video), ::testing::Contains("Heat"));
    EXPECT_EQ(extractedAttachment(video, "font.ttf"), testing::fontBytes());
    const auto embeddedNFO = XMLCheck::parse(text(extractedAttachment(video, "kodi-metadata")));
    EXPECT_TRUE(embeddedNFO.wellFormed()) << embeddedNFO.error;
    EXPECT_EQ(embeddedNFO.rootName, "movie");
    EXPECT_THAT(embeddedNFO.texts("plot"), ElementsAre("A new text."));

    const Bytes sidecar = readFile(folder / "movie.nfo");
    // The old NFO had no mark and was replaceable only through its equality with the attachment.
    // The new one carries the mark, so it can be told as ours by itself.
    EXPECT_EQ(SidecarMark::ownershipOfNFO(sidecar), SidecarOwnership::ours);
    const auto sidecarNFO = XMLCheck::parse(text(sidecar));
    EXPECT_TRUE(sidecarNFO.wellFormed()) << sidecarNFO.error;
    EXPECT_THAT(sidecarNFO.texts("plot"), ElementsAre("A new text."));
}

TEST_F(TaggingServiceTest, SavesANewCopyWithItsSidecarsBesideTheCopy) {
    const fs::path copy = folder / "Heat (1995) (tagged).mkv";
    // The old NFO named after the copy: only the original's attachment, read before the write, matches it.
    testing::writeFile(folder / "Heat (1995) (tagged).nfo", oldFilmNFO());
    const Bytes original = readFile(video);
    // Without fanart the poster is the only picture. It gives two sidecars under the copy's name,
    // one plain and one ending in -poster.
    const MediaMetadata film = heat(false);
    const TagWriteOptions options = switches(true, true, true, SaveMode::newCopy);
    const MatroskaFile known = MatroskaParser::parse(video, ClusterScan::automatic);
    const TagWritePreview preview = service.buildPreview(film, &known, video, options);

    Reports reports;
    const TagExecutionResult result = service.execute(film, {.videoURL = video,
                                                             .options = options,
                                                             .knownStructure = &known,
                                                             .check = WriteCheck::wholeFile,
                                                             .progress = reports.callback()});

    EXPECT_EQ(result.mkvResult.outputURL, copy);
    EXPECT_TRUE(result.mkvResult.usedNewCopy);
    // A new copy must leave the original as it was, byte for byte.
    EXPECT_EQ(readFile(video), original);
    EXPECT_THAT(result.sidecarReport.writtenURLs, UnorderedElementsAreArray(previewedWrites(preview)));
    EXPECT_THAT(result.sidecarReport.writtenURLs,
                UnorderedElementsAreArray({folder / "Heat (1995) (tagged).nfo", folder / "Heat (1995) (tagged).jpg",
                                           folder / "Heat (1995) (tagged)-poster.jpg"}));
    EXPECT_FALSE(fs::exists(folder / "movie.nfo"));
    EXPECT_EQ(attachmentNames(identify(copy)),
              (std::vector<std::string>{"cover.jpg", "kodi-metadata", "font.ttf", "small_cover.jpg"}));
    EXPECT_EQ(extractedAttachment(copy, "font.ttf"), testing::fontBytes());
    EXPECT_EQ(std::get<2>(reports.sidecarSteps().back()), 1.0);
}

TEST(TaggingServiceProgress, TheMKVWriteFillsItsShareOfTheScale) {
    const TagWriteOptions both = switches(true, true, true);
    const TagWriteOptions nfoOnly = switches(true, true, false);
    const TagWriteOptions artworkOnly = switches(true, false, true);
    const TagWriteOptions none = switches(true, false, false);
    // The MKV write gets 0.8 of the scale when only the written parts are checked, 0.94 when the
    // whole file is, and all of it when no sidecar is asked for. So 0.5 becomes 0.5 × 0.8 = 0.4 or
    // 0.5 × 0.94 = 0.47. Fractions outside 0 to 1 are clamped, and NaN counts as 0.
    const struct {
        WriteCheck check;
        TagWriteOptions options;
        double reported;
        double passedOn;
    } rows[] = {
        {WriteCheck::writtenParts, nfoOnly, 0.5, 0.4},
        {WriteCheck::wholeFile, nfoOnly, 0.5, 0.47},
        {WriteCheck::wholeFile, artworkOnly, 0.5, 0.47},
        {WriteCheck::writtenParts, none, 0.5, 0.5},
        {WriteCheck::wholeFile, none, 0.5, 0.5},
        {WriteCheck::wholeFile, both, 1.0, 0.94},
        {WriteCheck::wholeFile, both, std::numeric_limits<double>::quiet_NaN(), 0.0},
        {WriteCheck::wholeFile, none, 7.0, 1.0},
        {WriteCheck::wholeFile, none, -2.0, 0.0},
    };
    for (const auto& row : rows) {
        std::vector<TagWriteProgress> got;
        const auto relay = TaggingService::scaledInto([&](const TagWriteProgress& p) { got.push_back(p); },
                                                      TaggingService::mkvWriteShare(row.check, row.options));
        relay(TagWriteProgress(Stage::copyingFile(), 0.0, 5, 10));
        relay(TagWriteProgress(Stage::applyingPatches(), row.reported, std::nullopt, std::nullopt));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], TagWriteProgress(Stage::copyingFile(), 0.0, 5, 10)) << "stage and bytes pass as they are";
        EXPECT_EQ(got[1].stage(), Stage::applyingPatches());
        EXPECT_NEAR(got[1].fraction(), row.passedOn, 1e-12) << row.reported;
    }
    // With no callback to pass reports on to, the result is an empty function too, so a caller can
    // still test whether anyone is listening.
    EXPECT_FALSE(TaggingService::scaledInto({}, 0.5));
}

// One save per row, each file with its own folder: the sidecar step's reports and the MKV's share.
TEST(TaggingServiceProgress, TheSidecarStepFillsTheRestAndEndsAtOne) {
    using Steps = std::vector<std::tuple<std::int64_t, std::int64_t, double>>;
    const ScratchFolder scratch;
    const TaggingService service(scratch / "Journal", std::make_shared<LocalFileAccessGateway>());
    // For four files the remaining 0.06 is split into steps of 0.015, and file n is reported at
    // 0.94 + (n - 1) × 0.015, the third at 0.97. A closing report repeats the last count at 1.
    // With nothing to write a single 0 of 0 ends the scale, and with sidecars off the step reports
    // nothing, as the MKV had the whole scale.
    const struct {
        std::string name;
        TagWriteOptions options;
        WriteCheck check;
        bool foreignNFO;
        double mkvShare;
        Steps steps;
    } rows[] = {
        {"four files", switches(true, true, true), WriteCheck::wholeFile, false, 0.94,
         {{1, 4, 0.94}, {2, 4, 0.955}, {3, 4, 0.97}, {4, 4, 0.985}, {4, 4, 1.0}}},
        {"nothing to write", switches(true, true, false), WriteCheck::writtenParts, true, 0.8, {{0, 0, 1.0}}},
        {"sidecars off", switches(true, false, false), WriteCheck::wholeFile, false, 1.0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder per row keeps one save's sidecars from counting as existing files in the next.
        const fs::path video = scratch / row.name / "Heat (1995)" / "Heat (1995).mkv";
        makeSampleMKV(video, oldFilmNFO());
        // This text has neither a mark nor the bytes of the old attachment, so the NFO is left
        // alone and no file remains to be written.
        if (row.foreignNFO) scratch.write(row.name + "/Heat (1995)/movie.nfo", "<movie>someone else's</movie>\n");
        Reports reports;
        const auto result =
            service.execute(heat(), {.videoURL = video, .options = row.options, .check = row.check,
                                     .progress = reports.callback()});
        const Steps steps = reports.sidecarSteps();
        ASSERT_EQ(steps.size(), row.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(std::get<0>(steps[i]), std::get<0>(row.steps[i])) << i;
            EXPECT_EQ(std::get<1>(steps[i]), std::get<1>(row.steps[i])) << i;
            EXPECT_NEAR(std::get<2>(steps[i]), std::get<2>(row.steps[i]), 1e-12) << i;
        }
        if (!steps.empty()) {
            EXPECT_EQ(std::get<2>(steps.back()), 1.0) << "the scale ends at exactly 1";
        }
        // The MKV's reports end at its share and the sidecar step starts no lower, so the progress
        // shown does not run backwards.
        EXPECT_NEAR(reports.largestMKVFraction(), row.mkvShare, 1e-12);
        EXPECT_EQ(result.mkvResult.check, row.check);
    }
}

TEST_F(TaggingServiceTest, AFailedSidecarStopsTheRestAndNamesTheWrittenFile) {
    const MediaMetadata film = heat(false, true); // movie.nfo, poster.jpg, clearlogo.png
    const TagWriteOptions options = switches(true, true, true);
    // Made beforehand to learn the order and the bytes of the writes. The save plans from the same
    // metadata and options, so plan[1] is the write that will fail.
    const auto plan = service.sidecarWriter().planSidecars(film, video, options, std::nullopt);
    ASSERT_EQ(plan.size(), 3u);
    // Counts from 1: the first write goes through and the second fails, with the error of a full
    // disk as the expected text shows.
    gateway->failWrite(2);

    try {
        (void)service.execute(film, {.videoURL = video, .options = options, .check = WriteCheck::wholeFile});
        ADD_FAILURE() << "no error";
    } catch (const TagExecutionError& error) {
        const std::string reason = FileError::fromErrno("save", plan[1].url, ENOSPC).errorDescription();
        EXPECT_EQ(error, TagExecutionError::sidecarsStopped(video, reason));
        EXPECT_EQ(error.errorDescription(),
                  "Heat (1995).mkv has its new tags, but writing its sidecar files stopped: " + reason);
        EXPECT_STREQ(error.what(), error.errorDescription().c_str());
    }
    // The log holds attempts, so the failed second write appears in it; the third is missing
    // because the save stopped.
    EXPECT_THAT(gateway->changes(), ElementsAre("write " + plan[0].url.native(), "write " + plan[1].url.native()));
    EXPECT_EQ(readFile(plan[0].url), plan[0].data);
    EXPECT_FALSE(fs::exists(plan[1].url));
    EXPECT_FALSE(fs::exists(plan[2].url));
    // The MKV write is not undone.
    EXPECT_EQ(MatroskaParser::parse(video, ClusterScan::automatic).info->title, "Heat");
}

TEST_F(TaggingServiceTest, AnMKVFailureComesOutAsItWasAndTouchesNoSidecar) {
    const Bytes before = readFile(video);
    const TagWriteOptions options = switches(true, true, true);
    // HookStop is a type the service cannot know, so catching it here shows that a foreign
    // exception passes through without being wrapped.
    EXPECT_THROW((void)service.execute(heat(), {.videoURL = video,
                                                .options = options,
                                                .check = WriteCheck::wholeFile,
                                                .testStepHook = [](const WriteStepPoint&) { throw HookStop{}; }}),
                 HookStop);

    // After the first patch: the writer rolls the file back and says so; that error passes unchanged.
    try {
        (void)service.execute(heat(), video, options, std::nullopt, std::nullopt, WriteCheck::wholeFile, {},
                              [](const WriteFailureStage& stage) {
                                  if (stage.patch() != nullptr) throw std::runtime_error("disk pulled");
                              });
        ADD_FAILURE() << "no error";
    } catch (const MatroskaError& error) {
        EXPECT_EQ(error.kind(), MatroskaError::Kind::rolledBack);
    }
    // Checked after both failures: the bytes are the original ones, and the folder holds nothing
    // but the MKV, neither a sidecar nor a leftover working file.
    EXPECT_EQ(readFile(video), before);
    EXPECT_TRUE(gateway->changes().empty());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_THAT(names, ElementsAre("Heat (1995).mkv"));
}

// Another file moved over the video after it was read gets neither the tags
// nor, beside it, the sidecars of the file read: the save is refused before
// either, whether or not the MKV itself was to be written.
TEST_F(TaggingServiceTest, AFileReplacedSinceItWasReadGetsNothingOfTheFileRead) {
    const fs::path download = scratch / "Downloads" / "Heat (1995).mkv";
    for (const bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "tags and sidecars" : "sidecars only");
        makeSampleMKV(video, oldFilmNFO());
        const MatroskaFile known = MatroskaParser::parse(video, ClusterScan::automatic);
        // The replacement is made by the same helper from the same NFO and takes the same name, so
        // neither name nor attachment tells the two apart. The rename puts another file at the
        // path, and that is what the save must notice.
        makeSampleMKV(download, oldFilmNFO());
        fs::rename(download, video);
        const Bytes replacement = readFile(video);
        try {
            (void)service.execute(heat(), {.videoURL = video,
                                           .options = switches(embedded, true, true),
                                           .knownStructure = &known,
                                           .check = WriteCheck::wholeFile});
            ADD_FAILURE() << "no error";
        } catch (const MatroskaError& error) {
            EXPECT_EQ(error.kind(), MatroskaError::Kind::replacedSinceRead) << error.errorDescription();
        }
        EXPECT_EQ(readFile(video), replacement);
        EXPECT_TRUE(gateway->changes().empty());
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        EXPECT_THAT(names, ElementsAre("Heat (1995).mkv"));
    }
}

// The file is opened for its old attachment only when an NFO may be written
// beside a film or an episode and existing files are not simply overwritten.
TEST_F(TaggingServiceTest, TheOldAttachmentIsReadOnlyWhenItCanMatter) {
    TagWriteOptions overwrite = switches(true, true, true);
    overwrite.overwriteExistingSidecars = true;
    // Film metadata with only the kind changed, so the kind alone has to rule out the read.
    MediaMetadata extra = heat();
    extra.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    MediaMetadata alternateCut = heat();
    alternateCut.kind = MediaKind::tvAlternateCut("Extended");
    // No known structure is passed, so the old attachment can come only from the file itself. The
    // rows all embed tags, so the MKV writer starts and the hook gets called.
    const struct {
        std::string name;
        MediaMetadata metadata;
        TagWriteOptions options;
        bool read;
    } rows[] = {
        {"a film with NFO files", heat(), switches(true, true, true), true},
        {"an extra", extra, switches(true, true, true), false},
        {"an alternate cut", alternateCut, switches(true, true, true), false},
        {"overwriting", heat(), overwrite, false},
        {"NFO files off", heat(), switches(true, false, true), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::OpenWatch watch(video);
        // The hook stops the save as the MKV writer begins, before it opens the file.
        EXPECT_THROW((void)service.execute(row.metadata, {.videoURL = video,
                                                          .options = row.options,
                                                          .check = WriteCheck::wholeFile,
                                                          .testStepHook = [](const WriteStepPoint&) { throw HookStop{}; }}),
                     HookStop);
        // The hook has stopped the writer before its own open, so an open seen here comes from
        // reading the attachment.
        EXPECT_EQ(watch.opens() > 0, row.read);
    }
}

// Which bytes stand for the old attachment: the known structure's when they are
// in it or it still describes the file, else the file's as parsed again, else none.
TEST_F(TaggingServiceTest, TheKnownStructureIsTrustedOnlyWhileItDescribesTheFile) {
    const TagWriteOptions options = switches(false, true, false); // the MKV is only read
    const Bytes old = oldFilmNFO();
    // One byte short of what the file holds, so an NFO equal to it can be recognised only through
    // the bytes in the structure.
    const Bytes held = Bytes(old.begin(), old.end() - 1);
    // The old NFO with nine bytes added, an XML comment and a newline. Only the remade file holds
    // this content, so a structure parsed earlier cannot supply it.
    const Bytes remade = [] {
        Bytes bytes = oldFilmNFO();
        bytes.insert(bytes.end(), {'<', '!', '-', '-', 'x', '-', '-', '>', '\n'});
        return bytes;
    }();
    // Returns a reference into file, so the attachment can be changed in place. The search result
    // is used unchecked, so the file must have a kodi-metadata attachment, as the sample does.
    const auto kodiMetadata = [](MatroskaFile& file) -> MatroskaAttachment& {
        return *std::find_if(file.attachments.begin(), file.attachments.end(),
                             [](const MatroskaAttachment& a) { return a.fileName == "kodi-metadata"; });
    };
    // Moves the write time ahead, so the file no longer looks like the one the structure was read
    // from, while its bytes stay the same.
    const auto later = [this] { fs::last_write_time(video, fs::last_write_time(video) + std::chrono::seconds(2)); };
    const struct {
        std::string name;
        // A function and not a value, because each structure has to be read from the sample the
        // loop makes for its row; some also change the file afterwards.
        std::function<std::optional<MatroskaFile>()> known;
        Bytes besideNFO;
        bool replaced;
    } rows[] = {
        {"an unchanged structure", [&] { return MatroskaParser::parse(video, ClusterScan::automatic); }, old, true},
        {"no structure: the file is parsed", [] { return std::nullopt; }, old, true},
        {"bytes held in the structure, file changed since",
         [&] {
             MatroskaFile file = MatroskaParser::parse(video, ClusterScan::automatic);
             // The bytes now lie in the structure and differ from the file's, so a match shows
             // that held bytes are used even though the file has changed since. The size is set
             // with them so that the two agree.
             kodiMetadata(file).data = held;
             kodiMetadata(file).dataSize = static_cast<std::int64_t>(held.size());
             later();
             return file;
         },
         held, true},
        {"a structure not known to describe the file: the file is parsed again",
         [&] {
             MatroskaFile file = MatroskaParser::parse(video, ClusterScan::automatic);
             // With readNode cleared the structure can no longer be matched to the file. The MKV
             // is then made again with other bytes, and finding those proves a new parse.
             file.readNode.reset();
             makeSampleMKV(video, remade);
             return file;
         },
         remade, true},
        {"an attachment that cannot be read",
         [&] {
             MatroskaFile file = MatroskaParser::parse(video, ClusterScan::automatic);
             // Neither bytes nor a range remain, so nothing stands for the old attachment. The NFO
             // does equal the one in the file but is skipped all the same: failing to read must
             // not lead to overwriting.
             kodiMetadata(file).dataRange.reset();
             return file;
         },
         old, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeSampleMKV(video, old);
        testing::writeFile(folder / "movie.nfo", row.besideNFO);
        // Called after the sample and the NFO are written and before the save. The result is kept
        // in a local because execute is given a pointer to it.
        const std::optional<MatroskaFile> known = row.known();
        const auto result = service.execute(
            heat(), {.videoURL = video, .options = options, .knownStructure = known ? &*known : nullptr,
                     .check = WriteCheck::wholeFile});
        const auto& report = result.sidecarReport;
        // The bool compares as 1 or 0, so the NFO must be in exactly one of the two lists, and
        // there only once.
        EXPECT_EQ(std::count(report.writtenURLs.begin(), report.writtenURLs.end(), folder / "movie.nfo"), row.replaced);
        EXPECT_EQ(std::count(report.skippedExistingURLs.begin(), report.skippedExistingURLs.end(),
                             folder / "movie.nfo"),
                  !row.replaced);
    }
}

} // namespace
} // namespace tessary
