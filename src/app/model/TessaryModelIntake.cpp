// Adding dropped or opened files to the queue and reading them, one at a time.
#include "model/TessaryModel.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Model/MKVFileDiscovery.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileIdentity.hpp"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_set>

namespace tessary {

namespace {

struct Discovery {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    bool singleIsFolder = false;
};

// Makes a value where it is to be kept (by emplace), with nothing moved.
template <class Make> struct MadeInPlace {
    Make make;
    operator std::invoke_result_t<Make&>() { return make(); } // NOLINT(google-explicit-constructor)
};
template <class Make> MadeInPlace(Make) -> MadeInPlace<Make>;

std::string lexicalLastName(const std::filesystem::path& url) {
    return std::filesystem::path(FileIdentity::lexicalPath(url)).filename().string();
}

// Why a drop added nothing.
std::string nothingAddedSentence(const std::vector<std::filesystem::path>& dropped, std::size_t foundMKVs,
                                 bool singleIsFolder) {
    if (foundMKVs == 0) {
        if (dropped.size() != 1) {
            return "Nothing was added: Tessary works with MKV files, and there were none in what you dropped.";
        }
        const std::string name = lexicalLastName(dropped.front());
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
    std::optional<MatroskaFile> file;
    std::string failureDetails; // when file is absent
};

// The files of one drop, read in order by one worker. The worker reads only the
// ids and urls, fixed before it starts, and gone and pending under the lock; the
// rest belongs to the main thread. The first guesses stay in the queue only: the
// file's tags are laid over its guess there, when its read is applied.
struct TessaryModel::ReadRun {
    std::vector<UUID> ids;
    std::vector<std::filesystem::path> urls;
    std::vector<std::size_t> places; // where each file was queued
    std::mutex mutex;
    std::set<UUID> gone; // files of the drop that left the queue before their turn
    // Read, not yet applied; each outcome stays where the worker made it.
    std::vector<std::pair<std::size_t, std::unique_ptr<ReadOutcome>>> pending;
    QTimer* applyTimer = nullptr; // main thread only
    std::size_t queueSize = 0;
    QMetaObject::Connection watch;
    // What each file's own tags supplied, handed to the automatic lookup.
    std::map<UUID, PlexNameParser::SavedFileMetadata> saved;
};

TessaryModel::ReadOutcome TessaryModel::readFile(const std::filesystem::path& url) {
    ReadOutcome outcome;
    try {
        outcome.file.emplace(MadeInPlace{[&] { return MatroskaParser::parse(url, ClusterScan::automatic); }});
    } catch (const MatroskaError& error) {
        outcome.failureDetails = error.technicalDetails();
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
    work_->run(
        [urls](std::stop_token) {
            Discovery discovery;
            std::error_code error;
            discovery.singleIsFolder = urls.size() == 1 && std::filesystem::is_directory(urls.front(), error);
            discovery.found = MKVFileDiscovery::discoverMKVFilesWithLexicalPaths(urls);
            return discovery;
        },
        [this, urls, appended = std::move(appended)](Discovery discovery) {
            const std::size_t found = discovery.found.size();
            const std::size_t added = queueFoundMKVs(std::move(discovery.found));
            setDropNotice(added < 1 ? std::optional(nothingAddedSentence(urls, found, discovery.singleIsFolder))
                                    : std::nullopt);
            if (appended) appended();
        });
}

std::size_t TessaryModel::addDiscoveredMKVs(std::vector<std::filesystem::path> urls) {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    found.reserve(urls.size());
    for (auto& url : urls) {
        std::string lexicalPath = FileIdentity::lexicalPath(url);
        found.push_back({.url = std::move(url), .lexicalPath = std::move(lexicalPath)});
    }
    return queueFoundMKVs(std::move(found));
}

std::size_t TessaryModel::queueFoundMKVs(std::vector<MKVFileDiscovery::FoundMKVFile> found) {
    if (found.empty()) {
        return 0;
    }
    // Views into queuedPaths and found, which stay as they are until the files are queued.
    std::vector<std::string> queuedPaths;
    queuedPaths.reserve(items_.size());
    std::unordered_set<std::string_view> queued;
    queued.reserve(items_.size() + found.size());
    for (const auto& item : items_) {
        queued.insert(queuedPaths.emplace_back(FileIdentity::lexicalPath(item.url)));
    }
    auto run = std::make_shared<ReadRun>();
    // Each folder's names are read once for the whole drop.
    LocalFolderCache folders(std::make_shared<LocalFileAccessGateway>());
    items_.reserve(items_.size() + found.size());
    run->ids.reserve(found.size());
    run->urls.reserve(found.size());
    run->places.reserve(found.size());
    for (auto& file : found) {
        if (!queued.insert(file.lexicalPath).second) {
            continue;
        }
        const std::filesystem::path& url = file.url;
        run->places.push_back(items_.size());
        const QueuedFileItem& item = items_.emplace_back(MadeInPlace{
            [&] { return QueuedFileItem::added(url, PlexNameParser::parse(url, &folders)); }});
        run->ids.push_back(item.id);
        run->urls.push_back(std::move(file.url));
    }
    // The whole drop appears at once: one change, not one per file.
    if (!run->ids.empty()) {
        emit itemsChanged();
    }
    const bool selectionValid =
        selectedID_ && std::ranges::find(items_, *selectedID_, &QueuedFileItem::id) != items_.end();
    if (!selectionValid) {
        setSelectedID(items_.empty() ? std::nullopt : std::optional(items_.front().id));
    }
    readFiles(run);
    return run->ids.size();
}

// Strictly one file at a time, on one worker for the whole drop: a thread per
// file costs more than reading a small file. The main thread takes the results
// read meanwhile on a beat of its own, while the next files are being read: a
// wake-up per result would cost more than reading a small file too.
void TessaryModel::readFiles(const std::shared_ptr<ReadRun>& run) {
    run->queueSize = items_.size();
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
    // A frame's time: results still show as they come, to the eye.
    constexpr std::chrono::milliseconds resultBeat{16};
    run->applyTimer = new QTimer(this);
    connect(run->applyTimer, &QTimer::timeout, this, [this, run] { applyReads(*run); });
    run->applyTimer->start(resultBeat);
    work_->run(
        [this, run](std::stop_token stop) {
            for (std::size_t index = 0; index < run->ids.size() && !stop.stop_requested(); ++index) {
                const UUID id = run->ids[index];
                {
                    const std::lock_guard lock(run->mutex);
                    if (run->gone.contains(id)) continue;
                }
                // Made in place on the heap, so that handing it over moves nothing.
                std::unique_ptr<ReadOutcome> outcome(new ReadOutcome(readFile(run->urls[index])));
                const std::lock_guard lock(run->mutex);
                run->pending.emplace_back(index, std::move(outcome));
            }
            return true;
        },
        // Runs on the main thread once the last file is read: whatever the beat has not taken yet.
        [this, run](bool) {
            delete run->applyTimer;
            run->applyTimer = nullptr;
            applyReads(*run);
            disconnect(run->watch);
            finishReading(run);
        });
}

// Every result of the beat in one change of the queue: the views apply it once,
// however many files the worker read meanwhile. One file alone is named, so the
// window can re-apply its row only.
void TessaryModel::applyReads(ReadRun& run) {
    std::vector<std::pair<std::size_t, std::unique_ptr<ReadOutcome>>> results;
    {
        const std::lock_guard lock(run.mutex);
        results.swap(run.pending);
    }
    std::optional<UUID> only;
    std::size_t applied = 0;
    for (auto& [index, outcome] : results) {
        if (applyRead(run, index, *outcome)) {
            only = run.ids[index];
            ++applied;
        }
    }
    if (applied == 0) {
        return;
    }
    if (applied == 1) {
        emit itemChanged(*only);
    }
    emit itemsChanged();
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
    const auto fail = [&](std::string details) {
        item.status = QueuedFileStatus::failed;
        item.errorTitle = "Couldn't read this file";
        item.errorMessage = "Tessary could not read this MKV file. Your file has not been changed.";
        item.errorTechnicalDetails = std::move(details);
        item.fileWasRestored = false;
    };
    if (!outcome.file) {
        fail(std::move(outcome.failureDetails));
        return true;
    }
    // The tags go over the guess from the names, which only this read replaces.
    try {
        auto saved = PlexNameParser::overlaySavedInPlace(item.originalMetadata, *outcome.file);
        item.parsedMKV = std::move(outcome.file);
        item.metadata = item.originalMetadata;
        if (!saved.isEmpty()) {
            run.saved[id] = std::move(saved);
        }
    } catch (const std::exception& error) {
        fail(describe(error).sentence);
        return true;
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
