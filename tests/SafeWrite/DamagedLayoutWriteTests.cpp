#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Writes into files whose size fields a damage made untrue: a write either is
// refused before a byte changes or leaves every byte of audio and video as it was.
namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;
using JournalTestSupport::namesIn;
using JournalTestSupport::readFile;
using JournalTestSupport::writeFile;
using Json = nlohmann::json;
using Kind = MatroskaError::Kind;

MatroskaFile parsed(const fs::path& path) { return MatroskaParser::parse(path, ClusterScan::everyCluster); }

const EBMLElementHeader& first(const std::vector<EBMLElementHeader>& elements, std::uint32_t id) {
    const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
    if (found == elements.end()) throw std::runtime_error("no such element");
    return *found;
}

// The size field at the offset, of the given width, made to say the size;
// absent says the unknown size.
void setSize(Bytes& bytes, std::uint64_t sizeFieldOffset, int width, std::optional<std::uint64_t> size) {
    Bytes field(static_cast<std::size_t>(width), 0xFF);
    if (size) {
        field = EBMLCodec::encodeDataSize(*size, width);
    } else {
        field[0] = static_cast<std::uint8_t>(0xFF >> (width - 1));
    }
    std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sizeFieldOffset));
}

void setSize(const fs::path& path, const EBMLElementHeader& element, std::optional<std::uint64_t> size) {
    Bytes bytes = readFile(path);
    setSize(bytes, element.sizeFieldOffset(), element.sizeLength, size);
    writeFile(path, bytes);
}

// The bytes of the ranges, one after another.
Bytes bytesOf(const Bytes& file, const std::vector<ByteRange>& ranges) {
    Bytes out;
    for (const ByteRange& range : ranges) {
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(range.start),
                   file.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(range.end, file.size())));
    }
    return out;
}

class DamagedLayout : public ::testing::Test {
protected:
    fs::path copyOf(const fs::path& source, const std::string& name) {
        const fs::path path = folder / name;
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        return path;
    }

    MatroskaWriteResult write(const fs::path& url, const MediaMetadata& metadata,
                              WriteCheck check = WriteCheck::wholeFile, ClusterScan scan = ClusterScan::everyCluster,
                              const WriteFailureHook& hook = {}) {
        return writer.write(metadata, url, embedding(SaveMode::inPlace), std::nullopt, check, scan, std::nullopt, {},
                            hook);
    }

    // The write is refused before a byte changes, with the structure error
    // naming the element whose size the file contradicts.
    void expectRefused(const fs::path& path, const MediaMetadata& metadata, const std::string& detail) {
        const Bytes before = readFile(path);
        const auto error = ReaderTestSupport::errorOf([&] { (void)write(path, metadata); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::corruptedStructure) << error->technicalDetails();
        EXPECT_EQ(error->detail(), detail);
        EXPECT_TRUE(readFile(path) == before) << "the file changed";
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }

    std::vector<Bytes> tracksOf(const fs::path& path) {
        return InPlaceWriteSupport::extractTracks(path, InPlaceWriteSupport::identify(path), folder.path());
    }

    testing::ScratchFolder folder;
    fs::path journalFolder = folder / "Journal";
    JournalTestSupport::TestVolumes volumes;
    std::shared_ptr<const FileAccessGateway> gateway = std::make_shared<LocalFileAccessGateway>();
    MatroskaWriter writer{RollbackJournal(journalFolder, volumes), gateway};
};

// ---- The three damaged files of the report ----

TEST_F(DamagedLayout, RefusesAnAttachmentsElementClaimingToRunPastTheFile) {
    // Laid out like mkvmerge-full.mkv, with Attachments large enough for a 3-byte size field.
    const fs::path extra = folder / "notes.bin";
    writeFile(extra, JournalTestSupport::patterned(20'000, 9));
    const fs::path path = folder / "full.mkv";
    const auto made = ExternalTool::run("mkvmerge", {"--quiet", "-o", path.string(), "--attachment-name", "notes.bin",
                                                     "--attachment-mime-type", "application/octet-stream",
                                                     "--attach-file", extra.string(),
                                                     TestData::path("mkvmerge-full.mkv").string()});
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.errors;
    const MatroskaFile intact = parsed(path);
    const EBMLElementHeader attachments = first(intact.level1Elements, MatroskaID::attachments);
    const EBMLElementHeader chapters = first(intact.level1Elements, MatroskaID::chapters);
    ASSERT_EQ(attachments.sizeLength, 3);
    setSize(path, attachments, 2'097'150); // the bytes 3F FF FE

    // A save with a poster took this space for free and cut the file after it.
    expectRefused(path, film(),
                  "Attachments element at offset " + std::to_string(attachments.offset) + " claims to end at " +
                      std::to_string(attachments.dataOffset() + 2'097'150) + ", but its proven end is " +
                      std::to_string(chapters.offset));
}

TEST_F(DamagedLayout, RefusesATagsElementClaimingTheFirstCluster) {
    const fs::path path = copyOf(TestData::path("ffmpeg-cues.mkv"), "ffmpeg.mkv");
    const MatroskaFile intact = parsed(path);
    const EBMLElementHeader tags = first(intact.level1Elements, MatroskaID::tags);
    ASSERT_EQ(tags.sizeLength, 2);
    setSize(path, tags, 0x3FFE); // the bytes 7F FE
    // A save without artwork wrote the new Tags over the first Cluster.
    expectRefused(path, filmWithoutPictures(),
                  "Tags element at offset " + std::to_string(tags.offset) + " claims to end at " +
                      std::to_string(tags.dataOffset() + 0x3FFE) + ", but its proven end is " +
                      std::to_string(intact.clusterRanges.front().start));
}

TEST_F(DamagedLayout, RefusesAVoidClaimingTheFirstCluster) {
    const fs::path path = copyOf(TestData::path("mkvmerge-nocues.mkv"), "mkvmerge.mkv");
    const MatroskaFile intact = parsed(path);
    const auto& elements = intact.level1Elements;
    const auto cluster = std::find_if(elements.begin(), elements.end(),
                                      [](const auto& e) { return e.id == MatroskaID::cluster; });
    ASSERT_NE(cluster, elements.begin());
    const EBMLElementHeader voidElement = *(cluster - 1);
    ASSERT_EQ(voidElement.id, MatroskaID::void_);
    setSize(path, voidElement, 0x3FFE);
    // Its bytes were free space: the new Tags and Attachments went over the Cluster.
    expectRefused(path, filmWithoutPictures(),
                  "Void element at offset " + std::to_string(voidElement.offset) + " claims to end at " +
                      std::to_string(voidElement.dataOffset() + 0x3FFE) + ", but its proven end is " +
                      std::to_string(cluster->offset));
}

// ---- One damaged size at a time ----

enum class Damage { larger, smaller, unknown, pastTheEnd, swallowsTheNext };

const char* nameOf(Damage damage) {
    switch (damage) {
    case Damage::larger: return "larger";
    case Damage::smaller: return "smaller";
    case Damage::unknown: return "unknown";
    case Damage::pastTheEnd: return "past the end";
    case Damage::swallowsTheNext: return "swallows the next";
    }
    return "";
}

// The size the damage gives the element at that position of the walk; absent
// for the unknown size, nothing when its size field is too narrow for it.
std::optional<std::optional<std::uint64_t>> damagedSize(const MatroskaFile& file, std::size_t index, Damage damage) {
    const EBMLElementHeader& element = file.level1Elements[index];
    const std::uint64_t size = *element.dataSize;
    const std::uint64_t widest = EBMLCodec::maxDataSize(element.sizeLength);
    std::uint64_t wanted = 0;
    switch (damage) {
    case Damage::unknown: return std::optional<std::uint64_t>();
    case Damage::smaller: wanted = size / 2; break;
    case Damage::larger: wanted = std::min(widest, size + (file.segment.endOffset - element.endOffset) / 2 + 1); break;
    case Damage::pastTheEnd: wanted = file.fileSize - element.dataOffset() + 100; break;
    case Damage::swallowsTheNext:
        if (index + 1 == file.level1Elements.size()) return std::nullopt;
        wanted = size + file.level1Elements[index + 1].totalSize();
        break;
    }
    if (wanted == size || wanted > widest) return std::nullopt;
    return std::optional(wanted);
}

// Each top-level element of three real files made larger (into what follows),
// smaller, of unknown size, past the end of the file, and exactly large enough to
// swallow the next element. Every write either is refused before a byte changes
// or leaves every byte of every Cluster where it was, as mkvextract sees it too.
TEST_F(DamagedLayout, NeverWritesOverAudioOrVideo) {
    const MediaMetadata metadata = filmWithoutPictures();
    std::map<std::string, int> outcomes;
    for (const char* name : {"ffmpeg-cues.mkv", "mkvmerge-full.mkv", "mkvmerge-nocues.mkv"}) {
        const MatroskaFile intact = parsed(TestData::path(name));
        const Bytes original = TestData::read(name);
        const Json identified = InPlaceWriteSupport::identify(TestData::path(name));
        const auto tracks = [&](const fs::path& path) {
            return InPlaceWriteSupport::extractTracks(path, identified, folder.path());
        };
        const std::vector<Bytes> intactTracks = tracks(TestData::path(name));
        for (std::size_t index = 0; index < intact.level1Elements.size(); ++index) {
            const EBMLElementHeader& element = intact.level1Elements[index];
            for (const Damage damage :
                 {Damage::larger, Damage::smaller, Damage::unknown, Damage::pastTheEnd, Damage::swallowsTheNext}) {
                const auto size = damagedSize(intact, index, damage);
                if (!size) continue;
                const std::string label = std::string(name) + ", element " + std::to_string(index) + " at " +
                                          std::to_string(element.offset) + ", " + nameOf(damage);
                SCOPED_TRACE(label);
                Bytes damaged = original;
                setSize(damaged, element.sizeFieldOffset(), element.sizeLength, *size);
                const fs::path path = folder / "damaged.mkv";
                writeFile(path, damaged);

                const WriteCheck check = index % 2 == 0 ? WriteCheck::wholeFile : WriteCheck::writtenParts;
                try {
                    (void)write(path, metadata, check);
                } catch (const MatroskaError& error) {
                    // Refused up front, never after a change had to be undone.
                    EXPECT_TRUE(error.kind() == Kind::corruptedStructure || error.kind() == Kind::safetyViolation ||
                                error.kind() == Kind::encodingError)
                        << error.technicalDetails();
                    EXPECT_TRUE(readFile(path) == damaged) << "the file changed";
                    EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
                    ++outcomes["refused"];
                    continue;
                }
                const Bytes written = readFile(path);
                EXPECT_TRUE(bytesOf(written, intact.clusterRanges) == bytesOf(damaged, intact.clusterRanges))
                    << "cluster bytes changed";
                // As mkvextract reads the file: the frames of the intact file, or
                // where the damage itself hides some, those of the damaged one.
                const std::vector<Bytes> writtenTracks = tracks(path);
                if (writtenTracks != intactTracks) {
                    writeFile(folder / "before.mkv", damaged);
                    EXPECT_EQ(writtenTracks, tracks(folder / "before.mkv")) << "mkvextract reads other frames";
                }
                ++outcomes["written"];
            }
        }
    }
    // Both outcomes occur: some damage leaves the layout provable.
    EXPECT_GT(outcomes["refused"], 0);
    EXPECT_GT(outcomes["written"], 0);
}

// ---- A file cut short ----

TEST_F(DamagedLayout, RefusesAFileCutShortUpFront) {
    for (const char* name : {"mkvmerge-full.mkv", "ffmpeg-cues.mkv"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder / "cut.mkv";
        Bytes bytes = TestData::read(name);
        bytes.resize(bytes.size() - 1'500);
        writeFile(path, bytes);
        // The last Cluster now runs past the end: an element appended there would
        // land inside it, so the write could never be verified.
        const MatroskaFile cut = parsed(path);
        const EBMLElementHeader& last = cut.level1Elements.back();
        ASSERT_EQ(last.id, MatroskaID::cluster);
        expectRefused(path, film(),
                      "Cluster element at offset " + std::to_string(last.offset) + " claims to end at " +
                          std::to_string(last.dataOffset() + *last.dataSize) + ", but the file ends at " +
                          std::to_string(bytes.size()));
    }
}

// ---- Chapters whose sizes run past their parent ----

W::Node atom(std::uint64_t uid, std::uint64_t start, std::vector<W::Node> more = {}) {
    std::vector<W::Node> children{W::uintElement(ID::chapterUID, uid), W::uintElement(ID::chapterTimeStart, start)};
    children.insert(children.end(), more.begin(), more.end());
    return W::master(ID::chapterAtom, children);
}

// An element kept as read whose size runs past its parent swallowed whatever a
// write put after it, and verification rolled every such write back. (Chapters
// holding chapters are never edited, so the kept elements are the atoms' and the
// editions' other children.)
TEST_F(DamagedLayout, WritesChaptersWhoseSizeRunsPastTheirParent) {
    constexpr std::uint32_t chapterFlagEnabled = 0x4598;
    const std::uint64_t second = 1'000'000'000;
    MediaMetadata rename = filmWithoutPictures();
    rename.chapterImport.reset();
    rename.chapterNameEdits = std::map<std::int64_t, std::string>{{0, "Renamed"}};
    struct Row {
        std::string name;
        W::Node edition;
        MediaMetadata metadata;
        std::vector<std::string> names; // the chapters read back
    };
    const std::vector<Row> rows{
        {"a flag past its atom, which gets its first name",
         W::master(ID::editionEntry,
                   {atom(1, 0, {W::uintElement(chapterFlagEnabled, 1).sized(2).declaring(300)}),
                    atom(3, second, {W::master(ID::chapterDisplay, {W::stringElement(ID::chapString, "Later")})})}),
         rename,
         {"Renamed", "Later"}},
        {"an edition flag past its edition, before imported chapters",
         W::master(ID::editionEntry, {W::uintElement(ID::editionUID, 9),
                                      W::uintElement(ID::editionFlagDefault, 1).sized(2).declaring(300), atom(1, 0)}),
         filmWithoutPictures(),
         {"Opening", "Middle"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = folder / "chapters.mkv";
        W::writeFile(path, {W::ebmlHeader(),
                            W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info")}), W::voidElement(300),
                                             info("Old").labelled("info"), pcmTracks(),
                                             W::master(ID::chapters, {row.edition})},
                                            clusters()))});
        const MatroskaFile before = parsed(path);
        const Bytes clustersBefore = bytesOf(readFile(path), before.clusterRanges);

        const MatroskaWriteResult result = write(path, row.metadata);
        std::vector<std::string> names;
        for (const ChapterAtom& read : result.parsedAfterWrite->chapters.editions.at(0).atoms) {
            names.push_back(read.name.value_or("-"));
        }
        EXPECT_EQ(names, row.names);
        EXPECT_TRUE(InPlaceWriteSupport::opensCleanly(InPlaceWriteSupport::identify(path)));
        EXPECT_TRUE(bytesOf(readFile(path), result.parsedAfterWrite->clusterRanges) == clustersBefore);
    }
}

// ---- Files read through their index ----

// SeekHead, Void, Info, Tracks, Cluster, Tags, Cluster, Cluster, Cues: the index
// lists an element that lies between the Clusters, so the walk cannot jump them.
std::vector<W::Node> tagsBetweenClusters(const std::map<std::string, std::uint64_t>& positions) {
    std::vector<W::Node> points;
    const std::vector<W::Node> clusterNodes = clusters();
    for (std::size_t i = 0; i < clusterNodes.size(); ++i) {
        const auto found = positions.find("cluster" + std::to_string(i));
        points.push_back(W::master(
            ID::cuePoint, {W::uintElement(ID::cueTime, i * 375),
                           W::master(ID::cueTrackPositions,
                                     {W::uintElement(ID::cueTrack, 1),
                                      W::uintElement(ID::cueClusterPosition,
                                                     found == positions.end() ? 0 : found->second, 8)})}));
    }
    const W::Node tags = W::master(
        ID::tags, {W::master(ID::tag, {W::master(ID::targets, {W::uintElement(ID::targetTypeValue, 50)}),
                                       W::master(ID::simpleTag, {W::stringElement(ID::tagName, "TITLE"),
                                                                 W::stringElement(ID::tagString, "Old")})})});
    return {W::ebmlHeader(),
            W::segment({W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tracks, "tracks"),
                                                 W::seek(ID::tags, "tags"), W::seek(ID::cues, "cues")}),
                        W::voidElement(200), info("Old").labelled("info"), pcmTracks().labelled("tracks"),
                        clusterNodes[0].labelled("cluster0"), tags.labelled("tags"),
                        clusterNodes[1].labelled("cluster1"), clusterNodes[2].labelled("cluster2"),
                        W::master(ID::cues, points).labelled("cues")})
                .labelled("segment")};
}

fs::path writeTagsBetweenClusters(const fs::path& path) {
    const W::Layout draft = W::layout(tagsBetweenClusters({}));
    std::map<std::string, std::uint64_t> positions;
    for (const auto& [label, placement] : draft.placements) {
        positions[label] = placement.offset - draft.at("segment").dataOffset;
    }
    W::writeFile(path, tagsBetweenClusters(positions));
    return path;
}

// Moving the Tags out from between the Clusters let the verification's parse jump
// over all of them, and the write was rolled back every time.
TEST_F(DamagedLayout, WritesAFileReadThroughItsIndex) {
    const fs::path source = writeTagsBetweenClusters(folder / "indexed.mkv");
    const std::vector<Bytes> tracksBefore = tracksOf(source);
    ASSERT_FALSE(tracksBefore.empty());

    MediaMetadata metadata = filmWithoutPictures();
    metadata.chapterImport.reset();
    for (const WriteCheck check : {WriteCheck::writtenParts, WriteCheck::wholeFile}) {
        SCOPED_TRACE(std::string(rawValue(check)));
        const fs::path path = copyOf(source, "copy.mkv");
        const MatroskaWriteResult result = write(path, metadata, check, ClusterScan::fromCues);
        EXPECT_EQ(result.parsedAfterWrite->clusterRanges.size(), 3u);
        const Json identified = InPlaceWriteSupport::identify(path);
        EXPECT_TRUE(InPlaceWriteSupport::opensCleanly(identified));
        EXPECT_EQ(identified["container"]["properties"].value("title", ""), "The Matrix (Director's Cut)");
        EXPECT_EQ(tracksOf(path), tracksBefore) << "audio changed";
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }
}

// The same check still catches a Cluster that really changed.
TEST_F(DamagedLayout, StillRollsBackAChangedClusterOfAFileReadThroughItsIndex) {
    const fs::path source = writeTagsBetweenClusters(folder / "indexed.mkv");
    const MatroskaFile before = parsed(source);
    MediaMetadata metadata = filmWithoutPictures();
    metadata.chapterImport.reset();
    struct Row {
        std::string name;
        WriteCheck check;
        std::uint64_t offset; // the byte the hook changes
        std::string detail;   // how the rollback's detail begins
    };
    const EBMLElementHeader& lastCluster = before.level1Elements[before.level1Elements.size() - 2];
    const std::vector<Row> rows{
        {"a Cluster's size", WriteCheck::writtenParts, lastCluster.sizeFieldOffset() + lastCluster.sizeLength - 1,
         "Cluster layout changed after write"},
        {"a byte of audio", WriteCheck::wholeFile, before.clusterRanges[1].start + 40, "Cluster SHA-256 mismatch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = copyOf(source, "copy.mkv");
        const Bytes original = readFile(path);
        const auto error = ReaderTestSupport::errorOf([&] {
            (void)write(path, metadata, row.check, ClusterScan::fromCues, [&](const WriteFailureStage& stage) {
                if (!stage.isBeforeVerification()) return;
                Bytes bytes = readFile(path);
                bytes[row.offset] ^= 0x01;
                writeFile(path, bytes);
            });
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::rolledBack);
        EXPECT_TRUE(error->detail().starts_with(row.detail)) << error->detail();
    }
}

// ---- Bytes after the Segment ----

TEST_F(DamagedLayout, SaysThatTheBytesAfterTheSegmentStandInTheWay) {
    const fs::path path = folder / "trailing.mkv";
    const W::Node segment = W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info")}), W::voidElement(500),
                                             info("Old").labelled("info"), pcmTracks()},
                                            clusters()));
    const Bytes trailing = W::build({W::ebmlHeader(), W::segment({info("Second")})});
    W::writeFile(path, {W::ebmlHeader(), segment, W::raw(trailing)});
    const Bytes before = readFile(path);
    const auto error = ReaderTestSupport::errorOf([&] { (void)write(path, film()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::safetyViolation);
    EXPECT_TRUE(error->errorDescription().starts_with(
        "Writing was stopped to protect the bytes after the file's Segment: the new metadata needs more room than "
        "the Segment has. (Write patch "))
        << error->errorDescription();
    EXPECT_TRUE(readFile(path) == before);

    // The same bytes added by another program after the file was read, in
    // place or for a new copy: the file is still being written, and no copy is
    // made of it.
    for (const SaveMode mode : {SaveMode::inPlace, SaveMode::newCopy}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        const fs::path grown = folder / "grown.mkv";
        W::writeFile(grown, {W::ebmlHeader(), segment});
        const MatroskaFile read = parsed(grown);
        Bytes bytes = readFile(grown);
        bytes.insert(bytes.end(), trailing.begin(), trailing.end());
        writeFile(grown, bytes);
        const auto refused = ReaderTestSupport::errorOf([&] {
            (void)writer.write(film(), {.url = grown,
                                        .options = embedding(mode),
                                        .copyDestinationURL = folder / "grown copy.mkv",
                                        .check = WriteCheck::wholeFile,
                                        .clusterScan = ClusterScan::everyCluster,
                                        .knownStructure = &read});
        });
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->errorDescription(),
                  "This file is still being written by another program, so Tessary didn't write to it. Add it to the list "
                  "again once it is complete. (Its "
                  "length changed from " +
                      std::to_string(read.fileSize) + " to " + std::to_string(bytes.size()) +
                      " bytes since it was read)");
        EXPECT_EQ(refused->kind(), Kind::stillBeingWritten);
        EXPECT_TRUE(readFile(grown) == bytes);
        EXPECT_FALSE(fs::exists(folder / "grown copy.mkv"));
        EXPECT_EQ(namesIn(journalFolder), std::vector<std::string>{});
    }
}

} // namespace
} // namespace tessary
