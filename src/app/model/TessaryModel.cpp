/*
 * Builds the model's worker pools, settings and services, starts the work that can wait for the
 * event loop, and ends the jobs before the services they use. Jobs run through work_ on a pool,
 * and their results come back into setters, which store a value and signal the change. Changes of
 * the batch's progress and texts are thinned by a limiter and a timer, while its start and stop
 * are told at once. Several services refer to one another by plain reference or pointer, so the
 * order they are made in matters.
 */
#include "model/TessaryModel.hpp"

#include "model/FileIntake.hpp"
#include "model/MainThreadSlices.hpp"
#include "model/MountWatcher.hpp"

#include "Credentials/KeychainKeyStore.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Network/CurlTransport.hpp"
#include "Platform/Cores.hpp"

#include <QStandardPaths>
#include <QString>
#include <QTimer>

#include <utility>

namespace tessary {

namespace {

// With ~/.config as the location this gives ~/.config/Tessary, and the settings file becomes
// ~/.config/Tessary/Tessary.conf. A folder given in the setup is used as it stands, with no
// Tessary added.
std::filesystem::path xdgFolder(QStandardPaths::StandardLocation location) {
    return std::filesystem::path(QStandardPaths::writableLocation(location).toStdString()) / "Tessary";
}

// Stores the value and tells whether it changed.
template <class T> bool assignChanged(T& field, T value) {
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

// The steps depend on one another: pools, then settings and the built-in key, then the services
// that read both, then the owners of background work. Whatever the setup leaves out gets its live
// default here.
TessaryModel::TessaryModel(TessaryModelSetup setup, QObject* parent)
    : QObject(parent), queue_(std::make_unique<FileQueue>()), items_(queue_->storage()) {
    // The pools first: the services' set-up hands work to them. The computing
    // lane leaves the main thread a core.
    const std::size_t cores = Cores::usable();
    const std::size_t computing = setup.computingLaneWidth.value_or(Cores::helperThreads(cores, cores));
    computing_ = std::make_shared<WorkPool>("tessary-compute", computing);
    waiting_ = std::make_shared<WorkPool>("tessary-wait", setup.waitingLaneWidth.value_or(waitingLaneWidth));
    plexKeyring_ = std::make_unique<SerialQueue>(waiting_);
    plexSends_ = std::make_unique<SerialQueue>(waiting_);
    castPhotos_ = std::make_unique<SerialQueue>(waiting_);
    // From here on releaseOffMainThread posts to the computing pool. The lane keeps only a weak
    // pointer, so it does not hold the pool alive.
    releases_.emplace(computing_);
    connect(queue_.get(), &FileQueue::queueChanged, this, &TessaryModel::itemsChanged);
    const auto config = setup.configDirectory.value_or(xdgFolder(QStandardPaths::GenericConfigLocation));
    store_ = std::make_unique<QSettings>(QString::fromStdString((config / "Tessary.conf").string()),
                                         QSettings::IniFormat);
    // Made over *store_, so store_ has to exist first.
    settings_ = std::make_unique<TessarySettings>(*store_, setup.systemLocale.value_or(SystemLocale::current()));
    connect(settings_.get(), &TessarySettings::changed, this, &TessaryModel::settingsChanged);
    keyStore_ = setup.tmdbKeyStore ? setup.tmdbKeyStore
                                   : std::make_shared<KeychainKeyStore>(std::string(KeychainKeyStore::defaultService),
                                                                        std::string(KeychainKeyStore::defaultAccount));
    // The setup holds an optional within an optional: leaving it out and setting it to none both
    // end as no built-in key.
    builtInKey_ = setup.builtInKey.value_or(std::nullopt);
    // Must follow settings_ and builtInKey_, which startupKey reads, and come before intake_,
    // which takes the decodedMemoryBound_ set in there.
    buildServices(setup);
    readPlexTokens(setup);
    mountWatcher_ = std::make_unique<MountWatcher>(nullptr, setup.mountTable);
    work_ = std::make_unique<BackgroundWork>(*this, [this](const JobFailure& failure) { jobFailed(failure); });
    intake_ = std::make_unique<FileIntake>(*this, setup.intakePace, decodedMemoryBound_);
    noticeInterval_ = setup.noticeInterval;
    batchNotices_ = IntervalLimiter(noticeInterval_);
    // A child of the model, so Qt frees it with the model.
    batchNoticeTimer_ = new QTimer(this);
    batchNoticeTimer_->setSingleShot(true);
    // Qt's default coarse timer may be off by about 5% of the interval.
    batchNoticeTimer_->setTimerType(Qt::PreciseTimer);
    connect(batchNoticeTimer_, &QTimer::timeout, this, &TessaryModel::tellBatchChanged);
    // Each run of the step asks for at most one next file and then reports itself finished. The
    // batch may have gone by the time the step runs, hence the check; the local shared pointer
    // keeps it alive through the call.
    batchStart_ = new MainThreadSlices(std::chrono::nanoseconds::zero(),
                                       {.step =
                                            [this] {
                                                if (const std::shared_ptr<SavingBatch> batch = savingBatch_) {
                                                    nextSavingFile(batch);
                                                }
                                                return SliceStep::finished;
                                            }},
                                       this);
    // With the preference on, the first window asks at once whether the own key
    // is usable: its read starts now, beside the window's making.
    if (settings_->useOwnTMDBKey()) {
        beginStoredKeyRead();
    }
    // The rest waits for the event loop, which runs once the first window is shown.
    QTimer::singleShot(0, this, &TessaryModel::startStartupWork);
}

TessaryModel::~TessaryModel() {
    // The jobs first: they use the services below. Each owner stops its own
    // and waits for those running; then the pools end the jobs of the windows'
    // owners (which go after the model, as its children) and their threads.
    intake_.reset();
    work_.reset();
    computing_->close();
    waiting_->close();
}

// Work that has not begun counts too: two running jobs, start-up work still pending, an idle
// intake and a batch notice held back make 4. Reads work_ and intake_ without a check, so it must
// not be called before the constructor has made them or after the destructor has reset them.
std::size_t TessaryModel::runningWorkCount() const noexcept {
    return work_->runningCount() + (startupWorkPending_ ? 1 : 0) + intake_->runningCount() +
           (batchNoticeWaiting() ? 1 : 0);
}

void TessaryModel::addURLs(const std::vector<std::filesystem::path>& urls, std::function<void()> appended) {
    intake_->add(urls, std::move(appended));
}

std::size_t TessaryModel::addDiscoveredMKVs(std::vector<std::filesystem::path> urls) {
    return intake_->addNow(std::move(urls));
}

// Goes from the bottom up: the client is made over the transport, cache and rate limiter, the
// matcher over the client, and the live engine and saving calls over the matcher. Moving one above
// what it refers to would dereference a null pointer. A substitute in the setup takes the place of
// the live object.
void TessaryModel::buildServices(TessaryModelSetup& setup) {
    const auto data = setup.dataDirectory.value_or(xdgFolder(QStandardPaths::GenericDataLocation));
    journalDirectory_ = data / "Journal";
    // The system's volumes live as long as the program; they are not ours to free.
    volumes_ = setup.volumes ? setup.volumes
                             : std::shared_ptr<const VolumeRoot>(&VolumeRoot::system(), [](const VolumeRoot*) {});
    taggingService_ =
        std::make_unique<TaggingService>(journalDirectory_, std::make_shared<const LocalFileAccessGateway>());
    transport_ = setup.transport ? setup.transport : std::make_shared<CurlTransport>();
    // Its folders are made by the start-up work on a worker: making them syncs the
    // disk, which the first window must not wait for.
    cache_ = std::make_unique<TMDBCache>(setup.cacheDirectory.value_or(TMDBCache::defaultBaseDirectory()),
                                         TMDBCache::defaultMaxImageBytes, TMDBCache::FolderPreparation::later);
    // The stored key comes later (beginStoredKeyRead): until then, the built-in key.
    const auto [key, isBuiltIn] = startupKey(std::nullopt);
    rateLimiter_ = std::make_unique<TMDBRateLimiter>(4, 20, 1.0);
    tmdbClient_ = std::make_unique<TMDBClient>(*transport_, *cache_, *rateLimiter_, key, isBuiltIn, true, 1.0,
                                               setup.tmdbOptions);
    tmdbMatcher_ = std::make_unique<TMDBMatcher>(*tmdbClient_);
    // The skip client's function holds its own share of the transport, so the transport lives as
    // long as that function does, whatever becomes of transport_.
    auto transport = transport_;
    SkipDBClient skipClient(cache_.get(), SkipDBClient::cacheTTL, setup.skipDBBaseURL,
                            [transport](const HTTPRequest& request, std::stop_token stop) {
                                return transport->send(request, stop);
                            });
    skipMarkerLookup_ = std::make_unique<SkipMarkerLookup>(std::move(skipClient));
    // The live runner keeps a plain pointer to *skipMarkerLookup_, so the lookup is made first and
    // must not be replaced while the runner is in use.
    skipLookupRunner_ = setup.skipLookupRunner ? setup.skipLookupRunner
                                               : std::make_shared<SkipMarkerLookupRunner>(*skipMarkerLookup_);
    decodedMemoryBound_ = setup.decodedMemoryBound;
    buildPlexServices(setup);
    lookupEngine_ = setup.lookupEngine ? setup.lookupEngine : std::make_shared<MatcherLookupEngine>(*tmdbMatcher_);
    savingServices_ = setup.savingServices
                          ? setup.savingServices
                          : std::make_shared<LiveSavingServices>(*taggingService_, *tmdbMatcher_);
}

// The personal key when the preference asks for it and it parses, else the
// built-in key, else a stored key that parses.
std::pair<std::optional<TMDBKey>, bool> TessaryModel::startupKey(const std::optional<TMDBKey>& stored) const {
    // The second value of the pair tells whether the key is the built-in one. With the preference
    // on but no stored key, this falls through to the built-in key.
    if (stored && settings_->useOwnTMDBKey()) {
        return {stored, false};
    }
    if (builtInKey_) {
        return {builtInKey_, true};
    }
    // With no built-in key, a stored one serves even when the preference is off. With neither, the
    // result is no key and false.
    return {stored, false};
}

// Reads the tokens on the calling thread, one store per server. The live store's account carries
// the server's id, so a server with the id abc is read from "Plex token abc".
void TessaryModel::readPlexTokens(const TessaryModelSetup& setup) {
    for (const auto& server : settings_->plexServers()) {
        std::unique_ptr<KeyStore> store =
            setup.plexTokenStore ? setup.plexTokenStore(server.id)
                                 : std::make_unique<KeychainKeyStore>(std::string(KeychainKeyStore::defaultService),
                                                                      "Plex token " + server.id);
        // A server with no store or no readable token still gets an entry, an empty draft.
        plexTokenDrafts_[server.id] = store ? store->readKey().value_or(std::string()) : std::string();
    }
}

// Runs once from the event loop. The pending flag is cleared first, since from here on the jobs
// count for themselves in runningWorkCount.
void TessaryModel::startStartupWork() {
    startupWorkPending_ = false;
    // With the preference on, the constructor has called this already, so beginStoredKeyRead has
    // to bear a second call.
    beginStoredKeyRead();
    recoverPendingJournals();
    // Recovery runs once at the start and again at each mount, so recoverPendingJournals has to
    // bear being repeated.
    connect(mountWatcher_.get(), &MountWatcher::mounted, this, [this](const QString&) { recoverPendingJournals(); });
    // The cache's folders are made here, off the first window's path, then measured.
    TMDBCache* cache = cache_.get();
    // The job takes plain pointers to the services, not shared ones. They stay valid because the
    // destructor resets work_, which waits for running jobs, before the services go.
    TMDBClient* client = tmdbClient_.get();
    work_->run(
        *waiting_,
        [cache, client](std::stop_token) {
            // The cache was made with its folders left for later, so they are prepared before the
            // size is measured.
            cache->prepareFolders();
            return client->cacheSizeBytes();
        },
        [this](std::uint64_t size) { setCacheSizeBytes(size); });
}

// While a batch is stopping, its current file is still named but its waiting files no longer
// count: with 3 waiting, the state says 0. A negative count is also given as 0. One non-zero Plex
// count of the three is enough to report sending.
BusyWorkState TessaryModel::busyWorkState() const {
    const bool waitingCounts = isWritingBatch_ && !isStoppingBatch_;
    return BusyWorkState{
        .isSaving = isWritingBatch_,
        .currentFileName = isWritingBatch_ ? batchCurrentFileName_ : std::nullopt,
        .waitingFileCount = waitingCounts ? std::max<std::int64_t>(batchWaitingCount_, 0) : 0,
        .isSendingToPlex = plexSendPendingCount_ > 0 || plexSendInFlightCount_ > 0 || plexWindowSendCount_ > 0,
    };
}

// Measures only; the folders are prepared by the start-up job.
void TessaryModel::refreshCacheSize() {
    TMDBClient* client = tmdbClient_.get();
    work_->run(*waiting_, [client](std::stop_token) { return client->cacheSizeBytes(); },
               [this](std::uint64_t size) { setCacheSizeBytes(size); });
}

// --- Setters: an equal value signals nothing.

void TessaryModel::setSettingsSelectedTab(SettingsTab tab) {
    if (assignChanged(settingsSelectedTab_, tab)) {
        emit settingsChanged();
    }
}
void TessaryModel::setChapterImportProblem(std::optional<std::string> problem) {
    if (assignChanged(chapterImportProblem_, std::move(problem))) {
        emit chapterImportProblemChanged();
    }
}
void TessaryModel::setItems(std::vector<QueuedFileItem> items) {
    queue_->assign(QueuedFiles(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())));
}
void TessaryModel::appendItems(std::vector<QueuedFileItem> items) {
    // Counted before the items join, so that the queue's listeners never meet them uncounted.
    // setItems does no such recount.
    for (QueuedFileItem& item : items) item.recountChapters();
    queue_->append(std::move(items));
}
bool TessaryModel::modifyItem(const UUID& id, const std::function<void(QueuedFileItem&)>& change) {
    return queue_->change(id, change);
}
// The records are not compared: each call signals, even with an equal list.
void TessaryModel::setFinished(std::vector<FinishedTagRecord> finished) {
    finished_ = std::move(finished);
    emit finishedChanged();
}
void TessaryModel::setSelectedID(std::optional<UUID> id) {
    if (assignChanged(selectedID_, id)) {
        emit selectionChanged();
    }
}
// Start and end are told at once, past the limiter, and so is a change of the stopping flag. That
// notice also covers progress or text changes still held back.
void TessaryModel::setWritingBatch(bool value) {
    if (assignChanged(isWritingBatch_, value)) {
        tellBatchChanged();
    }
}
void TessaryModel::setStoppingBatch(bool value) {
    if (assignChanged(isStoppingBatch_, value)) {
        tellBatchChanged();
    }
}
void TessaryModel::setLookingUp(bool value) {
    if (assignChanged(isLookingUp_, value)) {
        emit lookupStateChanged();
    }
}
void TessaryModel::setBatchProgress(double value) {
    if (assignChanged(batchProgress_, value)) {
        noteBatchChanged();
    }
}
void TessaryModel::setBatchStatusText(std::string value) {
    if (assignChanged(batchStatusText_, std::move(value))) {
        noteBatchChanged();
    }
}
void TessaryModel::setBatchDetailText(std::string value) {
    if (assignChanged(batchDetailText_, std::move(value))) {
        noteBatchChanged();
    }
}
void TessaryModel::noteBatchChanged() {
    // The value is already stored, so the signal the timer will send covers this change too.
    if (batchNoticeTimer_->isActive()) return;
    // If the limiter asks for 70 ms, the timer is started for 70 ms; a change 20 ms later finds it
    // active and returns, and both go out in one signal. With nothing to wait for, the signal goes
    // out now.
    if (const auto wait = batchNotices_.wait(); wait > std::chrono::milliseconds::zero()) {
        batchNoticeTimer_->start(wait);
        return;
    }
    tellBatchChanged();
}
void TessaryModel::tellBatchChanged() {
    // Called directly as well as by the timer. Stopping the timer keeps a held-back notice from
    // following this one with nothing new to tell.
    batchNoticeTimer_->stop();
    // Noted before the signal, so that a listener that sets progress in turn meets a limiter that
    // knows of this notice.
    batchNotices_.happened();
    emit batchStateChanged();
}
bool TessaryModel::batchNoticeWaiting() const noexcept {
    return batchNoticeTimer_ != nullptr && batchNoticeTimer_->isActive();
}
void TessaryModel::setPlexSendCounts(std::size_t pending, std::int64_t inFlight, std::size_t windowSends) {
    // Compared before the fields are overwritten. The three counts are stored together and told by
    // one signal, so a listener never sees a mix of old and new.
    const bool changed = plexSendPendingCount_ != pending || plexSendInFlightCount_ != inFlight ||
                         plexWindowSendCount_ != windowSends;
    plexSendPendingCount_ = pending;
    plexSendInFlightCount_ = inFlight;
    plexWindowSendCount_ = windowSends;
    if (changed) {
        emit plexSendCountsChanged();
    }
}
void TessaryModel::setRecoveredNotices(std::vector<RecoveryNotice> notices) {
    if (assignChanged(recoveredNotices_, std::move(notices))) {
        emit noticesChanged();
    }
}
// Shares its signal with the recovered notices, so a listener has to read both.
void TessaryModel::setDropNotice(std::optional<std::string> notice) {
    if (assignChanged(dropNotice_, std::move(notice))) {
        emit noticesChanged();
    }
}
void TessaryModel::setLookupProblem(std::optional<LookupBannerProblem> problem) {
    if (assignChanged(lookupProblem_, std::move(problem))) {
        emit lookupStateChanged();
    }
}
// Two std::function values cannot be compared, so each call signals.
void TessaryModel::setOpenSettingsAction(std::function<void()> action) {
    openSettingsAction_ = std::move(action);
    emit settingsChanged();
}
void TessaryModel::setPlexTokenDrafts(std::map<std::string, std::string> drafts) {
    if (assignChanged(plexTokenDrafts_, std::move(drafts))) {
        emit plexStateChanged();
    }
}
void TessaryModel::setPreviews(std::map<UUID, TagWritePreview> previews) {
    if (assignChanged(previews_, std::move(previews))) {
        emit previewsChanged();
    }
}
void TessaryModel::setKeyStore(std::shared_ptr<KeyStore> store) {
    // The old store's answer first, so that it never lands after the change.
    settleStoredKey();
    keyStore_ = std::move(store);
    // Signals even when given the same store. The new store is not read here.
    emit keyStateChanged();
}
// Changes only the field and signals; it does not itself hand the key to tmdbClient_, which was
// given its key when made.
void TessaryModel::setBuiltInKey(std::optional<TMDBKey> key) {
    if (assignChanged(builtInKey_, std::move(key))) {
        emit keyStateChanged();
    }
}
void TessaryModel::setHasStoredPersonalKey(bool value) {
    if (assignChanged(hasStoredPersonalKey_, value)) {
        emit keyStateChanged();
    }
}
void TessaryModel::setPersonalKeyDraft(std::string draft) {
    // The stored key, when it comes, must not replace what was typed.
    settleStoredKey();
    // Compared after the stored key is settled, since settling may itself have changed the draft.
    if (assignChanged(personalKeyDraft_, std::move(draft))) {
        emit keyStateChanged();
    }
}
void TessaryModel::setKeyTestResult(KeyTestResult result) {
    if (assignChanged(keyTestResult_, std::move(result))) {
        emit keyStateChanged();
    }
}
// Takes the result of both the start-up job and refreshCacheSize; an unchanged size signals
// nothing.
void TessaryModel::setCacheSizeBytes(std::uint64_t value) {
    if (assignChanged(cacheSizeBytes_, value)) {
        emit cacheSizeChanged();
    }
}

} // namespace tessary
