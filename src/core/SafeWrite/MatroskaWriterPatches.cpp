#include "SafeWrite/MatroskaWriter.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/FileRanges.hpp"
#include "Matroska/LayoutProof.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace tessary {
namespace {

void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::string describe(ByteRange range) { return std::to_string(range.start) + "..<" + std::to_string(range.end); }

// The bytes of the element at that position in the walk that may be reused: its
// whole extent, or with a layout proof only the part the proof vouches for.
ByteRange usableRange(const MatroskaFile& mkv, std::size_t index) {
    const EBMLElementHeader& element = mkv.level1Elements[index];
    if (!mkv.layoutProof || mkv.layoutProof->provenEnds.size() != mkv.level1Elements.size()) return element.range();
    return {.start = element.offset, .end = std::min(element.endOffset, mkv.layoutProof->provenEnds[index])};
}

std::optional<std::uint64_t> firstOffset(const MatroskaFile& mkv, std::uint32_t id) {
    for (const EBMLElementHeader& element : mkv.level1Elements) {
        if (element.id == id) return element.offset;
    }
    return std::nullopt;
}

// Whether a placed element starts with a CRC-32 of its payload.
enum class Checksum { none, crc32 };

// The running state of one plan: free slots (ascending, disjoint), the patches
// made so far and where the next element that fits no slot goes.
struct Placement {
    std::vector<ByteRange> slots;
    std::vector<BytePatch> patches;
    std::uint64_t appendOffset = 0;

    // The slots to try for an element of n bytes, in order: the one that starts
    // at the preferred offset when it is long enough, then every slot in turn.
    [[nodiscard]] std::vector<std::size_t> slotOrder(std::optional<std::uint64_t> preferredOffset,
                                                     std::uint64_t n) const {
        std::vector<std::size_t> order;
        const auto preferred = std::find_if(slots.begin(), slots.end(), [&](const ByteRange& slot) {
            return preferredOffset && slot.start == *preferredOffset && slot.length() >= n;
        });
        if (preferred != slots.end()) order.push_back(static_cast<std::size_t>(preferred - slots.begin()));
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (order.empty() || order.front() != i) order.push_back(i);
        }
        return order;
    }

    // Places one element and returns its offset: in the preferred slot when one
    // starts there and is long enough, else in the first slot it fits, else at the end.
    std::uint64_t place(std::uint32_t id, const Bytes& payload, std::optional<std::uint64_t> preferredOffset,
                        Checksum checksum, const std::vector<PatchFill>& fills = {}) {
        if (!fills.empty()) return placeWithFills(id, payload, preferredOffset, fills);
        const bool includeCRC32 = checksum == Checksum::crc32;
        Bytes body;
        if (includeCRC32) append(body, EBMLCodec::encodeCRC32Element(payload));
        append(body, payload);
        Bytes encoded = EBMLCodec::encodeElement(id, body);
        const std::uint64_t n = encoded.size();

        for (const std::size_t index : slotOrder(preferredOffset, n)) {
            ByteRange& slot = slots[index];
            const std::uint64_t length = slot.length();
            const std::uint64_t start = slot.start;
            if (length < n) continue;
            if (length == n) {
                patches.push_back({.offset = start, .data = std::move(encoded)});
                slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(index));
                return start;
            }
            if (length >= n + 2) {
                patches.push_back({.offset = start, .data = std::move(encoded)});
                slot.start += n;
                return start;
            }
            // One spare byte: only a wider size field can take it up.
            auto fitted = EBMLCodec::encodeElementFittingSlot(id, payload, static_cast<std::int64_t>(length),
                                                              includeCRC32);
            if (!fitted) continue;
            patches.push_back({.offset = start, .data = std::move(*fitted)});
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(index));
            return start;
        }

        const std::uint64_t offset = appendOffset;
        appendOffset += n;
        patches.push_back({.offset = offset, .data = std::move(encoded)});
        return offset;
    }

    // The same for a payload whose fills stand between its bytes (no CRC-32): the
    // element's header counts them, and the patch carries them on.
    std::uint64_t placeWithFills(std::uint32_t id, const Bytes& payload, std::optional<std::uint64_t> preferredOffset,
                                 const std::vector<PatchFill>& fills) {
        std::uint64_t payloadLength = payload.size();
        for (const PatchFill& fill : fills) payloadLength += fill.length;
        const auto patchFor = [&](int sizeWidth) {
            Bytes header = EBMLCodec::encodeElementID(id);
            append(header, EBMLCodec::encodeDataSize(payloadLength, sizeWidth));
            BytePatch patch{.data = header};
            append(patch.data, payload);
            for (PatchFill fill : fills) {
                fill.at += header.size();
                patch.fills.push_back(fill);
            }
            return patch;
        };
        const int width = EBMLCodec::minimalDataSizeWidth(payloadLength);
        const std::uint64_t n = EBMLCodec::encodeElementID(id).size() + static_cast<std::uint64_t>(width) + payloadLength;

        for (const std::size_t index : slotOrder(preferredOffset, n)) {
            ByteRange& slot = slots[index];
            const std::uint64_t length = slot.length();
            const std::uint64_t start = slot.start;
            if (length < n || (length == n + 1 && width == 8)) continue;
            BytePatch patch = patchFor(length == n + 1 ? width + 1 : width);
            patch.offset = start;
            patches.push_back(std::move(patch));
            if (length <= n + 1) {
                slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(index));
            } else {
                slot.start += n;
            }
            return start;
        }
        const std::uint64_t offset = appendOffset;
        BytePatch patch = patchFor(width);
        patch.offset = offset;
        appendOffset += n;
        patches.push_back(std::move(patch));
        return offset;
    }
};

// Voids longer than this are written as a header and a run of zeros that is
// never held in memory whole.
constexpr std::uint64_t streamedVoidLength = 1 << 20;

BytePatch voidPatch(ByteRange slot) {
    const auto length = static_cast<std::int64_t>(slot.length());
    if (slot.length() <= streamedVoidLength) return {.offset = slot.start, .data = EBMLCodec::encodeVoid(length)};
    // The header is the one encodeVoid gives the whole Void; its body is only zeros.
    for (int width = 1; width <= 8; ++width) {
        const std::uint64_t body = slot.length() - 1 - static_cast<std::uint64_t>(width);
        if (body > EBMLCodec::maxDataSize(width)) continue;
        Bytes header{static_cast<std::uint8_t>(MatroskaID::void_)};
        append(header, EBMLCodec::encodeDataSize(body, width));
        const std::uint64_t at = header.size();
        return {.offset = slot.start, .data = std::move(header), .fills = {{.at = at, .length = body}}};
    }
    return {.offset = slot.start, .data = EBMLCodec::encodeVoid(length)};
}

bool seekHeadFits(const std::vector<SeekEntry>& entries, std::uint64_t areaLength) {
    return EBMLCodec::encodeElementFittingSlot(MatroskaID::seekHead, MatroskaWriter::encodeSeekEntriesPayload(entries),
                                               static_cast<std::int64_t>(areaLength), false)
        .has_value();
}

} // namespace

std::optional<Bytes> MatroskaWriter::buildUpdatedInfoPayload(const MatroskaFile& mkv,
                                                             const std::optional<std::string>& desiredTitle) {
    if (!mkv.info) return std::nullopt;
    const std::optional<std::string> wanted = Text::nonEmptyTrimmingWhitespaceAndNewlines(desiredTitle);
    if (mkv.info->title) {
        if (wanted && Text::canonicallyEqual(*wanted, *mkv.info->title)) return std::nullopt;
    } else if (!wanted) {
        return std::nullopt;
    }

    Bytes payload;
    for (const SegmentInfoSummary::RawChild& child : mkv.info->rawChildren) {
        if (child.id != MatroskaID::title) append(payload, child.rawElement);
    }
    if (wanted) append(payload, EBMLCodec::encodeStringElement(MatroskaID::title, *wanted));
    return payload;
}

Bytes MatroskaWriter::encodeSeekEntriesPayload(const std::vector<SeekEntry>& entries) {
    Bytes payload;
    for (const SeekEntry& entry : entries) {
        Bytes seek = EBMLCodec::encodeElement(MatroskaID::seekID, EBMLCodec::encodeElementID(entry.elementID));
        append(seek, EBMLCodec::encodeElement(MatroskaID::seekPosition, EBMLCodec::encodeUIntPayload(entry.position)));
        append(payload, EBMLCodec::encodeElement(MatroskaID::seek, seek));
    }
    return payload;
}

namespace {

// Free space: what may be overwritten.
std::vector<ByteRange> freeSlots(const MatroskaFile& mkv, const PatchRequest& request) {
    std::vector<ByteRange> slots;
    for (std::size_t index = 0; index < mkv.level1Elements.size(); ++index) {
        const EBMLElementHeader& element = mkv.level1Elements[index];
        bool free = false;
        switch (element.id) {
        case MatroskaID::void_:
        case MatroskaID::crc32: free = true; break;
        case MatroskaID::seekHead:
            free = std::any_of(mkv.seekHeads.begin() + (mkv.seekHeads.empty() ? 0 : 1), mkv.seekHeads.end(),
                               [&](const SeekHeadSummary& seekHead) { return seekHead.element.offset == element.offset; });
            break;
        case MatroskaID::info: free = request.info.replacement() != nullptr; break;
        case MatroskaID::chapters: free = !request.chapters.isKeep(); break;
        case MatroskaID::attachments: free = !request.attachments.isKeep(); break;
        case MatroskaID::tags: free = !request.tags.isKeep(); break;
        default: break;
        }
        if (free) slots.push_back(usableRange(mkv, index));
    }
    return FileRanges::merged(std::move(slots));
}

// The rewritten primary SeekHead fills its old place exactly, taking in a
// small free slot right behind it, or up to 256 bytes of a larger one.
std::optional<ByteRange> claimSeekHeadArea(const MatroskaFile& mkv, Placement& state) {
    if (mkv.seekHeads.empty()) return std::nullopt;
    const EBMLElementHeader& primary = mkv.seekHeads.front().element;
    ByteRange area = primary.range();
    const auto walked = std::find(mkv.level1Elements.begin(), mkv.level1Elements.end(), primary);
    if (walked != mkv.level1Elements.end()) {
        area = usableRange(mkv, static_cast<std::size_t>(walked - mkv.level1Elements.begin()));
    }
    const auto behind = std::find_if(state.slots.begin(), state.slots.end(),
                                     [&](const ByteRange& slot) { return slot.start == area.end; });
    if (behind != state.slots.end()) {
        if (behind->end > primary.offset + 260) {
            area.end = primary.offset + 256;
            behind->start = primary.offset + 256;
        } else {
            area.end = behind->end;
            state.slots.erase(behind);
        }
    }
    return area;
}

// The primary SeekHead in its area, listing the entries; when they do not all
// fit, it keeps what fits and points at a second SeekHead with the rest,
// appended at the end.
void placeSeekHead(const ByteRange& area, const std::vector<SeekEntry>& entries, std::uint64_t dataStart,
                   Placement& state) {
    const std::uint64_t areaLength = area.length();
    auto fitted = EBMLCodec::encodeElementFittingSlot(MatroskaID::seekHead, MatroskaWriter::encodeSeekEntriesPayload(entries),
                                                      static_cast<std::int64_t>(areaLength), false);
    if (fitted) {
        state.patches.push_back({.offset = area.start, .data = std::move(*fitted)});
        return;
    }
    const SeekEntry chain{.elementID = MatroskaID::seekHead, .position = state.appendOffset - dataStart};
    std::vector<SeekEntry> primary;
    std::vector<SeekEntry> overflow;
    for (const SeekEntry& entry : entries) {
        std::vector<SeekEntry> candidate = primary;
        candidate.push_back(entry);
        candidate.push_back(chain);
        if (seekHeadFits(candidate, areaLength)) {
            primary.push_back(entry);
        } else {
            overflow.push_back(entry);
        }
    }
    primary.push_back(chain);
    auto primaryBytes = EBMLCodec::encodeElementFittingSlot(
        MatroskaID::seekHead, MatroskaWriter::encodeSeekEntriesPayload(primary), static_cast<std::int64_t>(areaLength), false);
    if (!primaryBytes) {
        throw MatroskaError::encodingError("Primary SeekHead slot (" + std::to_string(areaLength) +
                                           " bytes) is too small even for a chained SeekHead");
    }
    state.patches.push_back({.offset = area.start, .data = std::move(*primaryBytes)});
    Bytes chained = EBMLCodec::encodeElement(MatroskaID::seekHead, MatroskaWriter::encodeSeekEntriesPayload(overflow));
    const std::uint64_t chainedLength = chained.size();
    state.patches.push_back({.offset = state.appendOffset, .data = std::move(chained)});
    state.appendOffset += chainedLength;
}

// Where the Info, Chapters, Attachments and Tags go, as the SeekHead lists them
// with the Tracks and Cues, which stay.
std::vector<SeekEntry> placeElements(const MatroskaFile& mkv, const PatchRequest& request, Placement& state) {
    std::optional<std::uint64_t> infoPosition;
    if (const Bytes* info = request.info.replacement()) {
        infoPosition = state.place(MatroskaID::info, *info,
                                   mkv.info ? std::optional(mkv.info->element.offset) : std::nullopt,
                                   mkv.info && mkv.info->hasCRC32 ? Checksum::crc32 : Checksum::none);
    } else if (mkv.info) {
        infoPosition = mkv.info->element.offset;
    }

    const auto placeOrKeep = [&](std::uint32_t id, const ElementChange<Bytes>& change,
                                 const std::vector<PatchFill>& fills = {}) {
        const std::optional<std::uint64_t> old = firstOffset(mkv, id);
        if (change.isKeep()) return old;
        const Bytes* payload = change.replacement();
        if (payload == nullptr) return std::optional<std::uint64_t>();
        return std::optional(state.place(id, *payload, old, Checksum::none, fills));
    };
    const auto chaptersPosition = placeOrKeep(MatroskaID::chapters, request.chapters);
    const auto attachmentsPosition =
        placeOrKeep(MatroskaID::attachments, request.attachments, request.attachmentFills);
    const auto tagsPosition = placeOrKeep(MatroskaID::tags, request.tags);

    const std::uint64_t dataStart = mkv.segment.dataOffset();
    std::vector<SeekEntry> entries;
    for (const auto& [id, position] : {std::pair{MatroskaID::info, infoPosition},
                                       std::pair{MatroskaID::tracks, firstOffset(mkv, MatroskaID::tracks)},
                                       std::pair{MatroskaID::chapters, chaptersPosition},
                                       std::pair{MatroskaID::cues, firstOffset(mkv, MatroskaID::cues)},
                                       std::pair{MatroskaID::attachments, attachmentsPosition},
                                       std::pair{MatroskaID::tags, tagsPosition}}) {
        if (position) entries.push_back({.elementID = id, .position = *position - dataStart});
    }
    return entries;
}

// The end of the plan: the appends checked against an element of unknown size,
// every unused slot a Void, and the Segment's size when its end moves. Returns
// the Segment's new end.
std::uint64_t closeSegment(const MatroskaFile& mkv, std::uint64_t appendStart, std::uint64_t protectedEnd,
                           Placement& state) {
    const EBMLElementHeader& segment = mkv.segment;
    const std::uint64_t segmentEnd = segment.endOffset;
    // An element of unknown size other than a Cluster runs to the Segment's end,
    // wherever that is: what is appended after it would become part of it.
    if (state.appendOffset > appendStart && appendStart == segmentEnd && !mkv.level1Elements.empty()) {
        const EBMLElementHeader& last = mkv.level1Elements.back();
        if (!last.dataSize && last.id != MatroskaID::cluster && last.endOffset == segmentEnd) {
            throw MatroskaError::encodingError(LayoutProof::elementName(last.id) + " element at offset " +
                                               std::to_string(last.offset) +
                                               " has an unknown size and would take in what is written after it");
        }
    }

    // No stale bytes stay inside the Segment: every unused slot becomes a Void.
    for (const ByteRange& slot : state.slots) {
        if (slot.length() < 2) {
            throw MatroskaError::encodingError("Internal layout error: leftover 1-byte gap at offset " +
                                               std::to_string(slot.start));
        }
        state.patches.push_back(voidPatch(slot));
    }

    const std::uint64_t newEnd = std::max(state.appendOffset, protectedEnd);
    if (segment.dataSize && newEnd != segmentEnd) {
        const std::uint64_t newSize = newEnd - segment.dataOffset();
        if (newSize > EBMLCodec::maxDataSize(segment.sizeLength)) {
            throw MatroskaError::encodingError("New Segment size (" + std::to_string(newSize) + ") exceeds original " +
                                               std::to_string(segment.sizeLength) + "-byte VINT width");
        }
        state.patches.push_back(
            {.offset = segment.sizeFieldOffset(), .data = EBMLCodec::encodeDataSize(newSize, segment.sizeLength)});
    }
    return newEnd;
}

} // namespace

WritePlan MatroskaWriter::planInPlacePatches(const MatroskaFile& mkv, const PatchRequest& request) {
    const std::uint64_t segmentEnd = mkv.segment.endOffset;
    // Bytes after the Segment may be protected too; they bound nothing inside it,
    // so they must not stretch the Segment over them.
    std::uint64_t protectedEnd = mkv.segment.dataOffset();
    if (!request.protectedRanges.empty()) {
        protectedEnd = 0;
        for (const ByteRange& range : request.protectedRanges) {
            protectedEnd = std::max(protectedEnd, std::min(range.end, segmentEnd));
        }
    }

    Placement state{.slots = freeSlots(mkv, request)};
    const std::optional<ByteRange> seekHeadArea = claimSeekHeadArea(mkv, state);

    // A free tail of the Segment is not kept: elements may go there and the file may end earlier.
    state.appendOffset = segmentEnd;
    if (!state.slots.empty() && state.slots.back().end == segmentEnd && state.slots.back().start >= protectedEnd) {
        state.appendOffset = state.slots.back().start;
        state.slots.pop_back();
    }
    const std::uint64_t appendStart = state.appendOffset;

    const std::vector<SeekEntry> entries = placeElements(mkv, request, state);
    if (seekHeadArea) placeSeekHead(*seekHeadArea, entries, mkv.segment.dataOffset(), state);
    const std::uint64_t newEnd = closeSegment(mkv, appendStart, protectedEnd, state);

    const std::uint64_t trailing = mkv.fileSize > segmentEnd ? mkv.fileSize - segmentEnd : 0;
    std::stable_sort(state.patches.begin(), state.patches.end(),
                     [](const BytePatch& a, const BytePatch& b) { return a.offset < b.offset; });
    return {.patches = std::move(state.patches), .finalFileSize = newEnd + trailing};
}

namespace {

// The first rule a plan breaks: its detail and the protected range involved.
struct Violation {
    std::string detail;
    std::optional<ByteRange> range;
};

std::optional<Violation> firstViolation(const WritePlan& plan, const std::vector<ByteRange>& protectedRanges) {
    for (const BytePatch& patch : plan.patches) {
        if (patch.length() == 0) continue;
        for (const ByteRange& range : protectedRanges) {
            if (range.isEmpty()) continue;
            if (patch.offset < range.end && range.start < patch.endOffset()) {
                return Violation{
                    "Write patch " + describe(patch.range()) + " overlaps protected range " + describe(range), range};
            }
        }
    }
    for (const ByteRange& range : protectedRanges) {
        if (range.end > plan.finalFileSize) {
            return Violation{"Planned file length " + std::to_string(plan.finalFileSize) +
                                 " would truncate protected range " + describe(range),
                             range};
        }
    }
    for (std::size_t i = 1; i < plan.patches.size(); ++i) {
        if (plan.patches[i].offset < plan.patches[i - 1].endOffset()) {
            return Violation{"Overlapping internal patches at offset " + std::to_string(plan.patches[i].offset), {}};
        }
    }
    return std::nullopt;
}

} // namespace

void MatroskaWriter::assertPlanSafety(const WritePlan& plan, const std::vector<ByteRange>& protectedRanges) {
    if (auto violation = firstViolation(plan, protectedRanges)) {
        throw MatroskaError::safetyViolation(std::move(violation->detail));
    }
}

void MatroskaWriter::assertPlanSafety(const WritePlan& plan, const std::vector<ByteRange>& protectedRanges,
                                      const MatroskaFile& mkv, std::optional<std::uint64_t> lengthWhenRead) {
    auto violation = firstViolation(plan, protectedRanges);
    if (!violation) return;
    const ByteRange afterSegment{.start = mkv.segment.endOffset, .end = mkv.fileSize};
    if (violation->range && !afterSegment.isEmpty() && *violation->range == afterSegment) {
        // Bytes after the Segment that came after the file was read are those
        // of a program still writing it, not a part of the file to keep clear of.
        if (lengthWhenRead && *lengthWhenRead < mkv.fileSize) {
            throw MatroskaError::stillBeingWritten("Its length changed from " + std::to_string(*lengthWhenRead) +
                                                   " to " + std::to_string(mkv.fileSize) + " bytes since it was read");
        }
        // What stands in the way is not audio or video but whatever follows the
        // Segment (a second file after a streamed one, say), which must stay where it is.
        throw MatroskaError::safetyViolation(
            "Writing was stopped to protect the bytes after the file's Segment: the new metadata needs more room "
            "than the Segment has.",
            std::move(violation->detail));
    }
    throw MatroskaError::safetyViolation(std::move(violation->detail));
}

} // namespace tessary
