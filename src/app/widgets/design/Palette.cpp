#include "widgets/design/Palette.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tessary::design {
namespace {

// A symbol as an icon, tinted when painted, so that it follows the appearance.
class SymbolIconEngine final : public QIconEngine {
public:
    explicit SymbolIconEngine(QString name) : name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const Ink ink = mode == QIcon::Disabled ? Ink(Token::text4) : Ink(Token::text);
        drawSymbol(*painter, QRectF(rect), name_, ink, std::min(rect.width(), rect.height()));
    }
    [[nodiscard]] QIconEngine* clone() const override { return new SymbolIconEngine(name_); }

private:
    QString name_;
};

// Fusion, with the tool bar's overflow button drawn from our symbols: the style's
// own is a PNG whose reading loads every image format plugin (and a JPEG
// library with them) into every launch.
class DesignStyle final : public QProxyStyle {
public:
    DesignStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    [[nodiscard]] QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                                     const QWidget* widget) const override {
        switch (which) {
        case SP_ToolBarHorizontalExtensionButton: return QIcon(new SymbolIconEngine(QStringLiteral("chevron_right")));
        case SP_ToolBarVerticalExtensionButton: return QIcon(new SymbolIconEngine(QStringLiteral("keyboard_arrow_down")));
        default: return QProxyStyle::standardIcon(which, option, widget);
        }
    }
};

} // namespace

void applyPaintedFieldColours(QWidget& field) {
    QPalette colours = field.palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, T::text());
    colours.setColor(QPalette::PlaceholderText, T::text4());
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
    setAll(QPalette::PlaceholderText, c(Token::text4));
    setAll(QPalette::Link, c(Token::accentText));
    setAll(QPalette::LinkVisited, c(Token::accentText));
    setAll(QPalette::Highlight, c(Token::accent));
    setAll(QPalette::HighlightedText, QColor(Qt::white));
    setAll(QPalette::Light, c(Token::window));
    setAll(QPalette::Midlight, c(Token::cardLine));
    setAll(QPalette::Mid, c(Token::control));
    setAll(QPalette::Dark, c(Token::dashed));
    setAll(QPalette::Shadow, c(Token::dashed));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, c(Token::text4));
    }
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
    return platformDark.value_or(isDark(QGuiApplication::palette()));
}

void installDesign() {
    if (!platformDark) {
        platformDark = isDark(QGuiApplication::palette());
    }
    QApplication::setStyle(new DesignStyle);
    QApplication::setFont(font(13));
    applyAppearance(currentAppearance());
}

} // namespace tessary::design
