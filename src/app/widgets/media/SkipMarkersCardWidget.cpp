/*
 * Shows a file's skip segments as rows with checkboxes, or in their place a progress line, a note
 * or a failure with a retry button. The card's apply gets a view from cardView, shows the section
 * for its content and hides the others, then passes each row its data with the file's id. Surplus
 * rows are deleted, while surplus note labels are only hidden. Checkbox and retry clicks go
 * straight to the model, and the rest of the card follows when apply next runs.
 */
#include "widgets/media/SkipMarkersCardWidget.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/media/MediaLook.hpp"

#include "model/TessaryModel.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary {

namespace {

using MediaLook::noteLabel;
using MediaLook::qs;
using MediaLook::setShown;
using MediaLook::setText;
using MediaLook::setTextColour;
using MediaLook::token;

// A row with a rule along its bottom edge.
class RuledRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rule falls in the one pixel that the holder's bottom margin leaves free, so the row
    // inside does not cover it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), token("rowLine"));
    }
};

} // namespace

SkipSegmentRowWidget::SkipSegmentRowWidget(TessaryModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    check_ = new QCheckBox(this);
    // Aligned to the top so the checkbox stays level with the first line when the sentence below
    // wraps and makes the row taller.
    row->addWidget(check_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* line = new QHBoxLayout();
    line->setSpacing(12);
    kindName_ = new QLabel(this);
    kindName_->setFont(MediaLook::fontOf(12, QFont::Medium));
    // The same width in every row lines the times up in a column, however long the kind's name is.
    kindName_->setFixedWidth(140);
    times_ = new QLabel(this);
    times_->setFont(MediaLook::fontOf(12));
    right_ = new QLabel(this);
    right_->setObjectName(QStringLiteral("fitWords"));
    right_->setFont(MediaLook::fontOf(11));
    line->addWidget(kindName_);
    line->addWidget(times_);
    // Takes the spare width and so pushes the fit words to the right edge.
    line->addStretch(1);
    line->addSpacing(8);
    line->addWidget(right_);
    column->addLayout(line);
    sentence_ = new design::MeasuredLabel(this);
    sentence_->setFont(MediaLook::fontOf(11));
    sentence_->setWordWrap(true);
    column->addWidget(sentence_);
    row->addLayout(column, 1);
    // clicked ignores the setChecked in apply, so a refresh is not written back to the model. The
    // kind and file id are read at the click and so are those of the last apply, even when the row
    // has since moved to another file.
    connect(check_, &QCheckBox::clicked, this,
            [this](bool checked) { model_.setSkipSegment(kind_, checked, fileID_); });
}

void SkipSegmentRowWidget::apply(const SkipMarkersCard::SegmentRow& row, const UUID& fileID) {
    // kind_ starts as intro, so a new row given an intro segment would look unchanged; the empty
    // object name marks that first call and makes sure the names are set.
    if (row.kind != kind_ || objectName().isEmpty()) {
        kind_ = row.kind;
        setObjectName(QStringLiteral("skipSegment-") + QString::fromLatin1(rawValue(row.kind)));
        check_->setObjectName(QStringLiteral("include-") + QString::fromLatin1(rawValue(row.kind)));
        check_->setAccessibleName(qs(row.kindName));
    }
    // Stored on every call, outside the test above, because a row can pass to another file with
    // its kind unchanged.
    fileID_ = fileID;
    if (check_->isChecked() != row.checked) {
        check_->setChecked(row.checked);
    }
    check_->setEnabled(row.checkEnabled);
    setText(kindName_, qs(row.kindName));
    setTextColour(kindName_, token(row.leftOut ? "text2" : "text"));
    setText(times_, qs(row.times));
    setTextColour(times_, token(row.leftOut ? "text3" : "text2"));
    setText(right_, qs(row.rightText));
    setTextColour(right_, token(row.rightWarns ? "warning" : "text3"));
    setShown(sentence_, row.fitSentence.has_value());
    // A row without a sentence hides the label, and the layout then gives it no height.
    if (row.fitSentence) {
        setText(sentence_, qs(*row.fitSentence));
        setTextColour(sentence_, token("text2"));
    }
}

SkipMarkersCardWidget::SkipMarkersCardWidget(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QString::fromLatin1(SkipMarkersCard::cardTitle), QStringLiteral("skip_next"),
                           QString::fromLatin1(SkipMarkersCard::trailingNote), parent) {
    setAccessibleName(QString::fromLatin1(SkipMarkersCard::cardTitle));

    progress_ = new QWidget(this);
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(14, 10, 14, 10);
    progressRow->setSpacing(8);
    auto* spinner = new InspectorSpinner(14, progress_);
    progressText_ = noteLabel(progress_);
    progressText_->setText(QString::fromUtf8(SkipMarkersCard::lookingText));
    progressRow->addWidget(spinner);
    progressRow->addWidget(progressText_, 1);
    contentLayout()->addWidget(progress_);

    note_ = noteLabel(this);
    note_->setObjectName(QStringLiteral("skipNote"));
    note_->setContentsMargins(14, 10, 14, 10);
    contentLayout()->addWidget(note_);

    failed_ = new QWidget(this);
    auto* failedRow = new QHBoxLayout(failed_);
    failedRow->setContentsMargins(14, 8, 14, 8);
    failedRow->setSpacing(8);
    failedText_ = noteLabel(failed_);
    failedText_->setObjectName(QStringLiteral("skipFailure"));
    auto* retry = new design::DSButton(design::ButtonKind::plain, 24, false, {}, failed_);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setSymbol(QStringLiteral("refresh"));
    retry->setToolTip(QString::fromLatin1(SkipMarkersCard::retryText));
    retry->setFixedAccessibleName(QString::fromLatin1(SkipMarkersCard::retryText));
    // The local pointer has the button's full type because the symbol and fixed accessible name
    // are set through it; the member needs only the base class for its clicked signal.
    retry_ = retry;
    failedRow->addWidget(failedText_, 1);
    failedRow->addSpacing(8);
    failedRow->addWidget(retry_);
    contentLayout()->addWidget(failed_);

    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    contentLayout()->addWidget(rowsBox_);

    notesBox_ = new QWidget(this);
    notesBox_->setObjectName(QStringLiteral("skipPlanNotes"));
    notesLayout_ = new QVBoxLayout(notesBox_);
    notesLayout_->setContentsMargins(14, 9, 14, 9);
    notesLayout_->setSpacing(3);
    contentLayout()->addWidget(notesBox_);

    connect(retry_, &QAbstractButton::clicked, this,
            [this] { this->session().model().lookUpSkipMarkers(this->session().fileID(), true); });
}

// Exactly one of the four contents is current, and each section's visibility is tested against it,
// so switching content needs no separate clean-up step.
void SkipMarkersCardWidget::apply(const QueuedFileItem& item) {
    view_ = SkipMarkersCard::cardView(item);
    using Content = SkipMarkersCard::CardView::Content;
    setShown(progress_, view_.content == Content::progress);
    setShown(note_, view_.content == Content::note);
    setShown(failed_, view_.content == Content::failed);
    setShown(rowsBox_, view_.content == Content::rows);
    // An empty box would still take up its 9 pixel margins above and below, so it is shown only
    // when it has lines.
    setShown(notesBox_, view_.content == Content::rows && !view_.notes.empty());
    if (view_.content == Content::note) {
        setText(note_, qs(view_.note));
    } else if (view_.content == Content::failed) {
        setText(failedText_, qs(view_.note));
    }

    // Rows are matched to segments by position. Each sits in a ruled wrapper, and it is the
    // wrapper that goes into the layout while rows_ keeps the inner row.
    while (rows_.size() < view_.rows.size()) {
        auto* ruled = new RuledRow(rowsBox_);
        auto* holder = new QVBoxLayout(ruled);
        holder->setContentsMargins(0, 0, 0, 1);
        auto* row = new SkipSegmentRowWidget(session().model(), ruled);
        holder->addWidget(row);
        rowsLayout_->addWidget(ruled);
        rows_.push_back(row);
    }
    while (rows_.size() > view_.rows.size()) {
        // Deleting the wrapper also deletes the row, its child, and takes both off the screen. The
        // pointer left in rows_ is dangling from here on, so it is popped at once. Going from
        // three segments to one runs this twice.
        delete rows_.back()->parentWidget();
        rows_.pop_back();
    }
    // Both loops above have made the two sizes equal, so one index is valid for both vectors.
    for (std::size_t index = 0; index < view_.rows.size(); ++index) {
        rows_[index]->apply(view_.rows[index], item.id);
    }

    while (notes_.size() < view_.notes.size()) {
        notes_.push_back(noteLabel(notesBox_));
        // The size is read after the push, so the names count from 1: the first label is
        // planNote-1.
        notes_.back()->setObjectName(QStringLiteral("planNote-") + QString::number(notes_.size()));
        notesLayout_->addWidget(notes_.back());
    }
    // Runs over the labels, not the lines, so that those left from a longer view are hidden. With
    // three labels and one line, the last two are.
    for (std::size_t index = 0; index < notes_.size(); ++index) {
        QLabel* label = notes_[index];
        const bool used = index < view_.notes.size();
        setShown(label, used);
        if (!used) {
            continue;
        }
        const auto& line = view_.notes[index];
        setText(label, qs(line.text));
        // Font, colour and margins are set anew each time, because a label that was a heading in
        // the last view may be an ordinary line in this one.
        label->setFont(line.heading ? MediaLook::fontOf(10, QFont::DemiBold) : MediaLook::fontOf(11.5));
        setTextColour(label, token(line.heading ? "text3" : "text2"));
        label->setContentsMargins(0, line.spacedAbove ? 4 : 0, 0, 0);
    }
}

} // namespace tessary
