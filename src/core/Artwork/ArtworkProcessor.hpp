#pragma once

#include "Artwork/ArtworkCrop.hpp"
#include "Platform/Base64.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tessary {

// A picture's pixel size and the type it travels as ("image/jpeg" or "image/png").
struct ImageDimensions {
    std::int64_t width;
    std::int64_t height;
    std::string mimeType;

    bool operator==(const ImageDimensions&) const = default;
};

// The one place where pictures are decoded and encoded. Pictures travel through
// the system as JPEG or PNG bytes; this measures them, converts other formats when
// a file is loaded, trims or crops them to a shape, and renders them to a size and
// format. It keeps no state; every failure is MatroskaError::encodingError.
// Every picture it encodes is sRGB without a profile: colours stated against an
// embedded profile are converted first. A picture whose header declares more than
// Image::maximumPixelCount pixels counts as unreadable everywhere.
namespace ArtworkProcessor {

struct OutputFormat {
    struct JPEG {
        double quality; // 0 to 1
        bool operator==(const JPEG&) const = default;
    };
    struct PNG {
        bool operator==(const PNG&) const = default;
    };

    std::variant<JPEG, PNG> value;

    [[nodiscard]] static OutputFormat jpeg(double quality) { return {JPEG{quality}}; }
    [[nodiscard]] static OutputFormat png() { return {PNG{}}; }
    [[nodiscard]] bool isJPEG() const noexcept { return std::holds_alternative<JPEG>(value); }
    [[nodiscard]] bool isPNG() const noexcept { return std::holds_alternative<PNG>(value); }
    [[nodiscard]] std::string mimeType() const { return isJPEG() ? "image/jpeg" : "image/png"; }

    bool operator==(const OutputFormat&) const = default;
};

// An encoded picture; width and height are those of the encoded picture.
struct Output {
    Bytes data;
    std::int64_t width;
    std::int64_t height;
    std::string mimeType;

    bool operator==(const Output&) const = default;
};

struct TrimOutput {
    Bytes data;
    std::int64_t width;
    std::int64_t height;
    std::string mimeType;
    bool wasTrimmed;

    bool operator==(const TrimOutput&) const = default;
};

// The size of the first image as stored (orientation not applied); "image/png"
// for a PNG and "image/jpeg" for every other format. Absent when unreadable.
[[nodiscard]] std::optional<ImageDimensions> inspect(ByteView data);

// A picture file made ready to travel: JPEG and PNG bytes unchanged, other formats
// turned upright and re-encoded (PNG when really transparent, else JPEG 0.95).
// Absent when unreadable.
[[nodiscard]] std::optional<Output> normalised(ByteView data);

// A picture within the tolerance of the shape but not exactly it is cut to the
// largest centred rectangle of the shape; anything else comes back unchanged.
// Without a format, a PNG stays PNG and everything else becomes JPEG 0.92.
[[nodiscard]] TrimOutput trimToExactShapeIfNeeded(ByteView data, const ArtworkShape& shape, double tolerance,
                                                  const std::optional<OutputFormat>& format);

// Cuts the rectangle, first moved inside the picture and made at least 1 × 1.
[[nodiscard]] Output crop(ByteView data, const PixelCropRect& rect, const OutputFormat& format);

// Fits the picture into the box without enlarging it, cropping it to the target
// shape when asked or when it is within 1 % of it. A JPEG that already fits is
// passed on as it is, less any ownership mark of ours.
[[nodiscard]] Output render(ByteView data, std::int64_t maxWidth, std::int64_t maxHeight, const OutputFormat& format,
                            const std::optional<ArtworkShape>& targetShape, bool cropToShape);

// A JPEG copy whose short side is targetShortSide (small pictures are enlarged).
[[nodiscard]] Output renderThumbnail(ByteView data, std::int64_t targetShortSide, double quality);

} // namespace ArtworkProcessor
} // namespace tessary
