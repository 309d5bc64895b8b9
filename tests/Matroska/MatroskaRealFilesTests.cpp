/*
 * Checks the parser on real sample files against evidence it did not produce itself. identify gets
 * mkvmerge's JSON description of a sample, and userTagCount and trackType restate the parser's
 * result in that tool's terms, so that both sides count and name the same things. Further tests
 * compare a full walk over the Clusters with a jump by the Cues, and check known keyframe times
 * and the first and last bytes of a cover picture. The last test makes its own input: mkvmerge
 * writes a small file and its chapters are then multiplied by splicing. The tests that use
 * mkvmerge fail when it cannot be run.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/ExternalTool.hpp"
#include "support/MatroskaSplice.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace tessary {
namespace {

using Json = nlohmann::json;
namespace W = EBMLTestWriter;
using TrackKind = MatroskaTrackSummary::TrackKind;

using TestData::realFiles;

// What an independent reader makes of the file.
Json identify(const std::filesystem::path& path) {
    const auto result = ExternalTool::run("mkvmerge", {"-J", path.string()});
    // A failed run gives a null JSON value, which is not an object, so the caller's single check
    // on the result catches it.
    if (result.exitStatus != 0) return {};
    // With false as the last argument, output that is not JSON gives a discarded value instead of
    // an exception. is_object() is false for that too, as it is for the null above.
    return Json::parse(result.output, nullptr, false);
}

// The SimpleTags of a tag as the independent reader counts them: top-level ones
// only, without the statistics a muxer writes for itself (those it lists in
// _STATISTICS_TAGS, and the _STATISTICS_ bookkeeping).
std::size_t userTagCount(const MatroskaTag& tag) {
    // The names are gathered in a pass of their own, because _STATISTICS_TAGS may stand after the
    // tags it lists. With the value "BPS DURATION", a tag holding BPS, DURATION, _STATISTICS_TAGS
    // and TITLE counts as 1.
    std::set<std::string> statistics;
    for (const auto& simple : tag.simpleTags) {
        if (simple.name != "_STATISTICS_TAGS" || !simple.stringValue) continue;
        std::istringstream names(*simple.stringValue);
        for (std::string name; names >> name;) statistics.insert(name);
    }
    std::size_t count = 0;
    for (const auto& simple : tag.simpleTags) {
        if (statistics.contains(simple.name)) continue;
        // The bookkeeping names are left out only if a list of statistics was found. Without one,
        // a SimpleTag whose name begins this way is counted like any other.
        if (!statistics.empty() && simple.name.starts_with("_STATISTICS_")) continue;
        ++count;
    }
    return count;
}

// These words must match the "type" values in mkvmerge's JSON exactly, hence the plural
// "subtitles". The switch has no default, so a compiler that checks enum switches can report a
// kind added later.
std::string trackType(TrackKind kind) {
    switch (kind) {
    case TrackKind::video: return "video";
    case TrackKind::audio: return "audio";
    case TrackKind::subtitle: return "subtitles";
    case TrackKind::other: return "other";
    }
    return {};
}

TEST(MatroskaRealFiles, AgreeWithAnIndependentReader) {
    for (const char* name : realFiles) {
        SCOPED_TRACE(name);
        const auto path = TestData::path(name);
        const Json expected = identify(path);
        // An assertion that fails here leaves the whole test, not just this sample. The lines
        // below index into the JSON and need the object to be there.
        ASSERT_TRUE(expected.is_object() && expected.contains("tracks"))
            << "mkvmerge (mkvtoolnix) is needed: run scripts/setup";
        const MatroskaFile file = MatroskaParser::parse(path, ClusterScan::everyCluster);
        const Json& container = expected["container"]["properties"];

        EXPECT_EQ(file.ebmlHeader.docType, std::string(name).ends_with(".webm") ? "webm" : "matroska");
        ASSERT_TRUE(file.info.has_value());
        // A missing title has to come out as no value. An empty string would not compare equal to
        // nullopt.
        EXPECT_EQ(file.info->title, container.contains("title")
                                        ? std::optional<std::string>(container["title"].get<std::string>())
                                        : std::nullopt);
        if (container.contains("duration")) {
            ASSERT_TRUE(file.info->durationSeconds.has_value());
            // The parser gives seconds and the tool nanoseconds, so 2.0 becomes 2'000'000'000. The
            // tolerance of 1e6 is one millisecond, which allows for rounding on either side.
            EXPECT_NEAR(*file.info->durationSeconds * 1e9, container["duration"].get<double>(), 1e6);
        }
        EXPECT_EQ(file.info->muxingApp, container["muxing_application"].get<std::string>());
        EXPECT_EQ(file.info->writingApp, container["writing_application"].get<std::string>());

        const Json& tracks = expected["tracks"];
        // The sizes are asserted before the loop indexes both lists with the same i. Comparing by
        // position also checks that the parser keeps the order of the tracks.
        ASSERT_EQ(file.tracks.size(), tracks.size());
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const MatroskaTrackSummary& track = file.tracks[i];
            const Json& properties = tracks[i]["properties"];
            EXPECT_EQ(trackType(track.kind), tracks[i]["type"].get<std::string>());
            EXPECT_EQ(track.number, properties["number"].get<std::uint64_t>());
            EXPECT_EQ(track.uid, properties["uid"].get<std::uint64_t>());
            EXPECT_EQ(track.codecID, properties["codec_id"].get<std::string>());
            EXPECT_EQ(track.name, properties.contains("track_name")
                                      ? std::optional<std::string>(properties["track_name"].get<std::string>())
                                      : std::nullopt);
            // LanguageBCP47 wins over Language; a track without either is English by default.
            const std::string language = properties.value("language_ietf", properties.value("language", "eng"));
            EXPECT_EQ(track.language.value_or("eng"), language);
            if (properties.contains("pixel_dimensions")) {
                // A dimension that is absent is written as 0, so a lost width shows up as a
                // readable mismatch such as "0x1080" instead of an access to an empty optional.
                EXPECT_EQ(std::to_string(track.pixelWidth.value_or(0)) + "x" +
                              std::to_string(track.pixelHeight.value_or(0)),
                          properties["pixel_dimensions"].get<std::string>());
            }
            if (properties.contains("audio_channels")) {
                // Channels defaults to 1 when the element is left out.
                EXPECT_EQ(track.channels.value_or(1), properties["audio_channels"].get<std::uint64_t>());
            }
        }

        std::int64_t chapterCount = 0;
        for (const Json& chapters : expected["chapters"]) chapterCount += chapters["num_entries"].get<std::int64_t>();
        EXPECT_EQ(file.chapters.count, chapterCount);

        // The file's own tags, then each track's.
        std::size_t globalTags = 0;
        std::map<std::uint64_t, std::size_t> trackTags;
        for (const MatroskaTag& tag : file.tags) {
            if (tag.targets.trackUIDs.empty()) globalTags += userTagCount(tag);
            // A tag that names two tracks is counted in full for both of them, and one that names
            // no track goes to the file's own total above.
            for (std::uint64_t uid : tag.targets.trackUIDs) trackTags[uid] += userTagCount(tag);
        }
        std::size_t expectedGlobal = 0;
        for (const Json& tags : expected["global_tags"]) expectedGlobal += tags["num_entries"].get<std::size_t>();
        EXPECT_EQ(globalTags, expectedGlobal);
        std::map<std::uint64_t, std::size_t> expectedTrackTags;
        for (const Json& tags : expected["track_tags"]) {
            // The tool names a track by its position from 0 and the parser's tags name it by UID.
            // The position is turned into the UID here so that both maps have the same keys. at()
            // throws if the position is out of range.
            expectedTrackTags[file.tracks.at(tags["track_id"].get<std::size_t>()).uid] +=
                tags["num_entries"].get<std::size_t>();
        }
        EXPECT_EQ(trackTags, expectedTrackTags);

        // The key may be left out of the JSON, and an empty array then makes the size check below
        // expect no attachments.
        const Json attachments = expected.value("attachments", Json::array());
        ASSERT_EQ(file.attachments.size(), attachments.size());
        for (std::size_t i = 0; i < attachments.size(); ++i) {
            const MatroskaAttachment& attachment = file.attachments[i];
            EXPECT_EQ(attachment.fileName, attachments[i]["file_name"].get<std::string>());
            EXPECT_EQ(attachment.mimeType, attachments[i]["content_type"].get<std::string>());
            EXPECT_EQ(attachment.description, attachments[i]["description"].get<std::string>());
            EXPECT_EQ(attachment.uid, attachments[i]["properties"]["uid"].get<std::uint64_t>());
            EXPECT_EQ(attachment.dataSize, attachments[i]["size"].get<std::int64_t>());
            // The parse only notes where the data lies, so reading it here confirms that the noted
            // range can really be fetched in full.
            EXPECT_EQ(MatroskaParser::readAttachmentData(attachment, path).size(),
                      static_cast<std::size_t>(attachment.dataSize));
        }
    }
}

TEST(MatroskaRealFiles, JumpingOverClustersCoversTheSameBytes) {
    int filesJumped = 0;
    for (const char* name : realFiles) {
        SCOPED_TRACE(name);
        const auto path = TestData::path(name);
        const MatroskaFile walked = MatroskaParser::parse(path, ClusterScan::everyCluster);
        const MatroskaFile jumped = MatroskaParser::parse(path, ClusterScan::fromCues);
        EXPECT_FALSE(walked.clusterRanges.empty());
        // The two scans cut the same bytes into different pieces, so the ranges are merged before
        // comparing: [a, b) and [b, c) on one side equal [a, c) on the other.
        EXPECT_EQ(FileRanges::merged(jumped.clusterRanges), FileRanges::merged(walked.clusterRanges));
        EXPECT_EQ(walked.segment.endOffset, walked.fileSize) << "every sample ends with its Segment";
        EXPECT_EQ(jumped.tracks, walked.tracks);
        EXPECT_EQ(jumped.cuesElements, walked.cuesElements);
        // A jump still reports two ranges, the first Cluster stretched up to the last one and the
        // last one itself. Only with more than two Clusters can the jumped list be shorter.
        if (!walked.cuesElements.empty() && walked.clusterRanges.size() > 2) {
            EXPECT_LT(jumped.clusterRanges.size(), walked.clusterRanges.size());
            ++filesJumped;
        }
    }
    // Without this count the test would also pass if no sample were ever jumped over.
    EXPECT_GE(filesJumped, 3);
}

TEST(MatroskaRealFiles, ReadsTheCuedKeyframesAndTheCover) {
    // The times are in nanoseconds. Five frames of a tenth of a second make 500'000'000 between
    // keyframes.
    const auto cues = MatroskaParser::parse(TestData::path("ffmpeg-cues.mkv"), ClusterScan::everyCluster);
    // Ten frames a second with a keyframe every fifth.
    EXPECT_EQ(MatroskaParser::readVideoKeyframeTimes(cues),
              (std::vector<std::uint64_t>{0, 500'000'000, 1'000'000'000, 1'500'000'000}));
    const auto stream = MatroskaParser::parse(TestData::path("ffmpeg-stream.mkv"), ClusterScan::everyCluster);
    EXPECT_TRUE(MatroskaParser::readVideoKeyframeTimes(stream).empty()) << "written without Cues";
    EXPECT_FALSE(stream.segment.dataSize.has_value());

    const auto full = MatroskaParser::parse(TestData::path("mkvmerge-full.mkv"), ClusterScan::everyCluster);
    ASSERT_EQ(full.attachments.size(), 1U);
    const Bytes cover = MatroskaParser::readAttachmentData(full.attachments[0], full.url);
    // At least four bytes are needed for the two pairs below to be separate, and size() - 2 would
    // wrap around on an empty result. A JPEG begins with FF D8 and ends with FF D9.
    ASSERT_GE(cover.size(), 4U);
    EXPECT_EQ(cover[0], 0xFF);
    EXPECT_EQ(cover[1], 0xD8) << "a JPEG";
    EXPECT_EQ(cover[cover.size() - 2], 0xFF);
    EXPECT_EQ(cover[cover.size() - 1], 0xD9);
    EXPECT_TRUE(MatroskaParser::isUnchanged(full, TestData::path("mkvmerge-full.mkv")));
}

// A simple chapter file of the given number of chapters a second apart, named "Chapter N".
void writeSimpleChapters(const std::filesystem::path& path, int count) {
    std::ofstream out(path);
    for (int n = 1; n <= count; ++n) {
        // The chapter number doubles as its start in seconds: 61 gives 1 second, 1 minute and 0
        // hours, written as 00:01:01.000.
        const int seconds = n % 60, minutes = n / 60 % 60, hours = n / 3600;
        char line[96];
        std::snprintf(line, sizeof line, "CHAPTER%02d=%02d:%02d:%02d.000\nCHAPTER%02dNAME=Chapter %d\n", n, hours,
                      minutes, seconds, n, n);
        out << line;
    }
}

// Far more chapters than a film has, as mkvmerge writes them, are read.
// mkvmerge writes a few (it takes minutes for a hundred thousand), and its atoms
// are repeated in its own file up to the count.
TEST(MatroskaRealFiles, ReadsMoreChaptersThanAnyFilmHas) {
    // The count must not be a multiple of the 50 chapters that are repeated, or the expected last
    // title below would be "Chapter 0", which does not exist.
    constexpr std::size_t count = 160'003;
    const testing::ScratchFolder folder(testing::ScratchFolder::Backing::memory);
    writeSimpleChapters(folder / "chapters.txt", 50);
    const auto made = ExternalTool::run("mkvmerge", {"-q", "-o", (folder / "few.mkv").string(), "--chapters",
                                                     (folder / "chapters.txt").string(),
                                                     TestData::path("chapters-none.mkv").string()});
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.errors;
    const MatroskaFile few = MatroskaParser::parse(folder / "few.mkv", ClusterScan::everyCluster);
    ASSERT_EQ(few.chapters.editions.size(), 1U);
    const ChapterEdition& edition = few.chapters.editions[0];
    ASSERT_EQ(edition.atoms.size(), 50U);

    std::vector<W::Bytes> atoms;
    for (const ChapterAtom& atom : edition.atoms) {
        // originalPayload holds the atom without its own header, so an ID and size are put around
        // it again to get an element that can be copied.
        atoms.push_back(W::build({W::element(MatroskaID::chapterAtom, *atom.originalPayload)}));
    }
    // Made in place: growing it costs more than the parse on a sanitizer build.
    std::size_t length = 0;
    // The sum has to cover just what the two copying loops below append, or the reserved space
    // would not be enough and the buffer would grow after all.
    for (const Bytes& other : edition.otherChildren) length += other.size();
    for (std::size_t n = 0; n < count; ++n) length += atoms[n % atoms.size()].size();
    W::Bytes children;
    children.reserve(length);
    for (const Bytes& other : edition.otherChildren) children.insert(children.end(), other.begin(), other.end());
    for (std::size_t n = 0; n < count; ++n) {
        const W::Bytes& atom = atoms[n % atoms.size()];
        children.insert(children.end(), atom.begin(), atom.end());
    }
    MatroskaSplice::replaceTopLevelElement(
        folder / "few.mkv", folder / "many.mkv", MatroskaID::chapters,
        W::build({W::master(MatroskaID::editionEntry, {W::raw(std::move(children))})}));

    const MatroskaFile many = MatroskaParser::parse(folder / "many.mkv", ClusterScan::everyCluster);
    EXPECT_EQ(many.chapters.count, static_cast<std::int64_t>(count));
    ASSERT_EQ(many.chapters.titles.size(), count);
    // The last copy has index 160'002, which is 2 modulo 50 and so the third atom. 160'003 modulo
    // 50 gives the same 3 for the title "Chapter 3".
    EXPECT_EQ(many.chapters.titles.back(), "Chapter " + std::to_string(count % atoms.size()));
    ASSERT_EQ(many.chapters.editions.size(), 1U);
    EXPECT_EQ(many.chapters.editions[0].atoms.size(), count);
}

} // namespace
} // namespace tessary
