#include "widgets/media/MediaLook.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Tokens.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace tessary::MediaLook {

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
    for (std::size_t index = 0; index < design::tokenCount; ++index) {
        if (design::tokenDefinitions()[index].name == name) {
            return design::colour(static_cast<design::Token>(index));
        }
    }
    return QColor(Qt::magenta);
}

QFont fontOf(double pixelSize, QFont::Weight weight) {
    const auto designWeight = weight >= QFont::DemiBold ? design::FontWeight::semibold
                              : weight >= QFont::Medium ? design::FontWeight::medium
                                                        : design::FontWeight::regular;
    return design::font(pixelSize, designWeight);
}

void setText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

void setText(QAbstractButton* button, const QString& text) {
    if (button->text() != text) {
        button->setText(text);
    }
}

void setShown(QWidget* widget, bool shown) {
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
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

void setAccessibleName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

} // namespace tessary::MediaLook
