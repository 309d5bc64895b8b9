/*
 * Builds the chapters card once and afterwards only refreshes it in place. The constructor lays
 * out the header, a problem line, the fit section, the list and a drop outline; apply then derives
 * one view value from the model and the queued file, keeps it in view_ and sets the widgets from
 * it. Clicks, name edits and drops travel the other way, as calls on the model with the session's
 * current file id. The drag handlers judge by view_ as the last apply left it, while the outline
 * follows a flag in the session's view state that apply reads.
 */
#include "widgets/media/ChaptersCardWidget.hpp"
#include "widgets/platform/DroppedFiles.hpp"

#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/media/ChapterListView.hpp"
#include "widgets/media/MediaLook.hpp"

#include "model/TessaryModel.hpp"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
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

// A section with a hairline rule along its bottom edge.
class RuledSection final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the last pixel row inside the widget: a section 40 high gets its rule from y = 39 to
    // 40. The colour is looked up on every paint, so a repaint is enough to pick up a new
    // appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), token("rowLine"));
    }
};

// The dashed outline over the card while a file is dragged over it.
class DropOutline final : public QWidget {
public:
    explicit DropOutline(QWidget* parent) : QWidget(parent) {
        // The outline covers the whole card, so without this it would swallow clicks meant for the
        // buttons and rows beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(token("accent"), 1.5);
        // Qt measures dashes in pen widths, so dividing by the 1.5 pen gives dashes of 5 pixels
        // and gaps of 3.
        pen.setDashPattern({5.0 / 1.5, 3.0 / 1.5});
        // Qt's default square cap would add half a pen width to both ends of each dash and shrink
        // the 3 pixel gaps to 1.5.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The stroke is centred on its path, so the inset is half the pen, 1.5 / 2 = 0.75; without
        // it the outer half would be clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
};

} // namespace

// --- Card

ChaptersCardWidget::ChaptersCardWidget(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QString::fromLatin1(ChaptersCard::cardTitle), QStringLiteral("format_list_bulleted"),
                           std::nullopt, parent) {
    setAccessibleName(QString::fromLatin1(ChaptersCard::cardTitle));
    // Qt sends the drag and drop events handled below only to widgets that accept drops.
    setAcceptDrops(true);

    auto* header = new RuledSection(this);
    // Maximum stops the section from growing past its size hint, which leaves spare height to the
    // stretch at the end of the card.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    header->setObjectName(QStringLiteral("chapterHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 8, 14, 8);
    headerRow->setSpacing(8);
    status_ = noteLabel(header, "chapterStatus");
    // The stretch factor gives the status text all the spare width, which holds the buttons at the
    // right edge.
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
    // The notes have a nested layout of their own, so labels that apply adds later still land
    // above the checkbox.
    fitNotes_ = new QVBoxLayout();
    fitNotes_->setSpacing(5);
    fitColumn->addLayout(fitNotes_);
    replace_ = new QCheckBox(QString::fromLatin1(ChaptersCard::replaceLabel), fit_);
    replace_->setObjectName(QStringLiteral("replaceChapters"));
    replace_->setAccessibleName(replace_->text());
    replace_->setFont(MediaLook::fontOf(12));
    fitColumn->addWidget(replace_);
    contentLayout()->addWidget(fit_);

    list_ = new ChapterListView(this);
    contentLayout()->addWidget(list_);
    contentLayout()->addStretch(1); // spare height below the list, never between the sections

    // The outline is in no layout, because it must overlap the sections; resizeEvent gives it its
    // size.
    outline_ = new DropOutline(this);

    // The handlers ask the session for the file id when they run, not when they are connected, so
    // one set of connections serves whichever file is shown.
    connect(tidy_, &QAbstractButton::clicked, this,
            [this] { this->session().model().tidyChapterNames(this->session().fileID()); });
    connect(clear_, &QAbstractButton::clicked, this,
            [this] { this->session().model().clearChapterImport(this->session().fileID()); });
    connect(import_, &QAbstractButton::clicked, this,
            [this] { this->session().model().chooseChapterFile(this->session().fileID()); });
    // clicked comes only from the user, whereas toggled would also fire for the setChecked in
    // apply and send the model's own value back to it.
    connect(replace_, &QCheckBox::clicked, this, [this](bool checked) {
        this->session().model().setChapterImportReplaces(checked, this->session().fileID());
    });
    // Every edit of a name goes to the model at once; the model keeps or drops it.
    list_->listModel()->onNameEdited = [this](std::int64_t index, const std::string& name) {
        this->session().model().setChapterName(name, index, this->session().fileID());
    };
    list_->onRevert = [this](std::int64_t index) {
        this->session().model().revertChapterName(index, this->session().fileID());
    };
}

// The rows start over even for chapters equal to the last file's, which the
// list would otherwise keep with their current row, open name and scroll.
void ChaptersCardWidget::reset() { list_->apply(nullptr, {}, false, false, false); }

// Sections that have nothing to say are hidden, not deleted, so their widgets and connections last
// as long as the card.
void ChaptersCardWidget::apply(const QueuedFileItem& item) {
    TessaryModel& model = session().model();
    // Stored in the member and not just used here, since dragEnterEvent and dropEvent later test
    // its readOnly and busy flags.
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
    // Without a problem the label keeps its old text, unseen, until the next problem replaces it.
    if (view.problem) {
        setText(problem_, QStringLiteral("\u26A0 ") + qs(*view.problem));
    }

    setShown(fit_, view.fit.has_value());
    if (view.fit) {
        // Notes come before warnings: two notes and one warning use labels 0 and 1 in the plain
        // colour and label 2 with the warning sign.
        std::vector<std::pair<std::string, bool>> lines; // text, is a warning
        for (const auto& line : view.fit->notes) lines.emplace_back(line, false);
        for (const auto& line : view.fit->warnings) lines.emplace_back(line, true);
        // The labels are a pool that grows but never shrinks. After a view with three lines, one
        // with a single line fills label 0 and hides labels 1 and 2 for later use.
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
                // Set on every use, because a label that showed a warning last time may carry a
                // plain note now.
                setTextColour(fitLabels_[index], token(warning ? "warning" : "text2"));
            }
        }
        setShown(replace_, view.fit->replaceShown);
        if (replace_->isChecked() != view.fit->replaceChecked) {
            replace_->setChecked(view.fit->replaceChecked);
        }
        replace_->setEnabled(!view.busy);
    }

    // The list makes only the rows it shows, whatever the number of chapters.
    list_->apply(view.chapters, item.chapterNameEdits, view.readOnly, view.busy, view.anyEdited);
    setShown(list_, view.rowCount > 0);
    // As tall as its rows, up to 260; longer lists scroll inside the card.
    const int listHeight = list_->listHeight();
    // Measured after list_->apply, since the height depends on the rows that call has just put in.
    if (list_->height() != listHeight) {
        list_->setFixedHeight(listHeight);
    }
    setShown(outline_, session().viewState().chapterDropTargeted && !view.readOnly);
    // Raised so that it paints above the sections it overlaps.
    outline_->raise();
}

// isHidden reads the outline's own state, so the answer holds even while the card or its window is
// not on screen; isVisible would be false then.
bool ChaptersCardWidget::isOutlineShown() const { return !outline_->isHidden(); }

std::size_t ChaptersCardWidget::rowCount() const { return static_cast<std::size_t>(list_->listModel()->rowCount()); }

// The index is passed on unchecked; callers should keep it below rowCount().
ChaptersCard::RowView ChaptersCardWidget::rowView(std::size_t index) const {
    return list_->listModel()->rowView(static_cast<int>(index));
}

// Touches only the shared view state; showing or hiding the outline is left to apply.
void ChaptersCardWidget::setDropTargeted(bool targeted) {
    session().updateViewState([targeted](InspectorViewState& state) { state.chapterDropTargeted = targeted; });
}

// Keeps the outline the size of the card at every resize, as no layout does it.
void ChaptersCardWidget::resizeEvent(QResizeEvent* event) {
    InspectorSectionCard::resizeEvent(event);
    outline_->setGeometry(rect());
}

// A read-only card or a drag without a local file is turned away here. The file's extension plays
// no part until the drop.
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
    // Qt sends no leave event after a drop, so the flag is cleared here, ahead of the early
    // return, or the outline would stay up after a refused drop.
    setDropTargeted(false);
    const auto file = firstDroppedLocalFile(event->mimeData());
    if (view_.busy || view_.readOnly || !file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The extension comes with its leading dot, so ".txt" is cut to "txt" for the check below; a
    // name without an extension stays empty.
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
