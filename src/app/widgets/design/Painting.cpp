/*
 * Draws the rounded fills, outlines and focus rings of controls by one of two routes: a rectangle
 * that lands on whole pixels goes to drawCard, another is drawn as an antialiased path. Outlines
 * and rings stay within the rectangle given, so callers leave no room around it.
 */
#include "widgets/design/Painting.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/design/KeyboardAccess.hpp"

#include <QPainter>

#include <algorithm>

namespace tessary::design {

QList<qreal> dashPattern(double drawn, double gap, double penWidth) {
    // A pen width of 0 or less counts as 1, which keeps the division defined.
    const double width = penWidth > 0 ? penWidth : 1.0;
    return {drawn / width, gap / width};
}

QPainterPath roundedShape(const QRectF& rect, double radius) {
    QPainterPath path;
    // A radius beyond half the shorter side is cut to it: 99 on a 40 by 20 rectangle becomes 10.
    // The floor of 0 below covers a negative one.
    const double limited = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, std::max(0.0, limited), std::max(0.0, limited));
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& colour, double width,
                  const QList<qreal>& dashes) {
    const double half = width / 2;
    if (landsOnWholePixels(painter, rect)) {
        drawCard(painter, rect.toRect(),
                 {0, 0, Qt::transparent, half, std::max(0.0, radius - half), colour, width, dashes});
        return;
    }
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        pen.setDashPattern(dashes);
        pen.setDashOffset(0);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the path lies half a width in with its corners tightened
    // alike: width 2 and radius 6 give an inset of 1 and a radius of 5.
    painter.drawPath(roundedShape(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    painter.restore();
}

void paintCard(QPainter& painter, const QRectF& rect, double radius, Ink line, Ink fill) {
    if (landsOnWholePixels(painter, rect)) {
        drawCard(painter, rect.toRect(),
                 {0, radius, colour(fill), 0.5, std::max(0.0, radius - 0.5), colour(line), 1, {}});
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(fill));
    painter.drawPath(roundedShape(rect, radius));
    painter.restore();
    strokeInside(painter, rect, radius, colour(line));
}

namespace {

void strokeFocusRing(QPainter& painter, const QRectF& rect, double radius, RingGround ground) {
    strokeInside(painter, rect, radius, colour(Token::accent), 2.0);
    if (ground == RingGround::accent) {
        // Inset by 2, the width of the accent ring, so the two lines touch without overlapping.
        strokeInside(painter, rect.adjusted(2, 2, -2, -2), std::max(0.0, radius - 2), colour(Token::window), 1.0);
    }
}

} // namespace

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, RingGround ground) {
    if (keyboardFocusVisible()) {
        strokeFocusRing(painter, rect, radius, ground);
    }
}

void paintFieldFrame(QPainter& painter, const QRectF& rect, double radius, bool focused) {
    paintCard(painter, rect, radius, Token::line, Token::controlBg);
    if (focused) {
        // Goes past paintFocusRing and its keyboard check, so the ring shows however the focus
        // came.
        strokeFocusRing(painter, rect, radius, RingGround::plain);
    }
}

} // namespace tessary::design
