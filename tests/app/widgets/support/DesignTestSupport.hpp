#pragma once

#include "widgets/design/Palette.hpp"
#include "widgets/design/Tokens.hpp"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>

// Helpers of the windows' tests for the look: an appearance forced for one test, and
// widgets rendered to an image to read their pixels.
namespace tessary::testing {

// Forces an appearance for its lifetime (the palette rebuilt, views repainted), then
// goes back to the one before.
class ForcedAppearance {
public:
    explicit ForcedAppearance(std::optional<design::Appearance> appearance)
        : previous_(design::currentAppearance()) {
        design::applyAppearance(appearance);
    }
    ~ForcedAppearance() { design::applyAppearance(previous_); }
    ForcedAppearance(const ForcedAppearance&) = delete;
    ForcedAppearance& operator=(const ForcedAppearance&) = delete;

private:
    std::optional<design::Appearance> previous_;
};

// The widget as it paints itself, on a transparent image at ratio 1 (its size as laid out).
inline QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Whether two colours differ by at most `tolerance` in each channel (antialiasing).
inline bool near(QColor actual, QColor expected, int tolerance = 3) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// The largest difference in any channel between two images of one size, and where it is.
struct ImageDifference {
    int worst = 0;
    QPoint at;
};
inline ImageDifference imageDifference(const QImage& actual, const QImage& expected) {
    ImageDifference found;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            const int differs = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                          std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            if (differs > found.worst) found = {differs, QPoint(x, y)};
        }
    }
    return found;
}

} // namespace tessary::testing
