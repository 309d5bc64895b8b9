#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QPalette>

#include <optional>

class QWidget;

namespace tessary::design {

// The Fusion style's palette built from the tokens, so the stock widgets (text fields,
// menus, scroll bars) match the custom-painted ones.
[[nodiscard]] QPalette tokenPalette(std::optional<Appearance> appearance);

// The style, typeface and palette of the whole application, under the desktop's
// appearance as the service reports it, and the readings of its text fields
// (installTextFieldReadings). Call once, after the QApplication exists.
void installDesign();

// A text field whose fill and frame are painted underneath it: a clear base and
// the tokens' text, disabled text and placeholder colours, set only when they changed. Call at
// construction and on each palette change.
void applyPaintedFieldColours(QWidget& field);

// Whether the palette the platform gave (before installDesign replaced it) is dark.
[[nodiscard]] bool platformPaletteIsDark();

} // namespace tessary::design
