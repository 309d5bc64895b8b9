#pragma once

#include "EBML/BytePatch.hpp"
#include "Matroska/MatroskaAttachment.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The attachments a write puts into a file: the system's pictures rendered from
// the artwork, the metadata NFO, and every other attachment of the file with its
// bytes; and the Attachments payload they encode to. Its only file access is
// reading the bytes of retained attachments.
namespace tessary::MatroskaAttachmentCodec {

// The attachment names that belong to the system, compared with a file name
// lower-cased. Only the ".jpg" forms, "clearlogo.png" and "kodi-metadata" are written.
inline constexpr std::array<std::string_view, 12> tessaryManagedNames{
    "cover.jpg",       "cover.png",        "cover_land.jpg",       "cover_land.png",
    "fanart.jpg",      "fanart.png",       "clearlogo.png",        "small_cover.jpg",
    "small_cover.png", "small_cover_land.jpg", "small_cover_land.png", "kodi-metadata",
};

[[nodiscard]] bool isManagedName(std::string_view fileName);

// The system's pictures a save writes, rendered from the metadata's artwork: the
// main ones, and the small copy of the cover.
struct RenderedPictures {
    std::vector<MatroskaAttachment> main;
    std::optional<MatroskaAttachment> smallCopy;

    bool operator==(const RenderedPictures&) const = default;
};

// The pictures of the metadata's kind, when the options embed artwork; none
// otherwise. Needs only the metadata, so a save may render them while it reads
// the file. Throws the renderer's MatroskaError::encodingError.
[[nodiscard]] RenderedPictures renderPictures(const MediaMetadata& metadata, const TagWriteOptions& options);

// The attachments to write, in order: the new pictures but the small copy, the
// NFO, the file's retained attachments in file order (those that carry only a
// range loaded from sourceFile while all loaded so far and they hold at most
// loadedAttachmentLimit bytes; the others keep only their range), then the
// small copy. Throws the renderer's
// MatroskaError::encodingError, MatroskaError::ioError for a retained attachment
// without data or range, and the errors of reading the source file.
[[nodiscard]] std::vector<MatroskaAttachment> buildAttachments(const MediaMetadata& metadata,
                                                               const std::vector<MatroskaAttachment>& existingAttachments,
                                                               const std::filesystem::path& sourceFile,
                                                               const TagWriteOptions& options);
// The same with the pictures already rendered (renderPictures of the same metadata and options).
[[nodiscard]] std::vector<MatroskaAttachment> buildAttachments(const MediaMetadata& metadata,
                                                               const std::vector<MatroskaAttachment>& existingAttachments,
                                                               const std::filesystem::path& sourceFile,
                                                               const TagWriteOptions& options, RenderedPictures pictures);

// SHA-256 over the name's UTF-8 bytes and then the data; the first 8 bytes of the
// digest, big-endian, with 0 turned into 1. The same picture keeps its UID.
[[nodiscard]] std::uint64_t deterministicUID(std::string_view fileName, ByteView data);

// The concatenated AttachedFile elements; an empty list gives no bytes. Throws
// MatroskaError::encodingError for an attachment without loaded data.
[[nodiscard]] Bytes encodeAttachmentsPayload(const std::vector<MatroskaAttachment>& attachments);
// The same, where an attachment that carries only its data range (one kept
// from the file without loading it) has its data left out of the bytes and
// added to fills, as a copy of that range at its place in the payload.
[[nodiscard]] Bytes encodeAttachmentsPayload(const std::vector<MatroskaAttachment>& attachments,
                                             std::vector<PatchFill>& fills);

// Retained attachments beyond this many bytes in all are not loaded: a write
// copies their bytes from the file in pieces, so that its memory stays bounded
// however large or many they are.
inline constexpr std::uint64_t loadedAttachmentLimit = 4ULL * 1024 * 1024;

} // namespace tessary::MatroskaAttachmentCodec
