#pragma once

#include "widgets/inspector/InspectorCard.hpp"

// moc cannot parse the standard library's concepts these reach.
#ifndef Q_MOC_RUN
#include "Model/CastMember.hpp"
#endif

#include <functional>
#include <string>

class QAbstractButton;

namespace tessary {

namespace design {
class DSButton;
}

class CastGrid;
class DraftTextField;
class PlainTextField;

// The add row under a cast grid: actor, optional character and a plus button.
// The two texts live in the inspector's view state, so they outlast a redraw.
class CastAddRow : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        std::function<std::string(const InspectorViewState&)> actor;
        std::function<std::string(const InspectorViewState&)> character;
        std::function<void(InspectorViewState&, std::string)> setActor;
        std::function<void(InspectorViewState&, std::string)> setCharacter;
    };
    // add: handed the trimmed member; the row then empties both texts. The row
    // is a group named `castName`, which tells whose cast its fields add to.
    CastAddRow(InspectorSession& session, const QString& objectNamePrefix, const QString& buttonLabel,
               const QString& castName, Texts texts, std::function<void(CastMember)> add, QWidget* parent = nullptr);

    void apply(const InspectorViewState& state, const QueuedFileItem& file);
    void setCastName(const QString& castName);
    [[nodiscard]] PlainTextField& actorField() const noexcept { return *actor_; }
    [[nodiscard]] PlainTextField& characterField() const noexcept { return *character_; }
    [[nodiscard]] QAbstractButton& addButton() const noexcept;

private:
    void addMember();

    InspectorSession& session_;
    Texts texts_;
    std::function<void(CastMember)> addMember_;
    PlainTextField* actor_;
    PlainTextField* character_;
    design::DSButton* add_;
};

// The cast and crew card: directors, writers and producers as lists, and the
// file's own cast as chips that are added, removed, reordered and given photos.
class CastAndCrewCard : public InspectorSectionCard {
    Q_OBJECT
public:
    explicit CastAndCrewCard(InspectorSession& session, QWidget* parent = nullptr);
    void apply(const QueuedFileItem& item) override;
    void reset() override;

    [[nodiscard]] DraftTextField& directors() const noexcept { return *directors_; }
    [[nodiscard]] DraftTextField& writers() const noexcept { return *writers_; }
    [[nodiscard]] DraftTextField& producers() const noexcept { return *producers_; }
    [[nodiscard]] CastGrid& grid() const noexcept { return *grid_; }
    [[nodiscard]] CastAddRow& addRow() const noexcept { return *addRow_; }

private:
    DraftTextField* directors_;
    DraftTextField* writers_;
    DraftTextField* producers_;
    CastGrid* grid_;
    CastAddRow* addRow_;
};

// Wires a grid's chips to the model: remove, reorder and photo drops, for the
// file's own cast or (series) the series cast shared by its episodes.
void connectCastGrid(CastGrid& grid, InspectorSession& session, bool seriesCast);

} // namespace tessary
