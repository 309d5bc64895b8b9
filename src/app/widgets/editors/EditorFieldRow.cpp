/*
 * Builds a row with a fixed label column and a stretching content layout, which callers fill
 * through content(). The constructor sets the layout up and leaves the label's vertical placement
 * to setAlignTop, which can be called again later. Painting adds only the separator line, and
 * labelledField makes a smaller caption and field pair as a plain widget.
 */
#include "widgets/editors/EditorFieldRow.hpp"

#include "widgets/editors/EditorLook.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tessary {

EditorFieldRow::EditorFieldRow(const QString& label, bool alignTop, bool last, QWidget* parent)
    : QWidget(parent), last_(last) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);
    label_ = new QLabel(label, this);
    label_->setFixedWidth(112);
    label_->setFont(EditorLook::font(*this, 12, QFont::Medium));
    QPalette colours = label_->palette();
    colours.setColor(QPalette::WindowText, EditorLook::colour(*this, EditorLook::Colour::text2));
    label_->setPalette(colours);
    row->addWidget(label_);
    // Made without a parent; addLayout below hands it to the row. With 14 + 112 + 12 px before it,
    // the content starts at x = 138.
    content_ = new QHBoxLayout;
    content_->setSpacing(8);
    row->addLayout(content_, 1);
    setAlignTop(alignTop);
}

void EditorFieldRow::setAlignTop(bool alignTop) {
    // The cast relies on the constructor having installed a QHBoxLayout, and setAlignment finds
    // the label only once it has been added there.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setAlignment(label_, alignTop ? Qt::AlignTop : Qt::AlignVCenter);
    label_->setContentsMargins(0, alignTop ? 5 : 0, 0, 0);
}

void EditorFieldRow::paintEvent(QPaintEvent*) {
    if (last_) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), EditorLook::colour(*this, EditorLook::Colour::rowLine));
}

QWidget* labelledField(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* caption = new QLabel(label, box);
    caption->setFont(EditorLook::font(*caption, 11.5));
    QPalette colours = caption->palette();
    colours.setColor(QPalette::WindowText, EditorLook::colour(*caption, EditorLook::Colour::text3));
    caption->setPalette(colours);
    caption->setBuddy(field);
    row->addWidget(caption);
    // Adding the field to the box's layout reparents it to the box, which then owns it.
    row->addWidget(field);
    return box;
}

} // namespace tessary
