#pragma once

// moc cannot parse the standard library's concepts these reach.
#ifndef Q_MOC_RUN
#include "Platform/UUID.hpp"
#include "presenters/editors/DetailsCardState.hpp"
#include "presenters/editors/RatingRows.hpp"
#endif

#include <QFrame>

#include <optional>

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
class EditorFieldRow;

// The Details card of one queued file: its kind, titles, edition and version,
// collection or series, season and episode, release date, rating, studio,
// genres and identifiers. Every widget is made once; each change of the model
// re-applies the file's state in place. Every edit is one model call.
class DetailsCard : public QFrame {
    Q_OBJECT
public:
    DetailsCard(TessaryModel& model, UUID fileID, QWidget* parent = nullptr);
    ~DetailsCard() override;

    // Shows another file in the same widgets.
    void setFile(UUID fileID);
    [[nodiscard]] const UUID& fileID() const noexcept { return fileID_; }
    [[nodiscard]] ReleaseDatePopover& calendar() noexcept { return *calendar_; }
    // The region names' locale (a language tag); the system's by default.
    void setRegionLocale(std::string localeTag);

    void refresh();

private:
    void build();
    void buildKindRow(QVBoxLayout* column);
    void buildFilmRows(QVBoxLayout* column);
    void buildEpisodeRows(QVBoxLayout* column);
    void buildExtraRows(QVBoxLayout* column);
    void buildReleaseRows(QVBoxLayout* column);
    void buildIdentifierRows(QVBoxLayout* column);
    void apply(const DetailsCardState& state, const QueuedFileItem& item);
    void applyRating(const QueuedFileItem& item);
    void edit(const MetadataEdit& edit);
    void storePreferredCountry(const std::optional<std::string>& country);

    TessaryModel& model_;
    UUID fileID_;
    std::string localeTag_;
    std::optional<DetailsCardState> shown_;
    RatingRows::RatingMenu ratingMenu_;
    std::optional<ContentRating> rating_;

    QLabel* title_ = nullptr;
    QWidget* content_ = nullptr;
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

    EditorFieldRow* identifierRow_ = nullptr;
    QWidget* filmIdentifiers_ = nullptr;
    PlainTextField* tmdb_ = nullptr;
    PlainTextField* imdb_ = nullptr;
    PlainTextField* tvdb_ = nullptr;
    QWidget* seriesIdentifiers_ = nullptr;
    DraftTextField* seriesTmdb_ = nullptr;
    DraftTextField* seriesImdb_ = nullptr;
    DraftTextField* seriesTvdb_ = nullptr;
    PlainTextField* episodeTmdb_ = nullptr;
};

} // namespace tessary
