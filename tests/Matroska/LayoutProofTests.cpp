#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/LayoutProof.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/WriteDriverSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace WriteDriverSupport;

using TestData::realFiles;

std::vector<std::uint64_t> endsOf(const MatroskaFile& file) {
    std::vector<std::uint64_t> ends;
    for (const EBMLElementHeader& element : file.level1Elements) ends.push_back(element.endOffset);
    return ends;
}

// What muxers write is proven as the walk found it, whether it walked the
// Clusters one by one or jumped over them with the Cues.
TEST(LayoutProof, ProvesTheFilesOfOtherMuxers) {
    for (const char* name : realFiles) {
        for (const ClusterScan scan : {ClusterScan::everyCluster, ClusterScan::fromCues}) {
            SCOPED_TRACE(std::string(name) + " " + std::string(rawValue(scan)));
            const MatroskaFile file = MatroskaParser::parse(TestData::path(name), scan);
            const LayoutProof proof = LayoutProof::establish(file);
            EXPECT_EQ(proof.faults, std::vector<LayoutFault>{});
            EXPECT_EQ(proof.provenEnds, endsOf(file));
            EXPECT_EQ(proof.firstCluster, file.clusterRanges.front().start);
            EXPECT_EQ(proof.clusterData, FileRanges::merged(file.clusterRanges));
        }
    }
}

// SeekHead, Void, Info, Tracks, Tags, Void, three Clusters, every size field 4
// bytes wide, then the padding in zero bytes; the labelled element declares the
// size given.
std::vector<W::Node> laidOut(const std::string& damaged = "", std::uint64_t size = 0, std::size_t padding = 0) {
    const auto sized = [&](const W::Node& node, const std::string& label) {
        const W::Node wide = node.sized(4).labelled(label);
        return label == damaged ? wide.declaring(size) : wide;
    };
    const std::vector<W::Node> clusterNodes = clusters();
    return {W::ebmlHeader(),
            W::segment({sized(W::master(ID::seekHead, {W::seek(ID::info, "info"), W::seek(ID::tracks, "tracks"),
                                                       W::seek(ID::tags, "tags")}),
                              "seekHead"),
                        sized(W::voidElement(200), "void"), sized(info("Old"), "info"), sized(pcmTracks(), "tracks"),
                        sized(W::master(ID::tags, {W::master(ID::tag, {W::master(ID::targets, {})})}), "tags"),
                        sized(W::voidElement(100), "gap"), sized(clusterNodes[0], "first"),
                        sized(clusterNodes[1], "second"), sized(clusterNodes[2], "last"), W::raw(Bytes(padding, 0))})
                .labelled("segment")};
}

// Sizes that claim exactly the next element or more: the walk sees nothing
// wrong, the proof finds what the damage hides and where the element ends.
TEST(LayoutProof, FindsWhereADamagedElementEnds) {
    testing::ScratchFolder folder;
    const fs::path path = folder / "f.mkv";
    const W::Layout layout = W::layout(laidOut());
    const auto at = [&](const std::string& label) { return std::to_string(layout.at(label).offset); };
    const auto through = [&](const std::string& label, const std::string& last) {
        return layout.at(last).end - layout.at(label).dataOffset;
    };
    struct Row {
        std::string name;
        std::string element;
        std::uint64_t size;
        std::optional<std::string> fault; // the description of the first fault
        std::size_t padding = 0;
    };
    const std::vector<Row> rows{
        {"a Void over the Info that the SeekHead lists", "void", through("void", "info"),
         "Void element at offset " + at("void") + " claims to end at " + at("tracks") + ", but its proven end is " +
             at("info")},
        {"a Void over the first Cluster", "gap", through("gap", "first"),
         "Void element at offset " + at("gap") + " claims to end at " + at("second") + ", but its proven end is " +
             at("first")},
        {"Tags over the first Cluster", "tags", through("tags", "first"),
         "Tags element at offset " + at("tags") + " claims to end at " + at("second") + ", but its proven end is " +
             at("first")},
        {"Tags over the Void after them, which Tags may hold", "tags", through("tags", "gap"), std::nullopt},
        {"the last Cluster past the end of the file", "last", through("last", "last") + 1'000,
         "Cluster element at offset " + at("last") + " claims to end at " + std::to_string(layout.size + 1'000) +
             ", but the file ends at " + std::to_string(layout.size)},
        {"zero bytes after the last Cluster", "", 0,
         "Segment element at offset " + at("segment") + " claims to end at " + std::to_string(layout.size + 50) +
             ", but its proven end is " + std::to_string(layout.size),
         50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        W::writeFile(path, laidOut(row.element, row.size, row.padding));
        const LayoutProof proof = LayoutProof::establish(MatroskaParser::parse(path, ClusterScan::everyCluster));
        if (!row.fault) {
            EXPECT_EQ(proof.faults, std::vector<LayoutFault>{});
            continue;
        }
        ASSERT_FALSE(proof.faults.empty());
        EXPECT_EQ(proof.faults.front().description(), *row.fault);
        try {
            (void)LayoutProof(proof).proven();
            ADD_FAILURE() << "a proof with faults passed";
        } catch (const MatroskaError& error) {
            EXPECT_EQ(error.kind(), MatroskaError::Kind::corruptedStructure);
            EXPECT_EQ(error.detail(), *row.fault);
        }
        // Every byte from the first Cluster on that no proven element accounts for
        // is cluster data, whatever the walk saw.
        EXPECT_EQ(proof.firstCluster, layout.at("first").offset);
        EXPECT_EQ(proof.clusterData.front().start, layout.at("first").offset);
        EXPECT_EQ(proof.clusterData.back().end, layout.at("last").end + row.padding);
    }
}

// Below the refusal, the planner itself keeps to what a proof vouches for: a
// damaged element's space is free only as far as it is proven, and the Clusters
// the walk missed are protected.
TEST(LayoutProof, KeepsAPlanOffWhatItDoesNotProve) {
    testing::ScratchFolder folder;
    const fs::path path = folder / "f.mkv";
    const W::Layout intact = W::layout(laidOut());
    W::writeFile(path, laidOut("tags", intact.at("first").end - intact.at("tags").dataOffset));
    MatroskaFile mkv = MatroskaParser::parse(path, ClusterScan::everyCluster);
    const ByteRange firstCluster{intact.at("first").offset, intact.at("first").end};
    const Bytes tags = InPlaceWriteSupport::tagsPayload({{"TITLE", std::string(400, 'x')}});
    const auto plan = [&](const MatroskaFile& file) {
        return MatroskaWriter::planInPlacePatches(
            file, {.protectedRanges = file.protectedRanges(),
                   .tags = ElementChange<Bytes>::replace(tags)});
    };
    const auto touches = [](const WritePlan& written, ByteRange range) {
        return std::any_of(written.patches.begin(), written.patches.end(), [&](const BytePatch& patch) {
            return patch.offset < range.end && range.start < patch.endOffset();
        });
    };

    // Taken on trust, the claimed Tags are free space over the first Cluster, and
    // no protected range says otherwise.
    const WritePlan trusting = plan(mkv);
    EXPECT_TRUE(touches(trusting, firstCluster));
    MatroskaWriter::assertPlanSafety(trusting, mkv.protectedRanges());

    mkv.layoutProof = LayoutProof::establish(mkv);
    ASSERT_FALSE(mkv.layoutProof->faults.empty());
    const std::vector<ByteRange> protectedRanges = mkv.protectedRanges();
    EXPECT_NE(std::find(protectedRanges.begin(), protectedRanges.end(),
                        ByteRange{firstCluster.start, intact.at("last").end}),
              protectedRanges.end());
    const WritePlan proven = plan(mkv);
    EXPECT_FALSE(touches(proven, {firstCluster.start, intact.at("last").end}));
    EXPECT_GE(proven.finalFileSize, mkv.fileSize);
    MatroskaWriter::assertPlanSafety(proven, protectedRanges);
}

} // namespace
} // namespace tessary
