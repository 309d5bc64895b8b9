#pragma once

#include "Matroska/MatroskaFile.hpp"
#include "Model/ArtworkSlotKind.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"
#include "Platform/UUID.hpp"

#include <filesystem>
#include <memory>
#include <set>

namespace tessary {

// One queued file handed to the matcher. Its fields are fixed once it is made:
// the matcher reads it and keeps nothing of it after it returns.
struct LookupFileInput {
    const UUID id; // the queued file's; its result carries the same
    const std::filesystem::path url;
    // The file's current metadata in the queue, the user's edits included.
    const MediaMetadata metadata;
    // The parsed file when it has been read (its own tags name identifiers);
    // shared with the queue, which keeps it for the writer.
    const std::shared_ptr<const MatroskaFile> existingMKV = nullptr;
    const std::set<MetadataFieldKey> editedFields = {};
    const std::set<ArtworkSlotKind> editedArtworkSlots = {};
    // Filled from the file's own saved tags and pictures.
    const std::set<MetadataFieldKey> savedFields = {};
    const std::set<ArtworkSlotKind> savedArtworkSlots = {};
};

} // namespace tessary
