// Films and episodes chosen by hand, applied to one file or to the files around it.
#include "model/TessaryModel.hpp"

#include "Artwork/LocalArtworkFinder.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/PartialDate.hpp"
#include "Platform/FileIdentity.hpp"
#include "TMDB/TMDBError.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <algorithm>
#include <exception>

namespace tessary {

namespace {

// A file being read or written takes no hand-chosen match: its read would
// replace the match, and its write would not carry it.
bool isBusy(const QueuedFileItem& item) {
    return item.status == QueuedFileStatus::reading || item.status == QueuedFileStatus::writing;
}

std::string folderOf(const QueuedFileItem& item) {
    return std::filesystem::path(FileIdentity::lexicalPath(item.url)).parent_path().string();
}

struct MatchOutcome {
    std::optional<LookupFileResult> result;
    std::exception_ptr error;
};

struct ParentFilm {
    std::optional<TMDBMovieDetail> movie;
    std::optional<TMDBCollectionDetail> collection;
};

LookupBannerProblem matchBanner(const std::exception_ptr& error) {
    std::string message = TMDBError::offline().errorDescription();
    try {
        std::rethrow_exception(error);
    } catch (const TMDBError& failure) {
        message = failure.errorDescription();
    } catch (...) {
    }
    return LookupBannerProblem{.id = UUID::random(), .message = std::move(message), .showOpenSourcesButton = false};
}

} // namespace

// One hand-chosen match: the choice, the files it covers in turn, and the
// finder of local pictures all its files share.
struct TessaryModel::MatchRun {
    bool isFilm = true;
    std::int64_t tmdbID = 0; // the film, or the series
    std::int64_t seasonNumber = 0;
    std::int64_t episodeNumber = 0;
    UUID chosen;
    std::vector<UUID> covered;
    std::size_t next = 0;
    std::shared_ptr<LocalArtworkFinder> finder;
    std::function<void()> done;
};

std::vector<UUID> TessaryModel::filmMatchTargetIDs(const UUID& id) const {
    std::vector<LookupFileInput> inputs;
    inputs.reserve(items_.size());
    for (const auto& item : items_) {
        inputs.push_back(lookupInput(item, nullptr));
    }
    const auto chosen = std::ranges::find(inputs, id, &LookupFileInput::id);
    if (chosen == inputs.end()) {
        return {id};
    }
    return TMDBMatcher::filmMatchTargetIDs(*chosen, inputs);
}

std::size_t TessaryModel::folderPeersCount(const UUID& id) const {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end()) {
        return 1;
    }
    if (found->metadata.kind.asFilm()) {
        return filmMatchTargetIDs(id).size();
    }
    const std::string folder = folderOf(*found);
    return static_cast<std::size_t>(
        std::ranges::count_if(items_, [&](const QueuedFileItem& item) { return folderOf(item) == folder; }));
}

void TessaryModel::applyManualFilmMatch(std::int64_t tmdbID, const UUID& id, bool applyToFolder,
                                        std::function<void()> done) {
    if (std::ranges::find(items_, id, &QueuedFileItem::id) == items_.end()) {
        if (done) {
            done();
        }
        return;
    }
    auto run = std::make_shared<MatchRun>();
    run->isFilm = true;
    run->tmdbID = tmdbID;
    run->chosen = id;
    run->covered = applyToFolder ? filmMatchTargetIDs(id) : std::vector<UUID>{id};
    run->done = std::move(done);
    startMatchRun(run);
}

void TessaryModel::applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber,
                                           std::int64_t episodeNumber, const UUID& id, bool applyToFolder,
                                           std::function<void()> done) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end()) {
        if (done) {
            done();
        }
        return;
    }
    auto run = std::make_shared<MatchRun>();
    run->isFilm = false;
    run->tmdbID = seriesID;
    run->seasonNumber = seasonNumber;
    run->episodeNumber = episodeNumber;
    run->chosen = id;
    if (applyToFolder) {
        const std::string folder = folderOf(*found);
        for (const auto& item : items_) {
            if (folderOf(item) == folder) {
                run->covered.push_back(item.id);
            }
        }
    } else {
        run->covered = {id};
    }
    run->done = std::move(done);
    startMatchRun(run);
}

void TessaryModel::acceptSuggestedMatch(const UUID& id, std::function<void()> done) {
    const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
    const CheckMatchSuggestion* suggestion = found == items_.end() ? nullptr : found->matchStatus.asCheckMatch();
    if (!suggestion) {
        if (done) {
            done();
        }
        return;
    }
    if (suggestion->isFilm) {
        applyManualFilmMatch(suggestion->suggestedTMDBID, id, false, std::move(done));
        return;
    }
    const MediaMetadata& metadata = found->metadata;
    const std::int64_t season =
        suggestion->suggestedSeasonNumber.value_or(metadata.season ? metadata.season->number : 1);
    const std::int64_t episode =
        suggestion->suggestedEpisodeNumber.value_or(metadata.item.episodeNumber.value_or(1));
    applyManualEpisodeMatch(suggestion->suggestedTMDBID, season, episode, id, false, std::move(done));
}

void TessaryModel::startMatchRun(const std::shared_ptr<MatchRun>& run) {
    run->finder = std::make_shared<LocalArtworkFinder>(std::make_shared<LocalFileAccessGateway>());
    setLookingUp(true);
    setLookupProblem(std::nullopt);
    matchNextFile(run);
}

// The covered files in turn, each on a worker, the next once this one's result is in.
void TessaryModel::matchNextFile(const std::shared_ptr<MatchRun>& run) {
    while (run->next < run->covered.size()) {
        const UUID id = run->covered[run->next++];
        const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
        if (found == items_.end() || isBusy(*found)) {
            continue;
        }
        const bool isExtra = found->metadata.kind.isExtra();
        if (isExtra && !run->isFilm) {
            continue;
        }
        if (isExtra) {
            matchExtraParentFilm(run, id);
            return;
        }
        std::int64_t season = run->seasonNumber;
        std::int64_t episode = run->episodeNumber;
        // Neighbours keep the place they know.
        if (id != run->chosen) {
            if (found->metadata.season) {
                season = found->metadata.season->number;
            }
            episode = found->metadata.item.episodeNumber.value_or(episode);
        }
        work_->run(
            *waiting_,
            [engine = lookupEngine_, input = lookupInput(*found, nullptr), run, season, episode,
             language = settings_->metadataLanguage(), country = settings_->ratingCountry()](std::stop_token stop) {
                MatchOutcome outcome;
                try {
                    if (run->isFilm) {
                        outcome.result.emplace(engine->applyManualFilmMatch(run->tmdbID, input, language, country,
                                                                            true, run->finder.get(), stop));
                    } else {
                        outcome.result.emplace(engine->applyManualEpisodeMatch(run->tmdbID, season, episode, input,
                                                                               language, country, true,
                                                                               run->finder.get(), stop));
                    }
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                return outcome;
            },
            [this, run, id](MatchOutcome outcome) {
                if (outcome.error) {
                    // In an episode run only the chosen file's failure is told.
                    if (run->isFilm || id == run->chosen) {
                        setLookupProblem(matchBanner(outcome.error));
                    }
                } else {
                    bool stored = false;
                    modifyItem(id, [&](QueuedFileItem& item) {
                        if (isBusy(item)) {
                            return;
                        }
                        item.matchStatus = outcome.result->status;
                        item.metadata = std::move(outcome.result->metadata);
                        item.artworkCandidates = std::move(outcome.result->artworkCandidates);
                        stored = true;
                    });
                    if (stored && !run->isFilm) {
                        inheritSharedArtworkChoices(id);
                    }
                }
                matchNextFile(run);
            });
        return;
    }
    endMatchRun(run);
}

// An extra takes the chosen film as its parent: the film's data replace even
// hand-edited values; its pictures and candidates stay.
void TessaryModel::matchExtraParentFilm(const std::shared_ptr<MatchRun>& run, const UUID& id) {
    work_->run(
        *waiting_, {},
        [client = tmdbClient_.get(), filmID = run->tmdbID, language = settings_->metadataLanguage()](
            std::stop_token stop) {
            ParentFilm parent;
            try {
                parent.movie = client->fetchMovie(filmID, language, false, stop);
            } catch (const std::exception&) {
                return parent;
            }
            if (parent.movie->belongsToCollection) {
                try {
                    parent.collection =
                        client->fetchCollection(parent.movie->belongsToCollection->id, language, false, stop);
                } catch (const std::exception&) {
                }
            }
            return parent;
        },
        [this, run, id](const ParentFilm& parent) {
            if (parent.movie) {
                modifyItem(id, [&](QueuedFileItem& item) {
                    if (isBusy(item)) {
                        return;
                    }
                    TMDBMetadataMapper::applyExtraParentFilm(*parent.movie, parent.collection, item.metadata, {});
                    if (const auto* extra = item.metadata.kind.asExtra()) {
                        const auto released = parent.movie->releaseDate
                                                  ? PartialDate::fromISOString(*parent.movie->releaseDate)
                                                  : std::nullopt;
                        item.matchStatus = MatchStatus::extra(ExtraMatchInfo{
                            .parentTitle = parent.movie->title,
                            .parentYear = released ? std::optional(released->year) : std::nullopt,
                            .parentTMDBID = parent.movie->id,
                            .category = extra->category,
                        });
                    }
                });
            }
            matchNextFile(run);
        },
        // The extra keeps what it had, as when the film could not be fetched; the run goes on.
        [this, run](const JobFailure& failure) {
            jobFailed(failure);
            matchNextFile(run);
        });
}

void TessaryModel::endMatchRun(const std::shared_ptr<MatchRun>& run) {
    refreshCacheSizeThen([this, run] {
        setLookingUp(false);
        if (run->done) {
            run->done();
        }
    });
}

} // namespace tessary
