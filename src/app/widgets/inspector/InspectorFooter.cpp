/*
 * Builds the bar at the inspector's foot and keeps it in step with the session's file. State comes
 * in through apply, which turns the file and the model's state into an InspectorFooterView and
 * touches the widgets only when that view differs from the last one. Actions go out through the
 * model: the buttons and the save mode picker call it directly, and the bar changes when apply
 * next runs. The file name is handled apart, since its shown text depends on the width as well as
 * on the view.
 */
#include "widgets/inspector/InspectorFooter.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"

#include "widgets/inspector/InspectorLook.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/inspector/InspectorWidgetKit.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

QLabel* label(QWidget* parent, const char* name, double pixels, QFont::Weight weight, std::string_view colour) {
    return InspectorKit::label(parent, name, pixels, weight, colour);
}

using design::setText;

} // namespace

InspectorFooter::InspectorFooter(InspectorSession& session, QWidget* parent)
    : QWidget(parent), session_(session), modeLabel_(label(this, "saveModeLabel", 12, QFont::DemiBold, "text2")),
      fileName_(label(this, "footerFileName", 12, QFont::Normal, "text")),
      explanation_(label(this, "saveModeExplanation", 11, QFont::Normal, "text3")),
      plexLine_(label(this, "plexLine", 11, QFont::Normal, "text3")), plexButton_(InspectorKit::button(this, "plexButton", QString(), 30)),
      plexSpinner_(new InspectorSpinner(14, plexButton_)), saveMode_(new QComboBox(this)),
      saveButton_(InspectorKit::button(this, "saveThisFile", "Save This File", 30, true)) {
    setObjectName("inspectorFooter");
    explanation_->setWordWrap(true);
    plexLine_->setWordWrap(true);
    fileName_->setMinimumWidth(40);
    // Ignored keeps a long name from widening the row: the label takes what the stretch leaves it,
    // down to 40 pixels.
    fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The layout can resize this label while the footer keeps its size, as when the Plex button
    // hides, so resizeEvent alone would miss it.
    fileName_->installEventFilter(this);

    plexButton_->setSymbol("live_tv");
    // A send's progress and outcome are spoken as they come.
    design::announceAsNotice(plexLine_);
    plexSpinner_->hide();
    saveMode_->setObjectName("saveModePicker");
    saveMode_->setAccessibleName("Save mode");
    design::announceByName(saveMode_);
    // The order of the entries matters: the handler below reads index 1 as a new copy and any
    // other as in place.
    for (const auto choice : saveModeChoices) {
        saveMode_->addItem(QString::fromUtf8(choice.data(), static_cast<qsizetype>(choice.size())));
    }
    saveMode_->setFixedWidth(175);

    auto* names = new QHBoxLayout;
    names->setSpacing(6);
    names->addWidget(modeLabel_);
    names->addWidget(fileName_, 1);
    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    block->addLayout(names);
    block->addWidget(explanation_);
    block->addWidget(plexLine_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    row->addLayout(block, 1);
    row->addSpacing(8);
    row->addWidget(plexButton_);
    row->addWidget(saveMode_);
    row->addWidget(saveButton_);

    // The file is asked for at the click, so the button follows the session to another file.
    connect(plexButton_, &QAbstractButton::clicked, this, [this] { session_.model().sendPictureToPlex(session_.fileID()); });
    connect(saveButton_, &QAbstractButton::clicked, this, [this] {
        // A click that lands while a batch runs does nothing.
        if (!session_.model().isWritingBatch()) session_.model().runBatch({session_.fileID()});
    });
    // activated comes only from the user's choice, so the index that apply sets does not write the
    // setting back.
    connect(saveMode_, &QComboBox::activated, this, [this](int index) {
        const SaveMode mode = index == 1 ? SaveMode::newCopy : SaveMode::inPlace;
        if (session_.model().settings().saveMode() != mode) session_.model().settings().setSaveMode(mode);
    });
}

void InspectorFooter::apply(const QueuedFileItem& item) {
    TessaryModel& model = session_.model();
    InspectorFooterView next =
        inspectorFooterView(item, model.settings().saveMode(), model.isWritingBatch(), model.canSendToPlex(item));
    // applied_ lets the first call through even if its view equals the default one.
    if (applied_ && next == view_) return;
    applied_ = true;
    // Stored before the widgets are written, because elideFileName reads the name from view_.
    view_ = std::move(next);

    setText(modeLabel_, view_.modeLabel);
    elideFileName();
    setText(explanation_, view_.explanation);
    design::setNoticeText(plexLine_, QString::fromStdString(view_.plexLine.value_or("")));
    plexLine_->setVisible(view_.plexLine.has_value());

    plexButton_->setVisible(view_.showsPlexButton);
    plexButton_->setEnabled(!view_.plexSending);
    plexButton_->setToolTip(QString::fromStdString(view_.plexHelp));
    plexButton_->setFixedAccessibleName(QString::fromStdString(view_.plexAccessibleName));
    // While sending, the spinner stands in for the symbol.
    plexButton_->setSymbol(view_.plexSending ? QString() : QStringLiteral("live_tv"));
    plexSpinner_->setVisible(view_.plexSending);
    // The spinner is the button's child and in no layout, so it is centred by hand: 14 pixels in a
    // width of 30 would start at 8.
    plexSpinner_->move((plexButton_->width() - plexSpinner_->width()) / 2,
                       (plexButton_->height() - plexSpinner_->height()) / 2);

    if (saveMode_->currentIndex() != view_.saveModeIndex) saveMode_->setCurrentIndex(view_.saveModeIndex);
    saveButton_->setEnabled(view_.saveEnabled);
}

// Shortens from the full name in the view, not from the label's text, which may have lost its
// middle already; a wider bar thus gets the letters back. The tooltip keeps the whole name.
void InspectorFooter::elideFileName() {
    const QString full = QString::fromStdString(view_.fileName);
    const QString shown = fileName_->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(40, fileName_->width()));
    if (fileName_->text() != shown) fileName_->setText(shown);
    fileName_->setToolTip(full);
}

void InspectorFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideFileName();
}

bool InspectorFooter::eventFilter(QObject* watched, QEvent* event) {
    // The name is shortened in the middle to the width the row leaves it.
    if (watched == fileName_ && event->type() == QEvent::Resize) elideFileName();
    // The label's event is only watched, and the label still handles it; its width is already the
    // new one here.
    return QWidget::eventFilter(watched, event);
}

void InspectorFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), InspectorLook::token("subtle"));
    // Drawn after the fill, which would otherwise cover this one-pixel rule along the top edge.
    painter.fillRect(QRect(0, 0, width(), 1), InspectorLook::token("rowLine"));
}

} // namespace tessary
