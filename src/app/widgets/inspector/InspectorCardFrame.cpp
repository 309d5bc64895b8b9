/*
 * Draws the shared card look: a header band with symbol, title and optional note above a content
 * layout, and the labelled rows that can fill it. The frame's state is its title and note; the
 * setters change a label only when the value differs, and applyLook sets fonts, colours and the
 * title's accessible name. Painting takes the band's laid-out height as the border between header
 * and body, and goes by one of two routes depending on pixel ratio and size. A field row pairs a
 * fixed-width label with one replaceable control and paints its own separating line.
 */
#include "widgets/inspector/InspectorCardFrame.hpp"

#include "widgets/design/CardImages.hpp"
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
    // Asks for the width of the whole text on one line, then for the height at that width. The
    // width is rounded up with one pixel spare, so that a fraction lost in rounding does not wrap
    // the last word: a text of 120.3 gives 122 before margins.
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
    // Paints every pixel, so the section card under it is not painted too.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    // Takes the spare width, which keeps the note at the band's right end.
    bandLayout->addStretch(1);
    bandLayout->addWidget(noteLabel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    layout->addLayout(content_);

    // Capitals are for display alone; title_ keeps the given spelling, which applyLook hands to
    // assistive technology.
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

// No note and an empty note are different values here: going from one to the other passes the
// first check, leaves the text alone and changes only whether the label is shown.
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
    const QColor window = InspectorLook::token("window");
    const QColor header = InspectorLook::token("header");
    const QColor line = InspectorLook::token("cardLine");
    const QColor rule = InspectorLook::token("rowLine");
    // QRect::bottom() is the last row inside the rectangle, hence the added one: a band 34 high at
    // the top has its bottom at 33.
    const int bandHeight = band_->geometry().bottom() + 1;
    // Beyond the rounded corners the card shows what its section card fills, the window.
    painter.fillRect(rect(), window);
    // The corners are copied from pictures of a small card made once per look, and
    // the straight edges and fills are rectangles: a path filled and stroked over
    // the whole card cost each repaint of it about half a millisecond, even of a
    // strip of it, with the section card's own fill under it.
    const int corner = radius + 2;
    const qreal ratio = devicePixelRatioF();
    // One-pixel rectangles land on whole device pixels only at a whole ratio. The size checks keep
    // the four corner squares apart and the lower two below the band; a smaller frame takes the
    // path drawing further down.
    if (ratio == std::floor(ratio) && bandHeight >= corner && height() >= bandHeight + corner &&
        width() >= 2 * corner) {
        const int w = width();
        const int h = height();
        // The header fill goes around the two top corner squares and leaves the outermost pixels
        // to the edge lines. With a corner of 12 and a width of 300, the middle covers columns 12
        // to 287 and the sides 1 to 11 and 288 to 298.
        painter.fillRect(QRect(corner, 1, w - 2 * corner, bandHeight - 1), header);
        painter.fillRect(QRect(1, corner, corner - 1, bandHeight - corner), header);
        painter.fillRect(QRect(w - corner, corner, corner - 1, bandHeight - corner), header);
        painter.fillRect(QRect(corner, 0, w - 2 * corner, 1), line);
        painter.fillRect(QRect(corner, h - 1, w - 2 * corner, 1), line);
        painter.fillRect(QRect(0, corner, 1, h - 2 * corner), line);
        painter.fillRect(QRect(w - 1, corner, 1, h - 2 * corner), line);
        painter.fillRect(QRect(1, bandHeight - 1, w - 2, 1), rule);
        // Draws a small card two corners wide and high so that its outer corner meets the frame's,
        // and clips it to that one square. At a width of 300 and a corner of 12, the right square
        // starts at 288 and its small card at 276.
        const auto copyCorners = [&](const QColor& fill, int top) {
            const design::CardLook look{.fillInset = 0.5, .fillRadius = radius, .fill = fill,
                                        .lineInset = 0.5, .lineRadius = radius, .line = line};
            for (const int left : {0, w - corner}) {
                // Restoring drops this corner's clip; otherwise the next one would intersect with
                // it and come out empty.
                painter.save();
                painter.setClipRect(QRect(left, top, corner, corner), Qt::IntersectClip);
                design::drawCard(painter, QRect(left == 0 ? 0 : w - 2 * corner, top == 0 ? 0 : h - 2 * corner,
                                                2 * corner, 2 * corner),
                                 look);
                painter.restore();
            }
        };
        // The top corners take the header colour and the bottom ones the body's.
        copyCorners(header, 0);
        copyCorners(window, h - corner);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the one-pixel outline fills the edge pixels exactly instead of straddling
    // the widget's border.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    QPainterPath bandPath;
    bandPath.addRect(QRectF(0, 0, width(), bandHeight));
    painter.fillPath(shape.intersected(bandPath), header);
    painter.fillRect(QRectF(0, bandHeight - 1, width(), 1), rule);
    // The outline comes last, so it covers the ends of the rule and the edge of the header fill.
    painter.setPen(QPen(line, 1));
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
    // A top-aligned label is lowered by 5 pixels from the row's top inset; a centred one needs no
    // offset.
    label_->setContentsMargins(0, alignTop ? 5 : 0, 0, 0);
    layout_->setContentsMargins(14, 8, 14, 8);
    layout_->setSpacing(12);
    const Qt::Alignment vertical = alignTop ? Qt::AlignTop : Qt::AlignVCenter;
    layout_->addWidget(label_, 0, Qt::AlignLeft | vertical);
}

// Replaces the row's control, which the row then owns as its parent. The old one leaves the layout
// at once but is deleted only when control returns to the event loop, so events still under way in
// it can finish. Null just empties the row.
void InspectorFieldRow::setControl(QWidget* control) {
    if (control_ != nullptr) {
        layout_->removeWidget(control_);
        control_->deleteLater();
    }
    control_ = control;
    if (control_ == nullptr) return;
    control_->setParent(this);
    // A name the control already has is kept; otherwise the label's text stands in, as the label
    // is a separate widget.
    if (control_->accessibleName().isEmpty()) control_->setAccessibleName(label_->text());
    // Only the vertical alignment: a control that grows takes the remaining width.
    layout_->addWidget(control_, 1, alignTop_ ? Qt::AlignTop : Qt::AlignVCenter);
}

void InspectorFieldRow::setLabelText(const QString& text) {
    if (label_->text() != text) label_->setText(text);
}

// Only the painted line depends on this, so a repaint is enough and the layout stays as it is.
void InspectorFieldRow::setLast(bool last) {
    if (last == last_) return;
    last_ = last;
    update();
}

void InspectorFieldRow::paintEvent(QPaintEvent*) {
    if (last_) return;
    QPainter painter(this);
    // The line takes the row's bottom pixel, inside the 8-pixel margin and so clear of the
    // control: in a row 40 high it is at 39.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), InspectorLook::token("rowLine"));
}

} // namespace tessary
