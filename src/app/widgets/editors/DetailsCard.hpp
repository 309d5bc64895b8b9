#pragma once

// moc cannot parse the standard library's concepts these reach.
#ifndef Q_MOC_RUN
#include "Platform/UUID.hpp"
#include "presenters/editors/DetailsCardState.hpp"
#include "presenters/editors/RatingRows.hpp"
#endif

#include "widgets/inspector/InspectorCard.hpp"

#include <array>
#include <optional>
#include <utility>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class TessaryModel;
class DraftTextField;
class PlainTextField;
class ReleaseDatePopover;
class InspectorFieldRow;

// The Details card of one queued file: its kind, titles, edition and version,
// collection or series, season and episode, release date, rating, studio,
// genres and identifiers. A file shows the rows of one kind (a film's, an
// episode's or an extra's): each kind's rows are made when a file first needs
// them, or ahead on the pane's idle turns, and kept, so the turn that makes the
// card makes only what it shows. The pane's apply sets what differs in the rows
// shown; hidden rows are filled as they show. Every edit is one model call.
class DetailsCard final : public InspectorSectionCard {
    Q_OBJECT
public:
    DetailsCard(InspectorSession& session, QWidget* parent = nullptr);
    ~DetailsCard() override;

    void apply(const QueuedFileItem& item) override;
    void reset() override;
    // Made over turns, the card makes its kind row and the kind's rows, and
    // leaves the release rows and identifiers to later turns.
    bool takeLaterPart() override;
    [[nodiscard]] bool hasLaterParts() const override;
    // The rows of the other kinds, the release rows and either identifier row.
    bool makePartAhead() override;
    [[nodiscard]] bool hasPartsAhead() const override;

    // The release date's calendar, made on first use.
    [[nodiscard]] ReleaseDatePopover& calendar();
    // The region names' locale (a language tag); the system's by default.
    void setRegionLocale(std::string localeTag);
    // Makes the system locale's country menu, which the first card would
    // otherwise make on its turn: every region named and sorted through ICU.
    // Safe on any thread.
    static void prepareMenus() noexcept;

private:
    void build();
    void buildKindRow(QVBoxLayout* column);
    // Makes the parts the state shows that are not made yet, but for those left
    // to later turns.
    void buildShownParts(const DetailsCardState& state);
    // Whether the state shows a part below the kind's rows that is not made yet.
    [[nodiscard]] bool missesLowerPart(const DetailsCardState& state) const;
    // Makes the first of those parts; null when none is missing.
    QWidget* buildNextLowerPart(const DetailsCardState& state);
    void place(QWidget* part, const char* name);
    // Shows or hides a part, but for one made on this turn to be shown on the next.
    void showPart(QWidget* part, bool shown);
    // The parts that only some kinds of file show, each with what makes it, in
    // the order they are made ahead.
    using PartAhead = std::pair<QWidget*, void (DetailsCard::*)()>;
    [[nodiscard]] std::array<PartAhead, 6> partsAhead() const;
    void buildFilmRows();
    void buildEpisodeRows();
    void buildExtraRows();
    void buildReleaseRows();
    void buildFilmIdentifierRow();
    void buildSeriesIdentifierRow();
    [[nodiscard]] PlainTextField* identifierField(const QString& name, const QString& placeholder, int width,
                                                  const QString& accessibleName, MetadataEdits::Identifier which,
                                                  QWidget* parent);
    void applyState(const DetailsCardState& state, const QueuedFileItem& item);
    void applyRating(const QueuedFileItem& item);
    void edit(const MetadataEdit& edit);
    void showCalendar(bool shown);
    void storePreferredCountry(const std::optional<std::string>& country);

    [[nodiscard]] TessaryModel& model() const;
    std::string localeTag_;
    // The lower parts are made on the pane's later turns (it makes cards over turns).
    const bool lowerPartsLater_;
    // The lower part made hidden on the last later turn, shown on the next.
    QWidget* unshownPart_ = nullptr;
    std::optional<DetailsCardState> shown_;
    RatingRows::RatingMenu ratingMenu_;
    std::optional<ContentRating> rating_;

    QWidget* content_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QButtonGroup* kinds_ = nullptr;

    QWidget* filmRows_ = nullptr;
    PlainTextField* filmTitle_ = nullptr;
    PlainTextField* sortTitle_ = nullptr;
    PlainTextField* edition_ = nullptr;
    PlainTextField* filmVersion_ = nullptr;
    PlainTextField* collection_ = nullptr;
    PlainTextField* originalTitle_ = nullptr;
    PlainTextField* tagline_ = nullptr;

    QWidget* episodeRows_ = nullptr;
    PlainTextField* episodeTitle_ = nullptr;
    PlainTextField* cutLabel_ = nullptr;
    PlainTextField* seriesTitle_ = nullptr;
    DraftTextField* seasonNumber_ = nullptr;
    PlainTextField* seasonName_ = nullptr;
    DraftTextField* episodeNumber_ = nullptr;

    QWidget* extraRows_ = nullptr;
    PlainTextField* extraTitle_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* parentSummary_ = nullptr;

    QWidget* releaseRows_ = nullptr;
    DraftTextField* releaseDate_ = nullptr;
    QToolButton* calendarButton_ = nullptr;
    ReleaseDatePopover* calendar_ = nullptr;
    QComboBox* country_ = nullptr;
    QComboBox* ratingMenuBox_ = nullptr;
    DraftTextField* ratingText_ = nullptr;
    PlainTextField* studio_ = nullptr;
    DraftTextField* genres_ = nullptr;

    InspectorFieldRow* filmIdentifiers_ = nullptr;
    PlainTextField* tmdb_ = nullptr;
    PlainTextField* imdb_ = nullptr;
    PlainTextField* tvdb_ = nullptr;
    InspectorFieldRow* seriesIdentifiers_ = nullptr;
    DraftTextField* seriesTmdb_ = nullptr;
    DraftTextField* seriesImdb_ = nullptr;
    DraftTextField* seriesTvdb_ = nullptr;
    PlainTextField* episodeTmdb_ = nullptr;
};

} // namespace tessary
