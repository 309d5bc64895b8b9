#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/RawValue.hpp"
#include "Model/SaveMode.hpp"

#include <array>
#include <string_view>

namespace tessary {

// Whether a film alone in its own folder names its sidecars after the folder,
// or every film's sidecars are named after its video file.
enum class FilmSidecarNaming { folder, video };

[[nodiscard]] std::string_view rawValue(FilmSidecarNaming naming) noexcept;

template <>
struct CaseList<FilmSidecarNaming> {
    static constexpr std::array cases{FilmSidecarNaming::folder, FilmSidecarNaming::video};
};

// The switches of one write. No defaults: whoever makes one decides every switch
// (the application derives them from its preferences).
struct TagWriteOptions {
    bool writeEmbeddedTags;              // tags and the segment title; when off the old title stays
    bool writeEmbeddedArtwork;           // managed picture attachments
    bool writeKodiMetadataAttachment;    // the NFO document as the "kodi-metadata" attachment
    bool writeSidecarNFO;
    bool writeSidecarArtwork;
    bool writeOptionalFolderAndSquareArt; // a film's folder tile and a square cut from the fan art
    SaveMode saveMode;
    bool overwriteExistingSidecars;      // even files without our mark or edited elsewhere
    FilmSidecarNaming filmSidecarNaming;
    bool writeSkipMarkers;               // chapters for the included skip segments

    bool operator==(const TagWriteOptions&) const = default;
};

KeyedCoding::Json encodeKeyed(const TagWriteOptions& value);
TagWriteOptions decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<TagWriteOptions>);

} // namespace tessary
