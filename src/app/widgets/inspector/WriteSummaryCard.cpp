/*
 * Shows one file's write summary as a header, three columns of lines and a footnote. apply()
 * builds a WriteSummaryView from the session's model and view state, stops if it equals the one on
 * show, and otherwise fills the widgets; applyColumn() feeds each column from a pool of Line
 * widgets that grows but never shrinks. The chevron changes the session's view state alone, so the
 * card folds or unfolds when apply() next runs. paintEvent() draws the frame, and the rules
 * between the parts fall in one-pixel gaps that the constructor's layouts leave free.
 */
#include "widgets/inspector/WriteSummaryCard.hpp"

#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/inspector/InspectorLook.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

using InspectorKit::qs;
using InspectorKit::setText;

// One line of a column, reused for whatever the column shows at its place.
class WriteSummaryCard::Line final : public QWidget {
public:
    explicit Line(QWidget* parent)
        : QWidget(parent), text_(InspectorKit::label(this, "lineText", 11, QFont::Normal, "text3")),
          value_(InspectorKit::label(this, "lineValue", 11, QFont::Medium, "text")), badge_(new InspectorKit::Badge(this)) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(6);
        row_->addWidget(text_, 1);
        row_->addWidget(value_, 0);
        row_->addWidget(badge_);
        value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // An explicit minimum replaces the label's own minimum size, which for unwrapped text is
        // the full text width. Without it a long text would hold the whole column open.
        text_->setMinimumWidth(10);
    }

    void display(const SummaryLine& line) {
        // A reused line skips the work when its content is unchanged. shown_ lets the first call
        // through even if the content equals a default SummaryLine, since the style has not been
        // applied to the widgets yet.
        if (line_ == line && shown_) return;
        line_ = line;
        shown_ = true;
        using Style = SummaryLine::Style;
        const bool kv = line.style == Style::keyValue;
        const bool file = line.style == Style::plannedFile;
        // The font is set before the height limit and elide() below, because both measure with
        // text_'s font metrics.
        text_->setFont(InspectorLook::font(line.style == Style::smallNote ? 10.5 : 11));
        InspectorKit::setColour(text_, file ? "text" : "text3");
        text_->setWordWrap(line.wraps);
        // A label-value line gives the room left by its label to the value; other
        // lines give it all to their text.
        text_->setSizePolicy(kv || line.wraps ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        row_->setStretchFactor(text_, kv ? 0 : 1);
        // Ignored takes the value's own width out of the layout's sums, so a long value cannot
        // widen the column; it gets its width from the stretch factor set next.
        value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row_->setStretchFactor(value_, kv ? 1 : 0);
        value_->setVisible(kv);
        badge_->setVisible(file);
        if (file) badge_->setLook(line.badgeWord, line.badgeForeground, line.badgeBackground);
        setToolTip(QString::fromStdString(line.help));
        // With a line spacing of 14 the limit is 14 * 2 + 2 = 30 pixels. The other branch has to
        // lift the limit again, because this widget may have shown a two-line text before.
        if (line.maximumLines == 2) text_->setMaximumHeight(text_->fontMetrics().lineSpacing() * 2 + 2);
        else text_->setMaximumHeight(QWIDGETSIZE_MAX);
        // New content need not change the row's size, so no resize event may follow; the texts are
        // fitted here as well.
        elide();
    }
    // Built from the stored line and not from the labels, so the text is whole even where the
    // screen shows it shortened: text "Year" with value "1999" gives "Year=1999".
    [[nodiscard]] QString shownText() const {
        return line_.style == SummaryLine::Style::keyValue ? QString::fromStdString(line_.text + "=" + line_.value)
                                                           : QString::fromStdString(line_.text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        elide();
    }

private:
    // One-line texts are shortened in the middle to the width they get.
    void elide() {
        const QString text = QString::fromStdString(line_.text);
        const QString value = QString::fromStdString(line_.value);
        if (line_.style == SummaryLine::Style::keyValue) {
            setText(text_, line_.text);
            // The value's room comes from the row's width and the label's full text, not from
            // value_'s current width. A row of 200 with a label of 60 leaves 200 - 60 - 12 = 128;
            // a row of 50 would give -22, so 20 is the floor.
            const int room = std::max(20, width() - text_->fontMetrics().horizontalAdvance(text) - 12);
            const QString shown = value_->fontMetrics().elidedText(value, Qt::ElideMiddle, room);
            if (value_->text() != shown) value_->setText(shown);
            // The tooltip holds the full value, which stays readable there when the label shows a
            // shortened one.
            value_->setToolTip(value);
            return;
        }
        if (line_.wraps) {
            setText(text_, line_.text);
            return;
        }
        const int room = std::max(20, text_->width());
        // Text without elidesMiddle is set whole and simply cut off at the label's edge when it is
        // too wide.
        const QString shown = line_.elidesMiddle ? text_->fontMetrics().elidedText(text, Qt::ElideMiddle, room) : text;
        if (text_->text() != shown) text_->setText(shown);
    }

    SummaryLine line_;
    bool shown_ = false;
    QHBoxLayout* row_;
    QLabel* text_;
    QLabel* value_;
    InspectorKit::Badge* badge_;
};

// Members are initialised in the order the class declares them, not in the order written here.
// header_ must therefore stay declared before the widgets it parents, body_ before footnoteRow_,
// and footnoteRow_ before footnote_.
WriteSummaryCard::WriteSummaryCard(InspectorSession& session, QWidget* parent)
    : InspectorCard(session, parent), header_(new QWidget(this)), spinner_(new InspectorSpinner(10, header_)),
      working_(InspectorKit::label(header_, "workingItOut", 11.5, QFont::Normal, "text3")),
      chip_(new InspectorKit::Chip(header_)), toggle_(new InspectorKit::SymbolButton("chevron.down", "text3", 11, QSize(22, 22), header_)), body_(new QWidget(this)),
      footnoteRow_(new QWidget(body_)),
      footnote_(InspectorKit::label(footnoteRow_, "preservedNote", 11, QFont::Normal, "text3", true)) {
    header_->setObjectName("summaryHeader");
    working_->setText("Working it out…");
    chip_->setObjectName("summaryChip");
    toggle_->setObjectName("summaryToggle");
    toggle_->setAccessibleName("Toggle What will be written");

    auto* symbol = new InspectorKit::SymbolView("list.bullet.rectangle", "text3", 11, header_);
    design::hideFromAssistiveTechnology(symbol); // the title beside it says it all
    QLabel* caps = InspectorKit::label(header_, "summaryTitle", 11, QFont::DemiBold, "text3");
    caps->setText("WHAT WILL BE WRITTEN");
    caps->setAccessibleName("What will be written");
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(14, 9, 14, 9);
    headerRow->setSpacing(8);
    headerRow->addWidget(symbol);
    headerRow->addWidget(caps);
    headerRow->addWidget(chip_);
    headerRow->addWidget(spinner_);
    headerRow->addWidget(working_);
    headerRow->addStretch(1);
    headerRow->addWidget(toggle_);

    auto* columnsRow = new QHBoxLayout;
    columnsRow->setContentsMargins(0, 0, 0, 0);
    columnsRow->setSpacing(1); // the rules between columns are painted in the gaps
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        columns_[i] = new QWidget(body_);
        columns_[i]->setObjectName(QStringLiteral("summaryColumn%1").arg(i + 1));
        columnTitles_[i] = InspectorKit::label(columns_[i], "columnTitle", 11, QFont::DemiBold, "text2");
        columnCounts_[i] = InspectorKit::label(columns_[i], "columnCount", 10.5, QFont::Normal, "text3");
        auto* titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(0, 0, 0, 2);
        titleRow->addWidget(columnTitles_[i]);
        titleRow->addStretch(1);
        titleRow->addWidget(columnCounts_[i]);
        auto* column = new QVBoxLayout(columns_[i]);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(5);
        column->addLayout(titleRow);
        // The lines get a layout of their own inside the column, so applyColumn() can append to it
        // and new lines still land between the title row and the closing stretch.
        columnLines_[i] = new QVBoxLayout;
        columnLines_[i]->setSpacing(5);
        column->addLayout(columnLines_[i]);
        column->addStretch(1);
        columnsRow->addWidget(columns_[i], 1);
    }
    auto* footnoteLayout = new QHBoxLayout(footnoteRow_);
    footnoteLayout->setContentsMargins(14, 8, 14, 8);
    footnoteLayout->addWidget(footnote_, 1);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 1, 0, 0); // the rule under the header
    bodyLayout->setSpacing(1);                  // the rule under the columns
    bodyLayout->addLayout(columnsRow);
    bodyLayout->addWidget(footnoteRow_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(body_);

    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        // Written with this-> because the constructor's session parameter hides the session()
        // method. The handler leaves body_ alone: visibility follows view_.expanded in apply().
        this->session().updateViewState(
            [](InspectorViewState& state) { state.showWhatWillBeWritten = !state.showWhatWillBeWritten; });
    });
}

std::vector<QString> WriteSummaryCard::shownLines(std::size_t column) const {
    std::vector<QString> texts;
    for (const Line* line : lines_.at(column)) {
        // Visibility is asked relative to body_, so a line in use counts even while the card is
        // collapsed or its window hidden, and spare pool lines are left out. A column index past
        // the last one makes at() throw.
        if (line->isVisibleTo(body_)) texts.push_back(line->shownText());
    }
    return texts;
}

void WriteSummaryCard::applyColumn(std::size_t index, const SummaryColumn& column) {
    setText(columnTitles_[index], column.title);
    setText(columnCounts_[index], column.count);
    auto& pool = lines_[index];
    // After five lines and then three, the pool still has five widgets: the first three are filled
    // anew, the other two are hidden and keep their old content until needed again.
    while (pool.size() < column.lines.size()) {
        auto* line = new Line(columns_[index]);
        columnLines_[index]->addWidget(line);
        pool.push_back(line);
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const bool used = i < column.lines.size();
        if (used) pool[i]->display(column.lines[i]);
        // isVisible() would be false for all lines under a collapsed body, so the comparison uses
        // the line's own state within its column.
        if (pool[i]->isVisibleTo(columns_[index]) != used) pool[i]->setVisible(used);
    }
}

void WriteSummaryCard::apply(const QueuedFileItem& item) {
    TessaryModel& model = session().model();
    WriteSummaryView next = writeSummaryView(model.shownPreview(item), session().viewState().showWhatWillBeWritten,
                                             model.settings().writeSidecarArtwork());
    // applied_ forces the first pass, when view_ is still a default value that might equal the new
    // one and the widgets have not been set up.
    if (applied_ && next == view_) return;
    applied_ = true;
    view_ = std::move(next);

    spinner_->setVisible(view_.waiting);
    working_->setVisible(view_.waiting);
    chip_->setVisible(!view_.waiting);
    toggle_->setVisible(!view_.waiting);
    body_->setVisible(!view_.waiting && view_.expanded);
    update();
    // While waiting, the chip, columns and footnote keep what they last held, out of sight. The
    // view that ends the wait differs in its waiting flag, so it passes the check above and fills
    // them.
    if (view_.waiting) return;

    chip_->setLook(view_.chipText, design::Token::text2, design::Token::track);
    toggle_->setSymbol(view_.toggleSymbol);
    toggle_->setToolTip(QString::fromStdString(view_.toggleHelp));
    // applyColumn() uses the index on arrays of three without a check, so the view must not carry
    // more columns than that.
    for (std::size_t i = 0; i < view_.columns.size(); ++i) applyColumn(i, view_.columns[i]);
    setText(footnote_, view_.footnote);
}

void WriteSummaryCard::paintEvent(QPaintEvent* event) {
    InspectorCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres: a width of 300 runs from
    // 0.5 to 299.5, and the line stays sharp and inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    painter.fillPath(shape, InspectorLook::token("window"));
    painter.save();
    // The header and footnote fills are plain rectangles; the clip keeps their corners inside the
    // rounded shape. It is undone before the outline, which goes last so that no fill covers it.
    painter.setClipPath(shape);
    painter.fillRect(header_->geometry(), InspectorLook::token("header"));
    if (body_->isVisible()) {
        const QRect body = body_->geometry();
        const QColor rule = InspectorLook::token("rowLine");
        painter.fillRect(QRect(0, body.top(), width(), 1), rule);
        // Geometry of body_'s children is relative to body_, so it is moved into the card's
        // coordinates. With body_ at 40 and the footnote at 121 inside it, this fill starts at 161
        // and the rule below is drawn at 160.
        painter.fillRect(footnoteRow_->geometry().translated(body.topLeft()), InspectorLook::token("subtle"));
        painter.fillRect(QRect(0, body.top() + footnoteRow_->y() - 1, width(), 1), rule);
        // Starts at the second column, because each rule sits in the gap to the left of its
        // column.
        for (std::size_t i = 1; i < columns_.size(); ++i) {
            const QRect column = columns_[i]->geometry().translated(body.topLeft());
            painter.fillRect(QRect(column.left() - 1, column.top(), 1, column.height()), rule);
        }
    }
    painter.restore();
    painter.setPen(QPen(InspectorLook::token("cardLine"), 1));
    painter.drawPath(shape);
}

} // namespace tessary
