/*
 * Turns token values into QColor and holds the one appearance that every call without an
 * appearance argument resolves against. applyAppearance stores the new appearance first, then
 * rebuilds the palette, then asks for repaints, so palette and custom painting draw from the same
 * state.
 */
#include "widgets/design/Tokens.hpp"

#include "widgets/design/Palette.hpp"

#include "presenters/design/ControlRules.hpp"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace tessary::design {

namespace {

// Main thread only, like every view that reads it.
std::optional<Appearance> current = Appearance::light;

} // namespace

QColor colourOfValue(std::uint32_t value) {
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

std::optional<Appearance> currentAppearance() noexcept {
    return current;
}

QColor colour(Token token, std::optional<Appearance> appearance) {
    return colourOfValue(resolve(token, appearance));
}

QColor disabledTextColour() {
    return colourOfValue(disabledText(current));
}

QColor placeholderTextColour() {
    return colourOfValue(placeholderText(current));
}

QColor colour(Token token) {
    return colour(token, current);
}

QColor colour(Ink ink) {
    QColor result = colour(ink.token);
    // An opacity of 1 or more leaves the colour opaque. A negative one is raised to 0, which keeps
    // setAlphaF within its 0 to 1 range.
    if (ink.opacity < 1.0) {
        result.setAlphaF(static_cast<float>(std::max(0.0, ink.opacity)));
    }
    return result;
}

void applyAppearance(std::optional<Appearance> appearance) {
    const bool changed = appearance != current;
    current = appearance;
    // Without a QApplication there is no palette or widget to update, but the appearance is
    // already stored, so later colour lookups use it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    QApplication::setPalette(tokenPalette(appearance));
    if (changed) {
        // Custom-painted views read the tokens while painting: ask each for a new paint.
        for (QWidget* widget : QApplication::allWidgets()) {
            widget->update();
        }
    }
}

} // namespace tessary::design
