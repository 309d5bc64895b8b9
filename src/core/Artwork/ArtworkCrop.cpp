/*
 * Computes crop rectangles in image pixels and converts between them and the view the image is
 * drawn in. Sizes are built as k whole steps of the shape's ratio, which keeps the ratio exact;
 * only initialCropRect departs from this, for images smaller than one step. displayRect maps
 * pixels to the view, while pixelRect, moved and resized bring view geometry back to pixels,
 * rounding and clamping on the way. The functions hold no state: each takes the image size and the
 * frame it is shown in.
 */
#include "Artwork/ArtworkCrop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {
namespace {

using std::int64_t;
__extension__ using Wide = __int128;

// Exact up to 2^53, far beyond real picture sizes.
double d(int64_t v) noexcept { return static_cast<double>(v); }

// Doubles from view geometry can be anything (NaN while a view is laid out, huge
// drags); they are clamped into the integer range instead of overflowing.
int64_t toInt(double v) noexcept {
    // Checked first because std::clamp would pass NaN through, and casting NaN to an integer is
    // undefined.
    if (std::isnan(v)) return 0;
    // Below 2^63 (about 9.22e18), so the cast is defined and a clamped drag can still be added to
    // an ordinary coordinate without overflow.
    constexpr double limit = 9.0e18;
    return static_cast<int64_t>(std::clamp(v, -limit, limit));
}

// Nearest integer, halves away from zero.
int64_t rounded(double v) noexcept { return toInt(std::round(v)); }

// Keeps a span inside the image by shifting it, not shrinking it: size 100 in an image of 1000
// turns origin 950 into 900 and -5 into 0. A span larger than the image starts at 0.
int64_t clampedOrigin(int64_t origin, int64_t size, int64_t imageSize) noexcept {
    return std::min(std::max<int64_t>(imageSize - size, 0), std::max<int64_t>(origin, 0));
}

// Guards the divisions by image and frame sizes; a NaN frame side fails too, since NaN > 0 is
// false.
bool frameIsUsable(int64_t imageWidth, int64_t imageHeight, const ViewRect& frame) noexcept {
    return imageWidth >= 1 && imageHeight >= 1 && frame.width > 0 && frame.height > 0;
}

} // namespace

std::string ArtworkShape::label() const { return std::to_string(ratioWidth) + ":" + std::to_string(ratioHeight); }

// Absent means the slot has no fixed shape to crop to.
std::optional<ArtworkShape> ArtworkShape::forSlot(ArtworkSlotKind slot) noexcept {
    switch (slot) {
    case ArtworkSlotKind::poster: return poster2x3;
    case ArtworkSlotKind::fanart:
    case ArtworkSlotKind::landscape:
    case ArtworkSlotKind::episodeBackdrop: return widescreen16x9;
    case ArtworkSlotKind::square: return square1x1;
    case ArtworkSlotKind::clearlogo:
    case ArtworkSlotKind::banner:
    case ArtworkSlotKind::discArt: return std::nullopt;
    }
    return std::nullopt;
}

// 1067 is 600 × 16 / 9 = 1066.7 rounded up. A square slot has a shape but no recommended minimum.
std::optional<std::pair<int64_t, int64_t>> ArtworkShape::recommendedMinimumSize(ArtworkSlotKind slot) noexcept {
    switch (slot) {
    case ArtworkSlotKind::poster: return std::pair<int64_t, int64_t>{600, 900};
    case ArtworkSlotKind::fanart:
    case ArtworkSlotKind::landscape:
    case ArtworkSlotKind::episodeBackdrop: return std::pair<int64_t, int64_t>{1067, 600};
    case ArtworkSlotKind::square:
    case ArtworkSlotKind::clearlogo:
    case ArtworkSlotKind::banner:
    case ArtworkSlotKind::discArt: return std::nullopt;
    }
    return std::nullopt;
}

bool ArtworkShape::isExact(int64_t width, int64_t height) const noexcept {
    // For 2:3, 1000 × 1500 passes as 3000 = 3000; for 16:9, 1067 × 600 fails as 9603 against 9600.
    if (width <= 0 || height <= 0) return false;
    // Wide products, so that no pair of sizes can overflow the comparison.
    return static_cast<Wide>(width) * ratioHeight == static_cast<Wide>(height) * ratioWidth;
}

// The tolerance is relative to the target ratio: 1067 × 600 is about 0.0003 away from 16:9.
bool ArtworkShape::matchesWithinTolerance(int64_t width, int64_t height, double tolerance) const noexcept {
    if (width <= 0 || height <= 0) return false;
    const double target = aspectRatio();
    return std::abs(d(width) / d(height) - target) / target <= tolerance;
}

namespace ArtworkCropMath {

PixelCropRect initialCropRect(int64_t imageWidth, int64_t imageHeight, const ArtworkShape& shape) noexcept {
    if (imageWidth <= 0 || imageHeight <= 0) return {0, 0, 0, 0};
    // The largest whole step count that fits both sides. A 2000 × 1500 image at 2:3 gives min(500,
    // 1000) = 500, so a 1000 × 1500 crop centred at x = 500.
    const int64_t k = std::min(imageHeight / shape.ratioHeight, imageWidth / shape.ratioWidth);
    int64_t width = 0;
    int64_t height = 0;
    if (k >= 1) {
        width = shape.ratioWidth * k;
        height = shape.ratioHeight * k;
    } else {
        // Smaller than one ratio step: the largest rectangle of about the ratio that fits.
        const double a = shape.aspectRatio();
        // An image wider than the shape keeps its full height, otherwise its full width. 10 × 5 at
        // 16:9 gives floor(8.9) = 8 by 5; the lower bound of 1 keeps the floored side from
        // vanishing.
        if (a < d(imageWidth) / d(imageHeight)) {
            width = std::max<int64_t>(std::min(toInt(std::floor(a * d(imageHeight))), imageWidth), 1);
            height = imageHeight;
        } else {
            height = std::max<int64_t>(std::min(toInt(std::floor(d(imageWidth) / a)), imageHeight), 1);
            width = imageWidth;
        }
    }
    return {(imageWidth - width) / 2, (imageHeight - height) / 2, width, height};
}

ViewRect fittedImageFrame(int64_t imageWidth, int64_t imageHeight, const ViewSize& in) noexcept {
    // Written as !(x > 0) so that NaN sizes are turned away too.
    if (imageWidth < 1 || imageHeight < 1 || !(in.width > 0) || !(in.height > 0)) return {};
    // The smaller scale lets both sides fit: 2000 × 1000 in an 800 × 600 view scales by 0.4 to 800
    // × 400, with 100 left above and below. Small images are enlarged.
    const double s = std::min(in.height / d(imageHeight), in.width / d(imageWidth));
    const double width = s * d(imageWidth);
    const double height = s * d(imageHeight);
    return {(in.width - width) * 0.5, (in.height - height) * 0.5, width, height};
}

ViewRect displayRect(const PixelCropRect& rect, int64_t imageWidth, int64_t imageHeight,
                     const ViewRect& imageFrame) noexcept {
    if (!frameIsUsable(imageWidth, imageHeight, imageFrame)) return {};
    const double sx = imageFrame.width / d(imageWidth);
    const double sy = imageFrame.height / d(imageHeight);
    return {imageFrame.minX() + sx * d(rect.x), imageFrame.minY() + sy * d(rect.y), sx * d(rect.width),
            sy * d(rect.height)};
}

// Snaps a view rectangle to the nearest whole step on each axis, takes the smaller, and places the
// result around the same centre. With 2.5 pixels per view unit at 2:3, a 401 × 600 rectangle gives
// min(500, 501) = 500 steps, so 1000 × 1500 pixels.
PixelCropRect pixelRect(const ViewRect& from, int64_t imageWidth, int64_t imageHeight, const ViewRect& imageFrame,
                        const ArtworkShape& shape) noexcept {
    if (!frameIsUsable(imageWidth, imageHeight, imageFrame)) return initialCropRect(imageWidth, imageHeight, shape);
    const double sx = d(imageWidth) / imageFrame.width;
    const double sy = d(imageHeight) / imageFrame.height;
    const double pw = std::max(sx * from.width, 0.0);
    const double ph = std::max(sy * from.height, 0.0);
    const int64_t maxK =
        std::max<int64_t>(std::min(imageHeight / shape.ratioHeight, imageWidth / shape.ratioWidth), 1);
    int64_t k = std::min(rounded(ph / d(shape.ratioHeight)), rounded(pw / d(shape.ratioWidth)));
    k = k < 1 ? 1 : std::min(k, maxK);
    const int64_t newWidth = shape.ratioWidth * k;
    const int64_t newHeight = shape.ratioHeight * k;
    const int64_t x = rounded(sx * (from.midX() - imageFrame.minX()) - d(newWidth) * 0.5);
    const int64_t y = rounded(sy * (from.midY() - imageFrame.minY()) - d(newHeight) * 0.5);
    return {clampedOrigin(x, newWidth, imageWidth), clampedOrigin(y, newHeight, imageHeight), newWidth, newHeight};
}

// Only the origin changes. With a 4000-pixel image shown 800 wide, a drag of 10 moves the crop 50
// pixels, stopping at the image's edge.
PixelCropRect moved(const PixelCropRect& rect, const ViewSize& byDisplayDelta, int64_t imageWidth,
                    int64_t imageHeight, const ViewRect& imageFrame) noexcept {
    if (!frameIsUsable(imageWidth, imageHeight, imageFrame)) return rect;
    const int64_t dx = rounded(byDisplayDelta.width * d(imageWidth) / imageFrame.width);
    const int64_t dy = rounded(byDisplayDelta.height * d(imageHeight) / imageFrame.height);
    return {clampedOrigin(rect.x + dx, rect.width, imageWidth), clampedOrigin(rect.y + dy, rect.height, imageHeight),
            rect.width, rect.height};
}

PixelCropRect resized(const PixelCropRect& rect, CropCorner corner, const ViewSize& byDisplayDelta,
                      int64_t imageWidth, int64_t imageHeight, const ViewRect& imageFrame, const ArtworkShape& shape,
                      int64_t minShortSide) noexcept {
    if (!frameIsUsable(imageWidth, imageHeight, imageFrame)) return rect;
    const double dx = byDisplayDelta.width * d(imageWidth) / imageFrame.width;
    const double dy = byDisplayDelta.height * d(imageHeight) / imageFrame.height;

    const bool left = corner == CropCorner::topLeft || corner == CropCorner::bottomLeft;
    const bool top = corner == CropCorner::topLeft || corner == CropCorner::topRight;
    // The corner opposite the dragged one stays put, and the room is what lies between it and the
    // image edge on the dragged side.
    const int64_t anchorX = left ? rect.maxX() : rect.x;
    const int64_t anchorY = top ? rect.maxY() : rect.y;
    const int64_t roomX = left ? rect.maxX() : imageWidth - rect.x;
    const int64_t roomY = top ? rect.maxY() : imageHeight - rect.y;
    // Dragging a left or top corner in the positive direction shrinks the crop, hence the minus.
    const double candW = left ? d(rect.width) - dx : d(rect.width) + dx;
    const double candH = top ? d(rect.height) - dy : d(rect.height) + dy;

    const int64_t maxK = std::max<int64_t>(std::min(roomY / shape.ratioHeight, roomX / shape.ratioWidth), 1);
    const int64_t m = std::min(shape.ratioWidth, shape.ratioHeight);
    // Rounds up so the short side reaches the minimum: 100 at 16:9 gives 12 steps, a short side of
    // 108. The cap at maxK lets the available room win over the minimum.
    int64_t minK = (minShortSide + m - 1) / m;
    minK = minK < 1 ? 1 : std::min(minK, maxK);

    // The axis that moved more, counted in ratio steps, decides; a tie goes to the width.
    const double wDev = std::abs(candW - d(rect.width)) / d(shape.ratioWidth);
    const double hDev = std::abs(candH - d(rect.height)) / d(shape.ratioHeight);
    // From 200 × 300 at 2:3, dragging bottom right by (20, 15) pixels is 10 steps against 5, so
    // the width decides: 110 steps, 220 × 330.
    const double kc = hDev <= wDev ? candW / d(shape.ratioWidth) : candH / d(shape.ratioHeight);
    const int64_t k = std::min(std::max(rounded(kc), minK), maxK);

    const int64_t newWidth = shape.ratioWidth * k;
    const int64_t newHeight = shape.ratioHeight * k;
    // The origin is worked back from the anchor using the snapped size, so rounding to steps never
    // shifts the fixed corner.
    const int64_t x = left ? anchorX - newWidth : anchorX;
    const int64_t y = top ? anchorY - newHeight : anchorY;
    return {clampedOrigin(x, newWidth, imageWidth), clampedOrigin(y, newHeight, imageHeight), newWidth, newHeight};
}

} // namespace ArtworkCropMath
} // namespace tessary
