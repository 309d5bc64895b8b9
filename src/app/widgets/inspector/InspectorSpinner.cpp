/*
 * Paints a ring of twelve fading spokes and turns it with a timer that the show and hide events
 * start and stop. The timer only advances the step and asks for a repaint; the painting function
 * takes that step as an argument and keeps no state.
 */
#include "widgets/inspector/InspectorSpinner.hpp"

#include "widgets/inspector/InspectorLook.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace tessary {

InspectorSpinner* InspectorSpinner::centredIn(QWidget* button, int diameter) {
    auto* spinner = new InspectorSpinner(diameter, button);
    // Hidden explicitly, so showing the button does not show the spinner with it.
    spinner->hide();
    auto* centred = new QHBoxLayout(button);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(spinner, 0, Qt::AlignCenter);
    return spinner;
}

InspectorSpinner::InspectorSpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), timer_(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    setAccessibleName("In progress");
    // Twelve steps of 80 ms make one turn in 960 ms.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void paintSpinner(QPainter& painter, const QRectF& box, int diameter, int step) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    const double outer = diameter / 2.0;
    const QColor base = InspectorLook::token("text3");
    for (int i = 0; i < 12; ++i) {
        QColor colour = base;
        // The spoke just before step is opaque and the one at step faintest: at step 3, i = 2
        // gives 11 and alpha 1.0, i = 3 gives 0 and alpha 0.25.
        colour.setAlphaF(0.25 + 0.75 * static_cast<double>((i + 12 - step) % 12) / 11.0);
        painter.setPen(QPen(colour, std::max(1.5, diameter / 9.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer * 0.9));
        painter.rotate(30);
    }
    painter.restore();
}

void InspectorSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpinner(painter, QRectF(rect()), diameter_, step_);
}

void InspectorSpinner::showEvent(QShowEvent* event) {
    timer_->start();
    QWidget::showEvent(event);
}

void InspectorSpinner::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

} // namespace tessary
