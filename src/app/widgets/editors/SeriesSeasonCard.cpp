/*
 * Edits what episodes share: the synopsis and cast of their series and the synopsis of their
 * season. Edits leave through the session's model together with the current file ID, and stored
 * values come back through apply, which refills the whole card from one queued item.
 * SharedTextCards decides the wording, counts, heights and visibility; the card only puts them
 * into widgets. The "show all" flag and the half-typed new cast member live in the session's view
 * state, not here.
 */
#include "widgets/editors/SeriesSeasonCard.hpp"
#include "widgets/design/InPlace.hpp"

#include "model/TessaryModel.hpp"
#include "presenters/editors/SharedTextCards.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/editors/CastAndCrewCard.hpp"
#include "widgets/editors/CastChips.hpp"
#include "widgets/editors/CastPhotoFetcher.hpp"
#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/editors/SharedTextLook.hpp"
#include "widgets/editors/SynopsisEditor.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

using design::qs;

// The colour is looked up once, when the label is made, and set as WindowText, the role a QLabel
// paints its text with. Labels made with empty text get it later from apply.
QLabel* coloured(const QString& text, double size, QFont::Weight weight, const char* token, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(SharedTextLook::font(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SharedTextLook::token(token));
    label->setPalette(palette);
    return label;
}

// A section label: a title and its subtitle on one line.
QWidget* sectionLabel(QLabel* title, QLabel* subtitle, QWidget* parent) {
    // Both labels become children of the row, so hiding the row hides title and subtitle together;
    // apply relies on this for the cast and season headings.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    title->setParent(row);
    subtitle->setParent(row);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addStretch(1);
    return row;
}

} // namespace

// The section rows castLabel_ and seasonLabel_ start null because they need the body, which is
// built below. Widgets first parented to the card move into the body as its layout takes them.
SeriesSeasonCard::SeriesSeasonCard(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QStringLiteral("Series and Season"), QStringLiteral("rectangle.stack"),
                           QStringLiteral("Shared by their episodes"), parent),
      seriesSubtitle_(coloured({}, 11, QFont::Normal, "text3", this)),
      seriesEditor_(new SynopsisEditor(QStringLiteral("seriesSynopsisEditor"), QStringLiteral("Series synopsis"),
                                       SharedTextCards::typedSharedSummary, this)),
      castLabel_(nullptr), castSubtitle_(coloured({}, 11, QFont::Normal, "text3", this)),
      grid_(new CastGrid(CastPhotoFetcher::of(session.model()), this)), toggle_(new QPushButton(this)),
      addRow_(new CastAddRow(
          session, QStringLiteral("seriesCast"), QStringLiteral("Add to the series cast"), QStringLiteral("Series cast"),
          {.actor = [](const InspectorViewState& s) { return s.newSeriesActorName; },
           .character = [](const InspectorViewState& s) { return s.newSeriesCharacterName; },
           .setActor = [](InspectorViewState& s, std::string text) { s.newSeriesActorName = std::move(text); },
           .setCharacter = [](InspectorViewState& s, std::string text) { s.newSeriesCharacterName = std::move(text); }},
          [this](CastMember member) {
              // Written this->session() because the constructor's parameter hides the accessor of
              // the same name. The file ID is read when the member is added, so the addition goes
              // to the file shown at that moment.
              this->session().model().addSeriesCast(member.actor, member.character, this->session().fileID());
          },
          this)),
      seasonLabel_(nullptr), seasonTitle_(coloured({}, 12, QFont::DemiBold, "text", this)),
      seasonSubtitle_(coloured({}, 11, QFont::Normal, "text3", this)),
      seasonEditor_(new SynopsisEditor(QStringLiteral("seasonSynopsisEditor"), QStringLiteral("Season synopsis"),
                                       SharedTextCards::typedSharedSummary, this)) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(
        sectionLabel(coloured(QStringLiteral("Series synopsis"), 12, QFont::DemiBold, "text", body), seriesSubtitle_, body));
    column->addWidget(seriesEditor_);
    castLabel_ = sectionLabel(coloured(QStringLiteral("Series cast"), 12, QFont::DemiBold, "text", body), castSubtitle_,
                              body);
    column->addWidget(castLabel_);
    column->addWidget(grid_);
    toggle_->setObjectName(QStringLiteral("seriesCastShowAll"));
    toggle_->setFlat(true);
    toggle_->setFont(SharedTextLook::font(11.5));
    toggle_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; }")
                               .arg(SharedTextLook::token("accent").name()));
    toggle_->setFocusPolicy(Qt::StrongFocus);
    // Without the alignment the flat button would be stretched, and clickable, across the whole
    // column.
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    column->addWidget(addRow_);
    seasonLabel_ = sectionLabel(seasonTitle_, seasonSubtitle_, body);
    column->addWidget(seasonLabel_);
    column->addWidget(seasonEditor_);
    contentLayout()->addWidget(body);

    connectCastGrid(*grid_, session, true);
    // Flips only the flag in the view state. The longer or shorter cast list and the button's new
    // text appear when apply next reads that flag.
    connect(toggle_, &QPushButton::clicked, this, [this] {
        this->session().updateViewState([](InspectorViewState& s) { s.showAllSeriesCast = !s.showAllSeriesCast; });
    });
    // The two editors share one model call and differ only in the level they pass; swapping the
    // levels would write a season's text to its series. The file ID is again read as the edit
    // arrives.
    connect(seriesEditor_, &SynopsisEditor::edited, this, [this](const std::string& text) {
        this->session().model().setSharedSummary(text, TessaryModel::SharedSummaryLevel::series,
                                                 this->session().fileID());
    });
    connect(seasonEditor_, &SynopsisEditor::edited, this, [this](const std::string& text) {
        this->session().model().setSharedSummary(text, TessaryModel::SharedSummaryLevel::season,
                                                 this->session().fileID());
    });
}

// The two synopsis editors are restarted by name, and startFieldsAfresh then covers the inspector
// text fields inside the card. Labels, grid and model are untouched; the next apply brings the new
// values.
void SeriesSeasonCard::reset() {
    seriesEditor_->startAfresh();
    seasonEditor_->startAfresh();
    startFieldsAfresh(*this);
}

void SeriesSeasonCard::apply(const QueuedFileItem& item) {
    const auto& viewState = session().viewState();
    const auto state = SharedTextCards::seriesAndSeasonCard(item, viewState.showAllSeriesCast);
    // References into the item, used only during this call. Either may be empty, so each is tested
    // before it is read.
    const auto& series = item.metadata.collection;
    const auto& season = item.metadata.season;
    design::setText(seriesSubtitle_, state.seriesSubtitle);
    seriesEditor_->setMinimumEditorHeight(state.seriesEditorMinimumHeight);
    seriesEditor_->setEnabled(state.editable);
    // No series and a series without a synopsis both arrive as std::nullopt. This editor stays
    // visible in either case, unlike the season's below.
    seriesEditor_->setStoredText(series ? series->summary : std::nullopt);

    castLabel_->setVisible(state.hasSeries);
    design::setText(castSubtitle_, state.castSubtitle);
    // Made whole rather than assigned: GCC 12 reads a null dereference into the
    // inlined assignment to an empty vector.
    const std::vector<CastMember> shown =
        series ? std::vector<CastMember>(series->cast.begin(),
                                         series->cast.begin() + static_cast<std::ptrdiff_t>(state.shownCastCount))
               : std::vector<CastMember>{};
    // shown is a copy of the first shownCastCount members: with 20 in the cast and a count of 6,
    // the first 6. The count must not exceed the size of the cast, or the range would run past its
    // end. An empty list hides the grid.
    grid_->setVisible(!shown.empty());
    // The grid takes the opposite of editable.
    grid_->setMembers(shown, !state.editable);
    toggle_->setVisible(state.toggleText.has_value());
    // Compared first so that a refresh with the same wording does not rename the button for
    // assistive technology. When there is no text the button is hidden and keeps its old wording.
    if (state.toggleText && toggle_->text() != qs(*state.toggleText)) {
        toggle_->setText(qs(*state.toggleText));
        toggle_->setAccessibleName(qs(*state.toggleText));
    }
    addRow_->setVisible(state.hasSeries);
    // Applied even while hidden, so the row is up to date with the view state when a series
    // appears.
    addRow_->apply(viewState, item);

    // Heading and editor go together: a file without a season shows neither.
    seasonLabel_->setVisible(state.hasSeason);
    seasonEditor_->setVisible(state.hasSeason);
    design::setText(seasonTitle_, state.seasonLabel);
    design::setText(seasonSubtitle_, state.seasonSubtitle);
    seasonEditor_->setMinimumEditorHeight(state.seasonEditorMinimumHeight);
    seasonEditor_->setEnabled(state.editable);
    // As for the series, a missing season and a missing synopsis both give std::nullopt.
    seasonEditor_->setStoredText(season ? season->summary : std::nullopt);
}

} // namespace tessary
