/*
 * Shows one file's synopsis in an editor, with a row of boxes below it for the texts its sources
 * offer. Data comes in through apply, which turns the queued item into a card state and hands its
 * parts to the frame, the editor and the boxes. Typing and Use This go the other way, as signals
 * the card turns into model calls for the file the session then shows. Reset prepares the editor
 * for another file, whose text the next apply brings.
 */
#include "widgets/editors/SynopsisCard.hpp"
#include "widgets/design/InPlace.hpp"

#include "model/TessaryModel.hpp"
#include "widgets/design/CardImages.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/MeasuredLabel.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/editors/SharedTextLook.hpp"
#include "widgets/editors/SynopsisEditor.hpp"
#include "widgets/inspector/InspectorCardFrame.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary {
namespace {

using design::qs;

// The colours are written into the style sheet once, as the badge is made, while the box around it
// reads its tokens at each paint. The text is left for the caller.
QLabel* badge(const QString& objectName, const char* textToken, const char* fillToken, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(SharedTextLook::font(10.5, QFont::DemiBold));
    label->setContentsMargins(6, 1, 6, 1);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; }")
                             .arg(SharedTextLook::token(textToken).name(), SharedTextLook::token(fillToken).name()));
    return label;
}

// An absent note stays absent and does not become an empty string, so the frame can tell the two
// apart.
std::optional<QString> note(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return qs(*text);
}

} // namespace

SynopsisCandidateBox::SynopsisCandidateBox(QWidget* parent)
    : QFrame(parent), name_(new QLabel(this)), badge_(badge(QStringLiteral("synopsisDetailBadge"), "tag", "tagBg", this)),
      inUse_(badge(QStringLiteral("synopsisInUseBadge"), "ok", "okBg", this)),
      use_(new design::DSButton(design::ButtonKind::plain, 22, false, QStringLiteral("Use This"), this)),
      text_(new design::MeasuredLabel(this)) {
    setObjectName(QStringLiteral("synopsisCandidate"));
    name_->setFont(SharedTextLook::font(11.5, QFont::DemiBold));
    inUse_->setText(QStringLiteral("In use"));
    use_->setObjectName(QStringLiteral("synopsisUseThis"));
    text_->setObjectName(QStringLiteral("synopsisCandidateText"));
    text_->setWordWrap(true);
    text_->setFont(SharedTextLook::font(11.5));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ignored keeps the text's own width out of the layout, so a long synopsis wraps within the
    // box's share of the row and cannot widen it.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, SharedTextLook::token("text2"));
    text_->setPalette(palette);
    // The source is read at the click, not when connecting, so a box refilled for another source
    // asks for that one.
    connect(use_, &QAbstractButton::clicked, this, [this] { emit useRequested(sourceID_); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(name_);
    header->addWidget(badge_);
    header->addStretch(1);
    header->addSpacing(4);
    header->addWidget(inUse_);
    header->addWidget(use_);
    column->addLayout(header);
    column->addWidget(text_);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QAbstractButton& SynopsisCandidateBox::useButton() const noexcept { return *use_; }

// Refills the box for any source, whatever it showed before. Exactly one of the "In use" badge and
// the button is visible afterwards; the button may still be disabled.
void SynopsisCandidateBox::apply(const SharedTextCards::CandidateBox& box) {
    sourceID_ = box.sourceID;
    design::setText(name_, qs(box.sourceName));
    badge_->setVisible(box.detailBadge.has_value());
    if (box.detailBadge) design::setText(badge_, qs(*box.detailBadge));
    inUse_->setVisible(box.inUse);
    use_->setVisible(!box.inUse);
    use_->setEnabled(box.useEnabled);
    // Several boxes can stand side by side with the same button title, so the spoken name adds the
    // source.
    use_->setFixedAccessibleName(QStringLiteral("Use This: ") + qs(box.sourceName));
    design::setText(text_, qs(box.text));
    // The painted fill and line depend on this flag alone, so the box itself repaints only when it
    // flips.
    if (inUseNow_ != box.inUse) {
        inUseNow_ = box.inUse;
        update();
    }
}

void SynopsisCandidateBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = SharedTextLook::token(inUseNow_ ? "accentBg" : "subtle");
    if (inUseNow_) fill.setAlphaF(0.45);
    design::drawCard(painter, rect(),
                     {0.5, 8, fill, 0.5, 8, SharedTextLook::token(inUseNow_ ? "accentLine2" : "cardLine"), 1, {}});
}

SynopsisCard::SynopsisCard(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QStringLiteral("Synopsis"), QStringLiteral("text.alignleft"), std::nullopt, parent),
      editor_(new SynopsisEditor(QStringLiteral("synopsisEditor"), QStringLiteral("Synopsis"),
                                 SharedTextCards::typedSummary, this)),
      candidateRow_(new QWidget(this)), candidateLayout_(new QHBoxLayout(candidateRow_)) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(editor_);
    candidateLayout_->setContentsMargins(0, 0, 0, 0);
    candidateLayout_->setSpacing(10);
    candidateLayout_->setAlignment(Qt::AlignTop);
    candidateRow_->setObjectName(QStringLiteral("synopsisCandidates"));
    column->addWidget(candidateRow_);
    contentLayout()->addWidget(body);
    // The text is read by the same function the editor was given for comparing. The value that
    // comes back through apply therefore matches what is shown, and the editor leaves the text and
    // cursor alone.
    connect(editor_, &SynopsisEditor::edited, this, [this](const std::string& text) {
        const auto summary = SharedTextCards::typedSummary(text);
        this->session().model().updateMetadata(this->session().fileID(), MetadataFieldKey::summary,
                                         [summary](MediaMetadata& metadata) { metadata.item.summary = summary; });
    });
}

void SynopsisCard::reset() { editor_->startAfresh(); }

// The editor may decline the stored text, as it does while it has focus, but the note, the height
// and the boxes still follow the item.
void SynopsisCard::apply(const QueuedFileItem& item) {
    const auto state = SharedTextCards::synopsisCard(item);
    frame().setTrailingNote(note(state.trailingNote));
    editor_->setMinimumEditorHeight(state.editorMinimumHeight);
    editor_->setEnabled(state.editorEnabled);
    editor_->setStoredText(item.metadata.item.summary);
    // Boxes are kept by position and refilled; only a change in number makes or drops one.
    while (boxes_.size() > state.candidates.size()) {
        // Deleting the widget also takes it out of its layout and parent; the pointer must leave
        // the list as well, or the refill below would reach a dead box.
        delete boxes_.back();
        boxes_.pop_back();
    }
    while (boxes_.size() < state.candidates.size()) {
        auto* box = new SynopsisCandidateBox(candidateRow_);
        // Equal stretch gives each box the same share of the row, and the top alignment lets each
        // keep its own height.
        candidateLayout_->addWidget(box, 1, Qt::AlignTop);
        connect(box, &SynopsisCandidateBox::useRequested, this, [this](const std::string& sourceID) {
            session().model().selectSynopsisSource(sourceID, session().fileID());
        });
        boxes_.push_back(box);
    }
    // Both lists now have the same length, so one index serves both. Kept boxes are refilled too,
    // since their source may have changed.
    for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->apply(state.candidates[i]);
    // A hidden row takes no spacing, so without candidates the editor ends the card.
    candidateRow_->setVisible(!boxes_.empty());
}

} // namespace tessary
