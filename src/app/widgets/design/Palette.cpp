/*
 * Turns the design's colour tokens into Qt palettes and puts the style, font and colours on the
 * application. installDesign first notes whether the platform's palette is dark, because its later
 * steps replace that palette, and platformPaletteIsDark answers from the note afterwards. Painted
 * fields get a palette of their own, whose clear base lets the fill beneath them show.
 */
#include "widgets/design/Palette.hpp"

#include "widgets/design/DesignStyle.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/TextFieldAccessible.hpp"
#include "widgets/design/Tokens.hpp"

#include "presenters/design/ControlRules.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace tessary::design {

void applyPaintedFieldColours(QWidget& field) {
    QPalette colours = field.palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, T::text());
    // Has to follow the line above: setColor without a group writes every group, the disabled one
    // included.
    colours.setColor(QPalette::Disabled, QPalette::Text, disabledTextColour());
    colours.setColor(QPalette::PlaceholderText, placeholderTextColour());
    // Setting a palette sends the field a palette change, and this runs on those, so the
    // comparison is what ends the round.
    if (colours != field.palette()) field.setPalette(colours);
}

QPalette tokenPalette(std::optional<Appearance> appearance) {
    const auto c = [&](Token token) { return colour(token, appearance); };
    QPalette palette;
    const auto setAll = [&](QPalette::ColorRole role, const QColor& value) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, role, value);
        }
    };
    setAll(QPalette::Window, c(Token::window));
    setAll(QPalette::WindowText, c(Token::text));
    setAll(QPalette::Base, c(Token::controlBg));
    setAll(QPalette::AlternateBase, c(Token::subtle));
    setAll(QPalette::Text, c(Token::text));
    setAll(QPalette::Button, c(Token::controlBg));
    setAll(QPalette::ButtonText, c(Token::text));
    setAll(QPalette::BrightText, c(Token::bad));
    setAll(QPalette::ToolTipBase, c(Token::chrome));
    setAll(QPalette::ToolTipText, c(Token::text));
    setAll(QPalette::PlaceholderText, colourOfValue(placeholderText(appearance)));
    setAll(QPalette::Link, c(Token::accentText));
    setAll(QPalette::LinkVisited, c(Token::accentText));
    setAll(QPalette::Highlight, c(Token::accent));
    setAll(QPalette::HighlightedText, QColor(Qt::white));
    setAll(QPalette::Light, c(Token::window));
    setAll(QPalette::Midlight, c(Token::cardLine));
    setAll(QPalette::Mid, c(Token::control));
    setAll(QPalette::Dark, c(Token::dashed));
    setAll(QPalette::Shadow, c(Token::dashed));
    // Comes after the setAll calls, which would otherwise write the enabled colours over these.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, colourOfValue(disabledText(appearance)));
    }
    // The disabled selection trades the accent for navOn, so its text leaves the white used on the
    // accent for the ordinary text colour.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c(Token::navOn));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, c(Token::text));
    return palette;
}

namespace {

std::optional<bool> platformDark;

bool isDark(const QPalette& palette) {
    return paletteIsDark(palette.color(QPalette::Window).lightness(), palette.color(QPalette::WindowText).lightness());
}

} // namespace

bool platformPaletteIsDark() {
    // Until installDesign has run there is no note, and the application's present palette is
    // judged instead.
    return platformDark.value_or(isDark(QGuiApplication::palette()));
}

void installDesign() {
    // Read once and before the style and palette are set: a repeated call would take the design's
    // own colours for the platform's.
    if (!platformDark) {
        platformDark = isDark(QGuiApplication::palette());
    }
    // The application takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new DesignStyle);
    QApplication::setFont(font(13));
    applyAppearance(currentAppearance());
    installTextFieldReadings();
}

} // namespace tessary::design
