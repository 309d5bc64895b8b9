#pragma once

#include "Model/KeyedCoding.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace tessary {

// One encoded picture in memory. Equality compares the bytes and every other field.
struct ArtworkAsset {
    Bytes data;
    std::string mimeType;                  // "image/jpeg" or "image/png" for pictures read from files
    std::optional<std::int64_t> width;     // absent when the picture cannot be measured
    std::optional<std::int64_t> height;
    std::optional<std::string> sourceLabel; // where the picture came from, shown to the user

    // The extensions, lower case, of files the user may drop or choose as a picture.
    [[nodiscard]] static const std::set<std::string>& imageFileExtensions();
    // Reads a picture file, normalised to JPEG or PNG where it can be decoded; bytes
    // that are no picture still make an asset. Throws FileError
    // when the file cannot be read.
    [[nodiscard]] static ArtworkAsset fromFile(const std::filesystem::path& path);
    // fromFile for the background: a blocking call for a worker thread, absent on any failure.
    [[nodiscard]] static std::optional<ArtworkAsset> loaded(const std::filesystem::path& from) noexcept;

    bool operator==(const ArtworkAsset&) const = default;
};

KeyedCoding::Json encodeKeyed(const ArtworkAsset& value);
ArtworkAsset decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ArtworkAsset>);

} // namespace tessary
