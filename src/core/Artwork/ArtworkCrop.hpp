#pragma once

#include "Model/ArtworkSlotKind.hpp"
#include "Model/RawValue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tessary {

// A rectangle in view coordinates (points, doubles), origin at the top left.
struct ViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double minX() const noexcept { return x; }
    [[nodiscard]] double minY() const noexcept { return y; }
    [[nodiscard]] double midX() const noexcept { return x + width / 2; }
    [[nodiscard]] double midY() const noexcept { return y + height / 2; }
    [[nodiscard]] double maxX() const noexcept { return x + width; }
    [[nodiscard]] double maxY() const noexcept { return y + height; }

    bool operator==(const ViewRect&) const = default;
};

// A size or a translation in view coordinates.
struct ViewSize {
    double width = 0;
    double height = 0;

    bool operator==(const ViewSize&) const = default;
};

// A slot's required shape: a whole-number aspect ratio whose terms are also the
// steps in which every snapped rectangle grows (16:9 rectangles are 16k × 9k).
// Both terms are positive.
struct ArtworkShape {
    std::int64_t ratioWidth;
    std::int64_t ratioHeight;

    static const ArtworkShape widescreen16x9;
    static const ArtworkShape poster2x3;
    static const ArtworkShape square1x1;

    [[nodiscard]] double aspectRatio() const noexcept {
        return static_cast<double>(ratioWidth) / static_cast<double>(ratioHeight);
    }
    // "16:9"
    [[nodiscard]] std::string label() const;

    // Absent for the slots that accept any shape.
    [[nodiscard]] static std::optional<ArtworkShape> forSlot(ArtworkSlotKind slot) noexcept;
    // (width, height) under which a picture for the slot is smaller than recommended.
    [[nodiscard]] static std::optional<std::pair<std::int64_t, std::int64_t>>
    recommendedMinimumSize(ArtworkSlotKind slot) noexcept;

    // Exactly the ratio (integer comparison); false for an empty picture.
    [[nodiscard]] bool isExact(std::int64_t width, std::int64_t height) const noexcept;
    // The picture's aspect ratio deviates from the shape's by at most the given
    // fraction of it (inclusive); false for an empty picture.
    [[nodiscard]] bool matchesWithinTolerance(std::int64_t width, std::int64_t height, double tolerance) const noexcept;

    bool operator==(const ArtworkShape&) const = default;
};

inline constexpr ArtworkShape ArtworkShape::widescreen16x9{16, 9};
inline constexpr ArtworkShape ArtworkShape::poster2x3{2, 3};
inline constexpr ArtworkShape ArtworkShape::square1x1{1, 1};

// A crop rectangle in image pixels, origin at the picture's top-left corner.
struct PixelCropRect {
    std::int64_t x;
    std::int64_t y;
    std::int64_t width;
    std::int64_t height;

    [[nodiscard]] ViewRect cgRect() const noexcept {
        return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                static_cast<double>(height)};
    }
    [[nodiscard]] std::int64_t maxX() const noexcept { return x + width; }
    [[nodiscard]] std::int64_t maxY() const noexcept { return y + height; }

    bool operator==(const PixelCropRect&) const = default;
};

// The corner handle being dragged.
enum class CropCorner { topLeft, topRight, bottomLeft, bottomRight };

template <>
struct CaseList<CropCorner> {
    static constexpr std::array cases{CropCorner::topLeft, CropCorner::topRight, CropCorner::bottomLeft,
                                      CropCorner::bottomRight};
};

// The geometry of cutting a picture to a shape: the initial rectangle, fitting a
// picture into a view, converting between pixels and view coordinates, and
// dragging or resizing a rectangle. Pure functions; degenerate input gives a
// defined result rather than an error.
namespace ArtworkCropMath {

// The largest centred rectangle of whole ratio steps inside the picture.
[[nodiscard]] PixelCropRect initialCropRect(std::int64_t imageWidth, std::int64_t imageHeight,
                                            const ArtworkShape& shape) noexcept;
// The picture fitted (aspect fit, centred) into a view of the given size.
[[nodiscard]] ViewRect fittedImageFrame(std::int64_t imageWidth, std::int64_t imageHeight,
                                        const ViewSize& in) noexcept;
[[nodiscard]] ViewRect displayRect(const PixelCropRect& rect, std::int64_t imageWidth, std::int64_t imageHeight,
                                   const ViewRect& imageFrame) noexcept;
// A view rectangle back in pixels, snapped to whole ratio steps around the same centre.
[[nodiscard]] PixelCropRect pixelRect(const ViewRect& from, std::int64_t imageWidth, std::int64_t imageHeight,
                                      const ViewRect& imageFrame, const ArtworkShape& shape) noexcept;
// The rectangle dragged by a view translation, kept inside the picture, size unchanged.
[[nodiscard]] PixelCropRect moved(const PixelCropRect& rect, const ViewSize& byDisplayDelta, std::int64_t imageWidth,
                                  std::int64_t imageHeight, const ViewRect& imageFrame) noexcept;
// The rectangle with one corner dragged and the opposite corner fixed, snapped to
// whole ratio steps, within the room to the picture's edges and no smaller than
// minShortSide unless the room is.
[[nodiscard]] PixelCropRect resized(const PixelCropRect& rect, CropCorner corner, const ViewSize& byDisplayDelta,
                                    std::int64_t imageWidth, std::int64_t imageHeight, const ViewRect& imageFrame,
                                    const ArtworkShape& shape, std::int64_t minShortSide) noexcept;

} // namespace ArtworkCropMath
} // namespace tessary

template <>
struct std::hash<tessary::ArtworkShape> {
    std::size_t operator()(const tessary::ArtworkShape& shape) const noexcept {
        const std::hash<std::int64_t> h;
        return h(shape.ratioWidth) * 31 + h(shape.ratioHeight);
    }
};

template <>
struct std::hash<tessary::PixelCropRect> {
    std::size_t operator()(const tessary::PixelCropRect& rect) const noexcept {
        const std::hash<std::int64_t> h;
        std::size_t seed = h(rect.x);
        for (const auto v : {rect.y, rect.width, rect.height}) seed = seed * 31 + h(v);
        return seed;
    }
};
