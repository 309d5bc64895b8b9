/*
 * Turns the switches of one write into keyed JSON and back, and gives the film sidecar naming its
 * raw words. Both directions list the fields by hand, so a new switch has to be added to the
 * struct, the encoder and the decoder.
 */
#include "Model/TagWriteOptions.hpp"

namespace tessary {

using KeyedCoding::Json;
using KeyedCoding::ObjectReader;
using KeyedCoding::ObjectWriter;

std::string_view rawValue(FilmSidecarNaming naming) noexcept {
    switch (naming) {
    case FilmSidecarNaming::folder: return "folder";
    case FilmSidecarNaming::video: return "video";
    }
    return {};
}

Json encodeKeyed(const TagWriteOptions& value) {
    return ObjectWriter{}
        .field("writeEmbeddedTags", value.writeEmbeddedTags)
        .field("writeEmbeddedArtwork", value.writeEmbeddedArtwork)
        .field("writeKodiMetadataAttachment", value.writeKodiMetadataAttachment)
        .field("writeSidecarNFO", value.writeSidecarNFO)
        .field("writeSidecarArtwork", value.writeSidecarArtwork)
        .field("writeOptionalFolderAndSquareArt", value.writeOptionalFolderAndSquareArt)
        .field("saveMode", value.saveMode)
        .field("overwriteExistingSidecars", value.overwriteExistingSidecars)
        .field("filmSidecarNaming", value.filmSidecarNaming)
        .field("writeSkipMarkers", value.writeSkipMarkers)
        .done();
}

// Members are named because eight of the ten are bool and could be swapped unnoticed by position;
// C++ requires them in the order of declaration. The struct has no default values, so a member
// left out here would still compile and come out as false, or as the first case for the two
// enumerations.
TagWriteOptions decodeKeyed(const Json& json, KeyedCoding::Tag<TagWriteOptions>) {
    const ObjectReader in(json);
    return TagWriteOptions{
        .writeEmbeddedTags = in.field<bool>("writeEmbeddedTags"),
        .writeEmbeddedArtwork = in.field<bool>("writeEmbeddedArtwork"),
        .writeKodiMetadataAttachment = in.field<bool>("writeKodiMetadataAttachment"),
        .writeSidecarNFO = in.field<bool>("writeSidecarNFO"),
        .writeSidecarArtwork = in.field<bool>("writeSidecarArtwork"),
        .writeOptionalFolderAndSquareArt = in.field<bool>("writeOptionalFolderAndSquareArt"),
        .saveMode = in.field<SaveMode>("saveMode"),
        .overwriteExistingSidecars = in.field<bool>("overwriteExistingSidecars"),
        .filmSidecarNaming = in.field<FilmSidecarNaming>("filmSidecarNaming"),
        .writeSkipMarkers = in.field<bool>("writeSkipMarkers"),
    };
}

} // namespace tessary
