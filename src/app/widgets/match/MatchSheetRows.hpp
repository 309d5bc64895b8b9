#pragma once

#include "presenters/match/MatchSheetTexts.hpp"

#include "Lookup/MatchStatus.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

namespace design {
class CompactBadge;
}

// A row the user picks by a click, Space or Return: the whole rounded rectangle,
// gaps included, is the target. The selection is kept as the button's checked
// state, so that a screen reader hears which row is the chosen one; only the
// sheet's state sets it, never the click itself.
class MatchPickRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit MatchPickRow(QWidget* parent);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return isChecked(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    // Paints the row's fill and border for its selection.
    virtual void paintBackground(QPainter& painter, const QRectF& box) = 0;
};

// One film or series found on TMDB: its poster (or a film or TV symbol), title,
// year and TMDB number, original title and two lines of its overview. Updated in
// place: the list reuses its rows for new results.
class MatchCandidateRow final : public MatchPickRow {
    Q_OBJECT

public:
    explicit MatchCandidateRow(QWidget* parent);
    // The choice shown, its selection and its poster (none: the symbol).
    void present(const TMDBSearchMatchChoice& choice, bool selected, const QImage* poster);
    void setPoster(const QImage* poster);
    [[nodiscard]] std::int64_t tmdbID() const noexcept { return tmdbID_; }
    [[nodiscard]] const std::string& posterPath() const noexcept { return posterPath_; }
    [[nodiscard]] bool hasPoster() const noexcept { return !poster_.isNull(); }

protected:
    void paintBackground(QPainter& painter, const QRectF& box) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t tmdbID_ = 0;
    bool isFilm_ = true;
    std::string posterPath_;
    QImage poster_;
    QLabel* title_;
    QLabel* year_;
    QLabel* number_;
    QLabel* originalTitle_;
    QLabel* overview_;
};

// One episode of the chosen season: its place code, tidied title with a "Title
// match" badge when it names the file's own title, one line of overview and its
// air date.
class MatchEpisodeRow final : public MatchPickRow {
    Q_OBJECT

public:
    explicit MatchEpisodeRow(QWidget* parent);
    void present(const match::EpisodeRowView& view, std::int64_t episodeNumber, bool selected);
    [[nodiscard]] std::int64_t episodeNumber() const noexcept { return episodeNumber_; }
    [[nodiscard]] bool showsTitleMatch() const;

protected:
    void paintBackground(QPainter& painter, const QRectF& box) override;

private:
    std::int64_t episodeNumber_ = 0;
    QLabel* code_;
    QLabel* title_;
    design::CompactBadge* badge_;
    QLabel* overview_;
    QLabel* airDate_;
};

} // namespace tessary
