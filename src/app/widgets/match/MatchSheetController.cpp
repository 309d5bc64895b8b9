/*
 * Runs a match sheet as a state machine: setters and arriving answers write state_ and emit
 * changed(), on which the widgets can read the state again. Slow calls go to the model's workers,
 * and their continuations come back through a guard that drops them once the sheet is gone or
 * stopped. A search is a chain of rows, posters, then for series a detail and a season, and it
 * stays busy until the last link calls finishSearch. Searches, series loads and episode loads each
 * have a counter, and an answer carrying an outdated number must not overwrite newer choices.
 */
#include "widgets/match/MatchSheetController.hpp"

#include "widgets/thumbnails/Thumbnails.hpp"

#include "presenters/match/MatchSheetSearch.hpp"

#include "model/TessaryModel.hpp"

#include "Platform/Text.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBError.hpp"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace tessary {

using match::MatchMode;

namespace {

// The posters are TMDB's 342-pixel rendition; the rows show them at 38 × 56.
constexpr int thumbnailDecodeLimit = 342;

// The error must not be null, as rethrow_exception needs a real one. Whatever is not a TMDBError
// gets the offline text, so the user sees a message for unexpected exceptions too.
std::string failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TMDBError& failure) {
        return failure.errorDescription();
    } catch (...) {
        return TMDBError::offline().errorDescription();
    }
}

bool lists(const std::vector<TMDBSearchMatchChoice>& rows, std::int64_t tmdbID) {
    return std::ranges::find(rows, tmdbID, &TMDBSearchMatchChoice::tmdbID) != rows.end();
}

} // namespace

// The state is built from item_ because the parameter has already been moved from. This relies on
// item_ being declared before state_ in the class, since members are initialised in declaration
// order.
MatchSheetController::MatchSheetController(TessaryModel& model, QueuedFileItem item,
                                           std::optional<MatchMode> initialMode,
                                           std::optional<PreloadedState> preloaded, QObject* parent)
    : QObject(parent),
      model_(model),
      item_(std::move(item)),
      state_(match::initialMatchSheetState(item_, initialMode,
                                           preloaded ? std::optional(preloaded->state) : std::nullopt)),
      preloaded_(preloaded.has_value()) {
    if (preloaded) {
        thumbnails_ = std::move(preloaded->thumbnails);
    }
}

// The tokens held by running work share the stop state, so they still see this request after stop_
// itself is destroyed.
MatchSheetController::~MatchSheetController() { stop_.request_stop(); }

void MatchSheetController::stop() { stop_.request_stop(); }

// The pointer stays valid while more posters arrive, since a std::map does not move its entries
// and none are erased here. It ends with the controller.
const QImage* MatchSheetController::thumbnail(const std::string& posterPath) const {
    const auto found = thumbnails_.find(posterPath);
    return found == thumbnails_.end() ? nullptr : &found->second;
}

// The call runs on a worker while the main thread may change the state, so it must capture copies
// of what it needs and leave the sheet's members alone. The continuation may use the sheet freely.
// Success and failure both reach it, told apart by whether the answer holds a value.
template <class Value, class Call, class Then> void MatchSheetController::request(Call call, Then then) {
    // Either the sheet closing or the model going ends the request.
    model_.runWindowWork(
        stop_.get_token(),
        [call = std::move(call)](std::stop_token stop) -> Answer<Value> {
            try {
                return {call(std::move(stop)), {}};
            } catch (...) {
                // Turning the exception into text here keeps it from leaving the worker's
                // function, so the continuation still runs and can end the busy state.
                return {std::nullopt, failureText(std::current_exception())};
            }
        },
        [guard = QPointer(this), then = std::move(then)](Answer<Value> answer) mutable {
            // Continuations capture a plain this, so the guard has to be tested before they are
            // called.
            if (const MatchSheetController* sheet = guard; sheet && !sheet->stop_.stop_requested()) {
                then(std::move(answer));
            }
        });
}

// Only the current mode's rows count: in film mode with no film rows, listed series do not prevent
// a search for the prefilled query.
void MatchSheetController::start() {
    if (preloaded_) {
        return;
    }
    // Rows listed now come from the file's check-match suggestion: they get their
    // posters and no search runs.
    if (state_.mode == MatchMode::film && !state_.filmResults.empty()) {
        // The empty continuation is allowed, as loadThumbnails tests it before calling. The sheet
        // does not turn busy for these posters.
        loadThumbnails(state_.filmResults, {});
    } else if (state_.mode == MatchMode::tv && !state_.tvResults.empty()) {
        loadThumbnails(state_.tvResults, {});
    } else if (!Text::trimmingWhitespaceAndNewlines(state_.query).empty()) {
        performSearch();
    }
}

// Emitting only on a real change lets a widget that writes the shown text back into its setter
// settle instead of looping.
void MatchSheetController::setQuery(const std::string& text) {
    if (state_.query != text) {
        state_.query = text;
        emit changed();
    }
}

void MatchSheetController::setYearText(const std::string& text) {
    if (state_.yearText != text) {
        state_.yearText = text;
        emit changed();
    }
}

// Both result lists and their selections survive the switch, and no search starts. A title search
// under way still fills the list of the mode it began in.
void MatchSheetController::setMode(MatchMode mode) {
    if (state_.mode == mode) {
        return;
    }
    state_.mode = mode;
    if (!preloaded_) {
        state_.errorMessage.reset();
    }
    emit changed();
}

void MatchSheetController::selectFilm(std::int64_t tmdbID) {
    if (state_.selectedFilmID != tmdbID) {
        state_.selectedFilmID = tmdbID;
        emit changed();
    }
}

void MatchSheetController::selectSeries(std::int64_t tmdbID) {
    // The choice must be written before the load starts, because the answer is applied only if
    // this series is still the selected one.
    state_.selectedSeriesID = tmdbID;
    emit changed();
    // Tapping the selected series loads it again.
    loadSeriesAndEpisodes(tmdbID, {});
}

void MatchSheetController::selectSeason(std::int64_t seasonNumber) {
    if (state_.selectedSeasonNumber == seasonNumber) {
        return;
    }
    state_.selectedSeasonNumber = seasonNumber;
    emit changed();
    if (state_.selectedSeriesID) {
        // This raises the episode counter but not the series counter. A series detail still on its
        // way is therefore kept when it arrives, yet no longer replaces the season chosen here.
        loadSeason(*state_.selectedSeriesID, seasonNumber, {});
    }
}

void MatchSheetController::selectEpisode(std::int64_t episodeNumber) {
    if (state_.selectedEpisodeNumber != episodeNumber) {
        state_.selectedEpisodeNumber = episodeNumber;
        emit changed();
    }
}

void MatchSheetController::setApplyToFolder(bool applyToFolder) {
    if (state_.applyToFolder != applyToFolder) {
        state_.applyToFolder = applyToFolder;
        emit changed();
    }
}

void MatchSheetController::performSearch() {
    auto query = Text::trimmingWhitespaceAndNewlines(state_.query);
    // A blank query returns before the generation is raised, so a search already running carries
    // on undisturbed.
    if (query.empty() || stop_.stop_requested()) {
        return;
    }
    // A newer search supersedes every older one: their answers are dropped.
    const Search search{.generation = ++searchGeneration_,
                        .query = std::move(query),
                        .language = model_.settings().metadataLanguage()};
    // From here on each path has to end in finishSearch or failSearch unless a newer search takes
    // over; otherwise the sheet would stay busy.
    state_.isSearching = true;
    state_.errorMessage.reset();
    emit changed();

    // Text that parses as an identifier is looked up directly, and the year field plays no part in
    // it.
    if (const auto input = TMDBQueryParser::parseDirectInput(search.query)) {
        handleDirectInput(*input, search);
        return;
    }

    auto& client = model_.tmdbClient();
    // The year is read now, on the main thread, so later edits of the field do not reach a search
    // already running.
    const auto year = match::searchYear(state_.yearText);
    // The mode at the start decides which list the answer fills.
    if (state_.mode == MatchMode::film) {
        request<std::vector<TMDBSearchMatchChoice>>(
            [&client, search, year](std::stop_token stop) {
                // The results become rows on the worker, so only finished rows cross to the main
                // thread.
                return match::choices(client.searchMovies(search.query, year, search.language, false, stop).results);
            },
            [this, search](Answer<std::vector<TMDBSearchMatchChoice>> answer) {
                if (!answer.value) {
                    // No check for the newest search is needed before this call, as failSearch
                    // makes it itself.
                    failSearch(search, answer.failure);
                } else if (isCurrent(search)) {
                    takeFilms(std::move(*answer.value), search);
                }
            });
        return;
    }
    request<std::vector<TMDBSearchMatchChoice>>(
        [&client, search, year](std::stop_token stop) {
            return match::choices(client.searchTV(search.query, year, search.language, false, stop).results);
        },
        [this, search](Answer<std::vector<TMDBSearchMatchChoice>> answer) {
            if (!answer.value) {
                failSearch(search, answer.failure);
            } else if (isCurrent(search)) {
                takeSeries(std::move(*answer.value), search);
            }
        });
}

// The caller must have checked that the search is still the newest, since the rows are written
// without a further test.
void MatchSheetController::takeFilms(std::vector<TMDBSearchMatchChoice> rows, const Search& search) {
    state_.filmResults = std::move(rows);
    if (state_.filmResults.empty()) {
        state_.selectedFilmID.reset();
        state_.errorMessage = match::noFilmsMessage(search.query);
    } else {
        // The first row replaces the earlier film choice even when that film is listed again.
        state_.selectedFilmID = state_.filmResults.front().tmdbID;
    }
    emit changed();
    // The busy state lasts until the posters are done. With nothing to fetch, the continuation
    // runs at once, inside this call.
    loadThumbnails(state_.filmResults, [this, search] { finishSearch(search); });
}

// Unlike films, a series needs further loads before an episode can be chosen, so the selection
// waits until the posters are done, and an existing choice may be kept.
void MatchSheetController::takeSeries(std::vector<TMDBSearchMatchChoice> rows, const Search& search) {
    state_.tvResults = std::move(rows);
    if (state_.tvResults.empty()) {
        // The earlier series, season and episode stay chosen.
        state_.errorMessage = match::noShowsMessage(search.query);
    }
    emit changed();
    loadThumbnails(state_.tvResults, [this, search] {
        // A newer search may have started while the posters loaded; it owns the selection and the
        // busy state now.
        if (!isCurrent(search)) {
            return;
        }
        // A chosen series that is listed again keeps its season and episode, provided its season
        // has loaded. With series 42 loaded, rows 7 and 42 leave 42 chosen, while rows 7 and 9
        // select 7 and load it.
        const bool keeps = state_.selectedSeriesID && state_.seasonDetail &&
                           lists(state_.tvResults, *state_.selectedSeriesID);
        if (keeps || state_.tvResults.empty()) {
            finishSearch(search);
            return;
        }
        const auto first = state_.tvResults.front().tmdbID;
        state_.selectedSeriesID = first;
        emit changed();
        // The search ends only after the season has landed or failed, so the busy state covers the
        // whole chain.
        loadSeriesAndEpisodes(first, [this, search] { finishSearch(search); });
    });
}

// If search 2 starts while search 1 is still loading posters, the end of search 1 finds generation
// 2 and leaves the busy state for search 2 to clear.
void MatchSheetController::finishSearch(const Search& search) {
    // Only the newest search ends the busy state.
    if (isCurrent(search)) {
        state_.isSearching = false;
        emit changed();
    }
}

void MatchSheetController::failSearch(const Search& search, const std::string& message) {
    if (!isCurrent(search)) {
        return;
    }
    // Rows, selections and posters stay as they were.
    state_.errorMessage = message;
    state_.isSearching = false;
    emit changed();
}

// A TMDB number is fetched directly as a film or a series, while IMDb and TVDB identifiers go
// through the find call, whose answer decides the mode. Each route writes its rows first, then
// loads posters, and ends the search last.
void MatchSheetController::handleDirectInput(const TMDBDirectInput& input, const Search& search) {
    auto& client = model_.tmdbClient();

    if (const auto* tmdb = std::get_if<TMDBDirectInput::TMDBID>(&input.value)) {
        // The mode switches before the request, so the matching list shows while it runs.
        if (tmdb->hint) {
            const auto mode = *tmdb->hint == TMDBDirectInput::MediaHint::tv ? MatchMode::tv : MatchMode::film;
            if (state_.mode != mode) {
                state_.mode = mode;
                emit changed();
            }
        }
        const auto id = tmdb->id;
        // Without a hint the number alone does not tell films from series, so the mode in force
        // decides.
        if (state_.mode == MatchMode::film) {
            request<TMDBSearchMatchChoice>(
                [&client, id, search](std::stop_token stop) {
                    return match::choice(client.fetchMovie(id, search.language, false, stop));
                },
                [this, search](Answer<TMDBSearchMatchChoice> answer) {
                    if (!answer.value) {
                        failSearch(search, answer.failure);
                        return;
                    }
                    if (!isCurrent(search)) {
                        return;
                    }
                    state_.filmResults = {*answer.value};
                    state_.selectedFilmID = answer.value->tmdbID;
                    emit changed();
                    loadThumbnails(state_.filmResults, [this, search] { finishSearch(search); });
                });
            return;
        }
        request<TMDBSeriesDetail>(
            [&client, id, search](std::stop_token stop) { return client.fetchSeries(id, search.language, false, stop); },
            [this, search](Answer<TMDBSeriesDetail> answer) {
                if (!answer.value) {
                    failSearch(search, answer.failure);
                    return;
                }
                if (!isCurrent(search)) {
                    return;
                }
                const auto& detail = *answer.value;
                state_.tvResults = {match::choice(detail)};
                state_.selectedSeriesID = detail.id;
                // Keeping the fetched detail spares a second series request: only the season
                // remains to be loaded after the posters.
                state_.selectedSeriesDetail = detail;
                // Any series load still under way is for another choice now.
                ++seriesLoad_;
                emit changed();
                loadThumbnails(state_.tvResults, [this, search, seriesID = detail.id] {
                    // The user may have picked another series while the posters loaded. The search
                    // then ends without loading a season, so that choice stands.
                    if (!isCurrent(search) || state_.selectedSeriesID != seriesID || !state_.selectedSeriesDetail) {
                        finishSearch(search);
                        return;
                    }
                    const auto fileSeason = item_.metadata.season
                                                ? std::optional(item_.metadata.season->number)
                                                : std::nullopt;
                    state_.selectedSeasonNumber = match::pickInitialSeason(*state_.selectedSeriesDetail, fileSeason);
                    emit changed();
                    loadSeason(seriesID, state_.selectedSeasonNumber, [this, search] { finishSearch(search); });
                });
            });
        return;
    }

    const auto* imdb = std::get_if<TMDBDirectInput::IMDbID>(&input.value);
    // TMDB numbers have returned above, so what is not an IMDb identifier must be a TVDB one; with
    // any other alternative std::get would throw.
    const auto externalID = imdb ? imdb->id : std::get<TMDBDirectInput::TVDBID>(input.value).id;
    const auto source = imdb ? TMDBExternalSource::imdbID : TMDBExternalSource::tvdbID;
    request<TMDBFindResponse>(
        [&client, externalID, source, search](std::stop_token stop) {
            return client.find(externalID, source, search.language, false, stop);
        },
        [this, search, externalID, isIMDb = imdb != nullptr](Answer<TMDBFindResponse> answer) {
            if (!answer.value) {
                failSearch(search, answer.failure);
                return;
            }
            if (!isCurrent(search)) {
                return;
            }
            const auto& found = *answer.value;
            // An IMDb identifier prefers its film; a TVDB identifier names only series.
            if (isIMDb && found.movieResults && !found.movieResults->empty()) {
                state_.mode = MatchMode::film;
                state_.filmResults = match::choices(*found.movieResults);
                state_.selectedFilmID = state_.filmResults.front().tmdbID;
                emit changed();
                loadThumbnails(state_.filmResults, [this, search] { finishSearch(search); });
                return;
            }
            // An IMDb identifier without a film also arrives here, so it can still open a series.
            if (found.tvResults && !found.tvResults->empty()) {
                state_.mode = MatchMode::tv;
                state_.tvResults = match::choices(*found.tvResults);
                const auto first = state_.tvResults.front().tmdbID;
                state_.selectedSeriesID = first;
                emit changed();
                loadThumbnails(state_.tvResults, [this, search, first] {
                    if (!isCurrent(search)) {
                        return;
                    }
                    loadSeriesAndEpisodes(first, [this, search] { finishSearch(search); });
                });
                return;
            }
            state_.errorMessage =
                isIMDb ? match::imdbNotFoundMessage(externalID) : match::tvdbNotFoundMessage(externalID);
            // finishSearch emits changed(), which shows the message and the end of the busy state
            // together.
            finishSearch(search);
        });
}

// The rows may be a list inside state_, which can be replaced during the download; they are read
// only here, and the worker gets its own copy of the paths. Posters already in the map are left
// out.
void MatchSheetController::loadThumbnails(const std::vector<TMDBSearchMatchChoice>& rows, std::function<void()> then) {
    auto paths = match::postersToLoad(rows, [this](const std::string& path) { return thumbnails_.contains(path); });
    // The continuation can run before this function returns, so callers have to write their state
    // before calling it.
    if (paths.empty() || stop_.stop_requested()) {
        if (then) {
            then();
        }
        return;
    }
    // One worker fetches the posters one after another and hands each over as
    // it is decoded, so each shows at once; the model outlives the worker, so
    // the hand-over goes through it and finds the sheet (or not) on arrival.
    auto& client = model_.tmdbClient();
    TessaryModel* model = &model_;
    // What follows the posters, however they ended, while the sheet is open.
    const auto goOn = [guard = QPointer(this), then = std::move(then)] {
        // Both outcomes of the work share this step, so a chain waiting on the posters goes on
        // after a failure too.
        if (const MatchSheetController* sheet = guard; sheet && !sheet->stop_.stop_requested() && then) {
            then();
        }
    };
    model_.runWindowWork(
        stop_.get_token(),
        [&client, model, paths = std::move(paths), guard = QPointer(this)](std::stop_token stop) {
            for (const auto& path : paths) {
                // Testing between posters ends the remaining downloads soon after the sheet
                // closes.
                if (stop.stop_requested()) {
                    break;
                }
                std::optional<QImage> image;
                // The try sits inside the loop so that one failed poster does not cost the ones
                // after it.
                try {
                    image = Thumbnails::decode(client.fetchImage(path, "w342", stop), thumbnailDecodeLimit);
                } catch (const std::exception&) {
                    // A poster that fails leaves the row's symbol; nothing is reported.
                }
                if (!image) {
                    continue;
                }
                // The map is used without a lock, so it may be touched only on the main thread.
                // The worker just passes the guard along, and it is tested where the sheet lives.
                QMetaObject::invokeMethod(
                    model,
                    [guard, path, image = std::move(*image)]() mutable {
                        if (MatchSheetController* sheet = guard; sheet && !sheet->stop_.stop_requested()) {
                            // Overlapping loads can fetch the same poster twice; the later image
                            // simply replaces the earlier one.
                            sheet->thumbnails_[path] = std::move(image);
                            emit sheet->thumbnailLoaded(QString::fromStdString(path));
                        }
                    },
                    Qt::QueuedConnection);
            }
            return true;
        },
        [goOn](bool) { goOn(); },
        // Posters that failed or stopped leave the rows' symbols, as each one that fails does.
        [goOn](const JobFailure&) { goOn(); });
}

// This emits nothing itself, so callers follow it with changed(). If load 3 ends when the counter
// is at 4, the loading state stays on for load 4.
void MatchSheetController::endEpisodeLoad(std::uint64_t load) {
    // Only the newest load ends the loading state.
    if (load == episodeLoad_ && state_.isLoadingEpisodes) {
        state_.isLoadingEpisodes = false;
    }
}

void MatchSheetController::loadSeriesAndEpisodes(std::int64_t seriesID, std::function<void()> then) {
    // Taking a number from both counters outdates every earlier series and season load at once.
    const auto load = ++episodeLoad_;
    const auto seriesLoad = ++seriesLoad_;
    state_.isLoadingEpisodes = true;
    emit changed();
    auto& client = model_.tmdbClient();
    request<TMDBSeriesDetail>(
        [&client, seriesID, language = model_.settings().metadataLanguage()](std::stop_token stop) {
            return client.fetchSeries(seriesID, language, false, stop);
        },
        [this, seriesID, load, seriesLoad, then = std::move(then)](Answer<TMDBSeriesDetail> answer) {
            // Applied only while this is the newest series load and its series is still chosen.
            const bool stillChosen = seriesLoad == seriesLoad_ && state_.selectedSeriesID == seriesID;
            // Say selecting a series takes series load 1 and episode load 1, and picking a season
            // then takes episode load 2. The series answer is still for the chosen series but no
            // longer the newest, so its detail is stored and the picked season is left alone.
            const bool newest = stillChosen && load == episodeLoad_;
            if (!answer.value) {
                // An outdated failure must not clear the episodes that a newer load may have
                // brought.
                if (newest) {
                    state_.seasonDetail.reset();
                }
                endEpisodeLoad(load);
                emit changed();
                // The continuation has to run on each way out, or a search waiting on this load
                // would never finish.
                if (then) then();
                return;
            }
            if (stillChosen) {
                state_.selectedSeriesDetail = std::move(*answer.value);
            }
            if (!newest) {
                // A season chosen meanwhile is loading for this series: its choice stands.
                endEpisodeLoad(load);
                emit changed();
                if (then) then();
                return;
            }
            const auto fileSeason =
                item_.metadata.season ? std::optional(item_.metadata.season->number) : std::nullopt;
            // The detail is present here, because being the newest load implies the series is
            // still chosen, and so it was stored just above.
            state_.selectedSeasonNumber = match::pickInitialSeason(*state_.selectedSeriesDetail, fileSeason);
            emit changed();
            // The season load takes the next episode number and sets the loading state again, so
            // that state passes over without a gap and is ended by the season's answer. The
            // continuation moves along with it.
            loadSeason(seriesID, state_.selectedSeasonNumber, std::move(then));
        });
}

void MatchSheetController::loadSeason(std::int64_t seriesID, std::int64_t seasonNumber, std::function<void()> then) {
    const auto load = ++episodeLoad_;
    state_.isLoadingEpisodes = true;
    emit changed();
    // Read on the main thread before the worker starts. Without a series detail it is false, so
    // the season is requested as one of a running series.
    const bool ended = state_.selectedSeriesDetail && state_.selectedSeriesDetail->isEndedOrCancelled();
    auto& client = model_.tmdbClient();
    request<TMDBSeasonDetail>(
        [&client, seriesID, seasonNumber, ended, language = model_.settings().metadataLanguage()](std::stop_token stop) {
            return client.fetchSeason(seriesID, seasonNumber, language, ended, false, stop);
        },
        [this, seriesID, seasonNumber, load, then = std::move(then)](Answer<TMDBSeasonDetail> answer) {
            // A season lands only while it is the newest load and its series and season are still chosen.
            const bool chosen = load == episodeLoad_ && state_.selectedSeriesID == seriesID &&
                                state_.selectedSeasonNumber == seasonNumber;
            if (chosen) {
                if (answer.value) {
                    // The episode is picked before the next line moves the detail away; in the
                    // other order it would be picked from a moved-from value.
                    state_.selectedEpisodeNumber = match::pickEpisode(*answer.value, item_.metadata.item.episodeNumber);
                    state_.seasonDetail = std::move(*answer.value);
                } else {
                    state_.seasonDetail.reset(); // the episode choice stays
                }
            }
            endEpisodeLoad(load);
            emit changed();
            // The continuation runs for outdated and failed loads too, and it is left to check
            // whether its search is still the newest.
            if (then) then();
        });
}

// canApply guards the selections that are dereferenced below, so it has to require a series and an
// episode in TV mode and a film otherwise.
void MatchSheetController::applySelection() {
    if (!match::canApply(state_) || state_.isApplying || stop_.stop_requested()) {
        return;
    }
    // Set before the model is called, so that a second press while the match is applied returns
    // above.
    state_.isApplying = true;
    emit changed();
    // The model finishes the match even when the sheet has closed; only the
    // sheet's own step after it is dropped.
    auto done = [guard = QPointer(this)] {
        MatchSheetController* const sheet = guard;
        if (!sheet || sheet->stop_.stop_requested()) {
            return;
        }
        // The flag is cleared and shown before applied() goes out. That signal comes last because
        // its receiver may close the sheet, and nothing here touches the sheet afterwards.
        sheet->state_.isApplying = false;
        emit sheet->changed();
        emit sheet->applied();
    };
    if (state_.mode == MatchMode::tv) {
        model_.applyManualEpisodeMatch(*state_.selectedSeriesID, state_.selectedSeasonNumber,
                                       *state_.selectedEpisodeNumber, item_.id, state_.applyToFolder, done);
    } else {
        model_.applyManualFilmMatch(*state_.selectedFilmID, item_.id, state_.applyToFolder, done);
    }
}

} // namespace tessary
