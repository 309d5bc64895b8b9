/*
 * Resolves colour names for the current appearance and makes the labels and icon buttons that the
 * media cards share. A name goes through token, which answers "warning" from a fixed pair here and
 * asks the design system for the others; noteLabel uses token and fontOf for its own look.
 */
#include "widgets/media/MediaLook.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/Tokens.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace tessary::MediaLook {

// Both dark appearances share one value, and whatever else is current gets the light one.
QColor warning() {
    const auto appearance = design::currentAppearance();
    const bool dark = appearance == design::Appearance::dark || appearance == design::Appearance::highContrastDark;
    // Darker than the usual system orange in the light appearance so that 11-pixel text stays readable on white.
    return QColor::fromRgb(dark ? 0xFF9F0A : 0xB35900);
}

QColor token(const char* name) {
    if (std::strcmp(name, "warning") == 0) {
        return warning();
    }
    const auto named = design::tokenNamed(name);
    // An unknown name yields magenta, so a mistyped token stands out on screen instead of failing.
    return named ? design::colour(*named) : QColor(Qt::magenta);
}

QFont fontOf(double pixelSize, QFont::Weight weight) { return design::font(pixelSize, weight); }

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Labels draw with WindowText and buttons with ButtonText, so both roles are compared and set.
    // The palette is a copy and takes effect only through setPalette.
    if (palette.color(QPalette::WindowText) != colour || palette.color(QPalette::ButtonText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
        widget->setPalette(palette);
    }
}

void setToolTip(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip) {
        widget->setToolTip(tip);
    }
}

QLabel* noteLabel(QWidget* parent, const char* name) {
    auto* label = new design::MeasuredLabel(parent);
    if (name) {
        label->setObjectName(QString::fromLatin1(name));
    }
    label->setFont(fontOf(11.5));
    label->setWordWrap(true);
    setTextColour(label, token("text2"));
    return label;
}

design::DSButton* iconButton(QWidget* parent, const char* name, const QString& symbol, const QString& tooltip,
                             const QString& accessibleName, double height) {
    auto* button = new design::DSButton(design::ButtonKind::plain, height, false, {}, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSymbol(symbol);
    // The tooltip may be empty here and set later, as the chapters card does for its tidy button.
    button->setToolTip(tooltip);
    button->setFixedAccessibleName(accessibleName);
    return button;
}

} // namespace tessary::MediaLook
