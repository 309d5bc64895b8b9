#include "widgets/inspector/InspectorCardFrame.hpp"

#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/inspector/InspectorLook.hpp"
#include "widgets/inspector/InspectorWidgetKit.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {
namespace {

// The trailing note: one line while the band has room for it, wrapped onto more
// lines, rather than widening the card, when the inspector is narrow.
class CardFrameNoteLabel final : public design::MeasuredLabel {
public:
    explicit CardFrameNoteLabel(QWidget* parent) : MeasuredLabel(parent) { setWordWrap(true); }
    [[nodiscard]] QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        const QMargins margins = contentsMargins();
        const double oneLine = QFontMetricsF(font()).horizontalAdvance(text());
        hint.setWidth(static_cast<int>(std::ceil(oneLine)) + 1 + margins.left() + margins.right());
        hint.setHeight(heightForWidth(hint.width()));
        return hint;
    }
};

} // namespace

InspectorCardFrame::InspectorCardFrame(const QString& title, const QString& symbol,
                                       std::optional<QString> trailingNote, QWidget* parent)
    : QWidget(parent), title_(title), symbol_(symbol), trailingNote_(std::move(trailingNote)), band_(new QWidget(this)),
      symbolView_(new InspectorKit::SymbolView(symbol.toStdString(), "text3", 11, band_)), titleLabel_(new QLabel(band_)), noteLabel_(new CardFrameNoteLabel(band_)),
      content_(new QVBoxLayout) {
    setObjectName("cardFrame");
    band_->setObjectName("cardHeader");
    // As tall as its note needs at the card's width, never taller.
    band_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLabel_->setObjectName("cardTitle");
    noteLabel_->setObjectName("cardNote");
    auto* bandLayout = new QHBoxLayout(band_);
    bandLayout->setContentsMargins(14, 9, 14, 9);
    bandLayout->setSpacing(6);
    bandLayout->addWidget(symbolView_);
    design::hideFromAssistiveTechnology(symbolView_); // the title beside it says it all
    bandLayout->addWidget(titleLabel_);
    bandLayout->addStretch(1);
    bandLayout->addWidget(noteLabel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    layout->addLayout(content_);

    titleLabel_->setText(title_.toUpper());
    noteLabel_->setText(trailingNote_.value_or(QString()));
    noteLabel_->setVisible(trailingNote_.has_value());
    applyLook();
}

void InspectorCardFrame::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    titleLabel_->setText(title_.toUpper());
    titleLabel_->setAccessibleName(title_);
}

void InspectorCardFrame::setTrailingNote(std::optional<QString> note) {
    if (note == trailingNote_) return;
    trailingNote_ = std::move(note);
    if (noteLabel_->text() != trailingNote_.value_or(QString())) noteLabel_->setText(trailingNote_.value_or(QString()));
    noteLabel_->setVisible(trailingNote_.has_value());
}

void InspectorCardFrame::applyLook() {
    titleLabel_->setFont(InspectorLook::font(11, QFont::DemiBold));
    design::setAccessibleName(titleLabel_, title_);
    InspectorKit::setColour(titleLabel_, "text3");
    noteLabel_->setFont(InspectorLook::font(10.5));
    InspectorKit::setColour(noteLabel_, "text3");
}

void InspectorCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, InspectorLook::token("window"));

    // The band's fill, cut to the card's rounded top, then its rule.
    const QRectF bandRect(0, 0, width(), band_->geometry().bottom() + 1);
    QPainterPath bandPath;
    bandPath.addRect(bandRect);
    painter.fillPath(shape.intersected(bandPath), InspectorLook::token("header"));
    painter.fillRect(QRectF(0, bandRect.bottom() - 1, width(), 1), InspectorLook::token("rowLine"));

    painter.setPen(QPen(InspectorLook::token("cardLine"), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

InspectorFieldRow::InspectorFieldRow(const QString& label, bool alignTop, bool last, QWidget* parent)
    : QWidget(parent), alignTop_(alignTop), last_(last), label_(new QLabel(label, this)), layout_(new QHBoxLayout(this)) {
    setObjectName("fieldRow");
    label_->setObjectName("fieldRowLabel");
    label_->setFixedWidth(labelWidth);
    label_->setFont(InspectorLook::font(12, QFont::Medium));
    InspectorKit::setColour(label_, "text2");
    label_->setContentsMargins(0, alignTop ? 5 : 0, 0, 0);
    layout_->setContentsMargins(14, 8, 14, 8);
    layout_->setSpacing(12);
    const Qt::Alignment vertical = alignTop ? Qt::AlignTop : Qt::AlignVCenter;
    layout_->addWidget(label_, 0, Qt::AlignLeft | vertical);
}

void InspectorFieldRow::setControl(QWidget* control) {
    if (control_ != nullptr) {
        layout_->removeWidget(control_);
        control_->deleteLater();
    }
    control_ = control;
    if (control_ == nullptr) return;
    control_->setParent(this);
    if (control_->accessibleName().isEmpty()) control_->setAccessibleName(label_->text());
    // Only the vertical alignment: a control that grows takes the remaining width.
    layout_->addWidget(control_, 1, alignTop_ ? Qt::AlignTop : Qt::AlignVCenter);
}

void InspectorFieldRow::setLabelText(const QString& text) {
    if (label_->text() != text) label_->setText(text);
}

void InspectorFieldRow::setLast(bool last) {
    if (last == last_) return;
    last_ = last;
    update();
}

void InspectorFieldRow::paintEvent(QPaintEvent*) {
    if (last_) return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), InspectorLook::token("rowLine"));
}

} // namespace tessary
