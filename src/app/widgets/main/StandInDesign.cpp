/*
 * Looks colours up by name in a fixed table with a light and a dark value per name, and derives
 * fonts from the application font. Each colour call reads the application palette afresh, so a
 * caller that keeps a QColor across a change of appearance holds the old value until it asks
 * again.
 */
#include "widgets/main/StandInDesign.hpp"

#include <QApplication>
#include <QPalette>

#include <array>

namespace tessary::standin {
namespace {

struct Token {
    std::string_view name;
    QRgb light;
    QRgb dark;
};

// Values are 0xRRGGBB without alpha. The lookup walks the array and takes the first match, so a
// name entered twice would show only its first entry.
constexpr std::array tokens{
    Token{"window", 0xFFFFFF, 0x1E1E20},     Token{"chrome", 0xF3F3F5, 0x2A2A2D},
    Token{"sidebar", 0xEEEEF1, 0x252528},    Token{"subtle", 0xFAFAFB, 0x232326},
    Token{"header", 0xF7F7F9, 0x29292C},     Token{"line", 0xDADAE0, 0x3A3A3E},
    Token{"cardLine", 0xE2E2E7, 0x3A3A3E},   Token{"rowLine", 0xECECF0, 0x303033},
    Token{"control", 0xD4D4DA, 0x4A4A4F},    Token{"controlBg", 0xFFFFFF, 0x2F2F33},
    Token{"dashed", 0xA9A9B2, 0x6A6A72},     Token{"navOn", 0xDCDCE2, 0x3A3A3F},
    Token{"segBg", 0xEEEEF1, 0x2A2A2E},      Token{"track", 0xEBEBEF, 0x38383C},
    Token{"text", 0x1D1D1F, 0xF2F2F4},       Token{"text2", 0x3A3A3F, 0xD0D0D5},
    Token{"text3", 0x636368, 0x9A9AA2},      Token{"text4", 0x6E6E76, 0x8A8A94},
    Token{"navText", 0x2C2C30, 0xD8D8DC},    Token{"accent", 0x0B5FB0, 0x2F7FD0},
    Token{"accentText", 0x0B5FB0, 0x6FAAE8}, Token{"accentBg", 0xF5F9FE, 0x1B2836},
    Token{"accentLine", 0xB9D3F0, 0x2F4F75}, Token{"accentLine2", 0x9DBEE6, 0x3A6394},
    Token{"blueChipBg", 0xE7F0FB, 0x1F3247}, Token{"blueChipFg", 0x0B4F94, 0x8DBDF0},
    Token{"ok", 0x1A6B30, 0x6FCB86},         Token{"okDot", 0x1A7F37, 0x3FB760},
    Token{"okBg", 0xE6F4EA, 0x1D3324},       Token{"okLine", 0xA8D5B5, 0x3C7A4E},
    Token{"warn", 0x8A5300, 0xE0A646},       Token{"warnText", 0x7A4A00, 0xE8B460},
    Token{"warnDot", 0xB76E00, 0xD08A1C},    Token{"warnBg", 0xFFF1D6, 0x3A2E17},
    Token{"warnRow", 0xFFFAF0, 0x2B251A},    Token{"warnLine", 0xF0D9A8, 0x5A4520},
    Token{"bad", 0xA1261F, 0xF07B72},        Token{"badLine", 0xE0B4B4, 0x6A2F2B},
    Token{"delBg", 0xFDE2E1, 0x4A2220},      Token{"insBg", 0xDDF3E3, 0x1E3B27},
    Token{"insFg", 0x145A27, 0x8FDCA5},      Token{"tag", 0x7B2FB0, 0xC08AF0},
    Token{"tagBg", 0xF3EBF9, 0x2F203D},
};

// A window colour of 0x1E1E20 has a lightness of about 0.12 and counts as dark; white has 1.0 and
// counts as light.
bool darkAppearance() { return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }

} // namespace

QColor colour(const ColourRef& ref) {
    // An empty name asks for no colour, so it must return before the lookup, which would end in
    // magenta.
    if (ref.token.empty()) return Qt::transparent;
    const bool dark = darkAppearance();
    for (const Token& token : tokens) {
        if (token.name == ref.token) {
            QColor value = QColor::fromRgb(dark ? token.dark : token.light);
            // fromRgb yields an opaque colour, so the opacity has to be set after it.
            value.setAlphaF(static_cast<float>(ref.opacity));
            return value;
        }
    }
    return Qt::magenta; // a name the palette lacks shows at once
}

// 13 pixels become 13 × 72 / 96 = 9.75 points; setPixelSize would take whole pixels only.
QFont font(double pixels, QFont::Weight weight) {
    QFont value = QApplication::font();
    // Points at 72 per inch of the logical 96: pixel sizes keep their fractions.
    value.setPointSizeF(pixels * 72.0 / 96.0);
    value.setWeight(weight);
    return value;
}

QIcon symbol(std::string_view, const ColourRef&) { return {}; }

} // namespace tessary::standin
