// TMDB lookups of queued files: one batch on a worker, its results stored by file id.
#include "model/TessaryModel.hpp"

#include "Platform/Error.hpp"
#include "TMDB/TMDBError.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <map>

namespace tessary {

namespace {

bool takesPart(QueuedFileStatus status) {
    return status == QueuedFileStatus::ready || status == QueuedFileStatus::finished ||
           status == QueuedFileStatus::failed;
}

// What a batch ended with, carried back from the worker.
struct BatchOutcome {
    std::vector<LookupFileResult> results;
    std::exception_ptr error;
};

LookupBannerProblem banner(std::string message, bool showOpenSourcesButton) {
    return LookupBannerProblem{
        .id = UUID::random(), .message = std::move(message), .showOpenSourcesButton = showOpenSourcesButton};
}

// The banner of a failed batch; none for a stop, in whichever form it came.
std::optional<LookupBannerProblem> batchBanner(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TMDBError& failure) {
        switch (failure.kind()) {
        case TMDBError::Kind::cancelled:
            return std::nullopt;
        case TMDBError::Kind::noKeyConfigured:
            return banner(failure.errorDescription(), true);
        case TMDBError::Kind::unauthorized:
            return banner(failure.errorDescription(), failure.isBuiltInKey());
        case TMDBError::Kind::notFound:
        case TMDBError::Kind::serverError:
        case TMDBError::Kind::invalidResponse:
        case TMDBError::Kind::invalidKeyFormat:
        case TMDBError::Kind::rateLimited:
        case TMDBError::Kind::offline:
            return banner(failure.errorDescription(), false);
        }
    } catch (const std::exception& failure) {
        if (TMDBClient::isCancellation(failure)) {
            return std::nullopt;
        }
    } catch (...) {
    }
    return banner(TMDBError::offline().errorDescription(), false);
}

} // namespace

LookupFileInput TessaryModel::lookupInput(const QueuedFileItem& item, const PlexNameParser::SavedFileMetadata* saved) {
    return LookupFileInput{
        .id = item.id,
        .url = item.url,
        .metadata = item.metadata,
        .existingMKV = item.parsedMKV.shared(),
        .editedFields = item.editedFields,
        .editedArtworkSlots = item.editedArtworkSlots,
        .savedFields = saved ? saved->fields : std::set<MetadataFieldKey>{},
        .savedArtworkSlots = saved ? saved->artworkSlots : std::set<ArtworkSlotKind>{},
    };
}

void TessaryModel::performLookup(const std::vector<UUID>& ids, bool bypassCache, bool fetchArtwork,
                                 std::map<UUID, PlexNameParser::SavedFileMetadata> preserveSaved, std::stop_source stop,
                                 std::function<void()> done) {
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    if (!canLookUp()) {
        setLookupProblem(banner(TMDBError::noKeyConfigured().errorDescription(), true));
        finish();
        return;
    }
    const std::set<UUID> asked(ids.begin(), ids.end());
    std::vector<LookupFileInput> inputs;
    for (const auto& item : items_) {
        if (asked.contains(item.id) && takesPart(item.status)) {
            const auto saved = preserveSaved.find(item.id);
            inputs.push_back(lookupInput(item, saved == preserveSaved.end() ? nullptr : &saved->second));
        }
    }
    if (inputs.empty()) {
        finish();
        return;
    }
    setLookingUp(true);
    setLookupProblem(std::nullopt);
    std::vector<UUID> joining;
    joining.reserve(inputs.size());
    for (const auto& input : inputs) {
        joining.push_back(input.id);
    }
    // Extras keep the status they had until their result arrives.
    const std::uint64_t run = ++lookupRunCount_;
    queue_->changeEach([&](QueuedFileItem& item) {
        if (!asked.contains(item.id) || !takesPart(item.status) || item.metadata.kind.isExtra()) return false;
        item.matchStatus = MatchStatus::lookingUp();
        lookupClaims_.insert_or_assign(item.id, run);
        return true;
    });
    // The run's stop or the model going away stops it.
    work_->run(
        *waiting_, stop.get_token(),
        [engine = lookupEngine_, inputs = std::move(inputs), language = settings_->metadataLanguage(),
         country = settings_->ratingCountry(), fetchArtwork, bypassCache](std::stop_token jobStop) mutable {
            BatchOutcome outcome;
            try {
                outcome.results = engine->lookupBatch(inputs, language, country, fetchArtwork, bypassCache, jobStop);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        },
        [this, joining = std::move(joining), run, finish](BatchOutcome outcome) {
            // The files this run still holds; a later run that claimed one of
            // them is still looking it up.
            std::set<UUID> claimed;
            for (const auto& id : joining) {
                if (const auto claim = lookupClaims_.find(id); claim != lookupClaims_.end() && claim->second == run) {
                    claimed.insert(id);
                    lookupClaims_.erase(claim);
                }
            }
            if (outcome.error) {
                // Nothing of a failed batch is applied.
                queue_->changeEach([&](QueuedFileItem& item) {
                    if (!item.matchStatus.isLookingUp() || !claimed.contains(item.id)) return false;
                    item.matchStatus = MatchStatus::notLookedUp();
                    return true;
                });
                setLookupProblem(batchBanner(outcome.error));
                setLookingUp(false);
                finish();
                return;
            }
            std::vector<std::size_t> rows;
            rows.reserve(outcome.results.size());
            for (auto& result : outcome.results) {
                // A file removed meanwhile gets nothing.
                if (const auto row = queue_->rowOf(result.id)) {
                    QueuedFileItem& item = items_[*row];
                    item.matchStatus = result.status;
                    item.metadata = std::move(result.metadata);
                    item.artworkCandidates = std::move(result.artworkCandidates);
                    rows.push_back(*row);
                }
            }
            queue_->changed(std::move(rows));
            // Only once every result is in, so that each file sees its peers' new data.
            for (const auto& result : outcome.results) {
                inheritSharedArtworkChoices(result.id);
            }
            refreshCacheSizeThen([this, finish] {
                setLookingUp(false);
                finish();
            });
        });
}

void TessaryModel::lookUpSelectedOrAll() {
    std::vector<UUID> ids;
    for (const auto& item : items_) {
        if (item.status == QueuedFileStatus::ready || item.status == QueuedFileStatus::finished) {
            ids.push_back(item.id);
        }
    }
    if (ids.empty()) {
        return;
    }
    if (lookupStop_) {
        lookupStop_->request_stop();
    }
    lookupStop_.emplace();
    performLookup(ids, false, true, {}, *lookupStop_);
}

void TessaryModel::refreshLookup(const UUID& id) {
    if (lookupStop_) {
        lookupStop_->request_stop();
    }
    lookupStop_.emplace();
    performLookup({id}, true, true, {}, *lookupStop_);
}

void TessaryModel::refreshCacheSizeThen(std::function<void()> next) {
    TMDBClient* client = tmdbClient_.get();
    work_->run(
        *waiting_, {}, [client](std::stop_token) { return client->cacheSizeBytes(); },
        [this, next](std::uint64_t size) {
            setCacheSizeBytes(size);
            next();
        },
        // The size stays as it was; what waited for it goes on.
        [this, next](const JobFailure& failure) {
            jobFailed(failure);
            next();
        });
}

} // namespace tessary
