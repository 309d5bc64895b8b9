#pragma once

#include <QColor>
#include <QFont>

#include <string_view>

// The design system's tokens and fonts as the synopsis, series and cast cards name
// them: a token by its name ("cardLine"), read at paint time, and the system font
// at a fractional logical pixel size.
namespace tessary::SharedTextLook {

[[nodiscard]] QColor token(std::string_view name);
[[nodiscard]] QFont font(double pixels, QFont::Weight weight = QFont::Normal);

} // namespace tessary::SharedTextLook
