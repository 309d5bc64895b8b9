#pragma once

#include "EBML/ByteRange.hpp"
#include "EBML/EBMLElementHeader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

struct MatroskaFile;

// One top-level element whose size field the file contradicts: its claimed
// extent overlaps the next element or a Cluster, runs past the Segment or the
// file, or ends where no element begins.
struct LayoutFault {
    EBMLElementHeader element;              // as the walk recorded it
    std::uint64_t claimedEnd = 0;           // where its size field puts its end; the Segment's end for an unknown size
    std::optional<std::uint64_t> provenEnd; // where the file shows it ends; absent when nothing does
    bool runsPastFile = false;              // the claimed end lies past the file's end, at provenEnd

    bool operator==(const LayoutFault&) const = default;

    // "Tags element at offset 4213 claims to end at 20595, but its proven end is
    // 4639"; for a file cut short, "…, but the file ends at 29768".
    [[nodiscard]] std::string description() const;
};

// What a writer may trust of a parse's layout. The walk takes every size field
// on trust, so that a damaged file can still be read; before bytes are changed,
// the layout is proven by reads that trust no size field alone: the children of
// every metadata element must fill it exactly, each element must be followed by
// one, no SeekHead entry may point into the middle of one, and the bytes of every
// element whose content cannot be checked (Voids, CRC-32, unknown elements, what
// follows the walk) are scanned for the Cluster identifier.
struct LayoutProof {
    // The first Cluster: the first the walk met, or an earlier one the scan found.
    std::optional<std::uint64_t> firstCluster;
    // For each of the file's level1Elements, in order: where its proven extent
    // ends (at most its endOffset); its offset when none of it is proven.
    std::vector<std::uint64_t> provenEnds;
    // Every byte from the first Cluster on that no proven element other than a
    // Cluster accounts for, merged: the audio and video data as this proof sees it.
    std::vector<ByteRange> clusterData;
    // The first contradictions found (at most 16), in file order; none when the
    // layout is proven.
    std::vector<LayoutFault> faults;

    bool operator==(const LayoutProof&) const = default;

    // Reads the file the parse describes, at file.url, through a handle of its
    // own: metadata element headers, Voids and the like, never a Cluster's payload
    // unless its size is contradicted. Opening throws FileError; reading throws
    // MatroskaError.
    [[nodiscard]] static LayoutProof establish(const MatroskaFile& file);

    // "Tags", "Cluster", "Void"… for the Segment and its children; "Element 0x…" otherwise.
    [[nodiscard]] static std::string elementName(std::uint32_t id);

    // This proof when it found no fault; otherwise throws
    // MatroskaError::corruptedStructure with the first fault's description.
    [[nodiscard]] LayoutProof proven() &&;
};

} // namespace tessary
