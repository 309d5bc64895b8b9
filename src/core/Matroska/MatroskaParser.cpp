#include "Matroska/MatroskaParser.hpp"
#include "Platform/FileError.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/ClusterHeaderReads.hpp"
#include "Matroska/FileAsRead.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/ParseReader.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/ReadAhead.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace tessary::MatroskaParser {
namespace {

// The size of a Cues payload read for the jump or for keyframes, and of a
// chained SeekHead.
constexpr std::uint64_t maxCuesPayload = 64ULL * 1024 * 1024;
constexpr std::uint64_t maxChainedSeekHeadPayload = 64ULL * 1024;
constexpr int maxChainedSeekHeadHops = 4;
// Deeper nesting exists only in crafted files; each level costs stack. The Tag's
// raw bytes still hold every level.
constexpr int maxSimpleTagDepth = 64;
// A top-level element becomes a header of some 50 bytes; no real file comes near
// this count (the metadata's records are bounded by DecodedMemory).
constexpr std::uint64_t maxLevel1Elements = 1ULL << 22;
// An identifier of up to 4 bytes and a size of up to 8.
constexpr std::uint64_t maxHeaderLength = 12;
// A file that changes under every read of it is being written: read again at
// most this often.
constexpr int maxReadsOfAChangingFile = 3;

// Reading the cued Cluster headers on threads of their own pays only for a long
// walk; the headers held for the walk are bounded, since the Cues of a crafted
// file may list millions of positions (a real file of several hours lists some
// hundred thousand at most).
constexpr std::size_t minimumCuedHeaderReads = 64;
constexpr std::size_t maximumCuedHeaderReads = std::size_t{1} << 20;

constexpr auto checkedAdd = CheckedArithmetic::add<std::uint64_t>;
using FileAsRead::clusterSample;
using FileAsRead::FingerprintTaker;

ByteView view(ByteView payload, ByteRange range) {
    return payload.subspan(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.length()));
}

// A sub-range of a payload copied into a buffer of its own.
Bytes slice(ByteView payload, ByteRange range) {
    const ByteView part = view(payload, range);
    return Bytes(part.begin(), part.end());
}

std::uint64_t readUInt(ByteView payload, const ChildSlice& child) {
    return EBMLCodec::readUInt(view(payload, child.payloadRange));
}

std::string readText(ByteView payload, const ChildSlice& child) {
    return EBMLCodec::readUTF8(view(payload, child.payloadRange));
}

std::string elementName(std::uint32_t id) {
    switch (id) {
    case MatroskaID::ebml: return "EBML header";
    case MatroskaID::segment: return "Segment";
    case MatroskaID::attachments: return "Attachments";
    case MatroskaID::seekHead: return "SeekHead";
    case MatroskaID::info: return "Info";
    case MatroskaID::tracks: return "Tracks";
    case MatroskaID::chapters: return "Chapters";
    case MatroskaID::tags: return "Tags";
    case MatroskaID::fileName: return "FileName";
    case MatroskaID::fileMediaType: return "FileMediaType";
    case MatroskaID::fileDescription: return "FileDescription";
    case MatroskaID::fileUID: return "FileUID";
    default: return "Element";
    }
}

// Refuses a damaged element's payload before memory is spent on it.
void checkMetadataSize(std::uint32_t id, std::uint64_t offset, std::uint64_t length) {
    if (length > maxMetadataElementSize) {
        throw MatroskaError::corruptedStructure(elementName(id) + " element at offset " + std::to_string(offset) +
                                                " is too large (" + std::to_string(length) + " bytes)");
    }
}

std::string tooManyElements(std::uint32_t id, std::uint64_t offset) {
    return elementName(id) + " element at offset " + std::to_string(offset) + " holds too many elements";
}

// The children with the identifier among the payload's children.
std::uint64_t countChildren(ByteView payload, std::uint32_t id) {
    std::uint64_t count = 0;
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id == id) ++count;
    });
    return count;
}

// A list of the children with the identifier, its records charged before it is made.
template <typename Record>
void reserveRecords(std::vector<Record>& list, ByteView payload, std::uint32_t id, DecodedMemory& memory) {
    const std::uint64_t count = countChildren(payload, id);
    memory.chargeRecords(count, sizeof(Record));
    list.reserve(static_cast<std::size_t>(count));
}

// The first element's records become the file's list as they are; a later
// element's are moved after them.
template <typename Record> void appendRecords(std::vector<Record>& into, std::vector<Record>&& records) {
    if (into.empty()) {
        into = std::move(records);
        return;
    }
    into.insert(into.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

std::string readCharged(ByteView payload, const ChildSlice& child, DecodedMemory& memory) {
    memory.chargeText(child.payloadRange.length());
    return readText(payload, child);
}

// Whether the element ends where its size says: a size that ran past the element
// it is in was cut at that one's end, and an unknown size runs to it.
bool endsAsDeclared(const EBMLElementHeader& header) {
    return header.dataSize && header.endOffset - header.dataOffset() == *header.dataSize;
}

// A metadata element's payload, read whole and counted against the bound until
// it goes, so that the element named is refused before a payload too large for
// the bound is read.
struct HeldPayload {
    DecodedMemory::Hold hold;
    Bytes bytes;
};

HeldPayload readPayload(ParseReader& reader, const EBMLElementHeader& header, DecodedMemory& memory) {
    const std::uint64_t length = header.endOffset - header.dataOffset();
    if (!endsAsDeclared(header)) checkMetadataSize(header.id, header.offset, length);
    return {.hold = memory.hold(length), .bytes = reader.read(header.dataOffset(), static_cast<std::int64_t>(length))};
}

// The header at the position, or none when fewer than 2 bytes remain before the
// limit or the identifier or size cannot be decoded. A known size that runs past
// the limit is cut there; an unknown size runs to it.
std::optional<EBMLElementHeader> readElementHeader(ParseReader& reader, std::uint64_t position, std::uint64_t limit) {
    if (position >= limit || limit - position < 2) return std::nullopt;
    const Bytes bytes =
        reader.readHeader(position, static_cast<std::int64_t>(std::min(maxHeaderLength, limit - position)));
    return decodeElementHeader(bytes, position, limit);
}

EBMLHeaderInfo parseEBMLHeader(const EBMLElementHeader& header, ByteView payload, DecodedMemory& memory) {
    EBMLHeaderInfo info{.header = header};
    forEachChild(payload, [&](const ChildSlice& child) {
        switch (child.id) {
        case MatroskaID::ebmlVersion: info.ebmlVersion = readUInt(payload, child); break;
        case MatroskaID::ebmlReadVersion: info.ebmlReadVersion = readUInt(payload, child); break;
        case MatroskaID::docType: info.docType = readCharged(payload, child, memory); break;
        case MatroskaID::docTypeVersion: info.docTypeVersion = readUInt(payload, child); break;
        case MatroskaID::docTypeReadVersion: info.docTypeReadVersion = readUInt(payload, child); break;
        default: break;
        }
    });
    return info;
}

struct SeekHeadContents {
    std::vector<SeekEntry> entries;
    bool hasCRC32 = false;
};

SeekHeadContents parseSeekHead(ByteView payload, DecodedMemory& memory) {
    SeekHeadContents contents;
    reserveRecords(contents.entries, payload, MatroskaID::seek, memory);
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id == MatroskaID::crc32) contents.hasCRC32 = true;
        if (child.id != MatroskaID::seek) return;
        const ByteView seek = view(payload, child.payloadRange);
        std::optional<std::uint64_t> seekID;
        std::optional<std::uint64_t> position;
        forEachChild(seek, [&](const ChildSlice& field) {
            if (field.id == MatroskaID::seekID) seekID = readUInt(seek, field);
            if (field.id == MatroskaID::seekPosition) position = readUInt(seek, field);
        });
        if (seekID && position && *seekID <= std::numeric_limits<std::uint32_t>::max()) {
            contents.entries.push_back({.elementID = static_cast<std::uint32_t>(*seekID), .position = *position});
        }
    });
    return contents;
}

SegmentInfoSummary parseInfo(const EBMLElementHeader& element, ByteView payload, DecodedMemory& memory) {
    SegmentInfoSummary info{.element = element};
    std::uint64_t kept = 0;
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id != MatroskaID::crc32) ++kept;
    });
    memory.chargeRecords(kept, sizeof(SegmentInfoSummary::RawChild));
    info.rawChildren.reserve(static_cast<std::size_t>(kept));
    std::optional<double> duration;
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id == MatroskaID::crc32) {
            info.hasCRC32 = true;
            return;
        }
        memory.chargeBytes(child.elementRange.length());
        info.rawChildren.push_back({.id = child.id, .rawElement = slice(payload, child.elementRange)});
        switch (child.id) {
        case MatroskaID::timestampScale: info.timestampScale = readUInt(payload, child); break;
        case MatroskaID::duration: duration = EBMLCodec::readFloat(view(payload, child.payloadRange)); break;
        case MatroskaID::title: info.title = readCharged(payload, child, memory); break;
        case MatroskaID::muxingApp: info.muxingApp = readCharged(payload, child, memory); break;
        case MatroskaID::writingApp: info.writingApp = readCharged(payload, child, memory); break;
        default: break;
        }
    });
    // After all children, so the order of Duration and TimestampScale does not matter.
    if (duration) info.durationSeconds = *duration * static_cast<double>(info.timestampScale) / 1e9;
    return info;
}

MatroskaTrackSummary parseTrackEntry(ByteView payload, DecodedMemory& memory) {
    MatroskaTrackSummary track;
    std::optional<std::uint64_t> trackType;
    forEachChild(payload, [&](const ChildSlice& child) {
        switch (child.id) {
        case MatroskaID::trackNumber: track.number = readUInt(payload, child); break;
        case MatroskaID::trackUID: track.uid = readUInt(payload, child); break;
        case MatroskaID::trackType: trackType = readUInt(payload, child); break;
        case MatroskaID::codecID: track.codecID = readCharged(payload, child, memory); break;
        case MatroskaID::trackName: track.name = readCharged(payload, child, memory); break;
        case MatroskaID::trackLanguage:
            // The first Language counts, and only while no LanguageBCP47 was seen.
            if (!track.language) track.language = readCharged(payload, child, memory);
            break;
        case MatroskaID::trackLanguageBCP47: track.language = readCharged(payload, child, memory); break;
        case MatroskaID::video: {
            const ByteView video = view(payload, child.payloadRange);
            forEachChild(video, [&](const ChildSlice& field) {
                if (field.id == MatroskaID::pixelWidth) track.pixelWidth = readUInt(video, field);
                if (field.id == MatroskaID::pixelHeight) track.pixelHeight = readUInt(video, field);
            });
            break;
        }
        case MatroskaID::audio: {
            const ByteView audio = view(payload, child.payloadRange);
            forEachChild(audio, [&](const ChildSlice& field) {
                if (field.id == MatroskaID::channels) track.channels = readUInt(audio, field);
            });
            break;
        }
        default: break;
        }
    });
    track.kind = MatroskaTrackSummary::kindForTrackType(trackType);
    return track;
}

std::vector<MatroskaTrackSummary> parseTracks(ByteView payload, DecodedMemory& memory) {
    std::vector<MatroskaTrackSummary> tracks;
    reserveRecords(tracks, payload, MatroskaID::trackEntry, memory);
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id != MatroskaID::trackEntry) return;
        tracks.push_back(parseTrackEntry(view(payload, child.payloadRange), memory));
    });
    return tracks;
}

MatroskaTargets parseTargets(ByteView payload, DecodedMemory& memory) {
    MatroskaTargets targets;
    reserveRecords(targets.trackUIDs, payload, MatroskaID::tagTrackUID, memory);
    reserveRecords(targets.editionUIDs, payload, MatroskaID::tagEditionUID, memory);
    reserveRecords(targets.chapterUIDs, payload, MatroskaID::tagChapterUID, memory);
    reserveRecords(targets.attachmentUIDs, payload, MatroskaID::tagAttachmentUID, memory);
    forEachChild(payload, [&](const ChildSlice& child) {
        switch (child.id) {
        case MatroskaID::targetTypeValue: targets.targetTypeValue = readUInt(payload, child); break;
        case MatroskaID::targetType: targets.targetType = readCharged(payload, child, memory); break;
        case MatroskaID::tagTrackUID: targets.trackUIDs.push_back(readUInt(payload, child)); break;
        case MatroskaID::tagEditionUID: targets.editionUIDs.push_back(readUInt(payload, child)); break;
        case MatroskaID::tagChapterUID: targets.chapterUIDs.push_back(readUInt(payload, child)); break;
        case MatroskaID::tagAttachmentUID: targets.attachmentUIDs.push_back(readUInt(payload, child)); break;
        default: break;
        }
    });
    return targets;
}

MatroskaSimpleTag parseSimpleTag(ByteView payload, int depth, DecodedMemory& memory) {
    MatroskaSimpleTag tag;
    if (depth < maxSimpleTagDepth) reserveRecords(tag.nested, payload, MatroskaID::simpleTag, memory);
    forEachChild(payload, [&](const ChildSlice& child) {
        switch (child.id) {
        case MatroskaID::tagName: tag.name = readCharged(payload, child, memory); break;
        case MatroskaID::tagString: tag.stringValue = readCharged(payload, child, memory); break;
        case MatroskaID::tagLanguage: tag.language = readCharged(payload, child, memory); break;
        case MatroskaID::tagLanguageBCP47: tag.languageBCP47 = readCharged(payload, child, memory); break;
        case MatroskaID::tagBinary:
            memory.chargeBytes(child.payloadRange.length());
            tag.binaryValue = slice(payload, child.payloadRange);
            break;
        case MatroskaID::tagDefault: tag.isDefault = readUInt(payload, child) != 0; break;
        case MatroskaID::simpleTag:
            if (depth < maxSimpleTagDepth) {
                tag.nested.push_back(parseSimpleTag(view(payload, child.payloadRange), depth + 1, memory));
            }
            break;
        default: break;
        }
    });
    return tag;
}

std::vector<MatroskaTag> parseTags(ByteView payload, DecodedMemory& memory) {
    std::vector<MatroskaTag> tags;
    reserveRecords(tags, payload, MatroskaID::tag, memory);
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id != MatroskaID::tag) return;
        memory.chargeBytes(child.elementRange.length());
        MatroskaTag tag{.rawElement = slice(payload, child.elementRange)};
        const ByteView tagPayload = view(payload, child.payloadRange);
        reserveRecords(tag.simpleTags, tagPayload, MatroskaID::simpleTag, memory);
        forEachChild(tagPayload, [&](const ChildSlice& field) {
            if (field.id == MatroskaID::targets) {
                tag.targets = parseTargets(view(tagPayload, field.payloadRange), memory);
            }
            if (field.id == MatroskaID::simpleTag) {
                tag.simpleTags.push_back(parseSimpleTag(view(tagPayload, field.payloadRange), 1, memory));
            }
        });
        tags.push_back(std::move(tag));
    });
    return tags;
}

std::string readChargedPayload(ParseReader& reader, const EBMLElementHeader& header, DecodedMemory& memory) {
    const HeldPayload payload = readPayload(reader, header, memory);
    memory.chargeText(payload.bytes.size());
    return EBMLCodec::readUTF8(payload.bytes);
}

// Walks one AttachedFile through the reader; FileData is only located. The
// payloads it does not read (the data, and children it does not know) are
// added to skipped, in file order.
MatroskaAttachment parseAttachedFile(ParseReader& reader, const EBMLElementHeader& attachedFile,
                                     DecodedMemory& memory, std::vector<ByteRange>& skipped) {
    MatroskaAttachment attachment;
    std::uint64_t position = attachedFile.dataOffset();
    while (true) {
        const auto child = readElementHeader(reader, position, attachedFile.endOffset);
        if (!child || child->endOffset <= position) break;
        switch (child->id) {
        case MatroskaID::fileName: attachment.fileName = readChargedPayload(reader, *child, memory); break;
        case MatroskaID::fileMediaType: attachment.mimeType = readChargedPayload(reader, *child, memory); break;
        case MatroskaID::fileDescription: attachment.description = readChargedPayload(reader, *child, memory); break;
        case MatroskaID::fileUID:
            attachment.uid = EBMLCodec::readUInt(readPayload(reader, *child, memory).bytes);
            break;
        case MatroskaID::fileData: {
            const ByteRange range = child->dataRange();
            attachment.dataRange = range;
            attachment.dataSize = static_cast<std::int64_t>(range.length());
            skipped.push_back(range);
            break;
        }
        default: skipped.push_back(child->dataRange()); break;
        }
        position = child->endOffset;
    }
    return attachment;
}

// The element's bytes but the payloads skipped (sorted, within it): what a parse of it read.
std::vector<ByteRange> rangesRead(ByteRange element, const std::vector<ByteRange>& skipped) {
    std::vector<ByteRange> read;
    std::uint64_t from = element.start;
    for (const ByteRange& gap : skipped) {
        if (gap.start > from) read.push_back({.start = from, .end = std::min(gap.start, element.end)});
        from = std::max(from, gap.end);
    }
    if (from < element.end) read.push_back({.start = from, .end = element.end});
    return read;
}

// Attachments are walked in the file, not counted first: their list grows as
// they come, so each is charged twice, for the room the list keeps. Each
// attached file goes into the fingerprint but for what the parse skips, as
// soon as it is walked: the reader's window holds it then, so that it is not
// read twice.
std::vector<MatroskaAttachment> parseAttachments(ParseReader& reader, const EBMLElementHeader& element,
                                                DecodedMemory& memory, FingerprintTaker& taker) {
    std::vector<MatroskaAttachment> attachments;
    taker.addRead(reader, {.start = element.offset, .end = element.dataOffset()});
    std::vector<ByteRange> skipped;
    std::uint64_t position = element.dataOffset();
    while (true) {
        const auto child = readElementHeader(reader, position, element.endOffset);
        if (!child) break;
        if (child->id == MatroskaID::attachedFile) {
            memory.chargeRecords(2, sizeof(MatroskaAttachment));
            skipped.clear();
            attachments.push_back(parseAttachedFile(reader, *child, memory, skipped));
            for (const ByteRange& range : rangesRead(child->range(), skipped)) taker.addRead(reader, range);
        } else {
            taker.addRead(reader, {.start = child->offset, .end = child->dataOffset()});
        }
        position = child->endOffset;
    }
    return attachments;
}

// The entries of the given SeekHeads and of up to four SeekHeads they chain to.
std::vector<SeekEntry> entriesIncludingChainedSeekHeads(ParseReader& reader,
                                                        const std::vector<SeekHeadSummary>& seekHeads,
                                                        std::uint64_t segmentDataOffset, std::uint64_t segmentLimit) {
    std::vector<SeekEntry> entries;
    std::set<std::uint64_t> visited;
    std::deque<std::uint64_t> queue;
    const auto enqueue = [&](const std::vector<SeekEntry>& found) {
        for (const SeekEntry& entry : found) {
            entries.push_back(entry);
            if (entry.elementID == MatroskaID::seekHead) queue.push_back(entry.position);
        }
    };
    for (const SeekHeadSummary& seekHead : seekHeads) visited.insert(seekHead.element.offset);
    for (const SeekHeadSummary& seekHead : seekHeads) enqueue(seekHead.entries);

    int hops = 0;
    while (!queue.empty() && hops < maxChainedSeekHeadHops) {
        const auto position = checkedAdd(segmentDataOffset, queue.front());
        queue.pop_front();
        if (!position || *position >= segmentLimit || !visited.insert(*position).second) continue;
        ++hops;
        const auto header = readElementHeader(reader, *position, segmentLimit);
        if (!header || header->id != MatroskaID::seekHead || !header->dataSize) continue;
        const std::uint64_t length = header->endOffset - header->dataOffset();
        if (length > maxChainedSeekHeadPayload) continue;
        const Bytes payload = reader.read(header->dataOffset(), static_cast<std::int64_t>(length));
        // At most 64 KiB: far below the bound, so giving up never turns into an error.
        DecodedMemory memory;
        enqueue(parseSeekHead(payload, memory).entries);
    }
    return entries;
}

// Follows the children of a Cluster of unknown size to the first element that
// cannot be its child.
std::uint64_t findEndOfUnknownSizeCluster(ParseReader& reader, std::uint64_t start, std::uint64_t limit) {
    std::uint64_t position = start;
    while (true) {
        const auto child = readElementHeader(reader, position, limit);
        if (!child) return limit;
        if (MatroskaID::isLevel1(child->id)) return position;
        if (!child->dataSize || child->endOffset >= limit) return limit;
        position = child->endOffset;
    }
}

// Every CueClusterPosition of any track, in the order the Cues give them.
template <typename Visit> void forEachCuedClusterPosition(ByteView cues, Visit&& visit) {
    forEachChild(cues, [&](const ChildSlice& point) {
        if (point.id != MatroskaID::cuePoint) return;
        const ByteView pointPayload = view(cues, point.payloadRange);
        forEachChild(pointPayload, [&](const ChildSlice& positions) {
            if (positions.id != MatroskaID::cueTrackPositions) return;
            const ByteView positionsPayload = view(pointPayload, positions.payloadRange);
            forEachChild(positionsPayload, [&](const ChildSlice& field) {
                if (field.id == MatroskaID::cueClusterPosition) visit(readUInt(positionsPayload, field));
            });
        });
    });
}

// The largest CueClusterPosition of any track.
std::optional<std::uint64_t> lastCuedClusterPosition(ByteView cues) {
    std::optional<std::uint64_t> last;
    forEachCuedClusterPosition(cues, [&](std::uint64_t value) {
        if (!last || value > *last) last = value;
    });
    return last;
}

struct WalkState {
    ParseReader& reader;
    std::uint64_t dataStart = 0;
    std::uint64_t segmentEnd = 0;
    MatroskaFile& file;
};

// The payload of the first Cues the walk met, else of the one the SeekHeads point
// at; none when there is none or it is too large to read.
std::optional<Bytes> readCuesPayload(WalkState& state, const std::vector<SeekEntry>& entries) {
    std::optional<std::uint64_t> cuesPosition;
    if (!state.file.cuesElements.empty()) {
        cuesPosition = state.file.cuesElements.front().offset;
    } else {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [](const SeekEntry& e) { return e.elementID == MatroskaID::cues; });
        if (entry == entries.end()) return std::nullopt;
        cuesPosition = checkedAdd(state.dataStart, entry->position);
        if (!cuesPosition) return std::nullopt;
    }

    const auto cues = readElementHeader(state.reader, *cuesPosition, state.segmentEnd);
    if (!cues || cues->id != MatroskaID::cues || !cues->dataSize) return std::nullopt;
    const std::uint64_t cuesLength = cues->endOffset - cues->dataOffset();
    if (cuesLength > maxCuesPayload) return std::nullopt;
    return state.reader.read(cues->dataOffset(), static_cast<std::int64_t>(cuesLength));
}

// Where the walk may continue after jumping from the first Cluster, at P, over
// every Cluster before the last cued one; none when it is not safe to.
std::optional<std::uint64_t> jumpOverClusters(WalkState& state, std::uint64_t firstCluster) {
    const std::vector<SeekEntry> entries =
        entriesIncludingChainedSeekHeads(state.reader, state.file.seekHeads, state.dataStart, state.segmentEnd);
    const auto cuesPayload = readCuesPayload(state, entries);
    if (!cuesPayload) return std::nullopt;

    const auto lastPosition = lastCuedClusterPosition(*cuesPayload);
    if (!lastPosition) return std::nullopt;
    const auto last = checkedAdd(state.dataStart, *lastPosition);
    if (!last || *last < firstCluster || *last >= state.segmentEnd) return std::nullopt;
    const auto lastHeader = readElementHeader(state.reader, *last, state.segmentEnd);
    if (!lastHeader || lastHeader->id != MatroskaID::cluster) return std::nullopt;

    // Another top-level element among the Clusters would be jumped over with them.
    for (const SeekEntry& entry : entries) {
        if (entry.elementID == MatroskaID::cluster) continue;
        const auto target = checkedAdd(state.dataStart, entry.position);
        if (target && firstCluster < *target && *target < *last) return std::nullopt;
    }
    if (*last == firstCluster) return std::nullopt;
    return *last;
}

// The headers of the Clusters after the first that the Cues list, in file
// order: read ahead, so that a walk over a file that is not cached does not
// wait for each in turn.
std::vector<std::uint64_t> cuedClusterHeaders(WalkState& state, std::uint64_t firstCluster) {
    std::vector<std::uint64_t> positions;
    try {
        const std::vector<SeekEntry> entries =
            entriesIncludingChainedSeekHeads(state.reader, state.file.seekHeads, state.dataStart, state.segmentEnd);
        const auto cuesPayload = readCuesPayload(state, entries);
        if (!cuesPayload) return {};
        forEachCuedClusterPosition(*cuesPayload, [&](std::uint64_t relative) {
            const auto at = checkedAdd(state.dataStart, relative);
            if (at && firstCluster < *at && *at < state.segmentEnd) positions.push_back(*at);
        });
    } catch (const MatroskaError&) {
        // Only a hint: Cues that cannot be read leave the walk as it would have been
        // without them, and the walk reports whatever fails where it reads.
        return {};
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// The Clusters an earlier walk found from the one at the element's offset on,
// while none of them holds a changed byte; none unless that walk recorded the
// element exactly as it was read now. A run the earlier walk jumped over with the
// Cues' help is never taken: its end rests on the Cues, not on the headers.
std::span<const EBMLElementHeader> earlierClusterRun(const EarlierWalk& earlier, const EBMLElementHeader& element,
                                                     std::uint64_t segmentEnd) {
    const std::vector<EBMLElementHeader>& elements = earlier.file.level1Elements;
    const auto found = std::lower_bound(elements.begin(), elements.end(), element.offset,
                                        [](const EBMLElementHeader& e, std::uint64_t offset) { return e.offset < offset; });
    if (found == elements.end() || *found != element) return {};
    const auto untouched = [&](const EBMLElementHeader& cluster) {
        if (cluster.id != MatroskaID::cluster || !cluster.dataSize || cluster.endOffset > segmentEnd) return false;
        if (cluster.dataOffset() + *cluster.dataSize != cluster.endOffset) return false;
        return std::none_of(earlier.changed.begin(), earlier.changed.end(), [&](const ByteRange& range) {
            return !range.isEmpty() && range.start < cluster.endOffset && cluster.offset < range.end;
        });
    };
    auto end = found;
    while (end != elements.end() && untouched(*end)) ++end;
    return {found, end};
}

} // namespace

std::optional<ChildSlice> childAt(ByteView payload, std::size_t position) noexcept {
    const auto id = EBMLCodec::readElementID(payload, position);
    if (!id) return std::nullopt;
    const auto size = EBMLCodec::readDataSize(payload, position + static_cast<std::size_t>(id->length));
    // A size that cannot be read includes one whose bytes run past the payload.
    if (!size) return std::nullopt;
    const std::size_t dataStart = position + static_cast<std::size_t>(id->length + size->length);
    std::size_t dataEnd = payload.size();
    if (size->size && *size->size < payload.size() - dataStart) dataEnd = dataStart + *size->size;
    return ChildSlice{.id = id->id,
                      .elementRange = {.start = position, .end = dataEnd},
                      .payloadRange = {.start = dataStart, .end = dataEnd}};
}

std::vector<ChildSlice> iterateChildren(ByteView payload) {
    std::vector<ChildSlice> children;
    forEachChild(payload, [&](const ChildSlice& child) { children.push_back(child); });
    return children;
}

MatroskaFile parse(const std::filesystem::path& path, ClusterScan clusterScan, const ParseProgress& progress,
                   std::uint64_t decodedMemoryBound, Helpers helpers) {
    const ClusterScan scan = resolved(clusterScan, path);
    std::optional<FileHandle> handle;
    try {
        // A FIFO named like a video would block the open until something writes to
        // it; opened without blocking, finding its size fails instead.
        handle.emplace(FileHandle::openForReading(path, FileHandle::Reading::withoutWaiting));
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Unable to open " + path.filename().string() + ": " + error.code().message());
    }
    return parse(*handle, path, scan, progress, nullptr, decodedMemoryBound, helpers);
}

MatroskaFile parse(FileHandle& handle, const std::filesystem::path& path, ClusterScan clusterScan,
                   const ParseProgress& progress) {
    return parse(handle, path, clusterScan, progress, nullptr);
}

MatroskaFile parse(const std::filesystem::path& path, ClusterScan clusterScan, const ParseProgress& progress,
                   const EarlierWalk& earlier, Helpers helpers) {
    std::optional<FileHandle> handle;
    try {
        handle.emplace(FileHandle::openForReading(path, FileHandle::Reading::withoutWaiting));
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Unable to open " + path.filename().string() + ": " + error.code().message());
    }
    return parse(*handle, path, clusterScan, progress, &earlier, DecodedMemory::defaultBound, helpers);
}

namespace {

// The header of an element the walk has just read, from the reader's window.
void takeHeader(FingerprintTaker& taker, ParseReader& reader, const EBMLElementHeader& element) {
    taker.addRead(reader, {.start = element.offset, .end = element.dataOffset()});
}

// The payload, with the element's header, in the fingerprint.
Bytes taken(FingerprintTaker& taker, const EBMLElementHeader& element, const Bytes& header, Bytes payload) {
    taker.add(element.range(), {header, payload});
    return payload;
}

// A metadata element read whole (readPayload), its bytes in the fingerprint.
HeldPayload readWhole(FingerprintTaker& taker, ParseReader& reader, const EBMLElementHeader& element,
                      DecodedMemory& memory) {
    const std::uint64_t length = element.endOffset - element.dataOffset();
    if (!endsAsDeclared(element)) checkMetadataSize(element.id, element.offset, length);
    // The header first: reading the payload may move the window off it.
    const Bytes header = reader.read(element.offset, static_cast<std::int64_t>(element.dataOffset() - element.offset));
    return {.hold = memory.hold(length),
            .bytes = taken(taker, element, header,
                           reader.read(element.dataOffset(), static_cast<std::int64_t>(length)))};
}

// One walk of the file, with the fingerprint of the bytes it read. The
// status taken before it gives a regular file's length; anything else is
// measured by seeking, which a pipe refuses.
MatroskaFile walk(FileHandle& handle, const std::optional<FileStatus>& before, const std::filesystem::path& path,
                  ClusterScan scan, const ParseProgress& progress, const EarlierWalk* earlier,
                  std::uint64_t decodedMemoryBound, Helpers helpers) {
    FingerprintTaker taker;
    std::optional<ByteRange> clusterHead;
    std::uint64_t fileSize = 0;
    try {
        fileSize = before && before->kind == FileKind::regular ? before->size : handle.seekableLength();
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Unable to determine file size: " + error.code().message());
    }
    ParseReader reader(handle, fileSize);

    if (fileSize < 12) {
        throw MatroskaError::notMatroska("File is too small (" + std::to_string(fileSize) + " bytes)");
    }

    const auto ebml = readElementHeader(reader, 0, fileSize);
    if (!ebml || ebml->id != MatroskaID::ebml || !ebml->dataSize) {
        throw MatroskaError::notMatroska("Missing EBML header at byte 0");
    }
    // One bound for the whole parse: what each element decodes stays in the file's structure.
    DecodedMemory memory(decodedMemoryBound);
    memory.reading(ebml->id, ebml->offset);
    // The declared size, not cut at the end: a header that runs past the file is a
    // short read, refused first when it is larger than any header.
    const std::uint64_t available = std::min(*ebml->dataSize, fileSize - ebml->dataOffset());
    if (!endsAsDeclared(*ebml)) checkMetadataSize(ebml->id, ebml->offset, available);
    MatroskaFile file{.url = path, .fileSize = fileSize};
    {
        const DecodedMemory::Hold held = memory.hold(available);
        const Bytes header = reader.read(0, static_cast<std::int64_t>(ebml->dataOffset()));
        const Bytes payload = reader.read(ebml->dataOffset(), static_cast<std::int64_t>(*ebml->dataSize));
        taker.add({.start = 0, .end = ebml->dataOffset() + payload.size()}, {header, payload});
        file.ebmlHeader = parseEBMLHeader(*ebml, payload, memory);
    }
    if (file.ebmlHeader.docType != "matroska" && file.ebmlHeader.docType != "webm") {
        throw MatroskaError::notMatroska("Unsupported EBML DocType '" + file.ebmlHeader.docType + "'");
    }

    // Only Voids may stand between the EBML header and the Segment.
    std::uint64_t position = ebml->endOffset;
    std::optional<EBMLElementHeader> segment;
    while (!segment) {
        const auto next = readElementHeader(reader, position, fileSize);
        if (!next || (next->id != MatroskaID::void_ && next->id != MatroskaID::segment)) {
            throw MatroskaError::notMatroska("Missing Segment element");
        }
        takeHeader(taker, reader, *next);
        if (next->id == MatroskaID::segment) {
            segment = next;
        } else {
            position = next->endOffset;
        }
    }

    const bool segmentSizeUnknown = !segment->dataSize;
    WalkState state{
        .reader = reader, .dataStart = segment->dataOffset(), .segmentEnd = segment->endOffset, .file = file};
    const std::uint64_t total = state.segmentEnd - state.dataStart;

    // The read-ahead of the Cluster headers goes on while the walk reads, ahead
    // of it, until its hints are given or the walk ends. The two share the
    // jobs the caller allows: a cold walk gains most from the kernel reading
    // ahead, so one goes to the hints first (they take no more) and the rest to
    // the reads.
    const Helpers hinters{.executor = helpers.executor, .jobs = helpers.jobsFor(1)};
    const Helpers readers = hinters.jobs == 0 ? Helpers::none() : helpers.lessOne();
    std::optional<ReadAhead::InBackground> readAhead;
    std::optional<ClusterHeaderReads> cuedHeaders;
    position = state.dataStart;
    while (position < state.segmentEnd && state.segmentEnd - position >= 2) {
        std::optional<EBMLElementHeader> element;
        if (cuedHeaders) element = cuedHeaders->take(position, state.segmentEnd);
        if (!element) element = readElementHeader(reader, position, state.segmentEnd);
        if (!element) break;

        if (segmentSizeUnknown && (element->id == MatroskaID::ebml || element->id == MatroskaID::segment)) {
            // A second file follows a streamed one.
            state.segmentEnd = position;
            break;
        }

        if (file.level1Elements.size() >= maxLevel1Elements) {
            throw MatroskaError::corruptedStructure(tooManyElements(MatroskaID::segment, segment->offset));
        }

        if (element->id == MatroskaID::cluster && earlier != nullptr) {
            const auto run = earlierClusterRun(*earlier, *element, state.segmentEnd);
            if (!run.empty()) {
                if (file.level1Elements.size() + run.size() > maxLevel1Elements) {
                    throw MatroskaError::corruptedStructure(tooManyElements(MatroskaID::segment, segment->offset));
                }
                for (const EBMLElementHeader& cluster : run) {
                    file.level1Elements.push_back(cluster);
                    file.clusterRanges.push_back(cluster.range());
                }
                position = run.back().endOffset;
                if (progress) progress(position - state.dataStart, total);
                continue;
            }
        }
        if (element->id == MatroskaID::cluster && scan == ClusterScan::everyCluster && file.clusterRanges.empty() &&
            earlier == nullptr) {
            if (auto headers = cuedClusterHeaders(state, position); !headers.empty()) {
                readAhead.emplace(handle, headers, maxHeaderLength, hinters);
                if (readers.jobsFor(1) > 0 && headers.size() >= minimumCuedHeaderReads && handle.readsConcurrently()) {
                    if (headers.size() > maximumCuedHeaderReads) headers.resize(maximumCuedHeaderReads);
                    cuedHeaders.emplace(handle, std::move(headers), state.segmentEnd, maxHeaderLength, readers);
                }
            }
        }
        if (element->id == MatroskaID::cluster && scan == ClusterScan::fromCues && file.clusterRanges.empty()) {
            if (const auto last = jumpOverClusters(state, position)) {
                EBMLElementHeader jumped = *element;
                jumped.endOffset = *last;
                file.level1Elements.push_back(jumped);
                file.clusterRanges.push_back({.start = position, .end = *last});
                if (progress) progress(*last - state.dataStart, total);
                position = *last;
                continue;
            }
        }

        if (element->id == MatroskaID::cluster && !element->dataSize) {
            element->endOffset = findEndOfUnknownSizeCluster(reader, element->dataOffset(), state.segmentEnd);
        }
        file.level1Elements.push_back(*element);

        memory.reading(element->id, element->offset);
        // What a save writes over or carries into the file is in the
        // fingerprint whole, as the parse decoded it; of the rest, the header.
        switch (element->id) {
        case MatroskaID::info:
            file.info = parseInfo(*element, readWhole(taker, reader, *element, memory).bytes, memory);
            break;
        case MatroskaID::tracks: {
            appendRecords(file.tracks, parseTracks(readWhole(taker, reader, *element, memory).bytes, memory));
            break;
        }
        case MatroskaID::attachments: {
            appendRecords(file.attachments, parseAttachments(reader, *element, memory, taker));
            break;
        }
        case MatroskaID::chapters:
            file.chapters =
                MatroskaChapterCodec::parseSummary(readWhole(taker, reader, *element, memory).bytes, memory);
            break;
        case MatroskaID::seekHead: {
            auto contents = parseSeekHead(readWhole(taker, reader, *element, memory).bytes, memory);
            file.seekHeads.push_back(
                {.element = *element, .entries = std::move(contents.entries), .hasCRC32 = contents.hasCRC32});
            break;
        }
        case MatroskaID::tags: {
            appendRecords(file.tags, parseTags(readWhole(taker, reader, *element, memory).bytes, memory));
            break;
        }
        case MatroskaID::cluster:
            // The first Cluster's head, read as the walk's next window: in a
            // small file it holds the Clusters that follow too.
            if (file.clusterRanges.empty()) {
                clusterHead = {.start = element->offset,
                               .end = std::min(element->offset + clusterSample, element->endOffset)};
                taker.add(*clusterHead,
                          {reader.read(clusterHead->start, static_cast<std::int64_t>(clusterHead->length()))});
            }
            file.clusterRanges.push_back(element->range());
            break;
        case MatroskaID::crc32:
            file.segmentCRC32Element = *element;
            takeHeader(taker, reader, *element);
            break;
        case MatroskaID::void_:
            file.voidElements.push_back(*element);
            takeHeader(taker, reader, *element);
            break;
        case MatroskaID::cues:
            file.cuesElements.push_back(*element);
            takeHeader(taker, reader, *element);
            break;
        default: takeHeader(taker, reader, *element); break;
        }

        if (element->endOffset <= position) {
            throw MatroskaError::corruptedStructure("Non-advancing EBML element at offset " + std::to_string(position));
        }
        if (progress) progress(element->endOffset - state.dataStart, total);
        position = element->endOffset;
    }

    file.segment = *segment;
    file.segment.endOffset = state.segmentEnd;
    // The last Cluster's tail, and the first one's head when the walk did not
    // take it (a run taken from an earlier walk, or jumped over).
    for (const ByteRange& range : FileAsRead::clusterEnds(file.clusterRanges, clusterSample)) {
        if (range != clusterHead) taker.addRead(reader, range);
    }
    file.fingerprint = taker.finish();
    return file;
}

std::optional<FileStatus> statusOf(const FileHandle& handle) {
    try {
        return handle.status();
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace

MatroskaFile parse(FileHandle& handle, const std::filesystem::path& path, ClusterScan clusterScan,
                   const ParseProgress& progress, const EarlierWalk* earlier, std::uint64_t decodedMemoryBound,
                   Helpers helpers) {
    const ClusterScan scan = resolved(clusterScan, path);
    // The file as it was before the first read and after the last: a walk that
    // another program's change overtook holds bytes of two files, and is not
    // taken for the file read.
    for (int attempt = 1;; ++attempt) {
        const std::optional<FileStatus> before = statusOf(handle);
        MatroskaFile file = walk(handle, before, path, scan, progress, earlier, decodedMemoryBound, helpers);
        const std::optional<FileStatus> after = statusOf(handle);
        if (!before || !after) {
            // Without a status the file is taken as unknown, and read again the next time it is asked about.
            file.fingerprint.reset();
            return file;
        }
        if (FileAsRead::untouched(*before, *after)) {
            file.modificationDate = before->modified.timePoint();
            file.readNode =
                MatroskaFile::ReadNode{.device = before->device, .inode = before->inode, .changed = before->changed};
            return file;
        }
        if (attempt == maxReadsOfAChangingFile) {
            throw MatroskaError::stillBeingWritten("It changed while it was read, each of the " +
                                                   std::to_string(maxReadsOfAChangingFile) + " times");
        }
    }
}

namespace {

// A parse of the file at path that recorded what a later look can compare.
bool readFrom(const MatroskaFile& file, const std::filesystem::path& path) {
    return file.modificationDate && file.readNode &&
           FileIdentity::lexicalPath(file.url) == FileIdentity::lexicalPath(path);
}

bool showsAsRead(const MatroskaFile& file, const FileStatus& status) {
    return FileAsRead::byStatus(file, status) == FileAsRead::Standing::same;
}

} // namespace

bool isUnchanged(const MatroskaFile& file, const std::filesystem::path& path) noexcept {
    try {
        if (!readFrom(file, path)) return false;
        const auto status = FileSystemCalls::statusIfPresent(path);
        return status && showsAsRead(file, *status);
    } catch (...) {
        // Only memory can run out here; an unknown answer means "parse again".
        return false;
    }
}

bool isUnchanged(const MatroskaFile& file, const std::filesystem::path& path, const FileStatus& status) noexcept {
    try {
        return readFrom(file, path) && showsAsRead(file, status);
    } catch (...) {
        return false;
    }
}

Bytes readBytes(FileHandle& handle, std::uint64_t position, std::int64_t count) {
    if (count < 1) return {};
    const auto wanted = static_cast<std::uint64_t>(count);
    // The buffer grows as bytes arrive, so a count from a corrupt size costs no more
    // memory than the file can fill.
    constexpr std::uint64_t firstChunk = 16ULL * 1024 * 1024;
    Bytes buffer(static_cast<std::size_t>(std::min(wanted, firstChunk)));
    std::uint64_t received = 0;
    try {
        while (received < wanted) {
            if (received == buffer.size()) {
                buffer.resize(static_cast<std::size_t>(std::min(wanted, received * 2)));
            }
            const auto at = checkedAdd(position, received);
            if (!at) break;
            const std::size_t got = handle.readAt(*at, std::span(buffer).subspan(static_cast<std::size_t>(received)));
            if (got == 0) break;
            received += got;
        }
    } catch (...) {
        rethrowReadFailure(position);
    }
    if (received < wanted) {
        throw MatroskaError::corruptedStructure("Unexpected end of file at offset " + std::to_string(position) +
                                                " (wanted " + std::to_string(wanted) + " bytes, got " +
                                                std::to_string(received) + ")");
    }
    return buffer;
}

void readInto(FileHandle& handle, std::uint64_t position, std::span<std::uint8_t> into) {
    std::uint64_t received = 0;
    try {
        while (received < into.size()) {
            const auto at = checkedAdd(position, received);
            if (!at) break;
            const std::size_t got = handle.readAt(*at, into.subspan(static_cast<std::size_t>(received)));
            if (got == 0) break;
            received += got;
        }
    } catch (...) {
        rethrowReadFailure(position);
    }
    if (received < into.size()) {
        throw MatroskaError::corruptedStructure("Unexpected end of file at offset " + std::to_string(position) +
                                                " (wanted " + std::to_string(into.size()) + " bytes, got " +
                                                std::to_string(received) + ")");
    }
}

Bytes readAttachmentData(const MatroskaAttachment& attachment, const std::filesystem::path& path) {
    if (attachment.data) return *attachment.data;
    if (!attachment.dataRange) {
        throw MatroskaError::ioError("Attachment " + attachment.fileName + " has no data range");
    }
    FileHandle handle = FileHandle::openForReading(path);
    const std::uint64_t length =
        std::min<std::uint64_t>(attachment.dataRange->length(), std::numeric_limits<std::int64_t>::max());
    return readBytes(handle, attachment.dataRange->start, static_cast<std::int64_t>(length));
}

namespace {

// The Cues elements of a parsed file: those the walk met, else those its
// SeekHeads point at (chained SeekHeads are not followed here).
std::vector<EBMLElementHeader> locateCuesElements(const MatroskaFile& file, const std::vector<SeekEntry>& seekHeadCues,
                                                  FileHandle& handle) {
    if (!file.cuesElements.empty()) return file.cuesElements;
    std::vector<EBMLElementHeader> found;
    ParseReader reader(handle, file.fileSize);
    const std::uint64_t segmentEnd = file.segment.endOffset;
    std::set<std::uint64_t> seen;
    for (const SeekEntry& entry : seekHeadCues) {
        const auto position = checkedAdd(file.segment.dataOffset(), entry.position);
        if (!position || *position >= segmentEnd || !seen.insert(*position).second) continue;
        const auto header = readElementHeader(reader, *position, segmentEnd);
        if (header && header->id == MatroskaID::cues) found.push_back(*header);
    }
    return found;
}

void parseVideoKeyframeTimes(ByteView cuesPayload, const std::set<std::uint64_t>& videoTrackNumbers,
                             std::uint64_t timestampScale, std::vector<std::uint64_t>& times) {
    if (videoTrackNumbers.empty() || timestampScale == 0) return;
    forEachChild(cuesPayload, [&](const ChildSlice& point) {
        if (point.id != MatroskaID::cuePoint) return;
        const ByteView pointPayload = view(cuesPayload, point.payloadRange);
        std::optional<std::uint64_t> cueTime;
        bool isVideo = false;
        forEachChild(pointPayload, [&](const ChildSlice& child) {
            if (child.id == MatroskaID::cueTime) cueTime = readUInt(pointPayload, child);
            if (child.id != MatroskaID::cueTrackPositions) return;
            const ByteView positions = view(pointPayload, child.payloadRange);
            forEachChild(positions, [&](const ChildSlice& field) {
                if (field.id == MatroskaID::cueTrack && videoTrackNumbers.contains(readUInt(positions, field))) {
                    isVideo = true;
                }
            });
        });
        if (!isVideo || !cueTime) return;
        if (const auto nanoseconds = CheckedArithmetic::multiply(*cueTime, timestampScale)) times.push_back(*nanoseconds);
    });
}

} // namespace

std::vector<std::uint64_t> readVideoKeyframeTimes(const MatroskaFile& file) {
    std::set<std::uint64_t> videoTrackNumbers;
    for (const MatroskaTrackSummary& track : file.tracks) {
        if (track.kind == MatroskaTrackSummary::TrackKind::video) videoTrackNumbers.insert(track.number);
    }
    if (videoTrackNumbers.empty()) return {};

    std::vector<SeekEntry> seekHeadCues;
    for (const SeekHeadSummary& seekHead : file.seekHeads) {
        for (const SeekEntry& entry : seekHead.entries) {
            if (entry.elementID == MatroskaID::cues) seekHeadCues.push_back(entry);
        }
    }
    if (file.cuesElements.empty() && seekHeadCues.empty()) return {};

    std::optional<FileHandle> handle;
    try {
        handle.emplace(FileHandle::openForReading(file.url));
    } catch (const FileError& error) {
        throw MatroskaError::ioError("Unable to open " + file.url.filename().string() + ": " + error.code().message());
    }

    const auto cuesElements = locateCuesElements(file, seekHeadCues, *handle);
    if (cuesElements.empty()) return {};
    const std::uint64_t scale = file.info ? file.info->timestampScale : 1'000'000;

    std::vector<std::uint64_t> times;
    for (const EBMLElementHeader& cues : cuesElements) {
        if (!cues.dataSize || cues.endOffset <= cues.dataOffset()) continue;
        const std::uint64_t length = cues.endOffset - cues.dataOffset();
        if (length > maxCuesPayload) continue;
        const Bytes payload = readBytes(*handle, cues.dataOffset(), static_cast<std::int64_t>(length));
        parseVideoKeyframeTimes(payload, videoTrackNumbers, scale, times);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

} // namespace tessary::MatroskaParser
