#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/platform/DroppedFiles.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/media/MediaLook.hpp"

#include "model/TessaryModel.hpp"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>
#include <QVBoxLayout>

namespace tessary {

namespace {

using MediaLook::iconButton;
using MediaLook::noteLabel;
using MediaLook::qs;
using MediaLook::setShown;
using MediaLook::setText;
using MediaLook::setTextColour;
using MediaLook::token;

// The rounded box behind a name field: its fill and border tell a changed name.
class ChapterFieldBox final : public QWidget {
public:
    using QWidget::QWidget;
    void setState(bool edited, bool accent) {
        if (edited != edited_ || accent != accent_) {
            edited_ = edited;
            accent_ = accent;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(shape, token(edited_ ? "accentBg" : "controlBg"));
        painter.setPen(QPen(token(accent_ ? "accentLine2" : "line"), 1));
        painter.drawPath(shape);
        if (const auto* field = findChild<QLineEdit*>(); field && field->hasFocus()) {
            design::paintFocusRing(painter, QRectF(rect()), 5);
        }
    }
    // The ring follows the field's focus.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            update();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    bool edited_ = false;
    bool accent_ = false;
};

// The 5-point dot of a changed name.
class ChangeMark final : public QWidget {
public:
    explicit ChangeMark(QWidget* parent) : QWidget(parent) { setFixedSize(5, 5); }
    void setLit(bool lit) {
        if (lit != lit_) {
            lit_ = lit;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!lit_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(token("accent"));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool lit_ = false;
};

// A section with a hairline rule along its bottom edge.
class RuledSection final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), token("rowLine"));
    }
};

// The dashed outline over the card while a file is dragged over it.
class DropOutline final : public QWidget {
public:
    explicit DropOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(token("accent"), 1.5);
        pen.setDashPattern({5.0 / 1.5, 3.0 / 1.5});
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
};

} // namespace

// --- Row

ChapterRowWidget::ChapterRowWidget(TessaryModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    clock_ = new QLabel(this);
    clock_->setFont(MediaLook::fontOf(11.5));
    clock_->setFixedWidth(58);
    setTextColour(clock_, token("text3"));
    row->addWidget(clock_);

    name_ = new QLabel(this);
    name_->setFont(MediaLook::fontOf(12));
    setTextColour(name_, token("text2"));
    row->addWidget(name_, 1);

    fieldBox_ = new ChapterFieldBox(this);
    fieldBox_->setFixedHeight(24);
    auto* boxLayout = new QHBoxLayout(fieldBox_);
    boxLayout->setContentsMargins(8, 0, 8, 0);
    field_ = new QLineEdit(fieldBox_);
    field_->setFrame(false);
    field_->setFont(MediaLook::fontOf(12));
    field_->setAttribute(Qt::WA_MacShowFocusRect, true);
    QPalette fieldColours = field_->palette();
    fieldColours.setColor(QPalette::Base, Qt::transparent);
    fieldColours.setColor(QPalette::Text, token("text"));
    fieldColours.setColor(QPalette::PlaceholderText, token("text4"));
    field_->setPalette(fieldColours);
    boxLayout->addWidget(field_);
    field_->installEventFilter(fieldBox_);
    row->addWidget(fieldBox_, 1);

    mark_ = new ChangeMark(this);
    mark_->setObjectName(QStringLiteral("changeMark"));
    row->addWidget(mark_);

    skip_ = new QLabel(QStringLiteral("\u23ED"), this);
    skip_->setObjectName(QStringLiteral("skipBadge"));
    skip_->setFont(MediaLook::fontOf(9));
    skip_->setToolTip(QString::fromLatin1(ChaptersCard::skipBadgeTooltip));
    skip_->setAccessibleName(QString::fromLatin1(ChaptersCard::skipBadgeAccessibleName));
    setTextColour(skip_, token("text3"));
    row->addWidget(skip_);

    revertSlot_ = new QWidget(this);
    revertSlot_->setFixedSize(34, 24);
    revert_ = iconButton(revertSlot_, "revertButton", QStringLiteral("undo"), {}, {});
    revert_->setGeometry(0, 0, 34, 24);
    row->addWidget(revertSlot_);

    // Every edit goes to the model at once; the model keeps or drops it.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setChapterName(text.toStdString(), id_, fileID_); });
    connect(revert_, &QAbstractButton::clicked, this, [this] { model_.revertChapterName(id_, fileID_); });
}

void ChapterRowWidget::apply(const ChaptersCard::RowView& row, const UUID& fileID, bool readOnly, bool anyEdited,
                             bool busy) {
    if (row.id != id_) {
        id_ = row.id;
        const QString number = QString::number(row.id + 1);
        setObjectName(QStringLiteral("chapterRow-") + number);
        field_->setObjectName(QStringLiteral("chapterName-") + number);
        field_->setAccessibleName(QStringLiteral("Chapter ") + number + QStringLiteral(" name"));
    }
    fileID_ = fileID;
    setText(clock_, qs(row.clock));
    setShown(name_, readOnly);
    setShown(fieldBox_, !readOnly);
    if (readOnly) {
        setText(name_, qs(row.readOnlyName));
    } else {
        // The field being typed in keeps its text and cursor.
        const QString text = qs(row.fieldText);
        if (!field_->hasFocus() && field_->text() != text) {
            field_->setText(text);
        }
        if (field_->placeholderText() != qs(row.placeholder)) {
            field_->setPlaceholderText(qs(row.placeholder));
        }
        field_->setEnabled(!busy);
        static_cast<ChapterFieldBox*>(fieldBox_)->setState(row.handEdited, row.accentBorder);
    }
    const bool withMarks = !readOnly && anyEdited;
    setShown(mark_, withMarks);
    static_cast<ChangeMark*>(mark_)->setLit(row.handEdited);
    const QString markTip = row.handEdited ? qs(row.changeMarkTooltip) : QString();
    if (mark_->toolTip() != markTip) {
        mark_->setToolTip(markTip);
        mark_->setAccessibleName(row.handEdited ? qs(row.changeMarkAccessibleName) : QString());
    }
    setShown(skip_, row.skipBadge);
    setShown(revertSlot_, withMarks);
    setShown(revert_, withMarks && row.handEdited);
    revert_->setEnabled(!busy);
    MediaLook::setToolTip(revert_, qs(row.revertTooltip));
    revert_->setFixedAccessibleName(qs(row.revertAccessibleName));
}

QAbstractButton* ChapterRowWidget::revertButton() const { return revert_; }

// --- Card

ChaptersCardWidget::ChaptersCardWidget(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QString::fromLatin1(ChaptersCard::cardTitle), QStringLiteral("format_list_bulleted"),
                           std::nullopt, parent) {
    setAccessibleName(QString::fromLatin1(ChaptersCard::cardTitle));
    setAcceptDrops(true);

    auto* header = new RuledSection(this);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    header->setObjectName(QStringLiteral("chapterHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 8, 14, 8);
    headerRow->setSpacing(8);
    status_ = noteLabel(header, "chapterStatus");
    headerRow->addWidget(status_, 1);
    tidy_ = iconButton(header, "tidyButton", QStringLiteral("wand_stars"), {},
                       QString::fromLatin1(ChaptersCard::tidyAccessibleName));
    clear_ = iconButton(header, "clearImportButton", QStringLiteral("close"),
                        QString::fromLatin1(ChaptersCard::clearImportText),
                        QString::fromLatin1(ChaptersCard::clearImportText));
    import_ = iconButton(header, "importButton", QStringLiteral("download"), QString::fromUtf8(ChaptersCard::importTooltip),
                         QString::fromLatin1(ChaptersCard::importAccessibleName));
    headerRow->addWidget(tidy_);
    headerRow->addWidget(clear_);
    headerRow->addWidget(import_);
    contentLayout()->addWidget(header);

    problem_ = noteLabel(this, "chapterProblem");
    problem_->setContentsMargins(14, 8, 14, 8);
    setTextColour(problem_, token("warning"));
    contentLayout()->addWidget(problem_);

    fit_ = new RuledSection(this);
    fit_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    fit_->setObjectName(QStringLiteral("chapterFit"));
    auto* fitColumn = new QVBoxLayout(fit_);
    fitColumn->setContentsMargins(14, 9, 14, 9);
    fitColumn->setSpacing(5);
    fitNotes_ = new QVBoxLayout();
    fitNotes_->setSpacing(5);
    fitColumn->addLayout(fitNotes_);
    replace_ = new QCheckBox(QString::fromLatin1(ChaptersCard::replaceLabel), fit_);
    replace_->setObjectName(QStringLiteral("replaceChapters"));
    replace_->setAccessibleName(replace_->text());
    replace_->setFont(MediaLook::fontOf(12));
    fitColumn->addWidget(replace_);
    contentLayout()->addWidget(fit_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("chapterList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listHolder = new QWidget(scroll_);
    rowsLayout_ = new QVBoxLayout(listHolder);
    rowsLayout_->setContentsMargins(14, 8, 14, 8);
    rowsLayout_->setSpacing(6);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(listHolder);
    contentLayout()->addWidget(scroll_);
    contentLayout()->addStretch(1); // spare height below the list, never between the sections

    outline_ = new DropOutline(this);

    connect(tidy_, &QAbstractButton::clicked, this,
            [this] { this->session().model().tidyChapterNames(this->session().fileID()); });
    connect(clear_, &QAbstractButton::clicked, this,
            [this] { this->session().model().clearChapterImport(this->session().fileID()); });
    connect(import_, &QAbstractButton::clicked, this,
            [this] { this->session().model().chooseChapterFile(this->session().fileID()); });
    connect(replace_, &QCheckBox::clicked, this, [this](bool checked) {
        this->session().model().setChapterImportReplaces(checked, this->session().fileID());
    });
}

void ChaptersCardWidget::apply(const QueuedFileItem& item) {
    TessaryModel& model = session().model();
    view_ = ChaptersCard::cardView(model, item);
    const auto& view = view_;
    frame().setTrailingNote(qs(view.trailingNote));
    setText(status_, qs(view.statusText));
    setShown(tidy_, view.tidyShown);
    if (tidy_->toolTip() != qs(view.tidyTooltip)) {
        tidy_->setToolTip(qs(view.tidyTooltip));
    }
    setShown(clear_, view.clearImportShown);
    setShown(import_, view.importShown);
    for (auto* button : {tidy_, clear_, import_}) {
        button->setEnabled(!view.busy);
    }
    setShown(problem_, view.problem.has_value());
    if (view.problem) {
        setText(problem_, QStringLiteral("\u26A0 ") + qs(*view.problem));
    }

    setShown(fit_, view.fit.has_value());
    if (view.fit) {
        std::vector<std::pair<std::string, bool>> lines; // text, is a warning
        for (const auto& line : view.fit->notes) lines.emplace_back(line, false);
        for (const auto& line : view.fit->warnings) lines.emplace_back(line, true);
        while (fitLabels_.size() < lines.size()) {
            fitLabels_.push_back(noteLabel(fit_));
            fitNotes_->addWidget(fitLabels_.back());
        }
        for (std::size_t index = 0; index < fitLabels_.size(); ++index) {
            const bool used = index < lines.size();
            setShown(fitLabels_[index], used);
            if (used) {
                const auto& [text, warning] = lines[index];
                setText(fitLabels_[index], warning ? QStringLiteral("\u26A0 ") + qs(text) : qs(text));
                setTextColour(fitLabels_[index], token(warning ? "warning" : "text2"));
            }
        }
        setShown(replace_, view.fit->replaceShown);
        if (replace_->isChecked() != view.fit->replaceChecked) {
            replace_->setChecked(view.fit->replaceChecked);
        }
        replace_->setEnabled(!view.busy);
    }

    // Rows keyed by index: made as the list grows, dropped as it shrinks.
    while (rows_.size() < view.rows.size()) {
        auto* row = new ChapterRowWidget(model, scroll_->widget());
        rowsLayout_->insertWidget(static_cast<int>(rows_.size()), row);
        rows_.push_back(row);
    }
    while (rows_.size() > view.rows.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    rowsLayout_->setSpacing(view.readOnly ? 3 : 6);
    for (std::size_t index = 0; index < view.rows.size(); ++index) {
        rows_[index]->apply(view.rows[index], item.id, view.readOnly, view.anyEdited, view.busy);
    }
    setShown(scroll_, !view.rows.empty());
    // As tall as its rows, up to 260; longer lists scroll inside the card.
    const int listHeight = std::min(260, scroll_->widget()->sizeHint().height());
    if (scroll_->height() != listHeight) {
        scroll_->setFixedHeight(listHeight);
    }
    setShown(outline_, session().viewState().chapterDropTargeted && !view.readOnly);
    outline_->raise();
}

bool ChaptersCardWidget::isOutlineShown() const { return !outline_->isHidden(); }

void ChaptersCardWidget::setDropTargeted(bool targeted) {
    session().updateViewState([targeted](InspectorViewState& state) { state.chapterDropTargeted = targeted; });
}

void ChaptersCardWidget::resizeEvent(QResizeEvent* event) {
    InspectorSectionCard::resizeEvent(event);
    outline_->setGeometry(rect());
}

void ChaptersCardWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (view_.readOnly || !firstDroppedLocalFile(event->mimeData())) {
        event->ignore();
        return;
    }
    // The outline shows while hovering even when the file is busy; the drop is refused then.
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ChaptersCardWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    InspectorSectionCard::dragLeaveEvent(event);
}

void ChaptersCardWidget::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    const auto file = firstDroppedLocalFile(event->mimeData());
    if (view_.busy || view_.readOnly || !file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    std::string extension = file->extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    if (ChaptersCard::isChapterFileExtension(extension)) {
        // The file shown at the drop, whatever is shown by the time this runs.
        session().model().importChapters(*file, session().fileID());
    }
}

} // namespace tessary
