/*
 * Makes Inter fonts from design sizes in pixels, stored as points, and reads the pixels back. Both
 * directions use logicalDpi, so a size survives the round trip only while the primary screen's
 * resolution stays the same.
 */
#include "widgets/design/Fonts.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace tessary::design {

namespace {

// Qt turns points into pixels at the logical resolution of the screen.
double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    }
    return QFont::Normal;
}

} // namespace

QFont font(double pixelSize, FontWeight weight) {
    QFont result(QStringLiteral("Inter"));
    result.setStyleHint(QFont::SansSerif);
    // At 96 dots per inch, 12 pixels become 9 points.
    result.setPointSizeF(pixelSize * 72.0 / logicalDpi());
    result.setWeight(qtWeight(weight));
    return result;
}

double pixelSizeOf(const QFont& font) {
    // Qt gives -1 here for a font sized in points, as those from font() are; they take the
    // conversion below.
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return font.pointSizeF() * logicalDpi() / 72.0;
}

// Twelve sizes in four weights give 48 fonts.
std::vector<QFont> designFonts() {
    std::vector<QFont> fonts;
    for (const double size : {9.5, 10.0, 10.5, 11.0, 11.5, 12.0, 12.5, 13.0, 15.0, 16.0, 17.5, 20.0}) {
        for (const FontWeight weight : {FontWeight::regular, FontWeight::medium, FontWeight::semibold}) {
            fonts.push_back(font(size, weight));
        }
        // The inspector's file names and counts are set bold.
        QFont bold = font(size, FontWeight::semibold);
        // Set on the QFont itself, since qtWeight yields nothing heavier than DemiBold.
        bold.setWeight(QFont::Bold);
        fonts.push_back(std::move(bold));
    }
    return fonts;
}

// Rounds down to a design weight: Bold becomes semibold, and Light becomes regular.
QFont font(double pixelSize, QFont::Weight weight) {
    const FontWeight designWeight = weight >= QFont::DemiBold ? FontWeight::semibold
                                    : weight >= QFont::Medium ? FontWeight::medium
                                                              : FontWeight::regular;
    return font(pixelSize, designWeight);
}

} // namespace tessary::design
