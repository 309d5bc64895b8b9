#pragma once

#include "Matroska/DecodedMemory.hpp"
#include "Matroska/MatroskaChapters.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <vector>

// Turns a Chapters payload into editions and editions back into a payload. A
// chapter nobody changed goes back byte for byte; a changed one is rebuilt from
// the bytes it was read from, so every child the system does not read survives.
// A kept element whose size ran past its parent (and was cut there when read) is
// written with a size for the bytes it holds, so it cannot swallow what follows.
namespace tessary::MatroskaChapterCodec {

// The editions of a Chapters payload (without its own identifier and size), in file order. Never fails.
[[nodiscard]] std::vector<ChapterEdition> parseEditions(ByteView payload);
// The chapters of a Chapters payload: its editions as parseEditions reads them,
// with the count of their top-level atoms and the titles of those that have one,
// made in one walk, every record charged to the memory as it is made. Throws
// MatroskaError::metadataTooLarge when they do not fit.
[[nodiscard]] MatroskaChapterSummary parseSummary(ByteView payload, DecodedMemory& memory);

// The payload of a new Chapters element: in each EditionEntry its other children
// first, then its atoms; no CRC-32 or Void anywhere, every size field minimal.
// Throws MatroskaError::encodingError when a size cannot be encoded.
[[nodiscard]] Bytes encodeChaptersPayload(const std::vector<ChapterEdition>& editions);

// A fresh ChapterUID from the secure random source, never 0.
[[nodiscard]] std::uint64_t newUID();

} // namespace tessary::MatroskaChapterCodec
