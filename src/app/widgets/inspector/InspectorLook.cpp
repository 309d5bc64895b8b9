#include "widgets/inspector/InspectorLook.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <map>
#include <string>

namespace tessary::InspectorLook {
namespace {

const std::map<std::string, design::Token, std::less<>>& tokens() {
    static const std::map<std::string, design::Token, std::less<>> table{
#define TESSARY_INSPECTOR_TOKEN_NAME(name, light, dark, contrastLight, contrastDark, hasContrast) \
    {#name, design::Token::name},
        TESSARY_COLOUR_TOKENS(TESSARY_INSPECTOR_TOKEN_NAME)
#undef TESSARY_INSPECTOR_TOKEN_NAME
    };
    return table;
}

// The symbols the inspector names, as the design system has them.
const std::map<std::string, std::string, std::less<>>& symbolNames() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"tag", "sell"},
        {"text.alignleft", "format_align_left"},
        {"rectangle.stack", "stacks"},
        {"person.2", "group"},
        {"photo", "image"},
        {"list.bullet", "format_list_bulleted"},
        {"forward.end", "skip_next"},
        {"list.bullet.rectangle", "list_alt"},
        {"chevron.down", "keyboard_arrow_down"},
        {"chevron.right", "chevron_right"},
        {"checkmark.circle.fill", "check_circle-fill"},
        {"exclamationmark.triangle.fill", "warning-fill"},
        {"info.circle.fill", "info-fill"},
        {"doc.on.doc", "content_copy"},
        {"arrow.clockwise", "refresh"},
        {"play.tv", "live_tv"},
    };
    return table;
}

} // namespace

design::Token tokenNamed(std::string_view name) noexcept {
    const auto found = tokens().find(name);
    return found == tokens().end() ? design::Token::text : found->second;
}

QColor token(std::string_view name) {
    return design::colour(tokenNamed(name));
}

QFont font(double pixels, QFont::Weight weight) {
    if (weight >= QFont::Bold) {
        QFont bold = design::font(pixels, design::FontWeight::semibold);
        bold.setWeight(weight);
        return bold;
    }
    const design::FontWeight designWeight = weight >= QFont::DemiBold ? design::FontWeight::semibold
                                            : weight >= QFont::Medium ? design::FontWeight::medium
                                                                      : design::FontWeight::regular;
    return design::font(pixels, designWeight);
}

QPixmap symbol(std::string_view name, std::string_view tokenName, double size, const QWidget* widget) {
    const auto found = symbolNames().find(name);
    const QString designName = QString::fromStdString(found == symbolNames().end() ? std::string(name) : found->second);
    if (!design::hasSymbol(designName)) return {};
    return design::symbol(designName, design::Ink(tokenNamed(tokenName)), size, widget);
}

} // namespace tessary::InspectorLook
