#pragma once

#include <QString>

#include <string_view>

namespace tessary::design {

// A Qt string of our UTF-8 text; the one conversion every widget uses.
[[nodiscard]] inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tessary::design
