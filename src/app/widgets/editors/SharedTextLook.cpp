#include "widgets/editors/SharedTextLook.hpp"

#include "presenters/design/ColourTokens.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Tokens.hpp"

#include <map>

namespace tessary::SharedTextLook {

QColor token(std::string_view name) {
    static const std::map<std::string_view, design::Token> byName{
#define TESSARY_TOKEN_BY_NAME(tokenName, ...) {#tokenName, design::Token::tokenName},
        TESSARY_COLOUR_TOKENS(TESSARY_TOKEN_BY_NAME)
#undef TESSARY_TOKEN_BY_NAME
    };
    const auto found = byName.find(name);
    return found == byName.end() ? QColor(0xFF00FF) : design::colour(found->second);
}

QFont font(double pixels, QFont::Weight weight) {
    const auto designWeight = weight >= QFont::DemiBold ? design::FontWeight::semibold
                              : weight >= QFont::Medium ? design::FontWeight::medium
                                                        : design::FontWeight::regular;
    return design::font(pixels, designWeight);
}

} // namespace tessary::SharedTextLook
