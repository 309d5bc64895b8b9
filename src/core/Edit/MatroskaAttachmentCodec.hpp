#pragma once

#include "EBML/BytePatch.hpp"
#include "Matroska/MatroskaAttachment.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/Base64.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

// The slot of the picture "cover_land.jpg" and "small_cover_land.jpg" are made
// from: the landscape picture, else the fan art of a film or an extra and the
// episode backdrop of an episode or an alternate cut; absent when that is absent too.
[[nodiscard]] std::optional<ArtworkSlotKind> landscapeCoverSource(const MediaMetadata& metadata);

// One attachment a write puts into the file, as decided before any picture is
// rendered or any byte of the file is read.
struct PlannedAttachment {
    // Rendered from the metadata's picture of the slot.
    struct Picture {
        ArtworkSlotKind source;
        bool operator==(const Picture&) const = default;
    };
    // A thumbnail of the picture planned under the name.
    struct SmallCopy {
        std::string of;
        bool operator==(const SmallCopy&) const = default;
    };
    // The NFO document of the film or episode.
    struct MetadataDocument {
        bool operator==(const MetadataDocument&) const = default;
    };
    // The file's attachment at this position, carried over with its bytes.
    struct Retained {
        std::size_t existingIndex;
        bool operator==(const Retained&) const = default;
    };

    std::string fileName;
    std::variant<Picture, SmallCopy, MetadataDocument, Retained> content;

    // The position among the file's attachments of a retained one; null for the other cases.
    [[nodiscard]] const Retained* retained() const noexcept { return std::get_if<Retained>(&content); }

    bool operator==(const PlannedAttachment&) const = default;
};

// The names and order of the attachments to write: the new pictures but the
// small copy, the NFO, the file's retained attachments in file order, then the
// small copy. Pure and cheap: nothing is rendered, read or encoded.
[[nodiscard]] std::vector<PlannedAttachment> planAttachments(const MediaMetadata& metadata,
                                                             const std::vector<MatroskaAttachment>& existingAttachments,
                                                             const TagWriteOptions& options);

// The attachments of a plan made by planAttachments from the same metadata and
// existing attachments, with their bytes: retained ones that carry only a range
// loaded from sourceFile while all loaded so far and they hold at most
// loadedAttachmentLimit bytes (the others keep only their range), pictures
// rendered. Throws the renderer's MatroskaError::encodingError,
// MatroskaError::ioError for a retained attachment without data or range, and
// the errors of reading the source file.
[[nodiscard]] std::vector<MatroskaAttachment> buildPlannedAttachments(const std::vector<PlannedAttachment>& plan,
                                                                      const MediaMetadata& metadata,
                                                                      const std::vector<MatroskaAttachment>& existingAttachments,
                                                                      const std::filesystem::path& sourceFile);

// The system's pictures a save writes (the pictures and small copies of
// planAttachments' plan), rendered from the metadata alone, so that a save may
// render them while it reads the file.
struct RenderedPictures {
    std::vector<MatroskaAttachment> pictures;

    bool operator==(const RenderedPictures&) const = default;
};

// The pictures of the metadata's kind, when the options embed artwork; none
// otherwise. Throws the renderer's MatroskaError::encodingError.
[[nodiscard]] RenderedPictures renderPictures(const MediaMetadata& metadata, const TagWriteOptions& options);

// The same with the pictures already rendered by renderPictures from the same
// metadata and options: a planned picture found there by name is not rendered again.
[[nodiscard]] std::vector<MatroskaAttachment> buildPlannedAttachments(const std::vector<PlannedAttachment>& plan,
                                                                      const MediaMetadata& metadata,
                                                                      const std::vector<MatroskaAttachment>& existingAttachments,
                                                                      const std::filesystem::path& sourceFile,
                                                                      RenderedPictures rendered);

// planAttachments, then buildPlannedAttachments.
[[nodiscard]] std::vector<MatroskaAttachment> buildAttachments(const MediaMetadata& metadata,
                                                               const std::vector<MatroskaAttachment>& existingAttachments,
                                                               const std::filesystem::path& sourceFile,
                                                               const TagWriteOptions& options);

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
