#pragma once

#include "Platform/Base64.hpp"
#include "Sidecars/SidecarKind.hpp"

#include <cstdint>

namespace tessary {

// Whether an existing sidecar file was written by this program and left as it was.
enum class SidecarOwnership {
    ours,            // the mark matches the file's bytes
    editedElsewhere, // a mark is there but no longer matches, or is malformed
    unmarked,        // no mark: the file is not ours
};

// The ownership mark carried by every sidecar file we write: the SHA-256 of the
// file's own bytes without the mark, as an NFO comment line, a JPEG comment
// segment right after the start-of-image marker, or a PNG text chunk right after
// IHDR. Works on bytes in memory only; nothing here fails: bytes of the wrong
// kind come back unchanged or are judged unmarked.
namespace SidecarMark {

// Each marking function strips every old mark first, so marking twice gives the same bytes.
[[nodiscard]] Bytes markNFO(ByteView document);
// Bytes that are not a JPEG come back unchanged.
[[nodiscard]] Bytes markJPEG(ByteView bytes);
// Bytes that are not a PNG starting with a complete IHDR chunk come back unchanged.
[[nodiscard]] Bytes markPNG(ByteView bytes);
// markJPEG for a JPEG, markPNG for a PNG, anything else unchanged.
[[nodiscard]] Bytes markImage(ByteView bytes);

[[nodiscard]] SidecarOwnership ownershipOfNFO(ByteView bytes);
[[nodiscard]] SidecarOwnership ownershipOfJPEG(ByteView bytes);
[[nodiscard]] SidecarOwnership ownershipOfPNG(ByteView bytes);
// NFO rules for nfo; for artwork the JPEG or PNG rules by the bytes' format, else unmarked.
[[nodiscard]] SidecarOwnership ownership(ByteView of, SidecarKind kind);

// Strips the marks of the bytes' own format: JPEG, else PNG, else NFO marks when
// there are any. Used where a picture of ours is copied on, so no stale mark travels with it.
[[nodiscard]] Bytes removingMark(ByteView from);

// No marked file of the kind can be smaller, so smaller files can be ruled out by size.
[[nodiscard]] std::int64_t minimumMarkedSize(SidecarKind kind) noexcept;

} // namespace SidecarMark
} // namespace tessary
