#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <string_view>

namespace tessary::InspectorLook {

// Stand-ins for the design system until it is merged: the inspector's widgets
// read colours, fonts and symbols only through these three functions, so the
// swap happens here alone. Colours are read at paint time.

// The colour of a design-system token named as the presenters name it ("okBg").
[[nodiscard]] QColor token(std::string_view name);
// The system font at a size in logical pixels, which may be fractional.
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);
// A symbol by its system image name, tinted; empty when none is available yet.
[[nodiscard]] QIcon symbol(std::string_view name, std::string_view tokenName);

} // namespace tessary::InspectorLook
