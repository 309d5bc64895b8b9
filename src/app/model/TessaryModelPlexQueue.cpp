// The Plex picture-send queue: each saved file's picture, or its film's
// refresh, on every configured server that holds it, one file at a time.
#include "model/TessaryModel.hpp"

#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexPictureSender.hpp"

#include <algorithm>

namespace tessary {

namespace {

// The file that was written, else the file as added.
std::filesystem::path plexLocation(const QueuedFileItem& item) { return item.outputURL.value_or(item.url); }

} // namespace

// One run of the queue. Its run id tells whether the queue's registration is
// still its own; its stop reaches the send it is running.
struct TessaryModel::PlexDrain {
    UUID runID = UUID::random();
    std::stop_source stop;
};

// What one send needs off the main thread, taken when it starts.
struct TessaryModel::PlexSendJob {
    UUID id;
    MediaMetadata metadata;
    std::filesystem::path location;
    std::vector<PlexServerConfig> servers;
    bool writeSidecarArtwork = false;
    bool squareFromBackdrop = false;
    FilmSidecarNaming naming = FilmSidecarNaming::folder;
    std::vector<std::chrono::milliseconds> retryDelays;
};

bool TessaryModel::canSendToPlex(const QueuedFileItem& item) const {
    // A film needs no picture: Plex is asked to refresh it.
    if (!item.metadata.kind.isFilm() && !PlexPictureSender::source(item.metadata)) {
        return false;
    }
    return !PlexPictureSender::serversHolding(plexLocation(item), settings_->plexServers()).empty();
}

void TessaryModel::queuePictureForPlex(const UUID& id) {
    const QueuedFileItem* found = queue_->find(id);
    if (found == nullptr || !canSendToPlex(*found)) {
        return;
    }
    plexPending_.push_back(id);
    if (!plexSendQueue_) {
        startPlexDrain();
    }
    publishPlexSendCounts();
}

// The drain starts from the event loop, so ids queued in the same turn join it;
// a model that is gone by then runs nothing.
void TessaryModel::startPlexDrain() {
    auto drain = std::make_shared<PlexDrain>();
    plexSendQueue_ = drain;
    plexSendQueueID_ = drain->runID;
    QMetaObject::invokeMethod(this, [this, drain] { drainPlexSendQueue(drain); }, Qt::QueuedConnection);
}

// Runs until the list is dry, one send at a time: each send calls it again when it ends.
void TessaryModel::drainPlexSendQueue(const std::shared_ptr<PlexDrain>& drain) {
    while (!plexPending_.empty()) {
        // A stopped drain has been cancelled, which emptied the list then: ids
        // there now were queued since and belong to the drain started for them.
        if (drain->stop.stop_requested()) {
            break;
        }
        const UUID id = plexPending_.front();
        plexPending_.pop_front();
        publishPlexSendCounts();
        if (startPlexSend(id, drain->stop.get_token(), [this, drain] { drainPlexSendQueue(drain); }, true)) {
            return;
        }
    }
    if (plexSendQueueID_ == drain->runID) {
        plexSendQueue_.reset();
        plexSendQueueID_.reset();
    }
    publishPlexSendCounts();
}

void TessaryModel::sendPictureToPlex(const UUID& id) { (void)startPlexSend(id, {}, {}, false); }

bool TessaryModel::startPlexSend(const UUID& id, std::stop_token stop, std::function<void()> done, bool fromQueue) {
    if (stop.stop_requested()) {
        return false;
    }
    const QueuedFileItem* found = queue_->find(id);
    if (found == nullptr || !canSendToPlex(*found)) {
        return false;
    }
    ++plexInFlight_;
    publishPlexSendCounts();
    PlexSendJob job{
        .id = id,
        .metadata = found->metadata,
        .location = plexLocation(*found),
        .servers = settings_->plexServers(),
        .writeSidecarArtwork = settings_->writeSidecarArtwork(),
        .squareFromBackdrop = settings_->writeOptionalFolderAndSquareArt(),
        .naming = settings_->nameFilmSidecarsAfterVideo() ? FilmSidecarNaming::video : FilmSidecarNaming::folder,
        .retryDelays = plexRetryDelays_,
    };
    // Tokens, the film's folder or the picture, and the requests: all block.
    auto work = [this, job = std::move(job), transport = plexTransport_](
                    std::stop_token jobStop) -> std::optional<std::vector<PlexSendOutcome>> {
        std::map<std::string, std::string> tokens;
        for (const auto& server : job.servers) {
            if (auto token = plexToken(server.id)) {
                tokens.emplace(server.id, std::move(*token));
            }
        }
        const PlexPictureSender sender{
            .servers = job.servers,
            .token = [tokens](std::string_view serverID) -> std::optional<std::string> {
                const auto token = tokens.find(std::string(serverID));
                return token != tokens.end() ? std::optional(token->second) : std::nullopt;
            },
            .transport = transport,
            .retryDelays = job.retryDelays,
        };
        const auto markSending = [this, id = job.id] {
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    modifyItem(id, [](QueuedFileItem& item) { item.plexStatus = PlexPictureStatus::sending(); });
                },
                Qt::QueuedConnection);
        };
        if (job.metadata.kind.isFilm()) {
            std::vector<std::string> fields;
            if (job.writeSidecarArtwork) {
                const bool squareWritten = PlexPictureSender::writesFolderPictures(
                    job.location, job.metadata, job.naming, LocalFileAccessGateway{});
                fields = PlexPictureSender::filmFields(job.metadata, job.squareFromBackdrop, squareWritten);
            }
            markSending();
            return sender.refreshFilm(job.location, job.metadata, fields, jobStop);
        }
        const auto picture = PlexPictureSender::picture(job.metadata);
        if (!picture) {
            // Nothing to send: the file's status stays as it was.
            return std::nullopt;
        }
        markSending();
        return sender.send(*picture, job.location, job.metadata, jobStop);
    };
    auto apply = [this, id, done = std::move(done)](std::optional<std::vector<PlexSendOutcome>> outcomes) {
        if (outcomes) {
            modifyItem(id, [&](QueuedFileItem& item) {
                item.plexStatus = PlexPictureStatus::done(std::move(*outcomes));
            });
        }
        plexInFlight_ = std::max<std::int64_t>(plexInFlight_ - 1, 0);
        publishPlexSendCounts();
        if (done) {
            done();
        }
    };
    // A send that threw ends as one with nothing sent, after its sentence is
    // shown (a stopped one's shows nothing): the queue goes on.
    auto failed = [this, apply](const JobFailure& failure) mutable {
        jobFailed(failure);
        apply(std::nullopt);
    };
    // The queue's sends one after another, on the waiting lane as every other; the queue's stop ends the one running.
    work_->run(fromQueue ? static_cast<WorkLane&>(*plexSends_) : *waiting_, std::move(stop), std::move(work),
               std::move(apply), std::move(failed));
    return true;
}

// A running send is stopped, not dropped: it ends quickly and its outcomes are kept.
void TessaryModel::cancelPendingPlexSends() {
    plexPending_.clear();
    if (plexSendQueue_) {
        plexSendQueue_->stop.request_stop();
    }
    plexSendQueue_.reset();
    plexSendQueueID_.reset();
    publishPlexSendCounts();
    // Copied first: a window may remove its entry while it stops.
    std::vector<std::function<void()>> actions;
    for (const auto& [id, action] : plexWindowSends_) {
        actions.push_back(action);
    }
    for (const auto& action : actions) {
        if (action) {
            action();
        }
    }
}

void TessaryModel::addPlexWindowSend(const UUID& id, std::function<void()> stop) {
    plexWindowSends_[id] = std::move(stop);
    publishPlexSendCounts();
}

void TessaryModel::removePlexWindowSend(const UUID& id) {
    plexWindowSends_.erase(id);
    publishPlexSendCounts();
}

void TessaryModel::publishPlexSendCounts() {
    setPlexSendCounts(plexPending_.size(), plexInFlight_, plexWindowSends_.size());
}

} // namespace tessary
