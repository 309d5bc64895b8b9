#pragma once

#include "model/ArtworkPickerTargetScope.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Model/ArtworkAsset.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace tessary::ArtworkRouting {

// A picture that must be cut to its slot's shape before it is applied: what
// the crop sheet needs.
struct CropRequest {
    Bytes data;
    std::int64_t imageWidth;
    std::int64_t imageHeight;
    std::string mimeType;
    std::optional<std::string> sourceLabel;
    ArtworkSlotKind slot;
    std::string slotTitle;
    ArtworkShape shape;
    ArtworkPickerTargetScope scope;

    bool operator==(const CropRequest&) const = default;
};

// Where a chosen or dropped picture goes.
struct Route {
    struct Apply {
        ArtworkAsset asset;
        bool trimmed;
        bool operator==(const Apply&) const = default;
    };
    struct Crop {
        CropRequest request;
        bool operator==(const Crop&) const = default;
    };
    // Bytes that do not decode are no picture: nothing is applied.
    struct NoPicture {
        bool operator==(const NoPicture&) const = default;
    };

    std::variant<Apply, Crop, NoPicture> value;

    [[nodiscard]] const Apply* asApply() const noexcept { return std::get_if<Apply>(&value); }
    [[nodiscard]] const Crop* asCrop() const noexcept { return std::get_if<Crop>(&value); }
    [[nodiscard]] bool isNoPicture() const noexcept { return std::holds_alternative<NoPicture>(value); }

    bool operator==(const Route&) const = default;
};

// How far the picture is off the shape, as a fraction of the shape's ratio.
[[nodiscard]] double shapeDeviation(std::int64_t width, std::int64_t height, const ArtworkShape& shape) noexcept;

// Applied unchanged when it has the slot's shape (or the slot takes any shape),
// trimmed to the exact shape within 1 %, else handed to cropping. Trimming
// decodes and encodes the whole picture: call this on a worker thread.
[[nodiscard]] Route route(ArtworkAsset picture, ArtworkSlotKind slot, ArtworkPickerTargetScope scope,
                          const std::string& slotTitle);

// Whether a file's name has one of the picture extensions (any letter case).
[[nodiscard]] bool hasImageExtension(const std::filesystem::path& file);

} // namespace tessary::ArtworkRouting
