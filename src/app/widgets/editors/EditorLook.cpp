/*
 * Picks colours and sizes fonts for a widget from the widget's own palette, font and DPI. Nothing
 * is cached, so each call reflects the widget's state at that moment.
 */
#include "widgets/editors/EditorLook.hpp"

#include <QPalette>

namespace tessary::EditorLook {

QColor colour(const QWidget& widget, Colour which) {
    const QPalette& palette = widget.palette();
    // A background darker than its text means a dark appearance: a 0x1E1E20 window under 0xF2F2F4
    // text picks the second value of each pair.
    const bool dark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
    const auto pick = [dark](QRgb light, QRgb darkValue) { return QColor::fromRgb(dark ? darkValue : light); };
    switch (which) {
    case Colour::text: return pick(0x1D1D1F, 0xF2F2F4);
    case Colour::text2: return pick(0x3A3A3F, 0xD0D0D5);
    case Colour::text3: return pick(0x636368, 0x9A9AA2);
    case Colour::text4: return pick(0x6E6E76, 0x8A8A94);
    case Colour::line: return pick(0xDADAE0, 0x3A3A3E);
    case Colour::controlBg: return pick(0xFFFFFF, 0x2F2F33);
    case Colour::accent: return pick(0x0B5FB0, 0x2F7FD0);
    case Colour::rowLine: return pick(0xECECF0, 0x303033);
    case Colour::cardLine: return pick(0xE2E2E7, 0x3A3A3E);
    case Colour::window: return pick(0xFFFFFF, 0x1E1E20);
    case Colour::header: return pick(0xF7F7F9, 0x29292C);
    }
    return {};
}

QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight) {
    QFont result = widget.font();
    // Point sizes can be fractional. At 96 DPI, 11.5 px becomes 11.5 * 72 / 96 = 8.625 pt.
    result.setPointSizeF(pixelSize * 72.0 / widget.logicalDpiY());
    result.setWeight(weight);
    return result;
}

} // namespace tessary::EditorLook
