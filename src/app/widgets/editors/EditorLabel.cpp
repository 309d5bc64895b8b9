/*
 * Shows text in a token's colour and looks that colour up again whenever the label's palette
 * changes.
 */
#include "widgets/editors/EditorLabel.hpp"

#include "widgets/design/Fonts.hpp"
#include "widgets/design/Tokens.hpp"

#include <QEvent>

namespace tessary {

EditorLabel::EditorLabel(const QString& text, design::Token token, double pixelSize, QWidget* parent)
    : QLabel(text, parent), token_(token) {
    setFont(design::font(pixelSize));
    applyColour();
}

void EditorLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColour();
    }
}

void EditorLabel::applyColour() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, design::colour(token_));
    // setPalette raises another PaletteChange, which comes back here through changeEvent; setting
    // only a differing palette ends that loop.
    if (colours != palette()) {
        setPalette(colours);
    }
}

} // namespace tessary
