/*
 * Shows one design-system symbol in a token's colour at a fixed size; until setSymbol gives it a
 * name it takes up its space but paints nothing.
 */
#include "widgets/settings/SettingsMarks.hpp"

#include "widgets/design/Symbols.hpp"

#include <QPainter>

#include <cmath>

namespace tessary::settings {

SymbolMark::SymbolMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolMark::setSymbol(const QString& name, design::Token token) {
    if (name == name_ && token == token_) {
        return;
    }
    name_ = name;
    token_ = token;
    update();
}

QSize SymbolMark::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: 12.5 gives 13.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void SymbolMark::paintEvent(QPaintEvent*) {
    if (name_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::drawSymbol(painter, QRectF(rect()), name_, token_, size_);
}

} // namespace tessary::settings
