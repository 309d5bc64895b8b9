/*
 * Loads candidate lists, thumbnails and full pictures for one queued file, and passes the chosen
 * picture on to be applied or cropped. Slow work goes to the model, and its callbacks check a
 * QPointer before they touch the picker, which may be gone by then. Each list load carries a
 * generation number that decides whether its end may settle the selection and the spinner.
 * Downloads and local files meet in route, which either applies the picture or keeps it in
 * pendingCrop_ until takeCrop.
 */
#include "widgets/picker/ArtworkPickerController.hpp"

#include "widgets/thumbnails/Thumbnails.hpp"

#include "model/TessaryModel.hpp"

#include "Artwork/ArtworkProcessor.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBMetadataMapper.hpp"

#include <QPointer>

#include <algorithm>

namespace tessary {

namespace Sheet = ArtworkPickerSheet;

namespace {

// The thumbnails are TMDB's 342-pixel rendition; decoding never enlarges them.
constexpr int thumbnailDecodeLimit = 600;

} // namespace

// The tabs are built from item_ after the argument was moved into it, which works because item_ is
// declared before tabs_. Without a preloaded state or an initial id the first tab is used, so the
// tab list must not be empty.
ArtworkPickerController::ArtworkPickerController(TessaryModel& model, QueuedFileItem item,
                                                 std::optional<std::string> initialTabID,
                                                 std::optional<PreloadedState> preloaded, QObject* parent)
    : QObject(parent), model_(model), item_(std::move(item)), tabs_(Sheet::tabsFor(item_)) {
    if (preloaded) {
        preloaded_ = true;
        activeTabID_ = std::move(preloaded->activeTabID);
        candidatesByTab_ = std::move(preloaded->candidatesByTab);
        selected_ = std::move(preloaded->selectedCandidateID);
        thumbnails_ = std::move(preloaded->thumbnails);
    } else {
        activeTabID_ = initialTabID ? std::move(*initialTabID) : tabs_.front().id;
    }
}

// Tokens already handed out share the stop state and see this request even after stop_ itself is
// destroyed.
ArtworkPickerController::~ArtworkPickerController() { stop_.request_stop(); }

// This is final: a stop source cannot be reset, so applySelectedCandidate, useLocalImage and
// takeCrop do nothing from here on.
void ArtworkPickerController::stop() { stop_.request_stop(); }

const Sheet::SlotTab& ArtworkPickerController::activeTab() const { return Sheet::tabOrFirst(tabs_, activeTabID_); }

// A tab without a list gets a shared empty one, so the reference stays valid. A stored list keeps
// its address while other tabs load, but finishLoad replaces its contents.
const std::vector<ArtworkCandidate>& ArtworkPickerController::candidates(const std::string& tabID) const {
    static const std::vector<ArtworkCandidate> none;
    const auto found = candidatesByTab_.find(tabID);
    return found == candidatesByTab_.end() ? none : found->second;
}

// Goes through activeTab because activeTabID_ may name no tab, in which case the first tab's list
// is the right one.
const std::vector<ArtworkCandidate>& ArtworkPickerController::activeCandidates() const {
    return candidates(activeTab().id);
}

// Null until the picture has loaded. Later insertions into the map do not move the image.
const QImage* ArtworkPickerController::thumbnail(const std::string& candidateID) const {
    const auto found = thumbnails_.find(candidateID);
    return found == thumbnails_.end() ? nullptr : &found->second;
}

bool ArtworkPickerController::isLoading() const { return pendingLoads_.contains(activeTab().id); }

void ArtworkPickerController::start() {
    if (!preloaded_) {
        loadCandidates(activeTab());
    }
}

// Choosing the current tab again also returns to the first candidate and reloads. The first signal
// shows the list already held; a tab with none has no selection until its load ends.
void ArtworkPickerController::chooseTab(const std::string& tabID) {
    activeTabID_ = tabID;
    const auto& list = candidates(tabID);
    selected_ = list.empty() ? std::nullopt : std::optional(list.front().id);
    emit changed();
    if (!preloaded_) {
        loadCandidates(Sheet::tabOrFirst(tabs_, tabID));
    }
}

// The id is not checked against any list here; applySelectedCandidate does that before it
// downloads.
void ArtworkPickerController::select(const std::string& candidateID) {
    if (selected_ != candidateID) {
        selected_ = candidateID;
        emit changed();
    }
}

void ArtworkPickerController::loadCandidates(const Sheet::SlotTab& tab) {
    const auto generation = nextGeneration_++;
    // Replaces an older load's number for this tab. If load 1 is still running when load 3 starts
    // for the same tab, the end of load 1 no longer matches and the spinner stays until load 3
    // ends.
    pendingLoads_[tab.id] = generation;
    errorMessage_.reset();
    emit changed();

    // The settings are read here, before the work is handed over, and not on the worker.
    Sheet::CandidateSource source{.metadata = item_.metadata,
                                  .stored = item_.artworkCandidates,
                                  .language = model_.settings().metadataLanguage()};
    auto& client = model_.tmdbClient();
    // Either the picker closing or the model going ends the requests.
    model_.runWindowWork(
        stop_.get_token(),
        [&client, tab, source = std::move(source), &helpers = model_.waitingLane()](std::stop_token stop) {
            return Sheet::loadCandidates(client, tab, source, helpers, stop);
        },
        [picker = QPointer(this), tabID = tab.id, generation](Sheet::LoadedCandidates loaded) {
            if (picker) {
                picker->finishLoad(tabID, generation, std::move(loaded));
            }
        },
        // A load that threw ends as one whose request failed: the tab keeps
        // what it showed, and says why nothing came (a stopped one says nothing).
        [picker = QPointer(this), tabID = tab.id, generation](const JobFailure& failure) {
            if (picker) {
                // finishLoad replaces the tab's list, so the current one is passed back in to
                // survive. For a tab that had none this stores an empty list, and hasList becomes
                // true.
                picker->finishLoad(tabID, generation,
                                   {.candidates = picker->candidates(tabID),
                                    .errorMessage = failure ? std::optional(failure->sentence) : std::nullopt});
            }
        });
}

// A load that is no longer the newest for its tab stores its list but leaves the pending entry,
// the selection and the message to the newer one.
void ArtworkPickerController::finishLoad(const std::string& tabID, std::uint64_t generation,
                                         Sheet::LoadedCandidates loaded) {
    candidatesByTab_[tabID] = std::move(loaded.candidates);
    const auto pending = pendingLoads_.find(tabID);
    const bool newest = pending != pendingLoads_.end() && pending->second == generation;
    if (newest) {
        pendingLoads_.erase(pending);
        // The user may have changed tabs since the load began; its selection and message would
        // then belong to a tab that is not shown.
        if (activeTab().id == tabID) {
            selected_ = Sheet::selectionAfterLoad(selected_, candidatesByTab_[tabID]);
            // A load that succeeds leaves the message as it is, so one set by another operation in
            // the meantime is kept.
            if (loaded.errorMessage) {
                errorMessage_ = std::move(loaded.errorMessage);
            }
        }
    }
    // Also sent for an outdated load, since its list may be the one on screen.
    emit changed();
}

// Called from painting, so it may run many times for one card; a picture that is held or on its
// way ends the call at once.
void ArtworkPickerController::loadThumbnail(const ArtworkCandidate& candidate) {
    if (thumbnails_.contains(candidate.id) || thumbnailsInFlight_.contains(candidate.id)) {
        return;
    }
    auto path = TMDBMetadataMapper::tmdbFilePath(candidate.imageURL);
    if (!path) {
        return;
    }
    // Entered before the work starts, so repaints in the meantime send no second request. A
    // failure removes the id again, and a later paint may then retry.
    thumbnailsInFlight_.insert(candidate.id);
    auto& client = model_.tmdbClient();
    model_.runWindowWork(
        stop_.get_token(),
        [&client, path = std::move(*path)](std::stop_token stop) -> std::optional<QImage> {
            // Caught on the worker so that a failed fetch or decode arrives as an empty result and
            // not as a job failure.
            try {
                const auto bytes = client.fetchImage(path, "w342", stop);
                return Thumbnails::decode(bytes, thumbnailDecodeLimit);
            } catch (const std::exception&) {
                return std::nullopt; // the placeholder stays
            }
        },
        [guard = QPointer(this), id = candidate.id](std::optional<QImage> image) {
            ArtworkPickerController* const picker = guard;
            if (!picker) {
                return;
            }
            picker->thumbnailsInFlight_.erase(id);
            if (image) {
                picker->thumbnails_[id] = std::move(*image);
                // A signal of its own that names the candidate, so that one card can be repainted
                // without refreshing the rest.
                emit picker->thumbnailLoaded(QString::fromStdString(id));
            }
        },
        // The placeholder stays, as for a picture that could not be fetched.
        [guard = QPointer(this), id = candidate.id](const JobFailure&) {
            if (guard) {
                guard->thumbnailsInFlight_.erase(id);
            }
        });
}

// One download at a time: applying_ is set before the work starts and cleared in both callbacks.
void ArtworkPickerController::applySelectedCandidate() {
    if (!selected_ || applying_ || stop_.stop_requested()) {
        return;
    }
    const auto& list = activeCandidates();
    // The selection may hold an id that the active list does not contain, and there is then
    // nothing to download.
    const auto found = std::ranges::find(list, *selected_, &ArtworkCandidate::id);
    if (found == list.end()) {
        return;
    }
    applying_ = true;
    emit changed();
    auto& matcher = model_.tmdbMatcher();
    model_.runWindowWork(
        stop_.get_token(),
        [&matcher, candidate = *found](std::stop_token stop) { return matcher.downloadArtworkAsset(candidate, stop); },
        [guard = QPointer(this), target = PickerRouting::targetOf(activeTab())](std::optional<ArtworkAsset> asset) {
            ArtworkPickerController* const picker = guard;
            // A closed picker applies nothing that arrives later.
            if (!picker || picker->stop_.stop_requested()) {
                return;
            }
            picker->applying_ = false;
            if (!asset) {
                picker->errorMessage_ = PickerRouting::downloadFailedMessage;
                emit picker->changed();
                return;
            }
            picker->model_.refreshCacheSize();
            // Sent before route, because route may emit applied, which closes the picker. Nothing
            // touches the picker after route.
            emit picker->changed();
            picker->route(std::move(*asset), target);
        },
        // Only the picker's closing stops it, and a closed picker applies nothing.
        [guard = QPointer(this)](const JobFailure& failure) {
            ArtworkPickerController* const picker = guard;
            if (!picker || picker->stop_.stop_requested()) {
                return;
            }
            picker->applying_ = false;
            if (failure) picker->errorMessage_ = failure->sentence;
            emit picker->changed();
        });
}

void ArtworkPickerController::useLocalImage(const std::filesystem::path& file, LocalSource source) {
    if (stop_.stop_requested()) {
        return;
    }
    // Decided from the name alone, so an unsupported file is refused without being read.
    if (!PickerRouting::hasImageExtension(file)) {
        errorMessage_ = PickerRouting::unsupportedFileMessage(file);
        emit changed();
        return;
    }
    // Started without the picker's stop token, so the read runs to its end, and the callback
    // checks for a closed picker itself.
    model_.runWindowWork(
        [file](std::stop_token) -> std::optional<ArtworkAsset> {
            auto asset = ArtworkAsset::loaded(file);
            // Bytes that read but do not decode are no picture: embedding them
            // would write a broken cover and sidecar.
            if (!asset || !asset->width || !asset->height || !ArtworkProcessor::normalised(asset->data)) {
                return std::nullopt;
            }
            return asset;
        },
        [guard = QPointer(this), file, source,
         target = PickerRouting::targetOf(activeTab())](std::optional<ArtworkAsset> asset) {
            ArtworkPickerController* const picker = guard;
            if (!picker || picker->stop_.stop_requested()) {
                return;
            }
            if (!asset) {
                picker->errorMessage_ = PickerRouting::readFailedMessage(file);
                emit picker->changed();
                return;
            }
            // A dropped picture clears an earlier message before it is routed; a chosen one leaves
            // the message in place.
            if (source == LocalSource::dropped) {
                picker->errorMessage_.reset();
                emit picker->changed();
            }
            picker->route(std::move(*asset), target);
        });
}

// The result holds either Apply or PendingCropArtwork, and the std::get below throws for anything
// else, so a new kind of result needs its own branch before it.
void ArtworkPickerController::route(ArtworkAsset asset, const PickerRouting::Target& target) {
    auto routed = PickerRouting::route(std::move(asset), target);
    if (auto* apply = std::get_if<PickerRouting::Apply>(&routed)) {
        model_.applyArtworkAsset(apply->asset, apply->scope, item_.id);
        emit applied();
        return;
    }
    // Stored before the signal, so that whoever answers cropRequested finds it in pendingCrop. A
    // picture already waiting is replaced.
    pendingCrop_ = std::get<PendingCropArtwork>(std::move(routed));
    emit cropRequested();
}

// Works once per waiting picture: a second call, or one after clearPendingCrop, finds nothing and
// returns.
void ArtworkPickerController::takeCrop(const ArtworkAsset& cropped) {
    if (!pendingCrop_ || stop_.stop_requested()) {
        return;
    }
    // The scope is copied out because the reset destroys the object that holds it. For the same
    // reason the cropped asset must not refer into pendingCrop.
    const auto scope = pendingCrop_->scope;
    pendingCrop_.reset();
    model_.applyArtworkAsset(cropped, scope, item_.id);
    emit applied();
}

// A crop result has to reach takeCrop before this call, otherwise it is dropped.
void ArtworkPickerController::clearPendingCrop() { pendingCrop_.reset(); }

} // namespace tessary
