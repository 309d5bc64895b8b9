/*
 * Checks a file after a write by reading it again and comparing it with the state before the write
 * and with what was meant to be written. The file is first parsed anew, and that parsed result
 * feeds the later checks: cluster hash, patch bytes and their neighbours, then tracks, chapters,
 * title, tags and attachments. Several of these run only when the expectation carries the matching
 * value. The first mismatch throws a verification error and ends the run; if none is found, the
 * freshly parsed file goes back to the caller.
 */
#include "SafeWrite/MatroskaWriter.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/LayoutProof.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Matroska/UncachedReader.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/Text.hpp"
#include "SafeWrite/WriteProgressEmitter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tessary {
namespace {

using Stage = TagWriteProgress::Stage;

// Reads each patch's bytes back through the reader and compares them with what
// was written, piece by piece, so that a large patch is never read whole.
void compareWrittenBytes(FileHandle& handle, std::span<const BytePatch> patches, const OriginalBytes& original,
                         const std::function<void(std::size_t done)>& afterPatch) {
    // Shared by all pieces of all patches: it grows to the largest piece seen so far and is then
    // reused.
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t capacity = 0;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const BytePatch& patch = patches[i];
        bool same = true;
        patch.forEachPiece(patch.offset, patch.endOffset(), original, [&](std::uint64_t position, ByteView expected) {
            // The callback cannot stop the walk over the pieces, so after a mismatch the remaining
            // ones are skipped without being read.
            if (!same) return;
            if (capacity < expected.size()) {
                // Filled by the read before it is compared: never cleared.
                buffer.reset(new std::uint8_t[expected.size()]);
                capacity = expected.size();
            }
            // The span has the length of this piece, not of the buffer, so bytes left over from a
            // longer piece are not compared. It also makes both sides equally long, which the
            // three-iterator std::equal below relies on.
            const std::span<std::uint8_t> read(buffer.get(), expected.size());
            MatroskaParser::readInto(handle, position, read);
            same = std::equal(read.begin(), read.end(), expected.begin());
        });
        if (!same) {
            throw MatroskaError::verificationFailed("Written bytes at offset " + std::to_string(patch.offset) + " (" +
                                                    std::to_string(patch.length()) + " bytes) read back differently");
        }
        // Reports the number of patches finished, not an index, and only after a patch has
        // matched. The callback may be empty.
        if (afterPatch) afterPatch(i + 1);
    }
}

// Ranges are half-open, so 10 to 20 and 30 to 40 read "10..<20, 30..<40".
std::string described(const std::vector<ByteRange>& ranges) {
    std::string text;
    for (const ByteRange& range : ranges) {
        if (!text.empty()) text += ", ";
        text += std::to_string(range.start) + "..<" + std::to_string(range.end);
    }
    return text.empty() ? "none" : text;
}

// Keeps one range per patch, in patch order, without sorting or merging.
std::vector<ByteRange> patchRanges(std::span<const BytePatch> patches) {
    std::vector<ByteRange> ranges;
    ranges.reserve(patches.size());
    for (const BytePatch& patch : patches) ranges.push_back(patch.range());
    return ranges;
}

// The pointers lead into the given editions, which must outlive the result. Borders between
// editions are dropped; only the order of the chapters remains.
std::vector<const ChapterAtom*> flattened(std::span<const ChapterEdition> editions) {
    std::vector<const ChapterAtom*> atoms;
    for (const ChapterEdition& edition : editions) {
        for (const ChapterAtom& atom : edition.atoms) atoms.push_back(&atom);
    }
    return atoms;
}

// Two chapters count as the same when these texts match. UID 7, start 0, no end, name "Intro", no
// skip type and not hidden gives "7|0|-|Intro|-|false".
std::string signature(const ChapterAtom& atom) {
    return std::to_string(atom.uid.value_or(0)) + "|" + std::to_string(atom.startNs) + "|" +
           (atom.endNs ? std::to_string(*atom.endNs) : "-") + "|" + atom.name.value_or("-") + "|" +
           (atom.skipType ? std::to_string(*atom.skipType) : "-") + "|" + (atom.isHidden ? "true" : "false");
}

// Only for error messages. Fractions of a second are cut off: 3,725,900,000,000 ns is 3725 s,
// shown as 1:02:05.
std::string label(const ChapterAtom& atom) {
    const std::uint64_t seconds = atom.startNs / 1'000'000'000;
    return atom.name.value_or("unnamed") +
           fmt::format(" at {}:{:02}:{:02}", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

// Identifies an attachment by name, type and size; its content is not part of the key. The size
// comes from the loaded data if there is any, else from the recorded size, so a loaded attachment
// can match one that was parsed without its data. A negative recorded size becomes 0, since the
// cast would turn it into a huge number.
std::string attachmentKey(const MatroskaAttachment& attachment) {
    const std::uint64_t size =
        attachment.data ? attachment.data->size() : static_cast<std::uint64_t>(std::max<std::int64_t>(attachment.dataSize, 0));
    return attachment.fileName + "|" + attachment.mimeType + "|" + std::to_string(size);
}

std::string listed(const std::vector<std::string>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + keys[i] + "\"";
    }
    return out + "]";
}

} // namespace

namespace {

// The written file's structure, parsed again, with its cluster layout compared
// with the one before the write.
MatroskaFile reparse(const std::filesystem::path& path, const MatroskaFile& originalMKV,
                     const WriteVerification& expected, WriteProgressEmitter* emitter) {
    const ClusterScan clusterScan = expected.clusterScan;
    MatroskaParser::ParseProgress parseProgress;
    if (emitter != nullptr) {
        emitter->enter(Stage::verifyingStructure());
        parseProgress = [emitter](std::uint64_t done, std::uint64_t total) {
            // A total of zero counts as finished, which avoids dividing by zero.
            emitter->updateFraction(Stage::verifyingStructure(),
                                    total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total));
        };
    }
    // The Clusters are found the way they were found before the write: a write
    // that moves an element from between them would otherwise let the walk jump
    // over Clusters it walked one by one before, and the two could not be compared.
    const ClusterScan scan = originalMKV.jumpedOverClusters() ? clusterScan : ClusterScan::everyCluster;
    std::optional<MatroskaFile> walked;
    if (expected.walkedBeforeWrite) {
        // The Clusters near a patch are walked again: a write that went astray
        // would meet them first, and the reads cost little.
        std::vector<ByteRange> changed = patchRanges(
            expected.writtenParts ? std::span<const BytePatch>(expected.writtenParts->patches) : expected.writtenPatches);
        // Each range is widened on both sides. The offsets are unsigned, so a start within the
        // margin of the file's beginning becomes 0 instead of wrapping round, and the end
        // saturates for the same reason.
        for (ByteRange& range : changed) {
            range.start = range.start > MatroskaWriter::guardMargin ? range.start - MatroskaWriter::guardMargin : 0;
            range.end = CheckedArithmetic::saturatingAdd(range.end, MatroskaWriter::guardMargin);
        }
        walked = MatroskaParser::parse(path, scan, parseProgress, {.file = originalMKV, .changed = changed},
                                       expected.helpers);
    } else {
        // With no earlier walk to lean on, the parse gets neither the original file nor the
        // changed ranges.
        walked = MatroskaParser::parse(path, scan, parseProgress, DecodedMemory::defaultBound, expected.helpers);
    }
    // Both branches above assign the optional, so it holds a value here.
    MatroskaFile reparsed = std::move(*walked);

    // Equal lists pass at once. Lists that differ still pass if their merged forms agree, so the
    // two counts in the message can be the same number even when the layout did change.
    if (reparsed.clusterRanges != originalMKV.clusterRanges &&
        FileRanges::merged(reparsed.clusterRanges) != FileRanges::merged(originalMKV.clusterRanges)) {
        throw MatroskaError::verificationFailed(
            "Cluster layout changed after write (before: " + std::to_string(originalMKV.clusterRanges.size()) +
            ", after: " + std::to_string(reparsed.clusterRanges.size()) + ")");
    }

    // The same by the view that trusts no size field alone: the written file's
    // layout is proven, and its audio and video data lie where they lay before.
    if (originalMKV.layoutProof) {
        // Needed only if the original had a proof, as there is nothing to compare with otherwise.
        // Faults are looked at first, and just the first one is reported.
        LayoutProof proof = LayoutProof::establish(reparsed);
        if (!proof.faults.empty()) {
            throw MatroskaError::verificationFailed("Layout of the written file is not proven (" +
                                                    proof.faults.front().description() + ")");
        }
        // Unlike the cluster ranges above, these must match exactly, without merging.
        if (proof.clusterData != originalMKV.layoutProof->clusterData) {
            throw MatroskaError::verificationFailed("Cluster data moved after write (before: " +
                                                    described(originalMKV.layoutProof->clusterData) +
                                                    ", after: " + described(proof.clusterData) + ")");
        }
        // Moved only after the comparison has read it; the returned file then carries a proof of
        // its own layout.
        reparsed.layoutProof = std::move(proof);
    }
    return reparsed;
}

// All audio and video data, through the page cache.
void verifyClusterHash(const std::filesystem::path& path, const MatroskaFile& reparsed, const std::string& expected,
                       WriteProgressEmitter* emitter) {
    // The ranges come from the new parse, which reparse has already compared with the layout
    // before the write.
    const std::uint64_t total = totalLength(reparsed.clusterRanges);
    FileRanges::HashProgress progress;
    if (emitter != nullptr) {
        emitter->enter(Stage::verifyingHash(), 0, total);
        progress = [emitter](std::uint64_t done, std::uint64_t all) {
            emitter->updateBytes(Stage::verifyingHash(), done, all);
        };
    }
    // Declared outside the block so that the file handle is closed before the result is judged.
    std::string hash;
    {
        FileHandle handle = FileHandle::openForReading(path);
        hash = FileRanges::handleSHA256(handle, reparsed.clusterRanges, progress);
    }
    if (hash != expected) {
        throw MatroskaError::verificationFailed("Cluster SHA-256 mismatch (expected " + expected + ", got " + hash +
                                                ")");
    }
}

// The written bytes and their neighbours, past the page cache.
void verifyWrittenParts(const std::filesystem::path& path, const WrittenParts& writtenParts,
                        const OriginalBytes& original, WriteProgressEmitter* emitter) {
    if (emitter != nullptr) emitter->enter(Stage::verifyingWrittenParts());
    std::vector<ByteRange> ranges = patchRanges(writtenParts.patches);
    // One reader serves both passes below, so it is given the patches and the guard ranges
    // together.
    ranges.insert(ranges.end(), writtenParts.guardRanges.begin(), writtenParts.guardRanges.end());
    UncachedReader reader(path, ranges);

    const std::size_t patchCount = writtenParts.patches.size();
    // The patches fill the first half of the stage: after 1 of 4 the fraction is 0.125, after all
    // 4 it is 0.5. The division is sound because the callback runs only after a patch, so the
    // count is at least 1.
    compareWrittenBytes(reader.handle(), writtenParts.patches, original, [&](std::size_t done) {
        if (emitter != nullptr) {
            emitter->updateFraction(Stage::verifyingWrittenParts(),
                                    static_cast<double>(done) * 0.5 / static_cast<double>(patchCount));
        }
    });

    const std::uint64_t guardTotal = totalLength(writtenParts.guardRanges);
    FileRanges::HashProgress progress;
    if (emitter != nullptr) {
        progress = [emitter, guardTotal](std::uint64_t done, std::uint64_t) {
            // The guard ranges fill the second half: 1000 of 4000 bytes gives 0.625. With no guard
            // bytes the stage is simply complete.
            const double fraction =
                guardTotal == 0 ? 1.0 : 0.5 + 0.5 * static_cast<double>(done) / static_cast<double>(guardTotal);
            emitter->updateFraction(Stage::verifyingWrittenParts(), fraction,
                                    {.bytesDone = done, .bytesTotal = guardTotal, .force = done >= guardTotal});
        };
    }
    // The expected hash must cover the same ranges in the same order, and be in the same text
    // form, as the two are compared as strings.
    const std::string hash = FileRanges::handleSHA256(reader.handle(), writtenParts.guardRanges, progress);
    if (hash != writtenParts.guardHash) {
        throw MatroskaError::verificationFailed("Bytes next to a write changed (expected " + writtenParts.guardHash +
                                                ", got " + hash + ")");
    }
}

void verifyTitle(const MatroskaFile& reparsed, const std::optional<std::string>& expectedTitle) {
    // Only the expected title is normalised, not the one read. If nothing is left of it, the file
    // must have no title.
    const std::optional<std::string> wantedTitle = Text::nonEmptyTrimmingWhitespaceAndNewlines(expectedTitle);
    const std::optional<std::string> readTitle = reparsed.info ? reparsed.info->title : std::nullopt;
    // Presence is compared first, so both titles are known to exist when they are dereferenced.
    const bool titlesAgree = wantedTitle.has_value() == readTitle.has_value() &&
                             (!wantedTitle || Text::canonicallyEqual(*wantedTitle, *readTitle));
    if (!titlesAgree) {
        throw MatroskaError::verificationFailed("Segment title mismatch (expected " + wantedTitle.value_or("nil") +
                                                ", got " + readTitle.value_or("nil") + ")");
    }
}

void verifyAttachments(const MatroskaFile& reparsed, std::span<const MatroskaAttachment> expected) {
    std::vector<std::string> written;
    std::vector<std::string> read;
    for (const MatroskaAttachment& attachment : expected) written.push_back(attachmentKey(attachment));
    for (const MatroskaAttachment& attachment : reparsed.attachments) read.push_back(attachmentKey(attachment));
    // Compared position by position, so a changed order or a different number of duplicates fails
    // as well.
    if (written != read) {
        throw MatroskaError::verificationFailed("Attachments mismatch (expected " + listed(written) + ", got " +
                                                listed(read) + ")");
    }
}

} // namespace

// The structure comes first because the hash and all metadata checks work on its result. With
// written parts given, their own patches are read back and the plain patch list is not used.
MatroskaFile MatroskaWriter::verifyWrittenFile(const std::filesystem::path& path, const MatroskaFile& originalMKV,
                                               const WriteVerification& expected, WriteProgressEmitter* emitter) {
    MatroskaFile reparsed = reparse(path, originalMKV, expected, emitter);
    // Optional, as it reads every cluster in full.
    if (expected.clusterHash) verifyClusterHash(path, reparsed, *expected.clusterHash, emitter);

    // What was written must be on the disk, not only in the page cache: without
    // the written parts, the patches are read back uncached here.
    if (!expected.writtenParts && !expected.writtenPatches.empty()) {
        // This path reports no progress, hence the empty callback.
        UncachedReader reader(path, patchRanges(expected.writtenPatches));
        compareWrittenBytes(reader.handle(), expected.writtenPatches, expected.original, {});
    }
    if (expected.writtenParts) verifyWrittenParts(path, *expected.writtenParts, expected.original, emitter);

    if (reparsed.tracks.size() != originalMKV.tracks.size()) {
        throw MatroskaError::verificationFailed("Track count mismatch after write");
    }
    // With expected chapters, each one is compared; without them, only their number must be
    // unchanged.
    if (expected.chapters) {
        verifyChapters(reparsed.chapters.editions, originalMKV.chapters.editions, *expected.chapters);
    } else if (reparsed.chapters.count != originalMKV.chapters.count) {
        throw MatroskaError::verificationFailed("Chapter count mismatch after write");
    }
    // Not optional, unlike the checks around it: an expectation without a title demands a file
    // without one.
    verifyTitle(reparsed, expected.title);
    // Only the number of tag blocks is compared, not their content.
    if (expected.tags && reparsed.tags.size() != expected.tags->size()) {
        throw MatroskaError::verificationFailed("Tag block count mismatch (expected " +
                                                std::to_string(expected.tags->size()) + ", got " +
                                                std::to_string(reparsed.tags.size()) + ")");
    }
    if (expected.attachments) verifyAttachments(reparsed, *expected.attachments);
    return reparsed;
}

// Works in two steps. The chapters read back must equal the written ones in order; then each
// original chapter must be either still there or allowed to go. Replacing permits any original to
// go, but one whose UID was written again must still keep its place.
void MatroskaWriter::verifyChapters(const std::vector<ChapterEdition>& reparsed,
                                    const std::vector<ChapterEdition>& original, const ChapterCheck& expected) {
    const bool replacing = expected.replacing;
    const std::span<const ChapterAtom> allowedRemovals = expected.allowedRemovals;
    const std::vector<const ChapterAtom*> reread = flattened(reparsed);
    const std::vector<const ChapterAtom*> written = flattened(expected.written);
    // The four-iterator form also fails when the lists differ in length.
    const bool same = std::equal(reread.begin(), reread.end(), written.begin(), written.end(),
                                 [](const ChapterAtom* a, const ChapterAtom* b) { return signature(*a) == signature(*b); });
    if (!same) throw MatroskaError::verificationFailed("Chapters read back differently from what was written");

    // Each check below is a lookup in a sorted index: a scan of every chapter read
    // back per original chapter took a worker minutes on a file of 160,000.
    using Place = std::pair<std::uint64_t, bool>; // start, hidden
    using PlacedUID = std::tuple<std::uint64_t, std::uint64_t, bool>;
    // Binary search gives right answers only on sorted keys, so all five lists are sorted before
    // the first lookup.
    const auto contains = [](const auto& keys, const auto& key) { return std::ranges::binary_search(keys, key); };
    std::vector<std::uint64_t> writtenUIDs;
    for (const ChapterAtom* atom : written) {
        if (atom->uid) writtenUIDs.push_back(*atom->uid);
    }
    std::vector<Place> keptPlaces;
    std::vector<PlacedUID> keptUIDs;
    for (const ChapterAtom* atom : reread) {
        // Chapters with a UID are entered here too, so an original without one still counts as
        // kept if it was given a UID in the write.
        keptPlaces.emplace_back(atom->startNs, atom->isHidden);
        if (atom->uid) keptUIDs.emplace_back(*atom->uid, atom->startNs, atom->isHidden);
    }
    std::vector<Place> removedPlaces;
    std::vector<std::uint64_t> removedUIDs;
    for (const ChapterAtom& gone : allowedRemovals) {
        // A removal with a UID is matched by that UID alone; its place does not excuse a chapter
        // without a UID that starts at the same time.
        if (gone.uid) {
            removedUIDs.push_back(*gone.uid);
        } else {
            removedPlaces.emplace_back(gone.startNs, gone.isHidden);
        }
    }
    std::ranges::sort(writtenUIDs);
    std::ranges::sort(keptPlaces);
    std::ranges::sort(keptUIDs);
    std::ranges::sort(removedPlaces);
    std::ranges::sort(removedUIDs);

    for (const ChapterAtom* before : flattened(original)) {
        const auto missing = [&] {
            return MatroskaError::verificationFailed("An existing chapter (" + label(*before) + ") is missing");
        };
        const Place place{before->startNs, before->isHidden};
        // Without a UID, start and hidden flag are all that identifies a chapter; its name and end
        // may differ.
        if (!before->uid) {
            if (replacing || contains(removedPlaces, place)) continue;
            if (!contains(keptPlaces, place)) throw missing();
        } else if (contains(writtenUIDs, *before->uid)) {
            // The UID must be found with its old start and hidden flag. UID 7 at 5,000 ns that now
            // starts at 6,000 ns fails, and so does one that only changed between hidden and
            // shown.
            if (!contains(keptUIDs, PlacedUID{*before->uid, before->startNs, before->isHidden})) {
                throw MatroskaError::verificationFailed("An existing chapter (" + label(*before) + ") moved");
            }
        } else if (!replacing && !contains(removedUIDs, *before->uid)) {
            throw missing();
        }
    }
}

} // namespace tessary
