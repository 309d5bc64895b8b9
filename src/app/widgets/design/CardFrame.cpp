#include "widgets/design/CardFrame.hpp"

#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"

#include <QChildEvent>
#include <QPainter>

namespace tessary::design {

namespace {

// The outline lies over the children, so a child that fills the card to its edge (a
// header band) still shows the card's edge.
class CardOutline final : public QWidget {
public:
    explicit CardOutline(CardFrame* card) : QWidget(card), card_(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        strokeInside(painter, QRectF(rect()), card_->radius(), colour(card_->line()));
    }

private:
    CardFrame* card_;
};

} // namespace

CardFrame::CardFrame(double radius, Ink line, Ink fill, QWidget* parent)
    : QWidget(parent), radius_(radius), line_(line), fill_(fill) {
    outline_ = new CardOutline(this);
    outline_->setObjectName(QStringLiteral("cardOutline"));
    hideFromAssistiveTechnology(outline_);
}

void CardFrame::setColours(Ink line, Ink fill) {
    if (line == line_ && fill == fill_) {
        return;
    }
    line_ = line;
    fill_ = fill;
    update();
    outline_->update();
}

void CardFrame::setRadius(double radius) {
    if (radius == radius_) {
        return;
    }
    radius_ = radius;
    updateShape();
    update();
    outline_->update();
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(fill_));
    painter.drawPath(roundedShape(QRectF(rect()), radius_));
}

void CardFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void CardFrame::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && outline_ != nullptr && event->child() != outline_) {
        // Children are added before they are shown; keep the outline above them.
        outline_->raise();
    }
}

void CardFrame::updateShape() {
    outline_->setGeometry(rect());
    outline_->raise();
    // The mask clips the children (and the fill) to the rounded shape; its edge is
    // aliased, but lies under the antialiased outline.
    setMask(QRegion(roundedShape(QRectF(rect()), radius_).toFillPolygon().toPolygon()));
}

} // namespace tessary::design
