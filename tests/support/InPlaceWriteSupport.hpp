/*
 * Builds small Matroska payloads and patches them into a real file, so that tests can compare the
 * file before and after an in-place write. The builders turn names, texts and bytes into encoded
 * elements, without going through the code under test. An Edit then says what changes, and
 * writeInPlace parses the file, takes its hashes, plans, patches the file at the path and verifies
 * it against the earlier parse. The hashes have to come before the patches, because the same file
 * is overwritten. The last functions run mkvmerge and mkvextract on a file, the extraction taking
 * its track list from the identification.
 */
#pragma once

#include "EBML/MatroskaID.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "SafeWrite/MatroskaWriter.hpp"
#include "SafeWrite/WriteCheck.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/ExternalTool.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Helpers of the in-place writing tests: payloads built with the independent test
// writer, a small write sequence (plan, safety test, guard hash, apply, verify) and
// the independent mkvtoolnix checks.
namespace tessary::InPlaceWriteSupport {

namespace W = EBMLTestWriter;
namespace ID = MatroskaID;

using testing::readFile;

// Bytes that differ from position to position, so a misplaced write shows.
inline Bytes patterned(std::size_t length, std::uint8_t seed) {
    // The same length and seed give the same bytes on every run, so a test can rebuild the
    // expected content instead of keeping a copy.
    Bytes bytes(length);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        // Unsigned arithmetic wraps by definition, and the byte comes from bits 16 to 23. With
        // seed 0 the state starts at 1, becomes 0x41C67EA6, and the first byte is 0xC6.
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// A Tags payload of one whole-file tag per entry, each a name and a text.
inline Bytes tagsPayload(const std::vector<std::pair<std::string, std::string>>& tags) {
    std::vector<W::Node> nodes;
    for (const auto& [name, value] : tags) {
        nodes.push_back(W::master(ID::tag, {W::master(ID::targets, {W::uintElement(ID::targetTypeValue, 50)}),
                                            W::master(ID::simpleTag, {W::stringElement(ID::tagName, name),
                                                                      W::stringElement(ID::tagString, value)})}));
    }
    // Only the children are encoded, without a header for the Tags element around them; an empty
    // list adds no Tag at all.
    return W::build(nodes);
}

// What verification needs to know of the written tags: how many there are.
inline std::vector<MatroskaTag> tagList(std::size_t count) { return std::vector<MatroskaTag>(count); }

inline MatroskaAttachment attachment(std::string fileName, std::string mimeType, Bytes data, std::uint64_t uid) {
    // Designated initialisers run in order, so the size is read before data is moved from; the two
    // must stay this way round.
    return {.uid = uid,
            .fileName = std::move(fileName),
            .mimeType = std::move(mimeType),
            .dataSize = static_cast<std::int64_t>(data.size()),
            .data = std::move(data)};
}

inline Bytes attachmentsPayload(const std::vector<MatroskaAttachment>& attachments) {
    std::vector<W::Node> nodes;
    for (const MatroskaAttachment& file : attachments) {
        // The data is dereferenced unchecked, so each attachment must carry its bytes, as those
        // made by attachment() do.
        nodes.push_back(W::master(ID::attachedFile, {W::stringElement(ID::fileName, file.fileName),
                                                     W::stringElement(ID::fileMediaType, file.mimeType),
                                                     W::element(ID::fileData, *file.data),
                                                     W::uintElement(ID::fileUID, file.uid)}));
    }
    return W::build(nodes);
}

// One 16-bit PCM audio track, which the independent tools read and extract.
inline W::Node pcmTracks() {
    // Mono at 16 bits makes two bytes a sample, which pcmCluster relies on for its block size. The
    // track number 1 is the one its block header names.
    return W::master(ID::tracks,
                     {W::master(ID::trackEntry, {W::uintElement(ID::trackNumber, 1), W::uintElement(ID::trackUID, 4242),
                                                 W::uintElement(ID::trackType, 2),
                                                 W::stringElement(ID::codecID, "A_PCM/INT/LIT"),
                                                 W::master(ID::audio, {W::floatElement(0xB5, 8000.0),
                                                                       W::uintElement(ID::channels, 1),
                                                                       W::uintElement(0x6264, 16)})})});
}

// A Cluster of one keyframe block of the PCM track.
inline W::Node pcmCluster(std::uint64_t timestamp, std::size_t samples, std::uint8_t seed) {
    // The block header: track number 1 as a one-byte EBML integer (0x81), a 16-bit timestamp of 0
    // relative to the cluster, and the keyframe flag. The track number must match pcmTracks.
    Bytes block{0x81, 0x00, 0x00, 0x80};
    const Bytes audio = patterned(samples * 2, seed);
    block.insert(block.end(), audio.begin(), audio.end());
    return W::master(ID::cluster, {W::uintElement(0xE7, timestamp), W::element(0xA3, block)});
}

inline W::Node info(const std::string& title) {
    // A scale of 1,000,000 nanoseconds makes one tick a millisecond, so the duration of 300 is 0.3
    // seconds and cluster timestamps count in milliseconds too.
    return W::master(ID::info, {W::uintElement(ID::timestampScale, 1'000'000), W::stringElement(ID::muxingApp, "test"),
                                W::stringElement(ID::writingApp, "test"), W::floatElement(ID::duration, 300.0),
                                W::stringElement(ID::title, title)});
}

// A change of the metadata elements; absent payloads leave their element alone.
struct Edit {
    // When absent, the file's present title is carried over and verified.
    std::optional<std::string> title;
    // While false, tags and tagCount have no effect. While true, absent tags remove the element.
    bool rewritingTags = false;
    std::optional<Bytes> tags;
    // Not derived from tags: set it to the number of entries given to tagsPayload, since
    // verification is told this count.
    std::size_t tagCount = 0;
    // While true, an empty attachments list removes the element; while false, the list is ignored.
    bool rewritingAttachments = false;
    std::vector<MatroskaAttachment> attachments;
    std::optional<std::vector<ChapterEdition>> chapters; // its payload is encoded by the chapter codec
    // Handed to the verification only; the plan is the same either way.
    bool replacingChapters = false;
};

// The parse from before the write, the plan that was applied, and what the verification returned
// for the patched file.
struct Written {
    MatroskaFile before;
    WritePlan plan;
    MatroskaFile after;
};

// The write sequence as the write driver runs it, without journal and rollback.
inline Written writeInPlace(const std::filesystem::path& path, const Edit& edit, WriteCheck check) {
    Written result{.before = MatroskaParser::parse(path, ClusterScan::everyCluster)};
    const MatroskaFile& mkv = result.before;
    std::optional<std::string> clusterHash;
    // Taken while the clusters are still untouched, so that verification has a value from before
    // the write. With the other check it stays empty.
    if (check == WriteCheck::wholeFile) clusterHash = FileRanges::fileSHA256(path, mkv.clusterRanges);

    const std::optional<std::string> title = edit.title ? edit.title : (mkv.info ? mkv.info->title : std::nullopt);
    const auto infoPayload = MatroskaWriter::buildUpdatedInfoPayload(mkv, title);
    std::optional<Bytes> chaptersPayload;
    if (edit.chapters) chaptersPayload = MatroskaChapterCodec::encodeChaptersPayload(*edit.chapters);
    std::vector<ByteRange> protectedRanges = mkv.protectedRanges();
    // The existing Chapters element is about to be rewritten, so its range may not count as
    // protected, neither for the planner nor for the safety assertion below. Without new chapters
    // the list stays as the parse gave it.
    if (chaptersPayload) {
        const auto chapters = std::find_if(mkv.level1Elements.begin(), mkv.level1Elements.end(),
                                           [](const EBMLElementHeader& e) { return e.id == ID::chapters; });
        if (chapters != mkv.level1Elements.end()) std::erase(protectedRanges, chapters->range());
    }
    const std::optional<Bytes> attachments =
        edit.rewritingAttachments && !edit.attachments.empty()
            ? std::optional(attachmentsPayload(edit.attachments))
            : std::nullopt;
    // Three outcomes: not rewriting keeps the element, rewriting with a payload replaces it, and
    // rewriting without one removes it. Info and chapters pass has_value() as the flag, so they
    // are only ever kept or replaced.
    const auto rewritten = [](bool rewriting, const std::optional<Bytes>& payload) {
        if (!rewriting) return ElementChange<Bytes>::keep();
        return payload ? ElementChange<Bytes>::replace(*payload) : ElementChange<Bytes>::remove();
    };
    result.plan = MatroskaWriter::planInPlacePatches(
        mkv, {.protectedRanges = protectedRanges,
              .info = rewritten(infoPayload.has_value(), infoPayload),
              .chapters = rewritten(chaptersPayload.has_value(), chaptersPayload),
              .tags = rewritten(edit.rewritingTags, edit.tags),
              .attachments = rewritten(edit.rewritingAttachments, attachments)});
    MatroskaWriter::assertPlanSafety(result.plan, protectedRanges);

    std::optional<WrittenParts> parts;
    if (check == WriteCheck::writtenParts) {
        std::vector<ByteRange> patched;
        for (const BytePatch& patch : result.plan.patches) patched.push_back(patch.range());
        // The bound is the smaller of the old and new file sizes, as bytes beyond it exist in just
        // one of the two: for a file going from 1000 bytes to 900 it is 900. The hash of these
        // ranges must be taken before the patches are applied.
        const auto guards = MatroskaWriter::guardRanges(patched, MatroskaWriter::guardMargin,
                                                        std::min(result.plan.finalFileSize, mkv.fileSize));
        parts = WrittenParts{.patches = result.plan.patches,
                             .guardRanges = guards,
                             .guardHash = FileRanges::fileSHA256(path, guards)};
    }

    MatroskaWriter::applyPatches(result.plan, path, nullptr, {});
    // A named local, because the span given to the verification only borrows the elements and they
    // must outlive the call.
    const std::vector<MatroskaTag> tags = tagList(edit.tagCount);
    std::optional<ChapterCheck> chapters;
    if (edit.chapters) chapters = ChapterCheck{.written = *edit.chapters, .replacing = edit.replacingChapters};
    result.after = MatroskaWriter::verifyWrittenFile(
        path, mkv,
        {.clusterScan = ClusterScan::everyCluster,
         .clusterHash = clusterHash,
         .writtenParts = parts,
         .writtenPatches = result.plan.patches,
         .title = title,
         .tags = edit.rewritingTags ? std::optional(std::span(tags)) : std::nullopt,
         .attachments = edit.rewritingAttachments ? std::optional(std::span(edit.attachments)) : std::nullopt,
         .chapters = chapters},
        nullptr);
    return result;
}

// mkvmerge's identification of the file.
inline nlohmann::json identify(const std::filesystem::path& path) {
    const auto result = ExternalTool::run("mkvmerge", {"-J", path.string()});
    // With exceptions off, output that is not JSON gives a discarded value instead of throwing;
    // opensCleanly reports it through its is_object() test.
    return nlohmann::json::parse(result.output, nullptr, false);
}

// Whether mkvmerge opened the file without complaint.
inline ::testing::AssertionResult opensCleanly(const nlohmann::json& identified) {
    if (!identified.is_object()) return ::testing::AssertionFailure() << "mkvmerge -J gave no JSON";
    if (!identified["container"].value("recognized", false) || !identified["container"].value("supported", false))
        return ::testing::AssertionFailure() << "not recognised: " << identified.dump();
    if (!identified["errors"].empty()) return ::testing::AssertionFailure() << identified["errors"].dump();
    return ::testing::AssertionSuccess();
}

// Every track's frames as mkvextract writes them out raw, track by track; the
// tracks are those of mkvmerge's identification.
inline std::vector<Bytes> extractTracks(const std::filesystem::path& path, const nlohmann::json& identified,
                                        const std::filesystem::path& folder) {
    std::vector<std::string> arguments{path.string(), "tracks"};
    std::vector<std::filesystem::path> outputs;
    // For track 0 this adds "--fullraw" and "0:<folder>/track-0". The option is repeated because
    // it applies to the track specification after it.
    for (const auto& track : identified["tracks"]) {
        const auto id = std::to_string(track["id"].get<int>());
        outputs.push_back(folder / ("track-" + id));
        arguments.push_back("--fullraw");
        arguments.push_back(id + ":" + outputs.back().string());
    }
    const auto result = ExternalTool::run("mkvextract", arguments);
    // mkvextract exits with 1 for warnings and 2 for errors, so warnings pass. The expectation is
    // not fatal, and the outputs are still read and removed after it fails.
    EXPECT_LT(result.exitStatus, 2) << result.output << result.errors;
    std::vector<Bytes> tracks;
    // The results follow the order of the identification, not the track IDs. Removing each file
    // lets the same folder serve a second extraction, whose names would be the same.
    for (const auto& output : outputs) {
        tracks.push_back(readFile(output));
        std::filesystem::remove(output);
    }
    return tracks;
}

} // namespace tessary::InPlaceWriteSupport
