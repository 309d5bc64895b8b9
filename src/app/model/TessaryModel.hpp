#pragma once

#include "model/ArtworkPickerTargetScope.hpp"
#include "model/BackgroundWork.hpp"
#include "model/ChapterList.hpp"
#include "model/EditableChapterRow.hpp"
#include "model/FileQueue.hpp"
#include "model/FilePicker.hpp"
#include "model/IntervalLimiter.hpp"
#include "model/LookupEngine.hpp"
#include "model/MetadataEdit.hpp"
#include "model/ModelRecords.hpp"
#include "model/QueuedFileItem.hpp"
#include "model/SavingServices.hpp"
#include "model/SkipLookupRunner.hpp"
#include "model/SystemLocale.hpp"
#include "model/TessarySettings.hpp"
#include "model/WorkPool.hpp"

#include "Chapters/ChapterImporter.hpp"
#include "Credentials/KeyStore.hpp"
#include "Lookup/TMDBMatcher.hpp"
#include "Matroska/DecodedMemory.hpp"
#include "Matroska/TagReading.hpp"
#include "Model/MKVFileDiscovery.hpp"
#include "Model/TagWriteProgress.hpp"
#include "Network/HTTPTransport.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Platform/VolumeRoot.hpp"
#include "Plex/PlexDiscovery.hpp"
#include "Plex/PlexFoundServer.hpp"
#include "Plex/PlexLibrary.hpp"
#include "Skip/SkipChapterPlanner.hpp"
#include "SkipDB/SkipDBClient.hpp"
#include "SkipDB/SkipMarkerLookup.hpp"
#include "TMDB/TMDBCache.hpp"
#include "TMDB/TMDBClient.hpp"
#include "TMDB/TMDBKey.hpp"
#include "TMDB/TMDBRateLimiter.hpp"
#include "Tagging/TagWritePreview.hpp"
#include "Tagging/TaggingService.hpp"

#include <QObject>
#include <QSettings>

#include <chrono>
#include <concepts>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

class QTimer;

namespace tessary {

class FileIntake;
class MainThreadSlices;
class MountWatcher;

// How a drop shares the main thread with the windows: its files are queued, and
// its read files applied, a slice of a turn at a time.
struct IntakePace {
    // The most of one turn a slice takes (checked after each file, so a slice
    // takes one file at least). Less than the 10 ms a turn may hold: the views
    // lay out and paint what the slice changed in the same turn.
    std::chrono::milliseconds slice{4};
    // The first slice into an empty queue takes one file: its turn also turns
    // the window from the empty state to the list, and lays out and paints both
    // for the first time, with the list's fonts and pictures not made yet.
    std::chrono::milliseconds firstSlice{0};
    // How often the files read meanwhile are taken: a frame's time, so that read
    // files still show as they come, to the eye.
    std::chrono::milliseconds readBeat{16};
};

// What the model is built on. Every member has a default (the user's own
// folders, keyring and the web); tests replace them so that nothing reaches the
// user's preferences, journals, keyring or the network.
struct TessaryModelSetup {
    // The preferences file lives here ($XDG_CONFIG_HOME/Tessary by default).
    std::optional<std::filesystem::path> configDirectory = std::nullopt;
    // The rollback journals live in its "Journal" folder ($XDG_DATA_HOME/Tessary by default).
    std::optional<std::filesystem::path> dataDirectory = std::nullopt;
    // The TMDB and SkipDB cache ($XDG_CACHE_HOME/Tessary by default).
    std::optional<std::filesystem::path> cacheDirectory = std::nullopt;
    // The one transport of TMDB, Plex and SkipDB requests; a live one by default.
    std::shared_ptr<HTTPTransport> transport = nullptr;
    // Where the personal TMDB key is kept; the keyring item "TMDB key" by default.
    std::shared_ptr<KeyStore> tmdbKeyStore = nullptr;
    // The store of one Plex server's token, by server identifier; the keyring
    // item "Plex token <id>" by default.
    std::function<std::unique_ptr<KeyStore>(const std::string& serverID)> plexTokenStore = nullptr;
    // Present: the built-in key (possibly none). Absent: none ships with this build.
    std::optional<std::optional<TMDBKey>> builtInKey = std::nullopt;
    // Where TMDB and SkipDB requests go.
    TMDBClientOptions tmdbOptions = {};
    std::string skipDBBaseURL = "https://api.skipdb.app/";
    // Which volumes are mounted, as recovery sees it; the system's by default.
    std::shared_ptr<const VolumeRoot> volumes = nullptr;
    // The file the mount watcher reads.
    std::string mountTable = "/proc/self/mountinfo";
    // What runs a file's skip-timing lookup; the model's SkipMarkerLookup by default.
    std::shared_ptr<SkipLookupRunner> skipLookupRunner = nullptr;
    // The bound on the memory an added file's decoded metadata may take.
    std::uint64_t decodedMemoryBound = DecodedMemory::defaultBound;
    // The languages and region the preferences' defaults come from; the process's by default.
    std::optional<SystemLocale> systemLocale = std::nullopt;
    // Where the Plex server search asks and how long it listens.
    PlexDiscovery::SearchOptions plexDiscovery = {};
    std::chrono::duration<double> plexDiscoveryTimeout = std::chrono::seconds(2);
    // The folders whose entries the guess of a Plex library's folder on this
    // computer searches; VolumeRoot::mountFolders() when absent.
    std::optional<std::vector<std::filesystem::path>> plexVolumesRoots = std::nullopt;
    // The waits between look-ups of a file a Plex server has not found yet.
    std::vector<std::chrono::milliseconds> plexRetryDelays = {std::chrono::seconds(5), std::chrono::seconds(10),
                                                              std::chrono::seconds(15), std::chrono::seconds(30),
                                                              std::chrono::seconds(60)};
    // What runs the lookups and hand-chosen matches; the TMDB matcher by default.
    std::shared_ptr<LookupEngine> lookupEngine = nullptr;
    // The preview builds, the saves and the cast-photo downloads before a save;
    // the model's tagging service and lookup engine by default.
    std::shared_ptr<SavingServices> savingServices = nullptr;
    // The slices of a drop; tests make them as short or as long as what they check needs.
    IntakePace intakePace = {};
    // The widths of the model's two pools: the computing lane's (work that keeps
    // a core busy), one fewer than the usable cores and one at least by
    // default, and the waiting lane's (work that mostly waits), waitingLaneWidth
    // by default. Tests set them to show that nothing waits for work queued
    // behind it.
    std::optional<std::size_t> computingLaneWidth = std::nullopt;
    std::optional<std::size_t> waitingLaneWidth = std::nullopt;
    // The least time between two notices of the batch's progress and texts, and
    // between two deliveries of one write's progress: a frame's time, so that
    // a save of many small files costs the windows a redraw per frame, not one
    // per report. Tests make it as short or as long as what they check needs.
    std::chrono::milliseconds noticeInterval{16};
};

// The one application model. Lives on the main thread; views read its state
// and call its operations. Observers hear of a change through coarse signals,
// only when a value really changes, except the queue, the saved list, the key
// store and the settings action, which signal on every assignment. Blocking
// work runs as jobs of the model's two pools (BackgroundWork over a WorkPool);
// its result comes back by a queued call and finds its file by id, dropped when
// the file is gone.
class TessaryModel final : public QObject {
    Q_OBJECT

public:
    // The waiting lane's width unless the setup gives one: four jobs that
    // mostly wait run at once (a folder walk, a keyring call, a lookup and a
    // Plex send, say), however many jobs wait. The TMDB requests a lookup waits
    // for run on the client's own threads, not here.
    static constexpr std::size_t waitingLaneWidth = 4;
    // The most jobs of the computing lane one core operation there posts
    // beside itself (a parse's read-ahead hints and Cluster reads, a save's
    // picture render), and never as many as the lane is wide (none on two cores).
    static constexpr std::size_t computingHelpers = 2;

    explicit TessaryModel(TessaryModelSetup setup = {}, QObject* parent = nullptr);
    ~TessaryModel() override;

    // --- State
    [[nodiscard]] TessarySettings& settings() const noexcept { return *settings_; }
    [[nodiscard]] SettingsTab settingsSelectedTab() const noexcept { return settingsSelectedTab_; }
    void setSettingsSelectedTab(SettingsTab tab);
    [[nodiscard]] const std::optional<std::string>& chapterImportProblem() const noexcept {
        return chapterImportProblem_;
    }
    void setChapterImportProblem(std::optional<std::string> problem);

    [[nodiscard]] const QueuedFiles& items() const noexcept { return items_; }
    // The queue as a list model: its row signals say which files came, went or
    // changed, and queueChanged (itemsChanged here) follows each change.
    [[nodiscard]] const FileQueue& queue() const noexcept { return *queue_; }
    // The queue afresh (FileQueue::assign): files kept in order are told changed,
    // new ones inserted, anything else a reset.
    void setItems(std::vector<QueuedFileItem> items);
    // The same from the queue's own kind of list (a changed copy of items()),
    // moved in. A template only so that a braced list still means the vector.
    template <std::same_as<QueuedFiles> Files> void setItems(Files items) { queue_->assign(std::move(items)); }
    // Queues the files as they are, at the end, without reading them.
    void appendItems(std::vector<QueuedFileItem> items);
    // Changes the queued file with that id, told as its row alone; false, and
    // nothing changed, when it is gone.
    bool modifyItem(const UUID& id, const std::function<void(QueuedFileItem&)>& change);
    [[nodiscard]] const std::vector<FinishedTagRecord>& finished() const noexcept { return finished_; }
    void setFinished(std::vector<FinishedTagRecord> finished);
    [[nodiscard]] const std::optional<UUID>& selectedID() const noexcept { return selectedID_; }
    void setSelectedID(std::optional<UUID> id);

    [[nodiscard]] bool isWritingBatch() const noexcept { return isWritingBatch_; }
    void setWritingBatch(bool value);
    [[nodiscard]] bool isStoppingBatch() const noexcept { return isStoppingBatch_; }
    void setStoppingBatch(bool value);
    [[nodiscard]] bool isLookingUp() const noexcept { return isLookingUp_; }
    void setLookingUp(bool value);
    [[nodiscard]] double batchProgress() const noexcept { return batchProgress_; }
    void setBatchProgress(double value);
    [[nodiscard]] const std::string& batchStatusText() const noexcept { return batchStatusText_; }
    void setBatchStatusText(std::string value);
    [[nodiscard]] const std::string& batchDetailText() const noexcept { return batchDetailText_; }
    void setBatchDetailText(std::string value);
    // Not observed: what the busy summary reads.
    void setBatchCurrentFileName(std::optional<std::string> name) { batchCurrentFileName_ = std::move(name); }
    void setBatchWaitingCount(std::int64_t count) { batchWaitingCount_ = count; }
    void setPlexSendCounts(std::size_t pending, std::int64_t inFlight, std::size_t windowSends);

    [[nodiscard]] const std::vector<RecoveryNotice>& recoveredNotices() const noexcept { return recoveredNotices_; }
    void setRecoveredNotices(std::vector<RecoveryNotice> notices);
    [[nodiscard]] const std::optional<std::string>& dropNotice() const noexcept { return dropNotice_; }
    void setDropNotice(std::optional<std::string> notice);
    // A job of the model's, or of a window's over its lanes, threw: its sentence
    // shows as the notice, the one place that belongs to no window or file. A
    // job its caller stopped shows nothing.
    void jobFailed(const JobFailure& failure) {
        if (failure) setDropNotice(failure->sentence);
    }
    [[nodiscard]] const std::optional<LookupBannerProblem>& lookupProblem() const noexcept { return lookupProblem_; }
    void setLookupProblem(std::optional<LookupBannerProblem> problem);
    [[nodiscard]] bool hasOpenSettingsAction() const noexcept { return static_cast<bool>(openSettingsAction_); }
    void setOpenSettingsAction(std::function<void()> action);

    [[nodiscard]] const std::map<std::string, std::string>& plexTokenDrafts() const noexcept {
        return plexTokenDrafts_;
    }
    void setPlexTokenDrafts(std::map<std::string, std::string> drafts);
    [[nodiscard]] HTTPTransport& plexTransport() const noexcept { return *plexTransport_; }

    [[nodiscard]] const std::map<UUID, TagWritePreview>& previews() const noexcept { return previews_; }
    void setPreviews(std::map<UUID, TagWritePreview> previews);

    [[nodiscard]] KeyStore& keyStore() const noexcept { return *keyStore_; }
    void setKeyStore(std::shared_ptr<KeyStore> store);
    [[nodiscard]] const std::optional<TMDBKey>& builtInKey() const noexcept { return builtInKey_; }
    void setBuiltInKey(std::optional<TMDBKey> key);
    // Both wait for the keyring's answer when it has not come yet.
    [[nodiscard]] bool hasStoredPersonalKey();
    [[nodiscard]] const std::string& personalKeyDraft();
    void setPersonalKeyDraft(std::string draft);
    [[nodiscard]] const KeyTestResult& keyTestResult() const noexcept { return keyTestResult_; }
    [[nodiscard]] std::uint64_t cacheSizeBytes() const noexcept { return cacheSizeBytes_; }

    // --- Services
    [[nodiscard]] TMDBClient& tmdbClient() const noexcept { return *tmdbClient_; }
    [[nodiscard]] TMDBMatcher& tmdbMatcher() const noexcept { return *tmdbMatcher_; }
    [[nodiscard]] SkipMarkerLookup& skipMarkerLookup() const noexcept { return *skipMarkerLookup_; }
    [[nodiscard]] TaggingService& taggingService() const noexcept { return *taggingService_; }
    [[nodiscard]] const std::filesystem::path& journalDirectory() const noexcept { return journalDirectory_; }
    [[nodiscard]] MountWatcher& mountWatcher() const noexcept { return *mountWatcher_; }
    // Jobs on worker threads whose results have not come back yet, counting the
    // start-up work while it waits for the event loop, the drops whose files
    // are still being queued or whose read files are still being applied, and
    // a notice of the batch still waiting for its turn.
    [[nodiscard]] std::size_t runningWorkCount() const noexcept;

    // What must not be cut short, for the close and quit guard.
    [[nodiscard]] BusyWorkState busyWorkState() const;

    // --- Queue views and removal
    [[nodiscard]] std::optional<QueuedFileItem> selectedItem() const;
    [[nodiscard]] std::vector<QueuedFileItem> readyItems() const;
    [[nodiscard]] std::vector<FileGroup> groupedItems() const;
    // The file does not come back with a folder walk of a drop that was running
    // when it was removed (by any path to it); the walk's other files do.
    // By value: a caller may name the id of the queued file itself, which goes.
    void removeItem(UUID id);
    // Also ends every folder walk of a drop still running: its files never arrive.
    void clearQueue();
    void clearFinished();

    // --- Unfinished-write notices
    // Starts one recovery run of every journal; returns at once.
    void recoverPendingJournals();

    // --- TMDB key state and actions
    [[nodiscard]] bool ownKeyIsValid();
    [[nodiscard]] bool canLookUp();
    [[nodiscard]] bool keyStatusIsReady() { return canLookUp(); }
    [[nodiscard]] std::string keyStatusLabel();
    void openSourcesSettings();
    void syncActiveTMDBKey();
    // The saved key, or the user sentence of why it was not saved.
    std::expected<TMDBKey, std::string> savePersonalKey(const std::string& text);
    void clearPersonalKey();
    // Tests the key with TMDB on a worker thread; keyTestResult tells the outcome.
    void testPersonalKey(const std::string& text, bool saving);

    // Starts a measurement of the cache on disk; cacheSizeBytes follows.
    void refreshCacheSize();

    // --- Shared by the lookups and the edits
    // The series test: the other file is this one, or an episode of the file's
    // series (by TMDB series id when the file's series has one, else by exact title).
    [[nodiscard]] static bool sharesSeries(const QueuedFileItem& other, const QueuedFileItem& file);
    // Puts every photo chosen by hand for an actor on that actor's roles in the
    // file at the queue index, its series cast included. Never fails; the
    // caller announces the change.
    void applyChosenActorPhotos(std::size_t index);
    // Actor photos chosen by hand, by actor name; they live as long as the model.
    [[nodiscard]] const std::map<std::string, ArtworkAsset>& chosenActorPhotos() const noexcept {
        return chosenActorPhotos_;
    }

    // --- Adding and reading files, lookups of queued files, hand-chosen matches, shared choices
    // Queues the MKV files among dropped or opened files and folders, reads them
    // one at a time and, when the preferences ask, looks them up; returns at once.
    // Every way files arrive ends here: a drop, "Add Files…", the program's
    // arguments and a second launch. An add that adds nothing leaves its reason
    // in dropNotice, one that leaves items out says which. appended (if
    // any) runs on this thread once the files found are in the queue, or once
    // it is known that none is added. A file is queued once whatever path
    // reaches it (its lexical path, or its node: links and bind mounts); a path
    // to a file already queued adds nothing, as the file's own path would not.
    // A queued file's path that now reaches another file (replaced under its
    // name) has that file read into the queued file's row, afresh.
    void addURLs(const std::vector<std::filesystem::path>& urls, std::function<void()> appended = {});
    // Queues the files not queued yet, each with a guess from its names, at once
    // (and any drop still being queued before them), and starts reading them;
    // the number queued. The paths are compared by their lexical paths alone:
    // looking up their nodes would hold this thread.
    std::size_t addDiscoveredMKVs(std::vector<std::filesystem::path> urls);
    // Looks the ready, finished and failed files among ids up in one batch on a
    // worker; stop ends it without a banner. done runs on this thread once the
    // run has ended, whatever its outcome.
    void performLookup(const std::vector<UUID>& ids, bool bypassCache, bool fetchArtwork,
                       std::map<UUID, PlexNameParser::SavedFileMetadata> preserveSaved, std::stop_source stop = {},
                       std::function<void()> done = {});
    // Every ready or finished file, and one file looked up afresh; each stops the
    // run the previous of them started.
    void lookUpSelectedOrAll();
    void refreshLookup(const UUID& id);
    // How many queued files a folder-wide choice for this file covers, itself included.
    [[nodiscard]] std::size_t folderPeersCount(const UUID& id) const;
    // Applies a film or an episode chosen by hand to the file, or to the files
    // around it; done runs once every covered file has had its turn.
    void applyManualFilmMatch(std::int64_t tmdbID, const UUID& id, bool applyToFolder,
                              std::function<void()> done = {});
    void applyManualEpisodeMatch(std::int64_t seriesID, std::int64_t seasonNumber, std::int64_t episodeNumber,
                                 const UUID& id, bool applyToFolder, std::function<void()> done = {});
    // Applies the suggestion of a file whose lookup asks for a check.
    void acceptSuggestedMatch(const UUID& id, std::function<void()> done = {});

    // --- Preferences, list order, intake notices, write progress texts
    // The notice of an add that added nothing: nothing it held was an MKV file,
    // or every MKV file found (foundMKVs, queued ones included) is queued already.
    // singleIsFolder: exactly one item was handed in and it is a folder.
    [[nodiscard]] static std::string nothingAddedNotice(const std::vector<std::filesystem::path>& dropped,
                                                        std::int64_t foundMKVs, bool singleIsFolder);
    // The notice of an add that added files but left items out, so that what
    // was skipped is never skipped in silence; absent when nothing was left out.
    [[nodiscard]] static std::optional<std::string> leftOutNotice(const LeftOutItems& leftOut);
    // The stage text of a write's progress report: "Copying the file", with
    // "0.7 of 1.5 GB" as its byte counts.
    [[nodiscard]] static WriteStageText describeWriteProgress(const TagWriteProgress& progress);
    // The byte part of that text, in decimal MB or GB; absent below 50 MB in all.
    [[nodiscard]] static std::optional<std::string> formatByteProgress(std::uint64_t done, std::uint64_t total);

    // --- Chapter import and chapter names, skip-marker lookups per file
    // The open panels, supplied by the windows; without one nothing is shown.
    void setFilePicker(std::shared_ptr<FilePicker> picker);

    // Chapter names and chapter-file imports, held on the file until it is
    // saved. The changing operations do nothing for an id that is not queued.
    // Shows the open panel and imports the chosen file; nothing for nested chapters.
    void chooseChapterFile(const UUID& id);
    // Reads a chapter file (on this thread; it is small) into the pending import.
    void importChapters(const std::filesystem::path& file, const UUID& id);
    // Imports the chapter files among dropped paths into the videos they are
    // named after; returns the other paths, in the order dropped.
    [[nodiscard]] std::vector<std::filesystem::path>
    importDroppedChapterFiles(const std::vector<std::filesystem::path>& dropped);
    // Whether a dropped path is a chapter file (by its extension, in any case).
    [[nodiscard]] static bool isDroppedChapterFile(const std::filesystem::path& path);
    void setChapterImportReplaces(bool replaces, const UUID& id);
    void clearChapterImport(const UUID& id);
    // index counts the chapters of the first edition after the import, from 0.
    void setChapterName(const std::string& name, std::int64_t index, const UUID& id);
    void revertChapterName(std::int64_t index, const UUID& id);
    void tidyChapterNames(const UUID& id);
    [[nodiscard]] std::vector<EditableChapterRow> editableChapters(const QueuedFileItem& item) const;
    // The chapters editableChapters lists, shared and never changed: a view reads
    // any row from it with the file's typed names (ChapterList::row) without the
    // others being made. The same object while the file's chapters and import stay.
    [[nodiscard]] std::shared_ptr<const ChapterList> chapterList(const QueuedFileItem& item) const;
    [[nodiscard]] std::vector<std::int64_t> chaptersToTidy(const QueuedFileItem& item) const;
    [[nodiscard]] std::optional<ChapterImportReport> chapterImportReport(const QueuedFileItem& item) const;
    [[nodiscard]] static bool hasNestedChapters(const QueuedFileItem& item);
    [[nodiscard]] std::vector<ChapterAtom> chaptersAfterImport(const QueuedFileItem& item) const;

    // Skip timings per file. The key names the question a lookup would ask
    // ("off", or "unavailable|" and the reason); cheap, no input or output.
    [[nodiscard]] std::string skipLookupKey(const QueuedFileItem& item) const;
    // Looks the file's timings up on a worker, or joins the lookup already
    // asking the same question. completion runs on this thread once every
    // lookup the call started or joined has written back (at once when there
    // is nothing to do); with a context, it is dropped when the context goes,
    // while the lookup itself still runs and writes back.
    void lookUpSkipMarkers(const UUID& id, bool force, std::function<void()> completion = {},
                           QObject* context = nullptr);
    // Turns the first segment of that kind on or off; a segment that does not fit stays off.
    void setSkipSegment(SkipKind kind, bool included, const UUID& id);
    // The chapters the included segments would make, on the chapters after the import.
    [[nodiscard]] static SkipChapterPlan skipChapterPlan(const QueuedFileItem& item);
    [[nodiscard]] const std::map<UUID, SkipLookupInFlight>& skipLookupInFlight() const noexcept {
        return skipLookupInFlight_;
    }

    // --- Plex servers and tokens, the Plex picture-send queue
    // The Plex tab: the add-server card's fields, each configured server's last
    // check text, the last network search and the add card's last problem.
    [[nodiscard]] const std::string& plexAddressDraft() const noexcept { return plexAddressDraft_; }
    void setPlexAddressDraft(std::string draft);
    [[nodiscard]] const std::string& plexTokenDraft() const noexcept { return plexTokenDraft_; }
    void setPlexTokenDraft(std::string draft);
    [[nodiscard]] const std::map<std::string, std::string>& plexCheckResults() const noexcept {
        return plexCheckResults_;
    }
    [[nodiscard]] const std::vector<PlexFoundServer>& plexFoundServers() const noexcept { return plexFoundServers_; }
    [[nodiscard]] bool isFindingPlex() const noexcept { return isFindingPlex_; }
    [[nodiscard]] bool isAddingPlex() const noexcept { return isAddingPlex_; }
    [[nodiscard]] const std::optional<std::string>& plexProblem() const noexcept { return plexProblem_; }

    // The server's token, trimmed; absent when the keyring has none, cannot be
    // read or holds only white space. Blocks on the keyring: call it from a
    // worker thread, never the GUI thread.
    [[nodiscard]] std::optional<std::string> plexToken(const std::string& serverID) const;
    // Stores the trimmed token in the keyring, or removes it when it is blank, on
    // a worker; then the server's token field takes the trimmed text and its
    // check result goes (or names the keyring's refusal).
    void setPlexToken(const std::string& token, const std::string& serverID);
    // Searches the local network; plexFoundServers follows.
    void findPlexServers();
    // Adds the server at the typed address with the token field's token (or
    // another server's), or replaces the entry of the same server in place.
    void addPlexServer(const std::string& address);
    // Asks the server who it is and for its libraries; plexCheckResults follows.
    void checkPlexServer(const std::string& serverID);
    void removePlexServer(const std::string& serverID);
    void setPlexAddress(const std::string& address, const std::string& serverID);
    // Absent clears the link's folder; a path is kept byte for byte, UTF-8 or not.
    void setPlexLocalFolder(std::optional<std::string> path, const std::string& serverID, const std::string& linkID);
    // Shows the folder picker (modal), then sets the chosen folder.
    void choosePlexLocalFolder(const std::string& serverID, const std::string& linkID);
    // A link for every location of each "show" and "movie" library, in order,
    // keeping the folder on this computer of the first old link with the same
    // server path, else guessing it under the volumes roots. Blocks on the file
    // system.
    [[nodiscard]] static std::vector<PlexFolderLink> plexFolderLinks(
        const std::vector<PlexLibrary>& from, const std::vector<PlexFolderLink>& keeping,
        const std::vector<std::filesystem::path>& volumesRoots);

    // The picture-send queue: every saved file's picture, or its film's refresh,
    // on every configured server holding it, one file at a time.
    [[nodiscard]] bool canSendToPlex(const QueuedFileItem& item) const;
    // Returns at once; a file handed in twice is sent twice.
    void queuePictureForPlex(const UUID& id);
    // One file's send outside the queue; its outcomes land in the file's
    // plexStatus. Returns at once.
    void sendPictureToPlex(const UUID& id);
    // Empties the queue, stops its running send and calls every window's stop action.
    void cancelPendingPlexSends();
    // A Send-to-Plex window's stop action, registered while its send runs.
    void addPlexWindowSend(const UUID& id, std::function<void()> stop);
    void removePlexWindowSend(const UUID& id);
    // The queue's state, which no view watches.
    [[nodiscard]] std::vector<UUID> plexSendPendingIDs() const { return {plexPending_.begin(), plexPending_.end()}; }
    [[nodiscard]] const std::optional<UUID>& plexSendQueueID() const noexcept { return plexSendQueueID_; }
    [[nodiscard]] bool hasPlexSendQueue() const noexcept { return plexSendQueue_ != nullptr; }
    [[nodiscard]] std::int64_t plexSendInFlightCount() const noexcept { return plexInFlight_; }
    [[nodiscard]] std::size_t plexWindowSendCount() const noexcept { return plexWindowSends_.size(); }

    // --- The batch write, write outcomes, write previews
    // Saves every ready file in one batch; nothing while a batch is writing.
    void tagAllReady();
    // Saves one file ("Save This File", "Try Again"); nothing while a batch is writing.
    void tagItem(const UUID& id);
    // Starts a batch over distinct queued ids, in order; the callers check that
    // none is writing. Returns at once; the files are saved one after another.
    void runBatch(std::vector<UUID> ids);
    // Ends the batch after the file being saved; that file's write runs to its end.
    void stopBatch();
    // Stops the batch for a quit: pending Plex sends are cancelled, the batch ends
    // after its current file, and completion runs once on this thread when no
    // write runs any more (at once when there is no batch to wait for).
    void stopForQuit(std::function<void()> completion);
    [[nodiscard]] bool isStoppingForQuit() const noexcept { return isStoppingForQuit_; }
    [[nodiscard]] bool hasBatchTask() const noexcept { return savingBatch_ != nullptr; }
    [[nodiscard]] const std::optional<std::string>& batchCurrentFileName() const noexcept {
        return batchCurrentFileName_;
    }
    [[nodiscard]] std::int64_t batchWaitingCount() const noexcept { return batchWaitingCount_; }
    // Told with the batch's state (batchStateChanged).
    [[nodiscard]] const BatchTally& batchTally() const noexcept { return batchTally_; }
    // Raised for every saved file; part of every preview key.
    [[nodiscard]] std::int64_t savedSidecarsRevision() const noexcept { return savedSidecarsRevision_; }

    // The texts of a failed save of the file named name.
    struct WriteFailureTexts {
        std::string title;
        std::string message;
        std::string technicalDetails; // credentials redacted
        bool fileWasRestored = false;
        // Refused because the file under its path is no longer the one read.
        bool notAsRead = false;
        bool operator==(const WriteFailureTexts&) const = default;
    };
    // What is known of a failed save besides its error: how it saved, the file
    // given, the new copy it made before failing, which stays where it is, or
    // whether it made one and took it away again, and after a refusal no
    // permission explains (EPERM), the attributes of the file saved in place or
    // of the folder a new copy goes in.
    struct WriteFailureContext {
        SaveMode saveMode = SaveMode::inPlace;
        std::filesystem::path file;
        std::optional<std::filesystem::path> copyLeft;
        bool copyRemoved = false;
        FileSystemCalls::ChangeAttributes attributes;
    };
    [[nodiscard]] static WriteFailureTexts writeFailureTexts(const std::exception_ptr& error, const std::string& name,
                                                             const WriteFailureContext& context);
    [[nodiscard]] static WriteFailureTexts writeFailureTexts(const std::exception_ptr& error, const std::string& name) {
        return writeFailureTexts(error, name, WriteFailureContext{});
    }
    // The recently saved list's line of a save ("Done in 12.3 s · In file · …").
    [[nodiscard]] static std::string finishedSummary(const TagExecutionResult& result);

    // Everything a file's write preview depends on.
    struct PreviewKey {
        UUID id;
        MediaMetadata metadata;
        std::optional<ChapterImport> chapterImport;
        std::map<std::int64_t, std::string> chapterNameEdits;
        std::filesystem::path url;
        QueuedFileStatus status = QueuedFileStatus::reading;
        std::optional<std::uint64_t> fileSize;
        std::optional<std::int64_t> tagCount;
        std::optional<std::int64_t> attachmentCount;
        TagWriteOptions options;
        std::int64_t savedSidecars = 0;
        bool operator==(const PreviewKey&) const = default;
    };
    [[nodiscard]] PreviewKey previewKey(const QueuedFileItem& item) const;
    // The stored preview of the file, or null; valid until previewsChanged.
    [[nodiscard]] const TagWritePreview* shownPreview(const QueuedFileItem& item) const;
    // A refresh's pause; cancelling it ends the refresh before it builds
    // anything. A build already started always runs to its end.
    class PreviewRefresh {
    public:
        PreviewRefresh() = default;
        void cancel();
        [[nodiscard]] bool isPausing() const;

    private:
        friend class TessaryModel;
        struct Pause;
        std::shared_ptr<Pause> pause_;
    };
    // Rebuilds the file's preview, after the pause when one is given; at most one
    // build per file runs at a time, and requests made meanwhile cause one more.
    PreviewRefresh refreshPreview(const UUID& id, std::optional<std::chrono::milliseconds> after = std::nullopt);
    [[nodiscard]] const std::set<UUID>& previewsBuilding() const noexcept { return previewsBuilding_; }
    [[nodiscard]] const std::set<UUID>& previewsWanted() const noexcept { return previewsWanted_; }

    // --- Edits of queued files: details, shared texts, kind, cast, artwork by scope
    // Which synopsis shared by the queued episodes of a series an edit sets.
    enum class SharedSummaryLevel { series, season };
    using ArtworkPickerTargetScope = tessary::ArtworkPickerTargetScope;

    // The one edit path of a queued file's details: records the key (when given)
    // as edited by hand, runs the change, makes a typed synopsis the active one,
    // and returns a saved or failed file to ready with its error title and
    // message cleared, all even when the change changes nothing. Nothing for a
    // file no longer queued.
    void updateMetadata(const UUID& id, std::optional<MetadataFieldKey> key,
                        const std::function<void(MediaMetadata&)>& change);
    void updateMetadata(const UUID& id, const MetadataEdit& edit);
    // Makes the text of the file's synopsis source of that id its synopsis;
    // nothing when the file has no such source.
    void selectSynopsisSource(const std::string& sourceID, const UUID& id);
    // The series or season synopsis of the file and of every queued episode of
    // its series (and season); a text of only white space and line breaks removes it.
    void setSharedSummary(const std::string& text, SharedSummaryLevel level, const UUID& id);
    // The name of the file's season on every queued episode of its series: the
    // episodes of that season take it as their season's title, the others learn
    // it as their series' name of that season.
    void setSharedSeasonTitle(const std::string& name, const UUID& id);
    void setKind(MediaKind::PickerKind kind, const UUID& id);

    // The file's cast, arranged by hand; a member dropped onto another's place.
    void setCast(std::vector<CastMember> cast, const UUID& id);
    void moveCast(const std::string& memberID, const std::string& ontoID, const UUID& id);
    // The series cast of the file and of every queued episode of its series.
    void setSeriesCast(std::vector<CastMember> cast, const UUID& id);
    void moveSeriesCast(const std::string& memberID, const std::string& ontoID, const UUID& id);
    void removeSeriesCast(const std::string& memberID, const UUID& id);
    void addSeriesCast(const std::string& actor, std::optional<std::string> character, const UUID& id);
    // Loads and tests the picture file on a worker; when it is a picture, it
    // becomes the actor's photo for the rest of the run, on every role of that
    // name in the queue as it then is. Returns at once; completion (if any) hears
    // on the main thread whether the picture was taken.
    void setCastPhoto(const std::filesystem::path& picture, const std::string& actor,
                      std::function<void(bool)> completion = {});

    // Puts a picture, already cut to its slot's shape, into the file's slot, or
    // into the series or season pictures of every queued file the choice reaches.
    void applyArtworkAsset(const ArtworkAsset& asset, ArtworkPickerTargetScope scope, const UUID& id);
    // Removes the file's picture of the slot, and the series picture it mirrors.
    void clearArtwork(ArtworkSlotKind slot, const UUID& id);
    // "Remove": the file's picture for item and series scopes; for season scope
    // the season picture of every episode of the file's season.
    void clearArtwork(ArtworkPickerTargetScope scope, const UUID& id);
    // How many queued files a choice with the scope reaches (1 for item scope).
    [[nodiscard]] std::int64_t sharedEpisodeCount(const QueuedFileItem& file, ArtworkPickerTargetScope scope) const;
    // Whether the film's picture sidecars carry the video's name: what its write
    // preview plans, else the preference.
    [[nodiscard]] bool filmSidecarsAreVideoNamed(const QueuedFileItem& file) const;

    // A window's blocking work (requests, the keyring, posters) as a job of the
    // waiting lane, so that a closed window never waits for its requests, and the
    // model stops them before its services go. apply runs on the main thread; it
    // must drop the result when its window has gone. The window's stop, when
    // given, stops the work too; a failure goes to failed instead of apply
    // (jobFailed's when none), so that a window whose busy state only apply
    // ends can end it there as well.
    template <class Work, class Apply> void runWindowWork(Work work, Apply apply) {
        work_->run(*waiting_, std::move(work), std::move(apply));
    }
    template <class Work, class Apply>
    void runWindowWork(std::stop_token stop, Work work, Apply apply, BackgroundWork::Failed failed = {}) {
        work_->run(*waiting_, std::move(stop), std::move(work), std::move(apply), std::move(failed));
    }
    // The model's pools, for the windows' and presenters' own jobs: the
    // computing lane for work that keeps a core busy (reads and parses,
    // previews, saves, the pictures of files on disk and the thumbnails, frees
    // of what workers made, the country menu), the waiting lane for work that
    // mostly waits (the network, with the decode of each picture a job there
    // downloads, the keyring, folder walks, recovery, the cache's measurement).
    // Jobs never wait for jobs queued behind them. Closed, their threads ended,
    // when the model goes: a job still waiting then is dropped unrun.
    [[nodiscard]] WorkPool& computingLane() const noexcept { return *computing_; }
    [[nodiscard]] WorkPool& waitingLane() const noexcept { return *waiting_; }
    // Where a core operation running as a job of the computing lane runs work
    // beside itself: jobs of the same lane, which it does itself when none
    // starts in time (computingHelpers).
    [[nodiscard]] Helpers coreHelpers() const noexcept {
        return {.executor = computing_.get(), .jobs = std::min(computingHelpers, computing_->width() - 1)};
    }
    // Where the cast photos fetched by address (inspector editors) run: a serial
    // queue over the waiting lane, so that however many a cast holds and however
    // long each waits for the network, they take one of its threads and never
    // hold up a look-up or a keyring read.
    [[nodiscard]] WorkLane& castPhotoLane() const noexcept { return *castPhotos_; }
    // The web clients' transport, for cast photos fetched by address (inspector editors).
    [[nodiscard]] std::shared_ptr<HTTPTransport> httpTransport() const noexcept { return transport_; }
    // Plex tab: the open panels in use, so that a window can supply its own for one choice and put them back.
    [[nodiscard]] std::shared_ptr<FilePicker> filePicker() const noexcept { return filePicker_; }

    // Settings window: the personal key stored, removed and chosen off the main
    // thread. Requests reach the keyring one at a time, in the order made, so the
    // last one decides what is stored. A store takes a well-formed key (trimmed);
    // a blank text removes the stored key; any other text answers at once with
    // "That doesn't look like a TMDB key.". On the answer the model changes as
    // savePersonalKey or clearPersonalKey do, except that the draft becomes the
    // trimmed key (or empty) only while it still reads as it did when the request
    // was made, so what was typed since stays in the field. done (if any) runs on
    // this thread with the user sentence of a failure, or nothing on success.
    void storePersonalKeyInBackground(const std::string& text,
                                      std::function<void(std::optional<std::string>)> done = {});
    // Stores the preference, then reads the stored key on a worker and hands
    // the key it chooses to the client, after the requests made before it.
    void setUseOwnTMDBKeyInBackground(bool value);
    // Whether a keyring request of the above is waiting or under way.
    [[nodiscard]] bool isStoringPersonalKey() const noexcept { return !keyringRequests_.empty(); }
    // The key test result a view reports (a refused store, a failed save).
    void showKeyTestResult(KeyTestResult result) { setKeyTestResult(std::move(result)); }

    // Send-to-Plex window: the waits between look-ups of its sends, and "Open
    // Plex Settings…" (the Plex tab chosen, then the settings window opened).
    [[nodiscard]] const std::vector<std::chrono::milliseconds>& plexRetryDelays() const noexcept {
        return plexRetryDelays_;
    }
    void openPlexSettings();

signals:
    void settingsChanged();
    // After every change of the queue, once its row signals (queue()) have told
    // which files it touched: for observers that only need to know that it changed.
    void itemsChanged();
    // Inspector: the chapter import's problem, which belongs to no one file.
    void chapterImportProblemChanged();
    void finishedChanged();
    void selectionChanged();
    void batchStateChanged();
    void lookupStateChanged();
    void noticesChanged();
    void plexStateChanged();
    void previewsChanged();
    void keyStateChanged();
    void cacheSizeChanged();
    // Application shell: the Plex send counts read by busyWorkState() changed.
    void plexSendCountsChanged();

private:
    void buildServices(TessaryModelSetup& setup);
    // The stored personal key is read on a worker, once the first window is up
    // unless that window asks for it; whoever needs it sooner waits for that read.
    void beginStoredKeyRead();
    void settleStoredKey();
    void takeStoredKey(const std::optional<std::string>& stored);
    // The text as a key, or nothing when absent or not a key.
    [[nodiscard]] static std::optional<TMDBKey> parsedKey(const std::optional<std::string>& text);
    [[nodiscard]] std::pair<std::optional<TMDBKey>, bool> startupKey(const std::optional<TMDBKey>& stored) const;
    void readPlexTokens(const TessaryModelSetup& setup);
    void startStartupWork();
    void mergeRecovered(const std::vector<RecoveredJournalSummary>& summaries);
    void setKeyTestResult(KeyTestResult result);
    void setHasStoredPersonalKey(bool value);
    void setCacheSizeBytes(std::uint64_t value);
    void markPersonalKeySaved(const std::string& trimmed);
    struct KeyTestOutcome {
        bool accepted = false;
        std::string failure;                    // when not accepted
        std::optional<std::string> saveFailure; // the keyring refused the accepted key
    };
    [[nodiscard]] static KeyTestOutcome runKeyTest(TMDBClient& client, KeyStore& store, const TMDBKey& key,
                                                   const std::string& trimmed, bool saving, std::stop_token stop);
    void applyKeyTest(const std::string& trimmed, const TMDBKey& key, bool saving, const KeyTestOutcome& outcome);

    // Adds to the queue and changes its files as they are read.
    friend class FileIntake;
    // Puts each file to be read afresh in the row of the queued file with the id
    // paired with it, whose place it takes, as one change of the queue; work
    // under way for an old file finds no file when it ends, as after a removal,
    // and the selection follows to the new file.
    void replaceItems(std::vector<std::pair<UUID, QueuedFileItem>> files);
    // Frees the files' cached save previews, those they have, told as one change.
    void forgetPreviews(const std::vector<UUID>& ids);
    struct MatchRun;
    [[nodiscard]] static LookupFileInput lookupInput(const QueuedFileItem& item, const PlexNameParser::SavedFileMetadata* saved);
    [[nodiscard]] std::vector<UUID> filmMatchTargetIDs(const UUID& id) const;
    void startMatchRun(const std::shared_ptr<MatchRun>& run);
    void matchNextFile(const std::shared_ptr<MatchRun>& run);
    void matchExtraParentFilm(const std::shared_ptr<MatchRun>& run, const UUID& id);
    void endMatchRun(const std::shared_ptr<MatchRun>& run);
    void inheritSharedArtworkChoices(const UUID& id);
    // Measures the cache, stores the size, then goes on.
    void refreshCacheSizeThen(std::function<void()> next);
    std::shared_ptr<LookupEngine> lookupEngine_;
    // The run of the last toolbar or inspector lookup.
    std::optional<std::stop_source> lookupStop_;
    // Per file shown as looking up, the lookup run that last claimed it: only
    // that run may put it back when it fails, since runs overlap.
    std::map<UUID, std::uint64_t> lookupClaims_;
    std::uint64_t lookupRunCount_ = 0;


    // The chapters after import, with what the list and the tidy read of them,
    // and the import's fit, kept for the inputs they were made from: the
    // inspector asks for them of one file on every redraw.
    struct ChapterMemo {
        std::shared_ptr<const MatroskaFile> file; // whose editions these are; null for none
        std::optional<ChapterImport> chapterImport;
        std::shared_ptr<const std::vector<ChapterEdition>> editions; // the file's own, shared with the list
        std::shared_ptr<const ChapterList> list;
        // The fit of the pending import, once asked, for the duration it was worked out with.
        std::optional<std::pair<std::optional<std::uint64_t>, ChapterImportReport>> report;
    };
    [[nodiscard]] const ChapterMemo& chapterMemo(const QueuedFileItem& item) const;
    [[nodiscard]] std::optional<std::size_t> videoIndex(const std::filesystem::path& chapterFile) const;
    void startSkipLookup(const UUID& id, const SkipQuery& query, bool force, std::function<void()> completion,
                         QObject* context);
    void finishSkipLookup(const UUID& id, const UUID& token, const SkipQuery& query,
                          const SkipLookupOutcome& outcome);
    std::shared_ptr<FilePicker> filePicker_;
    std::shared_ptr<SkipLookupRunner> skipLookupRunner_;
    std::map<UUID, SkipLookupInFlight> skipLookupInFlight_;
    std::uint64_t decodedMemoryBound_ = DecodedMemory::defaultBound;
    mutable std::optional<ChapterMemo> chapterMemo_;

    struct PlexDrain;
    struct PlexSendJob;
    struct PlexServerAnswer;
    using PlexFolderGuesses = std::map<std::string, std::optional<std::string>>;
    void buildPlexServices(TessaryModelSetup& setup);
    void setPlexCheckResult(const std::string& serverID, std::optional<std::string> text);
    void setPlexFoundServers(std::vector<PlexFoundServer> servers);
    void setFindingPlex(bool value);
    void setAddingPlex(bool value);
    void setPlexProblem(std::optional<std::string> problem);
    [[nodiscard]] std::vector<PlexServerConfig>::const_iterator findPlexServer(const std::string& serverID) const;
    void changePlexServer(const std::string& serverID, const std::function<void(PlexServerConfig&)>& change);
    void addPlexServerWithToken(const std::string& address, const std::optional<std::string>& token);
    void storeAddedPlexServer(const std::string& address, const std::string& token, const PlexServerAnswer& answer);
    void applyPlexCheck(const std::string& serverID, const PlexServerAnswer& answer);
    // A job of an add or a check threw: the add or check ends with its sentence.
    void plexAddFailed(const JobFailure& failure);
    void plexCheckFailed(const std::string& serverID, const JobFailure& failure);
    // Blocks on two requests.
    [[nodiscard]] static PlexServerAnswer askPlexServer(const std::string& baseURL, const std::string& token,
                                                        std::shared_ptr<HTTPTransport> transport, std::stop_token stop);
    void applyPlexTokenStored(const std::string& serverID, const std::string& trimmed,
                              const std::optional<std::string>& failure);
    [[nodiscard]] static std::vector<PlexFolderLink> linkPlexFolders(
        const std::vector<PlexLibrary>& from, const std::vector<PlexFolderLink>& keeping,
        const std::function<std::optional<std::string>(const std::string&)>& guess);
    [[nodiscard]] static std::optional<std::string> guessPlexFolder(
        const std::string& serverPath, const std::vector<std::filesystem::path>& volumesRoots);
    void startPlexDrain();
    void drainPlexSendQueue(const std::shared_ptr<PlexDrain>& drain);
    // False, with nothing started, when the file is gone, cannot be sent or the
    // stop came. The queue's sends run on its own worker, the others on a job each.
    bool startPlexSend(const UUID& id, std::stop_token stop, std::function<void()> done, bool fromQueue);
    void publishPlexSendCounts();

    std::function<std::unique_ptr<KeyStore>(const std::string&)> plexTokenStore_;
    std::shared_ptr<HTTPTransport> plexTransport_;
    // The token writes and removals, which reach the keyring in the order asked:
    // a later token must never be overwritten by an earlier one.
    std::unique_ptr<SerialQueue> plexKeyring_;
    PlexDiscovery::SearchOptions plexDiscoveryOptions_;
    std::chrono::duration<double> plexDiscoveryTimeout_{2.0};
    // The folders drives are mounted in, found with the first library listing
    // (it asks the user database), not while the first window waits.
    std::optional<std::vector<std::filesystem::path>> plexVolumesRoots_;
    const std::vector<std::filesystem::path>& plexVolumesRoots();
    std::vector<std::chrono::milliseconds> plexRetryDelays_;
    std::string plexAddressDraft_;
    std::string plexTokenDraft_;
    std::map<std::string, std::string> plexCheckResults_;
    std::vector<PlexFoundServer> plexFoundServers_;
    bool isFindingPlex_ = false;
    bool isAddingPlex_ = false;
    std::optional<std::string> plexProblem_;
    std::deque<UUID> plexPending_;
    std::shared_ptr<PlexDrain> plexSendQueue_;
    std::optional<UUID> plexSendQueueID_;
    std::int64_t plexInFlight_ = 0;
    std::map<UUID, std::function<void()>> plexWindowSends_;
    // The queue's sends, one after another.
    std::unique_ptr<SerialQueue> plexSends_;

    struct SavingBatch;
    // runBatch with each file's share of the progress already known (savingWeight).
    void runBatch(std::vector<UUID> ids, std::vector<double> weights);
    struct SavingOutcome;
    // The hooks of the batch into the other parts of the model.
    struct SavingProgressLink {
        std::function<void(const TagWriteProgress&)> send; // any thread
        std::function<void()> finish;                        // this thread, once the write is over
    };
    SavingProgressLink openSavingProgress(std::function<void(const TagWriteProgress&)> deliver);
    [[nodiscard]] static WriteStageText savingStageText(const TagWriteProgress& progress);
    void awaitSavingSkipLookup(const UUID& id, std::function<void()> resume);
    void handSavedFileToPlex(const UUID& id);
    void cancelPlexSendsForQuit();
    // The steps of one batch, each run on this thread.
    void nextSavingFile(const std::shared_ptr<SavingBatch>& batch);
    // The batch's next file that can be written now, its position moved to it;
    // null at the batch's end or once a stop is asked.
    [[nodiscard]] const QueuedFileItem* nextSavingItem(SavingBatch& batch) const;
    void afterCastPhotos(const std::shared_ptr<SavingBatch>& batch, MediaMetadata filled);
    void castPhotosFailed(const std::shared_ptr<SavingBatch>& batch, const JobFailure& failure);
    void savingSkipStep(const std::shared_ptr<SavingBatch>& batch);
    void startSavingWrite(const std::shared_ptr<SavingBatch>& batch);
    // structure: the written file as read back, which replaces the file's own (in place).
    void recordSavingSuccess(const std::shared_ptr<SavingBatch>& batch, const TagExecutionResult& result,
                             SharedMatroskaFile structure);
    void recordSavingFailure(const std::shared_ptr<SavingBatch>& batch, const SavingOutcome& outcome);
    void afterSavingOutcome(const std::shared_ptr<SavingBatch>& batch, bool recorded);
    [[nodiscard]] bool savingStopAsked(const SavingBatch& batch) const;
    void putBackUnwritten(const SavingBatch& batch);
    // What the progress of one file's write is measured against, as it was when the write started.
    struct SavingScale {
        double baseShare = 0;
        double doneWeight = 0;
        double weight = 1;
        double totalWeight = 1;
    };
    void showSavingProgress(const UUID& id, const SavingScale& scale, const TagWriteProgress& report);
    void endSavingBatch(const std::shared_ptr<SavingBatch>& batch);
    // batchStateChanged for a change of the batch's progress or texts: at once
    // when the last notice is older than the interval, else once at its end for
    // every change meanwhile. A notice made at once for any other reason covers it.
    void noteBatchChanged();
    void tellBatchChanged();
    [[nodiscard]] bool batchNoticeWaiting() const noexcept;
    std::chrono::milliseconds noticeInterval_{16};
    IntervalLimiter batchNotices_{noticeInterval_};
    QTimer* batchNoticeTimer_ = nullptr;
    void buildPreviewNow(const UUID& id);
    void startPreviewBuild(const UUID& id);
    // A build ended, with a preview or without: the next one asked for meanwhile starts.
    void previewBuildEnded(const UUID& id);
    std::shared_ptr<SavingServices> savingServices_;
    std::shared_ptr<SavingBatch> savingBatch_;
    // The batch's first step, on a turn of its own.
    MainThreadSlices* batchStart_ = nullptr;
    bool isStoppingForQuit_ = false;
    std::int64_t savedSidecarsRevision_ = 0;
    std::set<UUID> previewsBuilding_;
    std::set<UUID> previewsWanted_;

    void updateMetadataAt(std::size_t index, std::optional<MetadataFieldKey> key,
                          const std::function<void(MediaMetadata&)>& change);
    [[nodiscard]] std::optional<std::size_t> editingIndexOf(const UUID& id) const;
    // The queue indexes of the file and of the episodes sharesSeries finds for it.
    [[nodiscard]] std::vector<std::size_t> seriesPeers(std::size_t index) const;


    std::unique_ptr<QSettings> store_;
    std::unique_ptr<TessarySettings> settings_;
    std::optional<std::string> chapterImportProblem_;
    SettingsTab settingsSelectedTab_ = SettingsTab::writing;
    std::unique_ptr<FileQueue> queue_;
    // The queue's files, changed in place by the model's operations, each change
    // then told through queue_ (FileQueue::changed); never grown or shrunk here.
    QueuedFiles& items_;
    std::vector<FinishedTagRecord> finished_;
    std::optional<UUID> selectedID_;
    bool isWritingBatch_ = false;
    bool isStoppingBatch_ = false;
    bool isLookingUp_ = false;
    double batchProgress_ = 0;
    std::string batchStatusText_;
    std::string batchDetailText_;
    std::vector<RecoveryNotice> recoveredNotices_;
    std::optional<std::string> dropNotice_;
    std::optional<LookupBannerProblem> lookupProblem_;
    std::function<void()> openSettingsAction_;
    std::map<std::string, std::string> plexTokenDrafts_;
    std::map<UUID, TagWritePreview> previews_;
    std::size_t plexSendPendingCount_ = 0;
    std::int64_t plexSendInFlightCount_ = 0;
    std::size_t plexWindowSendCount_ = 0;
    std::optional<std::string> batchCurrentFileName_;
    std::int64_t batchWaitingCount_ = 0;
    BatchTally batchTally_;
    std::shared_ptr<KeyStore> keyStore_;
    std::optional<TMDBKey> builtInKey_;
    bool hasStoredPersonalKey_ = false;
    std::string personalKeyDraft_;
    KeyTestResult keyTestResult_ = KeyTestResult::idle();
    std::uint64_t cacheSizeBytes_ = 0;
    std::map<std::string, ArtworkAsset> chosenActorPhotos_;
    std::optional<bool> ownKeyValidity_;
    // The start-up read of the stored key, once begun, and whether its answer
    // (or a later write) has been taken.
    struct StoredKeyRead;
    std::shared_ptr<StoredKeyRead> storedKeyRead_;
    bool storedKeyKnown_ = false;
    bool startupWorkPending_ = true;
    std::unique_ptr<FileIntake> intake_;

    std::filesystem::path journalDirectory_;
    std::shared_ptr<const VolumeRoot> volumes_;
    std::shared_ptr<HTTPTransport> transport_;
    std::unique_ptr<TMDBCache> cache_;
    std::unique_ptr<TMDBRateLimiter> rateLimiter_;
    std::unique_ptr<TMDBClient> tmdbClient_;
    std::unique_ptr<TMDBMatcher> tmdbMatcher_;
    std::unique_ptr<SkipMarkerLookup> skipMarkerLookup_;
    std::unique_ptr<TaggingService> taggingService_;
    std::unique_ptr<MountWatcher> mountWatcher_;
    // Settings window: the keyring requests of the personal key, oldest first.
    struct KeyringRequest;
    std::deque<std::shared_ptr<KeyringRequest>> keyringRequests_;
    void queueKeyringRequest(std::shared_ptr<KeyringRequest> request);
    void runKeyringRequest();
    void chooseClientKey(const std::optional<TMDBKey>& personal);
    std::shared_ptr<WorkPool> computing_;
    std::shared_ptr<WorkPool> waiting_;
    std::unique_ptr<SerialQueue> castPhotos_;
    // What the main thread lets go of the workers' making is freed on the computing lane.
    std::optional<ReleaseLane> releases_;
    // Last: its destructor stops its jobs and waits for the running ones before the services go.
    std::unique_ptr<BackgroundWork> work_;
};

} // namespace tessary
