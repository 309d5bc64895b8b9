/*
 * Resolves colour tokens and fonts for the main window and lets text colours be resolved again
 * later. setTextColour paints a widget's palette and also leaves the token and opacity on it as
 * dynamic properties. refreshTextColours finds widgets by those properties, so no list of them is
 * kept.
 */
#include "widgets/main/MainLook.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/Tokens.hpp"

#include <QLabel>
#include <QWidget>

namespace tessary::look {

QColor colour(const ColourRef& ref) {
    if (!ref.token) return Qt::transparent;
    return design::colour(design::Ink(*ref.token, ref.opacity));
}

QColor colour(design::Token token) { return design::colour(token); }

QFont font(double pixels, QFont::Weight weight) {
    return design::font(pixels, weight);
}

namespace {
constexpr const char* tokenProperty = "tessaryTextToken";
constexpr const char* opacityProperty = "tessaryTextOpacity";

// Sets three roles because a label draws with WindowText, a button with ButtonText and an entry
// field with Text.
void paintText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}
} // namespace

void setTextColour(QWidget* widget, const ColourRef& ref) {
    // An invalid QVariant removes the property, so a widget given no token stays transparent and
    // refreshTextColours passes over it.
    widget->setProperty(tokenProperty, ref.token ? QVariant(static_cast<int>(*ref.token)) : QVariant());
    widget->setProperty(opacityProperty, ref.opacity);
    paintText(widget, colour(ref));
}

void refreshTextColours(QWidget* root) {
    // Searches at every depth, but root itself is not among the results.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QVariant token = widget->property(tokenProperty);
        if (!token.isValid()) continue;
        paintText(widget, colour(ColourRef{static_cast<design::Token>(token.toInt()),
                                           widget->property(opacityProperty).toDouble()}));
    }
}

QLabel* label(const QString& text, const QFont& font, const ColourRef& colour, QWidget* parent) {
    // Measured once per width: a wrapped label (the settings' summaries) was
    // shaped again on every pass of every layout of the page.
    auto* value = new design::MeasuredLabel(parent);
    value->setText(text);
    value->setFont(font);
    setTextColour(value, colour);
    return value;
}

} // namespace tessary::look
