#pragma once

// Stand-ins for the design system (tokens, fonts, symbols) until it is merged:
// only what the main window needs, in one place, so that swapping them for the
// design system's own is a change of these few functions' bodies.

#include "presenters/main/ColourRef.hpp"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <string_view>

namespace tessary::standin {

// The token's colour under the appearance in force (dark when the
// application's window colour is dark), at the reference's opacity.
[[nodiscard]] QColor colour(const ColourRef& ref);
[[nodiscard]] inline QColor colour(std::string_view token) { return colour(ColourRef{token}); }

// The application font at a size in logical pixels (fractions kept).
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);

// The symbol of that name; a null icon until the symbol set is merged.
[[nodiscard]] QIcon symbol(std::string_view name, const ColourRef& tint);

} // namespace tessary::standin
