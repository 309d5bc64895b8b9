#include "widgets/design/ShapedTexts.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace tessary::design {

const QStaticText& ShapedTexts::line(const QString& text, const QFont& font, int width, Qt::TextElideMode elide) {
    // The views' fonts differ only in size and weight.
    const std::int64_t fontKey = (std::int64_t{qRound(font.pointSizeF() * 100)} << 16) | font.weight();
    // An unelided line does not depend on the width.
    Key key{text, fontKey, elide == Qt::ElideNone ? 0 : width, static_cast<int>(elide)};
    if (const QStaticText* found = lines_.object(key)) return *found;
    ++shaped_;
    auto* shaped = new QStaticText(text);
    shaped->setTextFormat(Qt::PlainText);
    shaped->prepare(QTransform(), font);
    // Most lines fit, and are shaped once: cut first, each was shaped twice,
    // once to measure it for the cut and once to lay it out.
    if (elide != Qt::ElideNone && shaped->size().width() > width) {
        shaped->setText(QFontMetrics(font).elidedText(text, elide, width));
        shaped->prepare(QTransform(), font);
    }
    lines_.insert(key, shaped);
    return *shaped;
}

void ShapedTexts::draw(QPainter& painter, const QRect& rect, int alignment, const QString& text, const QFont& font,
                       Qt::TextElideMode elide) {
    if (text.isEmpty()) return;
    const QStaticText& shaped = line(text, font, rect.width(), elide);
    const QSizeF size = shaped.size();
    qreal x = rect.left();
    if ((alignment & Qt::AlignRight) != 0) {
        x = rect.left() + rect.width() - size.width();
    } else if ((alignment & Qt::AlignHCenter) != 0) {
        x = rect.left() + (rect.width() - size.width()) / 2;
    }
    const qreal y = rect.top() + (rect.height() - size.height()) / 2;
    // A static text is drawn as laid out only with the font it was prepared for.
    painter.setFont(font);
    painter.drawStaticText(QPointF(x, y), shaped);
}

} // namespace tessary::design
