#include "widgets/editors/SharedTextLook.hpp"

#include "widgets/inspector/InspectorLook.hpp"

#include <array>
#include <utility>

namespace tessary::SharedTextLook {

QColor token(std::string_view name) {
    // Tokens the inspector's stand-in lacks, mapped to their nearest neighbours.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> nearest{
        {{"text4", "text3"}, {"line", "control"}, {"accentLine2", "accentLine"}}};
    for (const auto& [missing, near] : nearest)
        if (name == missing) return InspectorLook::token(near);
    return InspectorLook::token(name);
}

QFont font(double pixels, QFont::Weight weight) { return InspectorLook::font(pixels, weight); }

} // namespace tessary::SharedTextLook
