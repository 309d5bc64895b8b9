// Adding dropped or opened files to the queue and reading them, one at a time.
#include "model/TessaryModel.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Model/MKVFileDiscovery.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileIdentity.hpp"
#include "model/ChapterList.hpp"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <stop_token>
#include <system_error>
#include <type_traits>
#include <unordered_set>

namespace tessary {

namespace {

struct Discovery {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    // The first guess of each file found, in the same order.
    std::vector<MediaMetadata> guesses;
    std::size_t files = 0; // in found, each file once however many paths reach it
    bool singleIsFolder = false;
    LeftOutItems leftOut;
};

struct NodeHash {
    std::size_t operator()(const FileIdentity::FileNode& node) const noexcept {
        return std::hash<std::uint64_t>{}(node.inode ^ (node.device * 0x9E3779B97F4A7C15ULL));
    }
};
using NodeSet = std::unordered_set<FileIdentity::FileNode, NodeHash>;

// Makes a value where it is to be kept (by emplace), with nothing moved.
template <class Make> struct MadeInPlace {
    Make make;
    operator std::invoke_result_t<Make&>() { return make(); } // NOLINT(google-explicit-constructor)
};
template <class Make> MadeInPlace(Make) -> MadeInPlace<Make>;

std::string lexicalLastName(const std::filesystem::path& url) {
    return std::filesystem::path(FileIdentity::lexicalPath(url)).filename().string();
}

// The handed-in items that brought none of the MKV files found (each item once,
// by its lexical path), by why. found: the discovery's result.
LeftOutItems leftOutOf(const std::vector<std::filesystem::path>& urls,
                       const std::vector<MKVFileDiscovery::FoundMKVFile>& found) {
    namespace fs = std::filesystem;
    std::vector<std::string_view> foundPaths;
    foundPaths.reserve(found.size());
    for (const auto& file : found) foundPaths.push_back(file.lexicalPath);
    std::ranges::sort(foundPaths);
    LeftOutItems leftOut;
    std::unordered_set<std::string> seen;
    for (const auto& url : urls) {
        std::string lexical = FileIdentity::lexicalPath(url);
        if (!seen.insert(lexical).second) continue;
        std::error_code error;
        const fs::file_status status = fs::status(url, error);
        std::string name = fs::path(lexical).filename().string();
        if (status.type() == fs::file_type::not_found) {
            leftOut.missing.push_back(std::move(name));
        } else if (!error && fs::is_directory(status)) {
            // Found files inside the folder sort right after its path and a "/".
            const std::string prefix = lexical.ends_with('/') ? lexical : lexical + '/';
            const auto first = std::ranges::lower_bound(foundPaths, std::string_view(prefix));
            if (first == foundPaths.end() || !first->starts_with(prefix)) {
                leftOut.foldersWithoutMKVs.push_back(std::move(name));
            }
        } else if (!std::ranges::binary_search(foundPaths, std::string_view(lexical))) {
            leftOut.otherFiles.push_back(std::move(name));
        }
    }
    return leftOut;
}

// Why a drop added nothing.
std::string nothingAddedSentence(const std::vector<std::filesystem::path>& dropped, std::size_t foundMKVs,
                                 bool singleIsFolder, const LeftOutItems& leftOut) {
    if (foundMKVs == 0) {
        if (dropped.size() != 1) {
            return "Nothing was added: Tessary works with MKV files, and there were none in what you dropped.";
        }
        const std::string name = lexicalLastName(dropped.front());
        // Not there at all: no word on what kind of file it is.
        if (!leftOut.missing.empty()) {
            return "Tessary couldn't find \u201C" + name + "\u201D.";
        }
        if (singleIsFolder) {
            return "There are no MKV files in \u201C" + name + "\u201D.";
        }
        return "\u201C" + name + "\u201D isn't an MKV file. Tessary works with MKV files only.";
    }
    if (foundMKVs == 1) {
        return "That file is already in the list.";
    }
    return "Those " + std::to_string(foundMKVs) + " files are already in the list.";
}

} // namespace

// One file's read, made on a worker.
struct TessaryModel::ReadOutcome {
    // The structure, shared, with its chapter list made by the worker
    // (withChapterList); absent when the read failed.
    SharedMatroskaFile file;
    std::string failureDetails; // when the read failed
    // The cause the window tells, when the failure has one a user can act on.
    std::optional<std::string> failureReason;
    // With file: the first guess with the file's tags laid over it, and what the tags supplied.
    MediaMetadata metadata;
    PlexNameParser::SavedFileMetadata saved;
};

// The files of one drop, read in order by one worker. The worker reads only the
// ids and urls, fixed before it starts, takes the guesses, and reads gone and
// pending under the lock; the rest belongs to the main thread.
struct TessaryModel::ReadRun {
    std::vector<UUID> ids;
    std::vector<std::filesystem::path> urls;
    // A copy of each file's first guess, which only the read replaces in the
    // queue: the worker lays the file's tags over it, since they may hold
    // pictures, read from the file and decoded.
    std::vector<MediaMetadata> guesses;
    std::vector<std::size_t> places; // where each file was queued
    std::mutex mutex;
    std::set<UUID> gone; // files of the drop that left the queue before their turn
    // Read, not yet applied; each outcome stays where the worker made it.
    std::vector<std::pair<std::size_t, std::unique_ptr<ReadOutcome>>> pending;
    QTimer* applyTimer = nullptr; // main thread only
    bool allRead = false;         // main thread only: the worker has ended
    bool applying = false;        // main thread only: a slice is under way
    std::size_t queueSize = 0;
    QMetaObject::Connection watch;
    // What each file's own tags supplied, handed to the automatic lookup.
    std::map<UUID, PlexNameParser::SavedFileMetadata> saved;
};

// One drop's discovery while it runs (main thread only, but for stop). A clear
// stops it, and its files never arrive; the files removed meanwhile are left
// out of what it found, by path and by node.
struct TessaryModel::DropWalk {
    std::stop_source stop;
    std::set<std::string> removedPaths;
    std::set<FileIdentity::FileNode> removedNodes;

    [[nodiscard]] bool leavesOut(const MKVFileDiscovery::FoundMKVFile& file) const {
        return removedPaths.contains(file.lexicalPath) || (file.node && removedNodes.contains(*file.node));
    }
};

// The files of one drop not queued yet, queued in order, a slice at a time.
struct TessaryModel::Intake {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    std::vector<MediaMetadata> guesses; // each file's first guess, when guessed
    bool guessed = false;
    std::vector<std::size_t> toQueue; // the files of found not queued before, in order
    std::size_t next = 0;             // the first of toQueue not queued yet
    std::optional<LocalFolderCache> folders;
    std::shared_ptr<ReadRun> run;
    std::function<void()> queued; // once every file is queued
};

TessaryModel::ReadOutcome TessaryModel::readFile(const std::filesystem::path& url, std::uint64_t decodedMemoryBound) {
    ReadOutcome outcome;
    try {
        outcome.file = withChapterList(MatroskaParser::parse(url, ClusterScan::automatic, {}, decodedMemoryBound));
    } catch (const MatroskaError& error) {
        outcome.failureDetails = error.technicalDetails();
        // Nothing is wrong with such a file: the window says what is too large.
        if (error.kind() == MatroskaError::Kind::metadataTooLarge) outcome.failureReason = error.reason();
    } catch (const std::exception& error) {
        outcome.failureDetails = describe(error).sentence;
    }
    return outcome;
}

void TessaryModel::addURLs(const std::vector<std::filesystem::path>& urls, std::function<void()> appended) {
    if (urls.empty()) {
        if (appended) appended();
        return;
    }
    auto walk = walks_.emplace_back(std::make_shared<DropWalk>());
    work_->run(
        [urls, stop = walk->stop](std::stop_token jobStop) mutable {
            // The model's end stops the walk too.
            const std::stop_callback ending(jobStop, [&stop] { stop.request_stop(); });
            Discovery discovery;
            std::error_code error;
            discovery.singleIsFolder = urls.size() == 1 && std::filesystem::is_directory(urls.front(), error);
            discovery.found = MKVFileDiscovery::discoverMKVFilesWithLexicalPaths(urls, {}, stop.get_token());
            discovery.leftOut = leftOutOf(urls, discovery.found);
            NodeSet nodes;
            for (const auto& file : discovery.found) {
                if (!file.node || nodes.insert(*file.node).second) ++discovery.files;
            }
            // The guesses read every folder's names: thousands of files would hold
            // the main thread for a good part of a second. A file already queued
            // wastes its guess.
            LocalFolderCache folders(std::make_shared<LocalFileAccessGateway>());
            discovery.guesses.reserve(discovery.found.size());
            for (const auto& file : discovery.found) {
                if (stop.stop_requested()) break;
                discovery.guesses.push_back(PlexNameParser::parse(file.url, &folders));
            }
            return discovery;
        },
        [this, urls, walk, appended = std::move(appended)](Discovery discovery) {
            std::erase(walks_, walk);
            if (walk->stop.stop_requested()) {
                if (appended) appended();
                return;
            }
            // Files removed while the walk ran do not come back with it.
            auto& found = discovery.found;
            std::size_t kept = found.size();
            if (!walk->removedPaths.empty()) {
                kept = 0;
                for (std::size_t index = 0; index < found.size(); ++index) {
                    if (walk->leavesOut(found[index])) continue;
                    if (kept != index) {
                        found[kept] = std::move(found[index]);
                        discovery.guesses[kept] = std::move(discovery.guesses[index]);
                    }
                    ++kept;
                }
            }
            const bool removedMeanwhile = kept < found.size();
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(kept), found.end());
            discovery.guesses.erase(discovery.guesses.begin() + static_cast<std::ptrdiff_t>(kept),
                                    discovery.guesses.end());
            // appended runs after the notice, also when the files are all queued at once.
            auto noticeSet = std::make_shared<bool>(false);
            auto queuedEarly = std::make_shared<bool>(false);
            const std::size_t added = queueFoundMKVs(
                std::move(discovery.found), std::move(discovery.guesses), [appended, noticeSet, queuedEarly] {
                    if (!*noticeSet) {
                        *queuedEarly = true;
                    } else if (appended) {
                        appended();
                    }
                });
            // Files removed meanwhile are not "already in the list".
            setDropNotice(added < 1 && !removedMeanwhile
                              ? std::optional(nothingAddedSentence(urls, discovery.files, discovery.singleIsFolder,
                                                                   discovery.leftOut))
                              : leftOutNotice(discovery.leftOut));
            *noticeSet = true;
            if ((added < 1 || *queuedEarly) && appended) appended();
        });
}

std::size_t TessaryModel::addDiscoveredMKVs(std::vector<std::filesystem::path> urls) {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    found.reserve(urls.size());
    for (auto& url : urls) {
        std::string lexicalPath = FileIdentity::lexicalPath(url);
        found.push_back({.url = std::move(url), .lexicalPath = std::move(lexicalPath), .node = std::nullopt});
    }
    const std::size_t queued = queueFoundMKVs(std::move(found));
    // Its callers read the queue on return: this drop (with any before it) is queued at once.
    while (!intakes_.empty()) queueIntakeSlice();
    return queued;
}

std::size_t TessaryModel::queueFoundMKVs(std::vector<MKVFileDiscovery::FoundMKVFile> found,
                                         std::vector<MediaMetadata> guesses, std::function<void()> queued) {
    if (found.empty()) {
        return 0;
    }
    auto intake = std::make_shared<Intake>();
    // Views into queuedPaths and the files of the drops still being queued, which
    // stay as they are while this runs.
    std::vector<std::string> queuedPaths;
    queuedPaths.reserve(items_.size());
    std::unordered_set<std::string_view> known;
    known.reserve(items_.size() + found.size());
    // A file reached by another path (a link, a bind mount) is known by its node.
    NodeSet knownNodes;
    for (const auto& item : items_) {
        known.insert(queuedPaths.emplace_back(FileIdentity::lexicalPath(item.url)));
        if (item.node) knownNodes.insert(*item.node);
    }
    for (const auto& earlier : intakes_) {
        for (std::size_t next = earlier->next; next < earlier->toQueue.size(); ++next) {
            const auto& file = earlier->found[earlier->toQueue[next]];
            known.insert(file.lexicalPath);
            if (file.node) knownNodes.insert(*file.node);
        }
    }
    for (std::size_t index = 0; index < found.size(); ++index) {
        const bool newPath = known.insert(found[index].lexicalPath).second;
        const bool newNode = !found[index].node || knownNodes.insert(*found[index].node).second;
        if (newPath && newNode) intake->toQueue.push_back(index);
    }
    if (intake->toQueue.empty()) {
        // Nothing new: the selection still comes back to the first file.
        if (!selectedID_ || std::ranges::find(items_, *selectedID_, &QueuedFileItem::id) == items_.end()) {
            setSelectedID(items_.empty() ? std::nullopt : std::optional(items_.front().id));
        }
        return 0;
    }
    const std::size_t count = intake->toQueue.size();
    intake->guessed = guesses.size() == found.size();
    intake->found = std::move(found);
    intake->guesses = std::move(guesses);
    intake->queued = std::move(queued);
    intake->run = std::make_shared<ReadRun>();
    intake->run->ids.reserve(count);
    intake->run->urls.reserve(count);
    intake->run->places.reserve(count);
    intake->run->guesses.reserve(count);
    items_.reserve(items_.size() + count);
    intakes_.push_back(intake);
    // Drops join the queue one after another. The first slice now: a small drop,
    // with none before it still being queued, is queued when this returns.
    if (intakes_.size() == 1) queueIntakeSlice();
    return count;
}

// A drop's files join the queue a slice of the main thread at a time, as its
// reads are applied: thousands of files made at once would hold the event loop.
// Each slice reaches the queue as one insertion of its files. Once the last
// file is queued, its files are read and the next drop waiting is queued.
void TessaryModel::queueIntakeSlice() {
    if (intakes_.empty()) return;
    const std::shared_ptr<Intake> intake = intakes_.front();
    const auto sliceEnd =
        std::chrono::steady_clock::now() + (items_.empty() ? intakePace_.firstSlice : intakePace_.slice);
    ReadRun& run = *intake->run;
    std::vector<QueuedFileItem> slice;
    while (intake->next < intake->toQueue.size()) {
        const std::size_t index = intake->toQueue[intake->next++];
        auto& file = intake->found[index];
        const std::filesystem::path& url = file.url;
        run.places.push_back(items_.size() + slice.size());
        QueuedFileItem& item = slice.emplace_back(MadeInPlace{[&] {
            if (intake->guessed) return QueuedFileItem::added(url, std::move(intake->guesses[index]));
            // Each folder's names are read once for the whole drop.
            if (!intake->folders) intake->folders.emplace(std::make_shared<LocalFileAccessGateway>());
            return QueuedFileItem::added(url, PlexNameParser::parse(url, &*intake->folders));
        }});
        item.node = file.node;
        run.ids.push_back(item.id);
        run.urls.push_back(std::move(file.url));
        run.guesses.push_back(item.originalMetadata);
        if (std::chrono::steady_clock::now() >= sliceEnd) break;
    }
    const bool more = intake->next < intake->toQueue.size();
    if (!more) intakes_.erase(intakes_.begin());
    queue_->append(std::move(slice));
    const bool selectionValid =
        selectedID_ && std::ranges::find(items_, *selectedID_, &QueuedFileItem::id) != items_.end();
    if (!selectionValid) {
        setSelectedID(items_.empty() ? std::nullopt : std::optional(items_.front().id));
    }
    if (more || !intakes_.empty()) {
        intakeTimer_->start();
    }
    if (more) return;
    readFiles(intake->run);
    if (intake->queued) intake->queued();
}

// Each drop still being queued ends at its next slice with nothing more to queue;
// what it queued already is read as usual, unless it has left the queue. Each
// drop still being found ends, and brings nothing.
void TessaryModel::leaveOutUnqueuedDrops() {
    for (const auto& intake : intakes_) intake->toQueue.resize(intake->next);
    for (const auto& walk : walks_) walk->stop.request_stop();
}

// The drops queued already cannot bring the file back: it was known when they
// were queued. Only those still being found can.
void TessaryModel::leaveOutOfRunningWalks(const QueuedFileItem& removed) {
    if (walks_.empty()) return;
    std::string path = FileIdentity::lexicalPath(removed.url);
    for (const auto& walk : walks_) {
        walk->removedPaths.insert(path);
        if (removed.node) walk->removedNodes.insert(*removed.node);
    }
}

// Strictly one file at a time, on one worker for the whole drop: a thread per
// file costs more than reading a small file. The main thread takes the results
// read meanwhile on a beat of its own, while the next files are being read: a
// wake-up per result would cost more than reading a small file too.
void TessaryModel::readFiles(const std::shared_ptr<ReadRun>& run) {
    run->queueSize = items_.size();
    // Files of the drop removed while the rest were being queued are not read either.
    bool removed = false;
    for (std::size_t i = 0; i < run->ids.size() && !removed; ++i) {
        removed = run->places[i] >= items_.size() || items_[run->places[i]].id != run->ids[i];
    }
    if (removed) {
        std::set<UUID> queued;
        for (const auto& item : items_) queued.insert(item.id);
        for (const auto& id : run->ids) {
            if (!queued.contains(id)) run->gone.insert(id);
        }
    }
    // A file removed before its turn is not read; only a removal shrinks the queue.
    run->watch = connect(this, &TessaryModel::itemsChanged, this, [this, run] {
        if (items_.size() < run->queueSize) {
            std::set<UUID> queued;
            for (const auto& item : items_) queued.insert(item.id);
            const std::lock_guard lock(run->mutex);
            for (const auto& id : run->ids) {
                if (!queued.contains(id)) run->gone.insert(id);
            }
        }
        run->queueSize = items_.size();
    });
    ++applyingReadRuns_;
    run->applyTimer = new QTimer(this);
    connect(run->applyTimer, &QTimer::timeout, this, [this, run] { applyReads(run); });
    run->applyTimer->start(intakePace_.readBeat);
    work_->run(
        [this, run](std::stop_token stop) {
            for (std::size_t index = 0; index < run->ids.size() && !stop.stop_requested(); ++index) {
                const UUID id = run->ids[index];
                {
                    const std::lock_guard lock(run->mutex);
                    if (run->gone.contains(id)) continue;
                }
                // Made in place on the heap, so that handing it over moves nothing.
                std::unique_ptr<ReadOutcome> outcome(new ReadOutcome(readFile(run->urls[index], decodedMemoryBound_)));
                if (outcome->file) {
                    try {
                        outcome->metadata = std::move(run->guesses[index]);
                        outcome->saved = PlexNameParser::overlaySavedInPlace(outcome->metadata, *outcome->file);
                    } catch (const std::exception& error) {
                        outcome->file.reset();
                        outcome->failureDetails = describe(error).sentence;
                    }
                }
                const std::lock_guard lock(run->mutex);
                run->pending.emplace_back(index, std::move(outcome));
            }
            return true;
        },
        // Runs on the main thread once the last file is read: the slices go on
        // until the worker's last result is applied.
        [this, run](bool) {
            run->allRead = true;
            applyReads(run);
        });
}

// The results read meanwhile, one slice of the main thread at a time: every file
// applied changes the queue, which the windows show again, so a backlog applied
// at once would hold the event loop, and with it a quit or a termination signal,
// for as long as it takes. A slice that leaves results asks for the next one on
// the loop's next turn. A slice's files reach the queue as one change, told as
// their rows, so the views show it once and re-apply those rows alone.
void TessaryModel::applyReads(const std::shared_ptr<ReadRun>& run) {
    // A window that turns the event loop while it shows a change (a modal
    // dialog) starts no slice inside this one; this one goes on afterwards.
    if (run->applying) {
        run->applyTimer->setInterval(intakePace_.readBeat);
        return;
    }
    std::vector<std::pair<std::size_t, std::unique_ptr<ReadOutcome>>> results;
    {
        const std::lock_guard lock(run->mutex);
        results.swap(run->pending);
    }
    const auto sliceEnd = std::chrono::steady_clock::now() + intakePace_.slice;
    std::size_t taken = 0;
    std::vector<std::size_t> changed;
    run->applying = true;
    while (taken < results.size()) {
        auto& [index, outcome] = results[taken++];
        if (applyRead(*run, index, *outcome)) {
            changed.push_back(*queue_->rowOf(run->ids[index]));
        }
        if (std::chrono::steady_clock::now() >= sliceEnd) {
            break;
        }
    }
    if (taken < results.size()) {
        const std::lock_guard lock(run->mutex);
        run->pending.insert(run->pending.begin(), std::make_move_iterator(results.begin() + taken),
                            std::make_move_iterator(results.end()));
    }
    if (!changed.empty()) {
        queue_->changed(std::move(changed));
    }
    run->applying = false;
    if (taken < results.size()) {
        run->applyTimer->setInterval(std::chrono::milliseconds::zero());
        return;
    }
    if (!run->allRead) {
        run->applyTimer->setInterval(intakePace_.readBeat);
        return;
    }
    // The worker may have ended while a window turned the event loop inside this
    // slice, with results left after the ones it took.
    if (const std::lock_guard lock(run->mutex); !run->pending.empty()) {
        run->applyTimer->setInterval(std::chrono::milliseconds::zero());
        return;
    }
    // The worker's results are all applied. The timer may be the caller: it goes once control is back in the loop.
    run->applyTimer->stop();
    run->applyTimer->deleteLater();
    run->applyTimer = nullptr;
    disconnect(run->watch);
    finishReading(run);
    --applyingReadRuns_;
}

bool TessaryModel::applyRead(ReadRun& run, std::size_t index, ReadOutcome& outcome) {
    const UUID& id = run.ids[index];
    // The file is found again by id; where it was queued is the first place to look.
    const std::size_t place = run.places[index];
    const bool inPlace = place < items_.size() && items_[place].id == id;
    const auto found = inPlace ? items_.begin() + static_cast<std::ptrdiff_t>(place)
                               : std::ranges::find(items_, id, &QueuedFileItem::id);
    if (found == items_.end()) {
        return false;
    }
    QueuedFileItem& item = *found;
    const auto fail = [&](std::string details, const std::optional<std::string>& reason) {
        item.status = QueuedFileStatus::failed;
        item.errorTitle = "Couldn't read this file";
        item.errorMessage =
            reason.value_or("Tessary could not read this MKV file.") + " Your file has not been changed.";
        item.errorTechnicalDetails = std::move(details);
        item.fileWasRestored = false;
    };
    if (!outcome.file) {
        fail(std::move(outcome.failureDetails), outcome.failureReason);
        return true;
    }
    // The tags went over the guess from the names, which only this read replaces.
    item.originalMetadata = std::move(outcome.metadata);
    item.parsedMKV = std::move(outcome.file);
    item.recountChapters();
    item.metadata = item.originalMetadata;
    if (!outcome.saved.isEmpty()) {
        run.saved[id] = std::move(outcome.saved);
    }
    item.status = QueuedFileStatus::ready;
    if (const auto* extra = item.metadata.kind.asExtra()) {
        item.matchStatus = MatchStatus::extra(ExtraMatchInfo{
            .parentTitle = extra->parentRef ? std::optional(extra->parentRef->title) : std::nullopt,
            .parentYear = extra->parentRef ? extra->parentRef->year : std::nullopt,
            .parentTMDBID = std::nullopt,
            .category = extra->category,
        });
    }
    return true;
}

// After the last file: one automatic lookup of the drop, not held as the
// toolbar's run, so a later toolbar lookup does not stop it.
void TessaryModel::finishReading(const std::shared_ptr<ReadRun>& run) {
    if (settings_->lookupOnAdd() && canLookUp()) {
        performLookup(run->ids, false, true, std::move(run->saved));
    }
}

} // namespace tessary
