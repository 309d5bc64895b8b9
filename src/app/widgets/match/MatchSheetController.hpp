#pragma once

#include "presenters/match/MatchSheetState.hpp"

#include "Lookup/TMDBQueryParser.hpp"
#include "model/QueuedFileItem.hpp"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tessary {

class TessaryModel;

// The state and operations of one manual match sheet: the search, identifier
// lookups, the series and season loads, the poster thumbnails and applying the
// choice. Lives on the main thread; every TMDB request runs on the model's
// workers under this sheet's stop, which closing requests, and its result comes
// back by queued call and is dropped once the sheet is gone.
//
// Overlapping work is ordered: only the newest search writes its answer and
// ends the busy state; a series or season load lands only while it is the
// newest load and its series (and season) are still the ones selected.
class MatchSheetController final : public QObject {
    Q_OBJECT

public:
    // The preloaded form: the restorable fields and the decoded posters. A sheet
    // given one starts from it and loads nothing by itself.
    struct PreloadedState {
        match::MatchSheetPreloadedState state;
        std::map<std::string, QImage> thumbnails;
    };

    MatchSheetController(TessaryModel& model, QueuedFileItem item, std::optional<match::MatchMode> initialMode,
                         std::optional<PreloadedState> preloaded, QObject* parent = nullptr);
    ~MatchSheetController() override;
    MatchSheetController(const MatchSheetController&) = delete;
    MatchSheetController& operator=(const MatchSheetController&) = delete;

    [[nodiscard]] TessaryModel& model() const noexcept { return model_; }
    [[nodiscard]] const QueuedFileItem& item() const noexcept { return item_; }
    [[nodiscard]] const match::MatchSheetState& state() const noexcept { return state_; }
    [[nodiscard]] bool isPreloaded() const noexcept { return preloaded_; }
    // The decoded poster of a TMDB poster path, when loaded.
    [[nodiscard]] const QImage* thumbnail(const std::string& posterPath) const;
    [[nodiscard]] std::size_t thumbnailCount() const noexcept { return thumbnails_.size(); }

    // When the sheet comes on screen: the suggested candidates' posters, or a
    // search for the prefilled query; nothing when preloaded.
    void start();

    // The fields and choices the widgets edit.
    void setQuery(const std::string& text);
    void setYearText(const std::string& text);
    // A mode chosen by the user: clears the message (unless preloaded).
    void setMode(match::MatchMode mode);
    void selectFilm(std::int64_t tmdbID);
    // A series row: selected at once, then its seasons and episodes load.
    void selectSeries(std::int64_t tmdbID);
    // The season picker: loads that season while a series is selected.
    void selectSeason(std::int64_t seasonNumber);
    void selectEpisode(std::int64_t episodeNumber);
    void setApplyToFolder(bool applyToFolder);

    // Return in a field or "Search": a title search in the current mode, or the
    // lookup of a typed identifier. A blank query does nothing.
    void performSearch();

    // "Use This Match": applies the selection through the model; applied() is
    // emitted when the model has finished, whatever it did. Nothing happens
    // without a complete selection or while an apply runs.
    void applySelection();

    // The sheet closes: nothing that arrives afterwards is applied to it. A
    // running apply ends in the model.
    void stop();

signals:
    // Anything the sheet shows changed.
    void changed();
    void thumbnailLoaded(const QString& posterPath);
    // The chosen match has been applied (or failed in the model): the sheet closes.
    void applied();

private:
    // The context of one search, so a superseded one drops its results.
    struct Search {
        std::uint64_t generation;
        std::string query;
        std::string language;
    };
    // A worker's answer: the value, or the user text of its failure.
    template <class Value> struct Answer {
        std::optional<Value> value;
        std::string failure;
    };

    // Runs a TMDB call on a worker under both stops; then runs on this thread
    // while the sheet is open.
    template <class Value, class Call, class Then> void request(Call call, Then then);
    [[nodiscard]] bool isCurrent(const Search& search) const noexcept {
        return search.generation == searchGeneration_ && !stop_.stop_requested();
    }
    void finishSearch(const Search& search);
    void failSearch(const Search& search, const std::string& message);
    void handleDirectInput(const TMDBDirectInput& input, const Search& search);
    void takeFilms(std::vector<TMDBSearchMatchChoice> rows, const Search& search);
    void takeSeries(std::vector<TMDBSearchMatchChoice> rows, const Search& search);

    // The posters of the first rows, one download after another, each shown as it
    // arrives; then runs.
    void loadThumbnails(const std::vector<TMDBSearchMatchChoice>& rows, std::function<void()> then);
    // The series' detail, its first season and the episode; then runs.
    void loadSeriesAndEpisodes(std::int64_t seriesID, std::function<void()> then);
    void loadSeason(std::int64_t seriesID, std::int64_t seasonNumber, std::function<void()> then);
    void endEpisodeLoad(std::uint64_t load);

    TessaryModel& model_;
    QueuedFileItem item_;
    match::MatchSheetState state_;
    bool preloaded_ = false;
    std::map<std::string, QImage> thumbnails_;
    std::uint64_t searchGeneration_ = 0;
    // The newest series or season load, and the newest series load.
    std::uint64_t episodeLoad_ = 0;
    std::uint64_t seriesLoad_ = 0;
    std::stop_source stop_;
};

} // namespace tessary
