/*
 * Shows a queued file's crew lists and its own cast, and sends edits to the model. Data comes down
 * through apply, from the item into the fields, the grid and the add row. Edits go up through
 * callbacks that ask the session for its file and item when they run, so they act on what is
 * current then. The add row keeps its unfinished texts in the session's view state and reads them
 * back from there. The grid wiring stands apart from the card and takes a flag, so a grid of
 * series cast can use it too.
 */
#include "widgets/editors/CastAndCrewCard.hpp"

#include "model/InspectorFieldEditing.hpp"
#include "model/MetadataEdit.hpp"
#include "model/TessaryModel.hpp"
#include "presenters/editors/SharedTextCards.hpp"
#include "widgets/editors/CastChips.hpp"
#include "widgets/editors/CastPhotoFetcher.hpp"
#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/FocusSuccessor.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"
#include "widgets/editors/SharedTextLook.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

// The crew row: its 1 px rule runs along the bottom edge across the full width.
class RuledRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // In a row 60 px high the strip is y 59, the last line inside the widget; at y 60 it would
        // be clipped away.
        painter.fillRect(QRect(0, height() - 1, width(), 1), SharedTextLook::token("rowLine"));
    }
};

} // namespace

// The row keeps a reference to the session, which must outlive it. Storage of the two texts is
// left to the Texts functions, so two rows can share one view state without mixing their texts.
CastAddRow::CastAddRow(InspectorSession& session, const QString& objectNamePrefix, const QString& buttonLabel,
                       const QString& castName, Texts texts, std::function<void(CastMember)> add, QWidget* parent)
    : QWidget(parent), session_(session), texts_(std::move(texts)), addMember_(std::move(add)),
      actor_(new PlainTextField(objectNamePrefix + QStringLiteral("ActorName"), QStringLiteral("Actor name"), 160, this)),
      character_(new PlainTextField(objectNamePrefix + QStringLiteral("CharacterName"),
                                    QStringLiteral("Character (optional)"), 160, this)),
      add_(new design::DSButton(design::ButtonKind::plain, 26, false, {}, this)) {
    actor_->setFixedWidth(160);
    character_->setFixedWidth(160);
    add_->setObjectName(objectNamePrefix + QStringLiteral("Add"));
    add_->setSymbol(QStringLiteral("add"));
    add_->setToolTip(buttonLabel);
    add_->setFixedAccessibleName(buttonLabel);
    // An episode shows two of these rows, with fields of the same names.
    design::announceAsSection(this, castName);
    // Text goes through the setter into the view state, because addMember and apply read it from
    // there and not from the field.
    actor_->bind(PlainTextField::Mapping::asTyped, [this](const std::string& text) {
        session_.updateViewState([&](InspectorViewState& state) { texts_.setActor(state, text); });
    });
    character_->bind(PlainTextField::Mapping::asTyped, [this](const std::string& text) {
        session_.updateViewState([&](InspectorViewState& state) { texts_.setCharacter(state, text); });
    });
    // The button and Return in the actor field lead to the same method. Return does not depend on
    // the button being enabled, so addMember makes its own checks.
    connect(add_, &QAbstractButton::clicked, this, &CastAddRow::addMember);
    connect(actor_, &QLineEdit::returnPressed, this, &CastAddRow::addMember);
    // An added member empties the fields, which disables Add: the keyboard goes
    // back to the name of the next one.
    design::setFocusSuccessor(this, [this] { return actor_; });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(actor_);
    row->addWidget(character_);
    row->addWidget(add_);
    // The stretch takes the spare width and keeps the fixed-width fields and the button together
    // at the leading edge.
    row->addStretch(1);
}

// Defined here because the conversion to QAbstractButton needs the full DSButton type, which the
// header only forward declares.
QAbstractButton& CastAddRow::addButton() const noexcept { return *add_; }

void CastAddRow::setCastName(const QString& castName) { design::setAccessibleName(this, castName); }

// Brings the row in line with the view state and the file. The actor text is read once, since it
// fills the field and also decides whether Add is enabled; the character text has no say in that.
void CastAddRow::apply(const InspectorViewState& state, const QueuedFileItem& file) {
    const std::string actor = texts_.actor(state);
    actor_->setStoredText(actor);
    character_->setStoredText(texts_.character(state));
    const bool busy = SharedTextCards::isBusy(file);
    actor_->setEnabled(!busy);
    character_->setEnabled(!busy);
    add_->setEnabled(SharedTextCards::canAddCastMember(actor, file));
}

// Builds the member from the view state's texts, hands it on and then empties both texts. When no
// member comes of the texts, it stops early and leaves them as typed.
void CastAddRow::addMember() {
    const auto* item = session_.item();
    if (item == nullptr || SharedTextCards::isBusy(*item)) return;
    const auto member = SharedTextCards::addedCastMember(texts_.actor(session_.viewState()),
                                                         texts_.character(session_.viewState()));
    if (!member) return;
    // The member already holds its own values, so emptying the texts afterwards cannot change what
    // was added.
    addMember_(*member);
    session_.updateViewState([&](InspectorViewState& state) {
        texts_.setActor(state, {});
        texts_.setCharacter(state, {});
    });
}

// The grid is the context object of each connection, so they end with it. The lambdas hold the
// session by reference, so it must outlive the grid.
void connectCastGrid(CastGrid& grid, InspectorSession& session, bool seriesCast) {
    QObject::connect(&grid, &CastGrid::removeRequested, &grid, [&session, seriesCast](const std::string& memberID) {
        auto& model = session.model();
        const auto* item = session.item();
        // With no item there is no cast to remove from, and the request is dropped for either kind
        // of list.
        if (item == nullptr) return;
        // A series member is removed by its id alone, while the file's own cast is replaced as a
        // whole by the current list without that member.
        if (seriesCast)
            model.removeSeriesCast(memberID, session.fileID());
        else
            model.setCast(SharedTextCards::removingCastMember(item->metadata.item.cast, memberID), session.fileID());
    });
    QObject::connect(&grid, &CastGrid::memberDropped, &grid,
                     [&session, seriesCast](const std::string& dragged, const std::string& target) {
                         // The file and the list are those of the drop, taken now.
                         const UUID file = session.fileID();
                         if (seriesCast)
                             session.model().moveSeriesCast(dragged, target, file);
                         else
                             session.model().moveCast(dragged, target, file);
                     });
    // The picture goes to the model with the actor's name, not with a member id or a file, so this
    // connection is the same for both kinds of cast.
    QObject::connect(&grid, &CastGrid::photoDropped, &grid,
                     [&session](const std::filesystem::path& picture, const std::string& actor) {
                         session.model().setCastPhoto(picture, actor);
                     });
}

CastAndCrewCard::CastAndCrewCard(InspectorSession& session, QWidget* parent)
    : InspectorSectionCard(session, QStringLiteral("Cast & Crew"), QStringLiteral("person.2"), std::nullopt, parent),
      directors_(new DraftTextField(QStringLiteral("crewDirector"), QStringLiteral("Director"), std::nullopt, this)),
      writers_(new DraftTextField(QStringLiteral("crewWriter"), QStringLiteral("Writer"), std::nullopt, this)),
      producers_(new DraftTextField(QStringLiteral("crewProducer"), QStringLiteral("Producer"), std::nullopt, this)),
      grid_(new CastGrid(CastPhotoFetcher::of(session.model()), this)),
      addRow_(new CastAddRow(
          session, QStringLiteral("cast"), QStringLiteral("Add cast member"), QStringLiteral("Cast"),
          {.actor = [](const InspectorViewState& s) { return s.newActorName; },
           .character = [](const InspectorViewState& s) { return s.newCharacterName; },
           .setActor = [](InspectorViewState& s, std::string text) { s.newActorName = std::move(text); },
           .setCharacter = [](InspectorViewState& s, std::string text) { s.newCharacterName = std::move(text); }},
          [this](CastMember member) {
              // The constructor's parameter hides the session() method, hence this->session(). The
              // cast is copied when the callback runs, the new member goes to its end, and the
              // whole list is set: a cast of three becomes four with the new one last.
              const auto* item = this->session().item();
              if (item == nullptr) return;
              auto cast = item->metadata.item.cast;
              cast.push_back(std::move(member));
              this->session().model().setCast(std::move(cast), this->session().fileID());
          },
          this)) {
    auto* crew = new RuledRow(this);
    crew->setObjectName(QStringLiteral("crewRow"));
    auto* crewLayout = new QHBoxLayout(crew);
    crewLayout->setContentsMargins(14, 10, 14, 10);
    crewLayout->setSpacing(10);
    // Stacks a caption over a field that already exists, moving the field from the card into the
    // column's box, which then owns it.
    const auto column = [&](const QString& label, DraftTextField* field) {
        auto* box = new QWidget(crew);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto* caption = new QLabel(label.toUpper(), box);
        caption->setFont(SharedTextLook::font(10, QFont::DemiBold));
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, SharedTextLook::token("text3"));
        caption->setPalette(palette);
        // The buddy link ties the caption to its field, which Qt's accessibility reports as the
        // field's label.
        caption->setBuddy(field);
        field->setParent(box);
        stack->addWidget(caption);
        stack->addWidget(field);
        // The same stretch factor for each column shares the row's width between them.
        crewLayout->addWidget(box, 1, Qt::AlignVCenter);
    };
    column(QStringLiteral("Director"), directors_);
    column(QStringLiteral("Writer"), writers_);
    column(QStringLiteral("Producer"), producers_);

    auto* castArea = new QWidget(this);
    castArea->setObjectName(QStringLiteral("castArea"));
    auto* castLayout = new QVBoxLayout(castArea);
    castLayout->setContentsMargins(14, 10, 14, 10);
    castLayout->setSpacing(8);
    castLayout->addWidget(grid_);
    castLayout->addWidget(addRow_);
    // No gap between the two parts: each brings its own 10 px margins above and below, and the
    // rule at the foot of the crew row marks where they meet.
    contentLayout()->setSpacing(0);
    contentLayout()->addWidget(crew);
    contentLayout()->addWidget(castArea);
    connectCastGrid(*grid_, session, false);

    // The crew fields share one way to format and parse a list and differ only in the edit made
    // from it, which is passed as a plain function. The file is looked up when a list arrives, not
    // when the field is bound.
    const auto bindList = [this](DraftTextField* field, MetadataEdit (*edit)(std::vector<std::string>)) {
        field->bind<std::vector<std::string>>({}, InspectorFieldEditing::formatList,
                                              InspectorFieldEditing::parseListOutcome,
                                              [this, edit](const std::vector<std::string>& list) {
                                                  this->session().model().updateMetadata(this->session().fileID(),
                                                                                         edit(list));
                                              });
    };
    bindList(directors_, &MetadataEdits::directors);
    bindList(writers_, &MetadataEdits::writers);
    bindList(producers_, &MetadataEdits::producers);
}

// The add row's texts are view state, fresh by now; the fields keep only what was typed.
void CastAndCrewCard::reset() { startFieldsAfresh(*this); }

// Pushes the item into each part of the card. A busy file locks the crew fields here, while the
// grid and the add row are told of it and lock their own controls.
void CastAndCrewCard::apply(const QueuedFileItem& item) {
    const bool busy = SharedTextCards::isBusy(item);
    const auto& details = item.metadata.item;
    // Disabled before a stored value arrives, so a field tidies into the new value.
    for (DraftTextField* field : {directors_, writers_, producers_}) field->setEnabled(!busy);
    directors_->setStoredValue(details.directors);
    writers_->setStoredValue(details.writers);
    producers_->setStoredValue(details.producers);
    // A hidden widget takes no part in its layout, so an empty cast leaves no gap above the add
    // row. setMembers still runs then, to delete the chips of the previous cast.
    grid_->setVisible(!details.cast.empty());
    grid_->setMembers(details.cast, busy);
    // Beside the series cast, an episode's own cast is its guest stars.
    addRow_->setCastName(item.metadata.kind.isEpisode() ? QStringLiteral("Episode guest cast") : QStringLiteral("Cast"));
    addRow_->apply(session().viewState(), item);
}

} // namespace tessary
