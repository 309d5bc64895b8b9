/*
 * Builds the inspector's header and the banners that tell how a queued file stands: being read,
 * being saved, saved, failed, an extra, or matched online. Where a card has an apply, it derives a
 * view or text from the item and copies it into widgets, often touching only what differs, as it
 * may run many times during a save. Clicks use the view last applied or ask the session for the
 * current file and model. The banners share one painted frame, over which some cards paint marks
 * into spaces their layouts keep free.
 */
#include "widgets/inspector/InspectorBannerCards.hpp"

#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/inspector/InspectorLook.hpp"
#include "widgets/inspector/InspectorSpinner.hpp"
#include "widgets/platform/DesktopServices.hpp"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

using InspectorKit::qs;
using InspectorKit::setText;

namespace {

constexpr int writeSpinnerSize = 14;
constexpr double finishedMarkSize = 15;
constexpr int finishedMarkBox = 17; // the symbol and a point either side, as a symbol's own view has
// The least time between two steps of a save told to a screen reader: steps
// that pass quicker are told as one, with the words of the step then under way.
constexpr std::chrono::milliseconds stageGap{1000};

} // namespace

// An equal look returns early, so a card can pass its look at each apply without causing a
// repaint.
void InspectorBannerCard::setFrameLook(const InspectorKit::FrameLook& look) {
    if (look == look_) return;
    look_ = look;
    update();
}

// The frame is painted over whatever the base card draws. A subclass with marks of its own calls
// this first, or the frame's fill would cover them.
void InspectorBannerCard::paintEvent(QPaintEvent* event) {
    InspectorCard::paintEvent(event);
    InspectorKit::paintFrame(*this, look_);
}

// A label that shows a name on at most two lines, the second cut with an ellipsis. The label's
// text holds only the lines that fit the present width, while name_ keeps the whole name for
// measuring and for speech. Plain text keeps a name with angle brackets from being read as markup.
InspectorNameLabel::InspectorNameLabel(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
                                       std::string_view colourToken)
    : QLabel(parent) {
    setObjectName(objectName);
    setFont(InspectorLook::font(pixels, weight));
    InspectorKit::setColour(this, colourToken);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth, and a name that wraps would get
    // the height of one line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InspectorNameLabel::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    // The cached lines belong to the old name and have to go before the layout or showLines asks
    // for lines again.
    lines_.reset();
    // Named by the whole name, whatever part of it fits.
    setAccessibleName(name_);
    updateGeometry();
    showLines();
}

// Splits the name for one width and remembers the result for that width alone. The layout's height
// question and the drawing of the lines usually ask for the same width, so the second finds the
// answer ready. A new name or font must clear the cache, since only the width is compared.
QStringList InspectorNameLabel::linesAt(int width) const {
    if (lines_ && lines_->first == width) return lines_->second;
    const QFontMetricsF metrics(font());
    // An empty name also gives one line, an empty one, so the label keeps its height.
    if (name_.isEmpty() || metrics.horizontalAdvance(name_) <= width) {
        lines_.emplace(width, QStringList{name_});
        return lines_->second;
    }
    QTextLayout layout(name_, font());
    QTextOption option;
    // File names often have no spaces. A name such as "Some.Long.Name.mkv" may break inside a word
    // when no word boundary fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // The first pass adds the first line as the layout breaks it. The second pass uses only where
    // its line starts, takes everything from there to the end and leaves the loop. A name that
    // would need three lines thus shows its first line, then the rest shortened with an ellipsis.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's length is read or the next line is made,
        // because it decides where this line ends.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes the rest, cut at its end when it does not fit.
            const QString rest = name_.mid(line.textStart()).trimmed();
            lines.push_back(metrics.horizontalAdvance(rest) <= width
                                ? rest
                                : QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.push_back(name_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    lines_.emplace(width, lines);
    return lines;
}

QSize InspectorNameLabel::sizeHint() const {
    // The name on one line; the layout narrows it to what the row leaves.
    const QMargins margins = contentsMargins();
    // Rounded up, because linesAt compares fractional widths. A name 200.3 wide asks for 201 and
    // stays on one line; cut to 200 it would no longer fit and would wrap.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(name_)));
    return {width + margins.left() + margins.right(), fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

// One wide letter and an ellipsis are the least the label needs. QLabel's own minimum would follow
// the text shown and keep the row from narrowing below it.
QSize InspectorNameLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("M\u2026")) + margins.left() + margins.right(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

// The height follows from the number of lines: with a line spacing of 20 and no margins, a name
// that fits needs 20 and one that wraps needs 40. The text width is kept at 1 or more even when
// the margins take up the whole width.
int InspectorNameLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int textWidth = std::max(1, width - margins.left() - margins.right());
    return static_cast<int>(linesAt(textWidth).size()) * fontMetrics().lineSpacing() + margins.top() +
           margins.bottom();
}

// A new width can move the break or the ellipsis, so the shown lines are worked out again.
void InspectorNameLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showLines();
}

void InspectorNameLabel::changeEvent(QEvent* event) {
    // The cached lines were measured in the old font, and their width alone would not show that
    // they are stale.
    if (event->type() == QEvent::FontChange) lines_.reset();
    QLabel::changeEvent(event);
}

// Uses the width inside the margins, as heightForWidth does, so the lines drawn agree with the
// height the layout was told.
void InspectorNameLabel::showLines() {
    InspectorKit::setText(this, linesAt(std::max(1, contentsRect().width())).join(QLatin1Char('\n')));
}

InspectorHeaderCard::InspectorHeaderCard(InspectorSession& session, QWidget* parent)
    : InspectorCard(session, parent), fileName_(new InspectorNameLabel(this, "fileName", 17.5, QFont::Bold, "text")),
      badge_(new InspectorKit::Badge(this)), subtitle_(InspectorKit::label(this, "headerSubtitle", 12, QFont::Normal,
                                                                           "text3", true)),
      nameNote_(InspectorKit::label(this, "nameEncodingNote", 11, QFont::Normal, "text3", true)) {
    badge_->setObjectName("kindBadge");
    fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(fileName_, 0);
    nameRow->addWidget(badge_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the badge next to a short name instead of at
    // the far edge.
    nameRow->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(4);
    column->addLayout(nameRow);
    column->addWidget(subtitle_);
    column->addWidget(nameNote_);
    nameNote_->hide();
}

void InspectorHeaderCard::apply(const QueuedFileItem& item) {
    const InspectorHeaderView view = inspectorHeaderView(item);
    // Selectable, so it takes focus: it is named by the file's name.
    fileName_->setName(qs(view.fileName));
    if (view.badgeText) badge_->setLook(*view.badgeText, view.badgeForeground, view.badgeBackground);
    // Visibility is asked relative to this card. While the card itself is hidden, isVisible would
    // be false for each child and could not tell whether the badge had been switched on.
    if (badge_->isVisibleTo(this) != view.badgeText.has_value()) badge_->setVisible(view.badgeText.has_value());
    setText(subtitle_, view.subtitle);
    if (view.nameNote) setText(nameNote_, *view.nameNote);
    if (nameNote_->isVisibleTo(this) != view.nameNote.has_value()) nameNote_->setVisible(view.nameNote.has_value());
}

// This card has nothing to fill in from the item: its sentence is fixed and its spinner is a
// widget of its own.
InspectorReadingCard::InspectorReadingCard(InspectorSession& session, QWidget* parent)
    : InspectorBannerCard(session, parent) {
    setFrameLook({.fill = design::Token::window, .line = design::Token::cardLine, .radius = 10});
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(10);
    row->addWidget(new InspectorSpinner(16, this));
    QLabel* text = InspectorKit::label(this, "readingText", 13, QFont::Normal, "text3", true);
    text->setText(qs(readingCardText));
    row->addWidget(text, 1);
}

// The percentage and the spinner are not widgets but empty layout spaces that paintEvent draws
// into. A count or a spinner step can then repaint one small rectangle, and the layout is
// disturbed only when the percentage needs another width.
InspectorWritingCard::InspectorWritingCard(InspectorSession& session, QWidget* parent)
    : InspectorBannerCard(session, parent),
      stage_(InspectorKit::label(this, "writeStage", 13, QFont::DemiBold, "text", true)),
      percentSpace_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)),
      bar_(new design::Bar(0, design::Token::accent, 6, design::Token::track, this)),
      notice_(InspectorKit::label(this, "writeNotice", 11.5, QFont::Normal, "text3", true)),
      spinnerSpace_(new QSpacerItem(writeSpinnerSize, writeSpinnerSize, QSizePolicy::Fixed, QSizePolicy::Fixed)),
      spinnerTurns_(new QTimer(this)) {
    setFrameLook({.fill = design::Token::accentBg, .line = design::Token::accentLine});
    // Monospaced digits keep the percentage from jittering as it counts.
    percentFont_ = InspectorLook::font(12, QFont::Medium);
    // Only the family changes; the size and weight set above stay.
    percentFont_.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // Made ahead of the save, the card loads that font now: its first
    // measuring, as the save began, loaded it in that turn.
    static_cast<void>(QFontMetrics(percentFont_).horizontalAdvance(QStringLiteral("100%")));
    bar_->setObjectName("writeProgressBar");
    bar_->setAccessibleName("Saving progress");
    // Each stage is spoken as it begins, not its bytes; the percentage is the bar's value.
    stageWords_ = new design::PacedNotice(this, QStringLiteral("writeStageSpoken"), stageGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(stage_, 1);
    row->addSpacing(8);
    row->addItem(percentSpace_);
    row->addItem(spinnerSpace_);
    // Twelve steps of 80 ms make one turn in 960 ms.
    spinnerTurns_->setInterval(80);
    connect(spinnerTurns_, &QTimer::timeout, this, [this] {
        // The step runs from 0 to 11 and wraps, and only the spinner's own space is repainted.
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update(spinnerSpace_->geometry());
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addLayout(row);
    column->addWidget(bar_);
    column->addWidget(notice_);
}

// Runs again as the save advances, so the percentage is compared before anything is measured. The
// view also depends on whether the batch is being stopped, which the item alone does not tell.
void InspectorWritingCard::apply(const QueuedFileItem& item) {
    const WritingCardView view = writingCardView(item, session().model().isStoppingBatch());
    // Spoken as a step begins, not as the bytes it has moved count up.
    setText(stage_, view.stageText);
    stageWords_->show(view.stage);
    if (const QString percent = qs(view.percentText); percent != percentText_) {
        percentText_ = percent;
        const QFontMetrics metrics(percentFont_);
        // In fixed-width digits the width changes only with the number of characters. Going from
        // 10% to 11% just repaints, while going from 9% to 10% widens the space and needs a new
        // layout.
        if (const int width = metrics.horizontalAdvance(percentText_); width != percentSpace_->sizeHint().width()) {
            percentSpace_->changeSize(width, metrics.height(), QSizePolicy::Fixed, QSizePolicy::Minimum);
            // A spacer does not tell its layout that its size changed; without this the layout
            // would keep the old width and the text could be cut.
            layout()->invalidate();
        }
        update(percentSpace_->geometry());
    }
    bar_->setValue(view.progress);
    setText(notice_, view.notice);
}

// The frame goes down first, then the percentage and the spinner on top. Both use the geometry the
// layout last gave their spaces, so they move with the row.
void InspectorWritingCard::paintEvent(QPaintEvent* event) {
    InspectorBannerCard::paintEvent(event);
    QPainter painter(this);
    painter.setFont(percentFont_);
    painter.setPen(InspectorLook::token("text2"));
    painter.drawText(percentSpace_->geometry(), Qt::AlignRight | Qt::AlignVCenter, percentText_);
    paintSpinner(painter, QRectF(spinnerSpace_->geometry()), writeSpinnerSize, spinnerStep_);
}

// The spinner's timer runs only between show and hide, so a hidden card does not wake the program
// every 80 ms.
void InspectorWritingCard::showEvent(QShowEvent* event) {
    spinnerTurns_->start();
    InspectorBannerCard::showEvent(event);
}

void InspectorWritingCard::hideEvent(QHideEvent* event) {
    spinnerTurns_->stop();
    // The save is over, or another file shown: the next shows its step at once.
    stageWords_->forget();
    InspectorBannerCard::hideEvent(event);
}

// The check mark is painted into a space held by the layout, while the title, its detail and the
// button are widgets. The button reads view_ when clicked, so it reveals the path of the item
// applied last.
InspectorFinishedCard::InspectorFinishedCard(InspectorSession& session, QWidget* parent)
    : InspectorBannerCard(session, parent),
      title_(InspectorKit::label(this, "finishedTitle", 13, QFont::DemiBold, "ok", true)),
      detail_(InspectorKit::label(this, "finishedDetail", 11.5, QFont::Normal, "text2", true)),
      reveal_(InspectorKit::button(this, "showInFileManager", "Show in file manager", 26)) {
    setFrameLook({.fill = design::Token::okBg, .line = design::Token::okLine});
    // Spoken as the card appears, with its detail.
    design::announceAsNotice(title_);
    markSpace_ = new QSpacerItem(finishedMarkBox, finishedMarkBox, QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 13, 13, 13);
    row->setSpacing(10);
    row->addItem(markSpace_);
    row->addLayout(texts, 1);
    row->addWidget(reveal_);
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        // A session may have no desktop services, and the click then does nothing.
        if (auto* desktop = this->session().desktop()) desktop->reveal(view_.revealPath);
    });
}

void InspectorFinishedCard::paintEvent(QPaintEvent* event) {
    InspectorBannerCard::paintEvent(event);
    const QPixmap mark = InspectorLook::symbol("checkmark.circle.fill", "ok", finishedMarkSize, this);
    // Without a symbol the card still shows its texts, and the space for the mark stays empty.
    if (mark.isNull()) return;
    QPainter painter(this);
    // The size is taken in logical pixels, as the layout's geometry is. On a display with a scale
    // of 2, a mark of 30 device pixels counts as 15 and starts 1 pixel inside the 17 pixel box.
    const QSizeF logical = mark.deviceIndependentSize();
    const QRectF box(markSpace_->geometry());
    painter.drawPixmap(QPointF(box.center().x() - logical.width() / 2, box.center().y() - logical.height() / 2), mark);
}

void InspectorFinishedCard::apply(const QueuedFileItem& item) {
    view_ = finishedBannerView(item);
    // The description is set before the title, so it already belongs to this item when the title's
    // text changes.
    design::setAccessibleDescription(title_, qs(view_.detail));
    setText(title_, view_.title);
    setText(detail_, view_.detail);
}

// Shows why a file failed, with buttons to copy the details, reveal the file or run it again. The
// handlers for copying and revealing read view_ at the click, so they follow the latest apply.
InspectorErrorCard::InspectorErrorCard(InspectorSession& session, QWidget* parent)
    : InspectorBannerCard(session, parent),
      title_(InspectorKit::label(this, "errorTitle", 13, QFont::DemiBold, "bad", true)),
      message_(InspectorKit::label(this, "errorMessage", 12, QFont::Normal, "text2", true)),
      copy_(InspectorKit::button(this, "copyDetails", QString(), 26)), reveal_(InspectorKit::button(this, "showInFileManager", "Show in file manager", 26)),
      tryAgain_(InspectorKit::button(this, "tryAgain", "Try Again", 26, true)) {
    setFrameLook({.fill = design::Token::delBg, .fillOpacity = 0.6, .line = design::Token::badLine});
    copy_->setSymbol("content_copy");
    // The button shows a symbol and no title, so it needs a name of its own to be spoken.
    copy_->setFixedAccessibleName("Copy Details");
    copy_->setToolTip("Copy technical details");
    // Spoken as the card appears, with its message.
    design::announceAsNotice(title_);

    auto* mark = new InspectorKit::SymbolView("exclamationmark.triangle.fill", "bad", 14, this);
    design::hideFromAssistiveTechnology(mark); // the title beside it says it all
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(mark);
    titleRow->addWidget(title_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(copy_);
    buttons->addWidget(reveal_);
    buttons->addWidget(tryAgain_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addLayout(titleRow);
    column->addWidget(message_);
    column->addLayout(buttons);

    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // The button is hidden when the view has no details; the check also keeps the empty
        // optional from being read if a click arrives anyway.
        if (!view_.copiedDetails) return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(*view_.copiedDetails));
    });
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        if (auto* desktop = this->session().desktop()) desktop->reveal(view_.revealPath);
    });
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] {
        TessaryModel& model = this->session().model();
        // The model is asked again because the button's state dates from the last apply, and a
        // batch may have started since. The new batch holds this one file.
        if (!model.isWritingBatch()) model.runBatch({this->session().fileID()});
    });
}

// The batch state goes into the view because Try Again depends on it as well as on the item.
void InspectorErrorCard::apply(const QueuedFileItem& item) {
    view_ = errorBannerView(item, session().model().isWritingBatch());
    design::setAccessibleDescription(title_, qs(view_.message));
    setText(title_, view_.title);
    setText(message_, view_.message);
    if (copy_->isVisibleTo(this) != view_.copiedDetails.has_value()) copy_->setVisible(view_.copiedDetails.has_value());
    tryAgain_->setEnabled(view_.tryAgainEnabled);
}

InspectorExtraInfoCard::InspectorExtraInfoCard(InspectorSession& session, QWidget* parent)
    : InspectorBannerCard(session, parent),
      sentence_(InspectorKit::label(this, "extraSentence", 12, QFont::Normal, "text2", true)) {
    setFrameLook({.fill = design::Token::tagBg, .line = design::Token::cardLine});
    auto* mark = new InspectorKit::SymbolView("info.circle.fill", "tag", 14, this);
    design::hideFromAssistiveTechnology(mark); // the sentence beside it says it all
    // One pixel on top lowers the mark slightly against the sentence, as both are aligned to the
    // top of the row.
    mark->setContentsMargins(0, 1, 0, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(sentence_, 1, Qt::AlignTop);
    row->addSpacing(4);
}

// The sentence depends only on the kind of the item, so other changes to the file leave it as it
// is.
void InspectorExtraInfoCard::apply(const QueuedFileItem& item) {
    setText(sentence_, extraBannerText(item.metadata.kind));
}

// The first row holds the state, its text and a button for each action that can appear there; the
// second holds a suggestion and its two buttons, and shows only while a match waits to be checked.
// Changing the match therefore has two buttons, one in each row, while accepting it has only the
// one in the second row, which is kept out of buttons_.
InspectorMatchCard::InspectorMatchCard(InspectorSession& session, QWidget* parent)
    : InspectorBannerCard(session, parent), spinner_(new InspectorSpinner(14, this)),
      chip_(new InspectorKit::Chip(this)), text_(InspectorKit::label(this, "matchText", 12.5, QFont::Medium, "text", true)),
      logo_(InspectorKit::label(this, "tmdbLogo", 10, QFont::Bold, "text3")), secondRow_(new QWidget(this)),
      suggested_(InspectorKit::label(secondRow_, "suggestedLine", 12, QFont::Medium, "text2", true)),
      overview_(InspectorKit::label(secondRow_, "suggestedOverview", 11.5, QFont::Normal, "text3", true)),
      useSpinner_(nullptr),
      checkChange_(InspectorKit::button(secondRow_, "changeMatch", "Change Match…", 26)),
      useThis_(InspectorKit::button(secondRow_, "useThisMatch", "Use This Match", 26, true)) {
    using Action = MatchBannerButton::Action;
    chip_->setObjectName("matchChip");
    logo_->setText("TMDB");
    logo_->setAccessibleName("TMDB");
    // Room for two lines and 2 pixels more: a line spacing of 14 gives a limit of 30, and longer
    // text is cut off there.
    overview_->setMaximumHeight(overview_->fontMetrics().lineSpacing() * 2 + 2);
    // The spinner is a child of the button but in no layout, so it lies over the button's face and
    // apply has to place it.
    useSpinner_ = new InspectorSpinner(12, useThis_);
    useSpinner_->hide();

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(spinner_);
    row->addWidget(chip_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    row->addSpacing(8);
    row->addWidget(logo_);
    // Makes a first-row button, files it under its action and connects it. The action is captured
    // by value in the click handler, which outlives this call.
    const auto add = [&](Action action, const char* name, const QString& title, bool primary) {
        design::DSButton* made = InspectorKit::button(this, name, title, 25, primary);
        row->addWidget(made);
        buttons_[action] = made;
        connect(made, &QAbstractButton::clicked, this, [this, action] { act(action); });
    };
    add(Action::changeMatch, "changeMatch", "Change Match…", false);
    add(Action::refresh, "refreshMatch", QString(), false);
    // The cast holds because add stores nothing but DSButton objects in the map.
    auto* refresh = static_cast<design::DSButton*>(buttons_[Action::refresh]);
    refresh->setSymbol("refresh");
    refresh->setFixedAccessibleName("Refresh from online sources");
    buttons_[Action::refresh]->setToolTip("Look up again without cache");
    add(Action::chooseMatch, "chooseMatch", "Choose Match…", true);
    add(Action::lookUp, "lookUp", "Look Up", false);
    add(Action::sourcesSettings, "sourcesSettings", "Sources Settings…", false);

    auto* suggestion = new QVBoxLayout;
    suggestion->setSpacing(2);
    suggestion->addWidget(suggested_);
    suggestion->addWidget(overview_);
    auto* second = new QHBoxLayout(secondRow_);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(10);
    second->addLayout(suggestion, 1);
    second->addSpacing(8);
    second->addWidget(checkChange_);
    second->addWidget(useThis_);
    connect(checkChange_, &QAbstractButton::clicked, this, [this] { act(Action::changeMatch); });
    connect(useThis_, &QAbstractButton::clicked, this, [this] { act(Action::useThisMatch); });

    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addLayout(row);
    column->addWidget(secondRow_);
}

// Finds the widget that stands for an action in the banner now shown. Changing the match gives the
// second row's button while a match is being checked and the first row's in the other cases. The
// last lookup relies on the constructor having filed a button for the action.
QAbstractButton& InspectorMatchCard::button(MatchBannerButton::Action action) const {
    using Action = MatchBannerButton::Action;
    if (view_.bannerCase == MatchBannerCase::checkMatch) {
        if (action == Action::changeMatch) return *checkChange_;
        if (action == Action::useThisMatch) return *useThis_;
    }
    if (action == Action::useThisMatch) return *useThis_;
    return *buttons_.at(action);
}

// Carries out an action for both rows' buttons, with the file looked up at the click rather than
// remembered from apply.
void InspectorMatchCard::act(MatchBannerButton::Action action) {
    using Action = MatchBannerButton::Action;
    TessaryModel& model = session().model();
    const UUID id = session().fileID();
    const QueuedFileItem* item = session().item();
    // The session may have no item by the time of the click; then nothing is done.
    if (item == nullptr) return;
    switch (action) {
    case Action::changeMatch:
    // Both actions open the same sheet, and the kind of the item decides its mode.
    case Action::chooseMatch: session().openMatchSheet(matchSheetMode(item->metadata.kind)); break;
    case Action::refresh: model.refreshLookup(id); break;
    case Action::useThisMatch: model.acceptSuggestedMatch(id); break;
    case Action::lookUp: model.performLookup({id}, false, true, {}); break;
    case Action::sourcesSettings: model.openSourcesSettings(); break;
    }
}

void InspectorMatchCard::apply(const QueuedFileItem& item) {
    using Action = MatchBannerButton::Action;
    TessaryModel& model = session().model();
    // The lookup state is part of the view, so a lookup that starts or ends can change the banner
    // even when the item has not changed.
    MatchBannerView next = matchBannerView(item, model.canLookUp(), model.isLookingUp());
    // An unchanged view leaves the widgets alone. The flag covers the first call: a first view
    // equal to the default one would otherwise be skipped, and the card would never be set up.
    if (applied_ && next == view_) return;
    applied_ = true;
    // Stored before the widgets are filled, because button() below reads the banner case from
    // view_ to choose between the two change buttons.
    view_ = std::move(next);

    setFrameLook({.fill = view_.fill, .fillOpacity = view_.fillOpacity, .line = view_.line});
    layout()->setContentsMargins(13, view_.verticalInset, 13, view_.verticalInset);
    spinner_->setVisible(view_.showsSpinner);
    chip_->setVisible(!view_.chipText.empty());
    // The chip's look is set only when it has text, so a hidden chip keeps its last one.
    if (!view_.chipText.empty()) chip_->setLook(view_.chipText, view_.chipForeground, view_.chipBackground);

    const bool check = view_.bannerCase == MatchBannerCase::checkMatch;
    const bool matched = view_.bannerCase == MatchBannerCase::matched;
    const bool quiet = view_.bannerCase == MatchBannerCase::extra || view_.bannerCase == MatchBannerCase::notLookedUp;
    // A match to check gets 12.5 pixels in demi-bold, a lookup under way 12.5 in normal, and an
    // extra or a file not looked up 12 in normal; the rest get 12.5 in medium. The font is set
    // before the height limit below, which is measured from it.
    text_->setFont(InspectorLook::font(quiet ? 12 : 12.5, check ? QFont::DemiBold
                                                          : (view_.bannerCase == MatchBannerCase::lookingUp || quiet)
                                                                ? QFont::Normal
                                                                : QFont::Medium));
    InspectorKit::setColour(text_, view_.bannerCase == MatchBannerCase::lookingUp || view_.bannerCase == MatchBannerCase::extra
                                       ? "text2"
                                       : view_.bannerCase == MatchBannerCase::notLookedUp ? "text3" : "text");
    // A matched description keeps to two lines.
    text_->setMaximumHeight(matched ? text_->fontMetrics().lineSpacing() * 2 + 2 : QWIDGETSIZE_MAX);
    setText(text_, view_.text);
    logo_->setVisible(view_.showsLogo);

    // Hiding the row hides both its buttons too, so they need no clearing of their own.
    secondRow_->setVisible(check);
    setText(suggested_, view_.suggestedLine);
    overview_->setVisible(view_.overview.has_value());
    setText(overview_, view_.overview.value_or(""));

    // Each first-row button is hidden first and only those the view lists are shown again, so a
    // button from the previous case cannot linger.
    for (auto& [action, widget] : buttons_) widget->setVisible(false);
    for (const MatchBannerButton& button : view_.buttons) {
        QAbstractButton& widget = this->button(button.action);
        widget.setVisible(true);
        widget.setEnabled(button.enabled);
        if (button.action == Action::useThisMatch) {
            // While a lookup runs the title gives way to a spinner.
            useThis_->setTitle(button.showsSpinner ? QString() : QStringLiteral("Use This Match"));
            // The spoken name is fixed apart from the title, so the button is still announced by
            // its action while its title is empty.
            useThis_->setFixedAccessibleName(QStringLiteral("Use This Match"));
            useSpinner_->setVisible(button.showsSpinner);
            // Centred by hand: on a button 100 wide, a spinner 12 wide is placed at 44.
            useSpinner_->move((useThis_->width() - useSpinner_->width()) / 2,
                              (useThis_->height() - useSpinner_->height()) / 2);
        }
    }
}

} // namespace tessary
