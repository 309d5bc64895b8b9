/*
 * Gives each card its session and an opaque window-coloured ground, and lets a section card fill
 * itself with one InspectorCardFrame whose content layout it hands on.
 */
#include "widgets/inspector/InspectorCard.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/inspector/InspectorLook.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tessary {

InspectorCard::InspectorCard(InspectorSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole rectangle
    // or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InspectorCard::paintEvent(QPaintEvent*) {
    // What the pane's background showed around the card's shape.
    QPainter(this).fillRect(rect(), InspectorLook::token("window"));
}

InspectorSectionCard::InspectorSectionCard(InspectorSession& session, const QString& title, const QString& symbol,
                                           std::optional<QString> trailingNote, QWidget* parent)
    : InspectorCard(session, parent), frame_(new InspectorCardFrame(title, symbol, std::move(trailingNote), this)) {
    auto* layout = new QVBoxLayout(this);
    // Without margins the frame covers the card completely.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

QVBoxLayout* InspectorSectionCard::contentLayout() const {
    return frame_->contentLayout();
}

} // namespace tessary
