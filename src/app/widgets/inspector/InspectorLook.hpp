#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QColor>
#include <QFont>
#include <QPixmap>

#include <string_view>

class QWidget;

namespace tessary::InspectorLook {

// The inspector's presenters name colours and symbols as the design names them
// ("okBg", "checkmark.circle.fill"); these turn such names into the design
// system's tokens, fonts and symbols. Colours are read at paint time.

// The token of that name; text when there is none.
[[nodiscard]] design::Token tokenNamed(std::string_view name) noexcept;
// The token's colour under the current appearance.
[[nodiscard]] QColor token(std::string_view name);
// The design font at a size in logical pixels, which may be fractional.
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);
// A symbol by its design name, tinted with a token, `size` logical pixels square;
// null when it is not compiled in.
[[nodiscard]] QPixmap symbol(std::string_view name, std::string_view tokenName, double size,
                             const QWidget* widget = nullptr);

} // namespace tessary::InspectorLook
