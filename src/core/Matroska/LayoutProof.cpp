#include "Matroska/LayoutProof.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaError.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaFile.hpp"
#include "Matroska/ParseReader.hpp"
#include "Platform/CheckedArithmetic.hpp"
#include "Platform/FileHandle.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace tessary {
namespace {

constexpr std::uint64_t noEnd = std::numeric_limits<std::uint64_t>::max();
// Scanned bytes are read this many at a time.
constexpr std::uint64_t scanChunk = 1ULL << 20;
// The first fault is what a refusal names; a crafted file could have millions.
constexpr std::size_t maxFaults = 16;
constexpr std::array<std::uint8_t, 4> clusterIDBytes{0x1F, 0x43, 0xB6, 0x75};



// Metadata elements whose children can be checked without reading audio or video.
bool hasCheckableChildren(std::uint32_t id) {
    switch (id) {
    case MatroskaID::seekHead:
    case MatroskaID::info:
    case MatroskaID::tracks:
    case MatroskaID::chapters:
    case MatroskaID::cues:
    case MatroskaID::attachments:
    case MatroskaID::tags: return true;
    default: return false;
    }
}

// What may stand among the Segment's children: the Matroska top-level elements,
// Void and CRC-32, and elements of other four-byte identifiers, the class every
// top-level identifier belongs to.
bool canBeTopLevel(std::uint32_t id) {
    if (id == MatroskaID::ebml || id == MatroskaID::segment) return false;
    return id >= 0x10000000 || id == MatroskaID::void_ || id == MatroskaID::crc32;
}

// What a Cluster may begin with.
bool canOpenCluster(std::uint32_t id) {
    switch (id) {
    case 0xE7:   // Timestamp
    case 0xA7:   // Position
    case 0xAB:   // PrevSize
    case 0xA3:   // SimpleBlock
    case 0xA0:   // BlockGroup
    case 0xAF:   // EncryptedBlock
    case 0x5854: // SilentTracks
    case MatroskaID::crc32:
    case MatroskaID::void_: return true;
    default: return false;
    }
}

// The end a header's size field declares, not cut anywhere; absent for the
// unknown size, noEnd when it does not fit in 64 bits.
std::optional<std::uint64_t> declaredEnd(std::uint64_t dataOffset, const std::optional<std::uint64_t>& size) {
    if (!size) return std::nullopt;
    return CheckedArithmetic::add(dataOffset, *size).value_or(noEnd);
}

// A header as the bytes at a position give it, its end not cut.
struct RawHeader {
    std::uint32_t id = 0;
    std::uint64_t dataOffset = 0;
    std::optional<std::uint64_t> end; // absent for the unknown size
};

bool isJumpedRun(const EBMLElementHeader& element) {
    return element.id == MatroskaID::cluster && element.dataSize &&
           element.dataOffset() + *element.dataSize < element.endOffset;
}

class Prover {
public:
    Prover(FileHandle& handle, const MatroskaFile& file)
        : reader_(handle, file.fileSize), fileSize_(file.fileSize), segmentEnd_(file.segment.endOffset) {}

    // Where the element's content ends: its children are followed from its payload
    // on, past its claimed end if need be, up to the first that cannot be its
    // child (a four-byte identifier, or a Void or CRC-32 at or after the claimed
    // end, which belongs to the Segment) or cannot be read.
    std::uint64_t contentEnd(const EBMLElementHeader& element, std::uint64_t claimed) {
        std::uint64_t position = element.dataOffset();
        while (position < segmentEnd_) {
            const auto child = headerAt(position, segmentEnd_);
            // Four-byte identifiers belong to top-level elements only.
            if (!child || child->id >= 0x10000000) break;
            if (position >= claimed && (child->id == MatroskaID::void_ || child->id == MatroskaID::crc32)) break;
            // A child of unknown size runs to its parent's end.
            if (!child->end) return std::min(std::max(claimed, position), segmentEnd_);
            if (*child->end > segmentEnd_) return segmentEnd_;
            if (*child->end <= position) break;
            position = *child->end;
        }
        return position;
    }

    // The first position in [from, to) where a Cluster begins.
    std::optional<std::uint64_t> findCluster(std::uint64_t from, std::uint64_t to) {
        return scan(from, to, [&](std::uint64_t position, const std::uint8_t* bytes) {
            return std::memcmp(bytes, clusterIDBytes.data(), clusterIDBytes.size()) == 0 && isClusterAt(position);
        });
    }

    // The first position in [from, to) where a top-level Matroska element begins.
    std::optional<std::uint64_t> findTopLevel(std::uint64_t from, std::uint64_t to) {
        return scan(from, to, [&](std::uint64_t position, const std::uint8_t* bytes) {
            const std::uint32_t id = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                     (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
            if (!MatroskaID::isLevel1(id) || id == MatroskaID::ebml || id == MatroskaID::segment) return false;
            if (id == MatroskaID::cluster) return isClusterAt(position);
            const auto header = headerAt(position, fileSize_);
            return header && (!header->end || *header->end <= segmentEnd_);
        });
    }

private:
    std::optional<RawHeader> headerAt(std::uint64_t position, std::uint64_t limit) {
        if (position >= limit || limit - position < 2) return std::nullopt;
        const auto length = static_cast<std::int64_t>(std::min<std::uint64_t>(12, limit - position));
        const Bytes bytes = reader_.readHeader(position, length);
        const auto id = EBMLCodec::readElementID(bytes, 0);
        if (!id) return std::nullopt;
        const auto size = EBMLCodec::readDataSize(bytes, static_cast<std::size_t>(id->length));
        if (!size) return std::nullopt;
        const std::uint64_t dataOffset = position + static_cast<std::uint64_t>(id->length + size->length);
        return RawHeader{.id = id->id, .dataOffset = dataOffset, .end = declaredEnd(dataOffset, size->size)};
    }

    // A Cluster identifier followed by a readable size and a first child that a
    // Cluster may begin with.
    bool isClusterAt(std::uint64_t position) {
        const auto header = headerAt(position, fileSize_);
        if (!header || header->id != MatroskaID::cluster) return false;
        if (header->end && *header->end <= header->dataOffset) return false;
        const std::uint64_t limit = header->end ? std::min(*header->end, fileSize_) : fileSize_;
        const auto child = headerAt(header->dataOffset, limit);
        return child && canOpenCluster(child->id);
    }

    // The first position in [from, to) whose four bytes the test accepts. Only the
    // start must lie in the range; the test may read past it.
    template <typename Test> std::optional<std::uint64_t> scan(std::uint64_t from, std::uint64_t to, Test&& test) {
        to = std::min(to, fileSize_);
        std::uint64_t position = from;
        while (position < to && fileSize_ - position >= 4) {
            // Three bytes past the range complete the identifiers that start in it.
            const std::uint64_t length = std::min({scanChunk, fileSize_ - position, to - position + 3});
            // Small ranges come from the reader's window, as the headers do.
            const Bytes chunk = reader_.read(position, static_cast<std::int64_t>(length));
            const std::uint64_t starts = std::min(length - 3, to - position);
            for (std::uint64_t i = 0; i < starts; ++i) {
                // Every four-byte identifier starts with a byte from 0x10 to 0x1F.
                if ((chunk[i] & 0xF0) != 0x10) continue;
                if (test(position + i, chunk.data() + i)) return position + i;
            }
            position += starts;
        }
        return std::nullopt;
    }

    ParseReader reader_;
    std::uint64_t fileSize_;
    std::uint64_t segmentEnd_;
};

// Where an element's size field puts its end, as the walk understood it.
std::uint64_t claimedEnd(const EBMLElementHeader& element, std::uint64_t segmentEnd) {
    if (const auto end = declaredEnd(element.dataOffset(), element.dataSize)) return *end;
    // An unknown-size Cluster ends where its children do; anything else runs to the Segment's end.
    return element.id == MatroskaID::cluster ? element.endOffset : segmentEnd;
}

// [from, to) less the given ranges (sorted, disjoint).
std::vector<ByteRange> without(ByteRange whole, const std::vector<ByteRange>& taken) {
    std::vector<ByteRange> left;
    std::uint64_t position = whole.start;
    for (const ByteRange& range : taken) {
        if (range.end <= position || range.isEmpty()) continue;
        if (range.start >= whole.end) break;
        if (range.start > position) left.push_back({.start = position, .end = range.start});
        position = std::max(position, range.end);
    }
    if (position < whole.end) left.push_back({.start = position, .end = whole.end});
    return left;
}

// Where the SeekHeads say elements begin, sorted: Clusters apart, since an entry
// may point at a Cluster inside a run the walk took as one.
struct Listed {
    std::vector<std::uint64_t> clusters;
    std::vector<std::uint64_t> others;

    explicit Listed(const MatroskaFile& file) {
        for (const SeekHeadSummary& seekHead : file.seekHeads) {
            for (const SeekEntry& entry : seekHead.entries) {
                const auto found = CheckedArithmetic::add(file.segment.dataOffset(), entry.position);
                if (!found || *found >= file.segment.endOffset) continue;
                const std::uint64_t target = *found;
                (entry.elementID == MatroskaID::cluster ? clusters : others).push_back(target);
            }
        }
        std::sort(clusters.begin(), clusters.end());
        std::sort(others.begin(), others.end());
    }

    // The first listed position strictly inside the element, where another element begins.
    [[nodiscard]] std::optional<std::uint64_t> inside(const EBMLElementHeader& element) const {
        std::optional<std::uint64_t> first = firstAfter(others, element);
        if (element.id != MatroskaID::cluster) {
            const auto cluster = firstAfter(clusters, element);
            if (cluster && (!first || *cluster < *first)) first = cluster;
        }
        return first;
    }

private:
    static std::optional<std::uint64_t> firstAfter(const std::vector<std::uint64_t>& sorted,
                                                   const EBMLElementHeader& element) {
        const auto found = std::upper_bound(sorted.begin(), sorted.end(), element.offset);
        if (found == sorted.end() || *found >= element.endOffset) return std::nullopt;
        return *found;
    }
};

// What the file shows of one element the walk met.
struct Judgement {
    std::optional<LayoutFault> fault;
    std::uint64_t provenEnd = 0;               // where the bytes it owns end
    std::optional<std::uint64_t> hiddenCluster; // a Cluster inside what it claims
    bool onlyUnfollowed = false;               // nothing but the lack of a next element speaks against it
};

// searchAhead allows a scan of the rest of the Segment for where an element of
// unreadable content ends; it is worth its cost for the first fault only.
Judgement judge(Prover& prover, const MatroskaFile& file, std::size_t index, const Listed& listed, bool searchAhead) {
    const std::vector<EBMLElementHeader>& elements = file.level1Elements;
    const EBMLElementHeader& element = elements[index];
    const std::uint64_t segmentEnd = file.segment.endOffset;
    const std::uint64_t claimed = claimedEnd(element, segmentEnd);
    const bool checkable = hasCheckableChildren(element.id);

    bool contradicted = claimed > segmentEnd;
    std::vector<std::uint64_t> shown; // ends the file shows instead
    std::optional<std::uint64_t> content;
    if (checkable) {
        content = prover.contentEnd(element, claimed);
        contradicted = contradicted || *content != claimed;
    }
    if (const auto target = listed.inside(element)) {
        contradicted = true;
        shown.push_back(*target);
    }
    Judgement judgement;
    if (!checkable && element.id != MatroskaID::cluster) {
        judgement.hiddenCluster = prover.findCluster(element.dataOffset(), element.endOffset);
        if (judgement.hiddenCluster) {
            contradicted = true;
            shown.push_back(*judgement.hiddenCluster);
        }
    }
    const bool isLast = index + 1 == elements.size();
    const bool unfollowed = isLast ? element.endOffset != segmentEnd : !canBeTopLevel(elements[index + 1].id);
    judgement.onlyUnfollowed = unfollowed && !contradicted;
    if (!contradicted && !unfollowed) {
        judgement.provenEnd = element.endOffset;
        return judgement;
    }

    if (content) {
        shown.push_back(*content);
    } else if (element.id == MatroskaID::cluster) {
        shown.push_back(prover.contentEnd(element, claimed));
    } else if (shown.empty() && searchAhead) {
        if (const auto next = prover.findTopLevel(element.dataOffset(), segmentEnd)) shown.push_back(*next);
    }
    std::optional<std::uint64_t> provenEnd;
    if (!shown.empty()) provenEnd = *std::min_element(shown.begin(), shown.end());
    // A file cut short: nothing of it is proven beyond the file's end.
    const bool runsPastFile = claimed > file.fileSize && (!provenEnd || *provenEnd >= file.fileSize);
    if (runsPastFile) provenEnd = file.fileSize;
    judgement.provenEnd = provenEnd ? std::min(*provenEnd, element.endOffset) : element.offset;
    // A Cluster among the bytes it claims but does not own.
    if (!judgement.hiddenCluster) judgement.hiddenCluster = prover.findCluster(judgement.provenEnd, element.endOffset);
    judgement.fault =
        LayoutFault{.element = element, .claimedEnd = claimed, .provenEnd = provenEnd, .runsPastFile = runsPastFile};
    return judgement;
}

} // namespace

std::string LayoutProof::elementName(std::uint32_t id) {
    switch (id) {
    case MatroskaID::segment: return "Segment";
    case MatroskaID::seekHead: return "SeekHead";
    case MatroskaID::info: return "Info";
    case MatroskaID::tracks: return "Tracks";
    case MatroskaID::chapters: return "Chapters";
    case MatroskaID::cluster: return "Cluster";
    case MatroskaID::cues: return "Cues";
    case MatroskaID::attachments: return "Attachments";
    case MatroskaID::tags: return "Tags";
    case MatroskaID::void_: return "Void";
    case MatroskaID::crc32: return "CRC-32";
    default: return fmt::format("Element 0x{:X}", id);
    }
}

std::string LayoutFault::description() const {
    std::string text = LayoutProof::elementName(element.id) + " element at offset " + std::to_string(element.offset) +
                       " claims to end at " + std::to_string(claimedEnd);
    if (provenEnd && runsPastFile) return text + ", but the file ends at " + std::to_string(*provenEnd);
    if (provenEnd) return text + ", but its proven end is " + std::to_string(*provenEnd);
    return text + ", but no element begins there";
}

LayoutProof LayoutProof::establish(const MatroskaFile& file) {
    FileHandle handle = FileHandle::openForReading(file.url);
    Prover prover(handle, file);
    const std::vector<EBMLElementHeader>& elements = file.level1Elements;
    const std::uint64_t dataStart = file.segment.dataOffset();
    const std::uint64_t segmentEnd = file.segment.endOffset;
    const Listed listed(file);

    LayoutProof proof;
    proof.provenEnds.assign(elements.size(), 0);
    const auto foundCluster = [&](std::uint64_t position) {
        if (!proof.firstCluster || position < *proof.firstCluster) proof.firstCluster = position;
    };
    for (const EBMLElementHeader& element : elements) {
        if (element.id == MatroskaID::cluster) {
            foundCluster(element.offset);
            break;
        }
    }

    for (std::size_t i = 0; i < elements.size(); ++i) {
        // A run of Clusters jumped over with the Cues' help: the Cues vouch for it.
        if (isJumpedRun(elements[i])) {
            proof.provenEnds[i] = elements[i].endOffset;
            continue;
        }
        Judgement judgement = judge(prover, file, i, listed, proof.faults.empty());
        proof.provenEnds[i] = judgement.provenEnd;
        if (judgement.hiddenCluster) foundCluster(*judgement.hiddenCluster);
        if (!judgement.fault) continue;
        // The last element is whole and nothing follows it: what the Segment
        // claims beyond it is not accounted for (padding, or a file still growing).
        const std::uint64_t walkEnd = elements[i].endOffset;
        if (judgement.onlyUnfollowed && i + 1 == elements.size() && proof.faults.empty() &&
            !prover.findTopLevel(walkEnd, segmentEnd)) {
            proof.provenEnds[i] = walkEnd;
            judgement.fault = LayoutFault{.element = file.segment, .claimedEnd = segmentEnd, .provenEnd = walkEnd};
        }
        if (proof.faults.size() < maxFaults) proof.faults.push_back(*judgement.fault);
    }

    // A Segment whose walk found nothing: its first bytes cannot be read.
    if (elements.empty() && dataStart < segmentEnd) {
        proof.faults.push_back({.element = file.segment, .claimedEnd = segmentEnd, .provenEnd = dataStart});
    }
    // Whatever follows the walk's last element inside the Segment.
    const std::uint64_t walkEnd = elements.empty() ? dataStart : elements.back().endOffset;
    if (walkEnd < segmentEnd) {
        if (const auto hidden = prover.findCluster(walkEnd, segmentEnd)) foundCluster(*hidden);
    }

    if (proof.firstCluster) {
        std::vector<ByteRange> accounted;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const EBMLElementHeader& element = elements[i];
            if (element.id == MatroskaID::cluster || element.offset < *proof.firstCluster) continue;
            accounted.push_back({.start = element.offset, .end = proof.provenEnds[i]});
        }
        proof.clusterData = without({.start = *proof.firstCluster, .end = segmentEnd}, accounted);
    }
    return proof;
}

LayoutProof LayoutProof::proven() && {
    if (!faults.empty()) throw MatroskaError::corruptedStructure(faults.front().description());
    return std::move(*this);
}

} // namespace tessary
