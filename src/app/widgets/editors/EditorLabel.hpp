#pragma once

#include "presenters/design/ColourTokens.hpp"

#include <QLabel>

namespace tessary {

// A label in one colour token and a fractional font size; its colour follows
// the appearance (the palette is re-read on every palette change).
class EditorLabel : public QLabel {
    Q_OBJECT
public:
    EditorLabel(const QString& text, design::Token token, double pixelSize, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColour();
    design::Token token_;
};

} // namespace tessary
