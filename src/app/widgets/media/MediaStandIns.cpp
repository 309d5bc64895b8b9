/*
 * Finds a colour by name, first in a small table here and then in InspectorLook, and changes
 * widget values only where they differ from the wanted ones.
 */
#include "widgets/media/MediaStandIns.hpp"

#include "widgets/inspector/InspectorLook.hpp"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace tessary::MediaStandIn {

namespace {

// The colours carry no alpha; token turns them into opaque ones, as QColor::fromRgb ignores alpha.
struct Pair {
    const char* name;
    QRgb light;
    QRgb dark;
};

// The tokens the inspector's stand-in does not carry.
constexpr Pair extraTokens[] = {
    {"text4", 0x6E6E76, 0x8A8A94},
    {"line", 0xDADAE0, 0x3A3A3E},
    {"accentLine2", 0x8DB3DC, 0x3D6A99},
    // Darker than the usual system orange so that small text stays readable on white.
    {"warning", 0xB35900, 0xFF9F0A},
};

} // namespace

QColor token(const char* name) {
    for (const auto& pair : extraTokens) {
        if (std::strcmp(pair.name, name) == 0) {
            // Lightness runs from 0 to 255, so a window of 0x1E1E1E, lightness 30, counts as dark
            // and one of 0xF0F0F0, lightness 240, as light.
            const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
            return QColor::fromRgb(dark ? pair.dark : pair.light);
        }
    }
    return InspectorLook::token(name);
}

QFont fontOf(double pixelSize, QFont::Weight weight) { return InspectorLook::font(pixelSize, weight); }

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
    // Equal values mean a change is due: hidden but wanted, or not hidden and unwanted. isVisible
    // would not do, since it is also false for a shown child of a hidden parent.
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Both roles are set so that one setter serves labels and buttons alike.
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

} // namespace tessary::MediaStandIn
