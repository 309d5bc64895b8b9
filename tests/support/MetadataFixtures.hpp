#pragma once

#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"

// Metadata of every kind with every field the Matroska tags carry, shared by the
// tag, attachment and read-back tests.
namespace tessary::MetadataFixtures {

// A film in a collection, with an edition, a composed synopsis and every item field.
[[nodiscard]] MediaMetadata filmWithCollection();
// An episode with its series and season, a version note and every item field.
[[nodiscard]] MediaMetadata episode();
// An alternate cut of an episode labelled "Extended".
[[nodiscard]] MediaMetadata alternateCut();
// An extra of the scope: a film trailer, a series featurette, a season deleted
// scene or an episode interview, with their collection and season.
[[nodiscard]] MediaMetadata extra(ExtraScope scope);

// Writes the tags, the pictures and the metadata attachment into the MKV; no
// sidecars and no skip markers.
[[nodiscard]] TagWriteOptions embeddingOptions(SaveMode mode = SaveMode::inPlace);

} // namespace tessary::MetadataFixtures
