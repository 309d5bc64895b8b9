#include "widgets/inspector/InspectorLook.hpp"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <map>
#include <string>
#include <utility>

namespace tessary::InspectorLook {
namespace {

// Light and dark values of the tokens the inspector uses.
const std::map<std::string, std::pair<QRgb, QRgb>, std::less<>>& tokens() {
    static const std::map<std::string, std::pair<QRgb, QRgb>, std::less<>> table{
        {"window", {0xFFFFFF, 0x1E1E20}},    {"subtle", {0xFAFAFB, 0x232326}},    {"header", {0xF7F7F9, 0x29292C}},
        {"cardLine", {0xE2E2E7, 0x3A3A3E}},  {"rowLine", {0xECECF0, 0x303033}},   {"control", {0xD4D4DA, 0x4A4A4F}},
        {"controlBg", {0xFFFFFF, 0x2F2F33}}, {"track", {0xEBEBEF, 0x38383C}},     {"text", {0x1D1D1F, 0xF2F2F4}},
        {"text2", {0x3A3A3F, 0xD0D0D5}},     {"text3", {0x636368, 0x9A9AA2}},     {"accent", {0x0B5FB0, 0x2F7FD0}},
        {"accentBg", {0xF5F9FE, 0x1B2836}},  {"accentLine", {0xB9D3F0, 0x2F4F75}}, {"blueChipBg", {0xE7F0FB, 0x1F3247}},
        {"blueChipFg", {0x0B4F94, 0x8DBDF0}}, {"ok", {0x1A6B30, 0x6FCB86}},       {"okBg", {0xE6F4EA, 0x1D3324}},
        {"okLine", {0xA8D5B5, 0x3C7A4E}},    {"warnText", {0x7A4A00, 0xE8B460}},  {"warnBg", {0xFFF1D6, 0x3A2E17}},
        {"warnRow", {0xFFFAF0, 0x2B251A}},   {"warnLine", {0xF0D9A8, 0x5A4520}},  {"bad", {0xA1261F, 0xF07B72}},
        {"badLine", {0xE0B4B4, 0x6A2F2B}},   {"delBg", {0xFDE2E1, 0x4A2220}},     {"insBg", {0xDDF3E3, 0x1E3B27}},
        {"insFg", {0x145A27, 0x8FDCA5}},     {"tag", {0x7B2FB0, 0xC08AF0}},       {"tagBg", {0xF3EBF9, 0x2F203D}},
    };
    return table;
}

bool darkAppearance() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

QColor token(std::string_view name) {
    const auto& table = tokens();
    const auto found = table.find(name);
    if (found == table.end()) return QColor(0xFF00FF);
    return QColor::fromRgb(darkAppearance() ? found->second.second : found->second.first);
}

QFont font(double pixels, QFont::Weight weight) {
    QFont result = QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    result.setPointSizeF(pixels * 72.0 / dpi);
    result.setWeight(weight);
    return result;
}

QIcon symbol(std::string_view, std::string_view) {
    return {};
}

} // namespace tessary::InspectorLook
