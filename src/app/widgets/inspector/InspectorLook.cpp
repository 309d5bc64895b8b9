/*
 * Maps the names the inspector uses for colours, fonts and symbols onto the design system. Colours
 * and symbol tints both pass through tokenNamed, so an unknown name gets the text colour in
 * either. Nothing but the symbol table is kept between calls.
 */
#include "widgets/inspector/InspectorLook.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <map>
#include <string>

namespace tessary::InspectorLook {
namespace {

// The symbols the inspector names, as the design system has them.
const std::map<std::string, std::string, std::less<>>& symbolNames() {
    // Built once, on first use; std::less<> lets a string_view be looked up without making a
    // string.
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
    return design::tokenNamed(name).value_or(design::Token::text);
}

QColor token(std::string_view name) {
    return design::colour(tokenNamed(name));
}

// Weights from Bold up start from the design system's semibold font and are then raised, while
// lighter ones, DemiBold included, are passed straight on.
QFont font(double pixels, QFont::Weight weight) {
    if (weight >= QFont::Bold) {
        QFont bold = design::font(pixels, design::FontWeight::semibold);
        bold.setWeight(weight);
        return bold;
    }
    return design::font(pixels, weight);
}

QPixmap symbol(std::string_view name, std::string_view tokenName, double size, const QWidget* widget) {
    const auto found = symbolNames().find(name);
    // A name outside the table is taken as the design system's own: "tag" becomes "sell", while
    // "live_tv" stays as it is.
    const QString designName = QString::fromStdString(found == symbolNames().end() ? std::string(name) : found->second);
    // A symbol the design system lacks gives a null pixmap.
    if (!design::hasSymbol(designName)) return {};
    return design::symbol(designName, design::Ink(tokenNamed(tokenName)), size, widget);
}

} // namespace tessary::InspectorLook
