/*
 * Saves edits in place into Matroska files and compares the result with what an outside reader
 * sees before and after. The central helper takes a source file and an edit, copies the file,
 * records its tracks, writes the edit into the copy and then checks title, attachments, chapters,
 * tags and track bytes. One test feeds it the committed sample files, another feeds it files built
 * from node trees whose free space and metadata lie in different places. The last test covers a
 * file with foreign bytes behind its Segment, where a save must either fit inside the Segment or
 * be refused.
 */
#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "support/InPlaceWriteSupport.hpp"
#include "support/ReaderTestSupport.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace ID = MatroskaID;
using namespace InPlaceWriteSupport;
using Json = nlohmann::json;

using TestData::realFiles;

// The chapter lasts half a second: a start of 1'000'000'000 ns gives an end of 1'500'000'000 ns.
// With starts of 0 and one second, the two chapters used below do not overlap.
ChapterAtom newChapter(std::uint64_t uid, std::uint64_t startNs, std::string name) {
    return {.uid = uid, .startNs = startNs, .endNs = startNs + 500'000'000, .name = std::move(name)};
}

// A new title, two tags, a cover picture and two chapters that replace the file's own.
Edit everything(std::size_t coverSize) {
    // tagCount has to agree with the two tags in the payload, and the helper below expects the
    // reader to report two as well. The edition's UID is passed as an already encoded element
    // among its other children.
    return {.title = "Written In Place",
            .rewritingTags = true,
            .tags = tagsPayload({{"TITLE", "Written In Place"}, {"DATE_RELEASED", "2024"}}),
            .tagCount = 2,
            .rewritingAttachments = true,
            .attachments = {attachment("cover.jpg", "image/jpeg", patterned(coverSize, 9), 77)},
            .chapters = std::vector<ChapterEdition>{ChapterEdition{
                .atoms = {newChapter(11, 0, "Opening"), newChapter(12, 1'000'000'000, "Middle")},
                .otherChildren = {EBMLCodec::encodeUIntElement(ID::editionUID, 5)}}},
            .replacingChapters = true};
}

// The default for expectWrittenSafely, so an edit is saved once under each check unless the caller
// names its own list.
const std::vector<WriteCheck> bothChecks{WriteCheck::wholeFile, WriteCheck::writtenParts};

// Writes the edit into a copy with each check and compares the result with an
// independent reader: it opens cleanly, shows the new metadata, and every track's
// frames are the same bytes as before.
void expectWrittenSafely(const std::filesystem::path& source, const Edit& edit,
                         const std::vector<WriteCheck>& checks = bothChecks) {
    // Each check gets its own scratch folder and a fresh copy, so the second save does not start
    // from the result of the first and the source file is not written to.
    for (const WriteCheck check : checks) {
        SCOPED_TRACE(rawValue(check));
        testing::ScratchFolder folder;
        const auto path = folder / ("copy" + source.extension().string());
        std::filesystem::copy_file(source, path);
        // The description of the untouched copy is kept for later: it gives the expected number of
        // tracks, and both extractions use it, so the same tracks are compared before and after.
        const Json original = identify(path);
        ASSERT_TRUE(opensCleanly(original));
        const std::vector<Bytes> before = extractTracks(path, original, folder.path());
        // With no extracted tracks, the comparison at the end would match two empty lists and
        // prove nothing. A failed ASSERT leaves this function at once, so the remaining checks are
        // skipped, while the calling test goes on with its next file.
        ASSERT_FALSE(before.empty());

        const Written written = writeInPlace(path, edit, check);
        EXPECT_EQ(written.after.info->title, edit.title);
        // The size the plan promised has to be the size found when the file is parsed after the
        // save.
        EXPECT_EQ(written.after.fileSize, written.plan.finalFileSize);
        const Json identified = identify(path);
        EXPECT_TRUE(opensCleanly(identified));
        EXPECT_EQ(identified["tracks"].size(), original["tracks"].size());
        // The title is dereferenced without a test, so an edit passed to this helper must carry
        // one. If the reader reports no title, value() yields an empty string and the comparison
        // fails instead of throwing.
        EXPECT_EQ(identified["container"]["properties"].value("title", ""), *edit.title);
        if (edit.rewritingAttachments) {
            // The count is asserted first because the loop indexes the reader's list by position;
            // the attachments are expected in the order of the edit.
            ASSERT_EQ(identified["attachments"].size(), edit.attachments.size());
            for (std::size_t i = 0; i < edit.attachments.size(); ++i) {
                EXPECT_EQ(identified["attachments"][i]["file_name"], edit.attachments[i].fileName);
                EXPECT_EQ(identified["attachments"][i]["size"], edit.attachments[i].data->size());
            }
        }
        if (edit.chapters) {
            // The reader is expected to show one group of chapters whose entry count equals the
            // atoms of the first edition, so an edit used here should hold exactly one edition.
            ASSERT_EQ(identified["chapters"].size(), 1u);
            EXPECT_EQ(identified["chapters"][0]["num_entries"], edit.chapters->front().atoms.size());
        }
        if (edit.rewritingTags) {
            // The count is fixed at two, so an edit that rewrites tags must bring exactly two of
            // them to pass here.
            EXPECT_EQ(identified["global_tags"][0]["num_entries"], 2);
        }
        // Extracted again with the description taken before the save. Equal bytes show that moving
        // metadata did not disturb the frames.
        EXPECT_EQ(extractTracks(path, original, folder.path()), before) << "audio or video changed";
    }
}

TEST(MatroskaInPlaceWrite, WritesEveryCommittedFileSafely) {
    for (const char* name : realFiles) {
        SCOPED_TRACE(name);
        expectWrittenSafely(TestData::path(name), everything(20'000));
    }
}

// A name for failure messages and the top-level nodes of one file, in the order in which they are
// written.
struct Layout {
    std::string name;
    std::vector<W::Node> nodes;
};

std::vector<W::Node> clusters() { return {pcmCluster(0, 3'000, 1), pcmCluster(375, 3'000, 2), pcmCluster(750, 3'000, 3)}; }

// Joins two runs of Segment children. Their order is the order in the file, which decides where
// free space lies and what stands before or after the Clusters.
std::vector<W::Node> with(std::vector<W::Node> first, const std::vector<W::Node>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Each layout puts the planner in another position: a large Void near the front, no free space at
// all, Tags and Attachments behind the Clusters, a first SeekHead that lists nothing but a second
// one, and a Segment without a stated size.
std::vector<Layout> layouts() {
    // A Seek names its target by label because the SeekHead usually stands before the elements it
    // points to. The label must match one set with labelled() in the same layout.
    const auto seekHead = [](std::vector<std::pair<std::uint32_t, std::string>> targets) {
        std::vector<W::Node> seeks;
        for (const auto& [id, label] : targets) seeks.push_back(W::seek(id, label));
        return W::master(ID::seekHead, seeks);
    };
    const auto tags = W::master(ID::tag, {W::master(ID::simpleTag, {W::stringElement(ID::tagName, "ENCODER"),
                                                                    W::stringElement(ID::tagString, "test")})});
    // In the last layout the Tags carry no label and stand in no SeekHead, so nothing in the index
    // points to them.
    return {
        {"Void after the SeekHead",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}, {ID::tags, "tags"}}),
                           W::voidElement(4'000), info("Old").labelled("info"), pcmTracks().labelled("tracks")},
                          with(clusters(), {W::master(ID::tags, {tags}).labelled("tags")})))}},
        {"no Void",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}}), info("Old").labelled("info"),
                           pcmTracks().labelled("tracks")},
                          clusters()))}},
        {"metadata at the end",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}, {ID::tags, "tags"},
                                     {ID::attachments, "attachments"}}),
                           info("Old").labelled("info"), pcmTracks().labelled("tracks")},
                          with(clusters(),
                               {W::master(ID::tags, {tags}).labelled("tags"),
                                W::master(ID::attachments,
                                          {W::master(ID::attachedFile, {W::stringElement(ID::fileName, "old.png"),
                                                                        W::stringElement(ID::fileMediaType, "image/png"),
                                                                        W::element(ID::fileData, patterned(9'000, 3)),
                                                                        W::uintElement(ID::fileUID, 1)})})
                                    .labelled("attachments")})))}},
        {"chained SeekHead",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::seekHead, "second"}}), info("Old").labelled("info"),
                           pcmTracks().labelled("tracks")},
                          with(clusters(), {W::master(ID::tags, {tags}).labelled("tags"),
                                            seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}, {ID::tags, "tags"}})
                                                .labelled("second")})))}},
        {"unknown-size Segment",
         {W::ebmlHeader(),
          W::segment(with({seekHead({{ID::info, "info"}, {ID::tracks, "tracks"}}), W::voidElement(200),
                           info("Old").labelled("info"), pcmTracks().labelled("tracks")},
                          with(clusters(), {W::master(ID::tags, {tags})})))
              .unknown()}},
    };
}

TEST(MatroskaInPlaceWrite, WritesBuiltLayoutsSafely) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        testing::ScratchFolder folder;
        const auto source = folder / "source.mkv";
        W::writeFile(source, layout.nodes);
        expectWrittenSafely(source, everything(20'000));
        // Starts again from the unedited source, since the helper works on a copy. With the title
        // alone, the new metadata is far smaller than in the full edit above.
        expectWrittenSafely(source, Edit{.title = "Just a new title"}, {WriteCheck::writtenParts});
    }
}

TEST(MatroskaInPlaceWrite, LeavesBytesAfterTheSegmentAlone) {
    testing::ScratchFolder folder;
    const auto path = folder / "trailing.mkv";
    // The trailing bytes are a complete small document of their own, with an EBML header and a
    // Segment titled \"Second\".
    const Bytes trailing = W::build({W::ebmlHeader(), W::segment({info("Second")})});
    W::writeFile(path, {W::ebmlHeader(),
                        W::segment(with({W::master(ID::seekHead, {W::seek(ID::info, "info")}), W::voidElement(500),
                                         info("Old").labelled("info"), pcmTracks()},
                                        clusters())),
                        W::raw(trailing)});
    const Bytes original = readFile(path);

    // Anything that must go after the Segment's end is refused before a byte changes.
    const auto error = ReaderTestSupport::errorOf([&] { (void)writeInPlace(path, everything(20'000), WriteCheck::wholeFile); });
    // The error has to exist before it is dereferenced in the lines below.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), MatroskaError::Kind::safetyViolation);
    // The prefix is enough to show that the refusal comes from the test of the plan; the exact
    // offsets in the message depend on the built file.
    EXPECT_TRUE(error->detail().starts_with("Write patch ")) << error->detail();
    EXPECT_EQ(readFile(path), original);

    // What fits inside the Segment is written, and the trailing bytes stay.
    const Edit small{.title = "Written In Place",
                     .rewritingTags = true,
                     .tags = tagsPayload({{"TITLE", "Written In Place"}}),
                     .tagCount = 1};
    // The Void of 500 bytes behind the SeekHead gives this edit its room, so nothing needs to be
    // appended.
    const Written written = writeInPlace(path, small, WriteCheck::writtenParts);
    const Bytes now = readFile(path);
    // An unchanged length shows that nothing was added or cut off. It also guarantees that
    // stepping back from the end by the trailing length stays inside the buffer.
    ASSERT_EQ(now.size(), original.size());
    EXPECT_TRUE(std::equal(trailing.begin(), trailing.end(), now.end() - static_cast<std::ptrdiff_t>(trailing.size())));
    EXPECT_EQ(written.after.info->title, "Written In Place");
}

} // namespace
} // namespace tessary
