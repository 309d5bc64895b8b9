// Adding dropped or opened files to the queue and reading them, one at a time.
#include "model/TessaryModel.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Model/MKVFileDiscovery.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/FileIdentity.hpp"

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace tessary {

namespace {

struct Discovery {
    std::vector<std::filesystem::path> found;
    bool singleIsFolder = false;
};

std::string lastComponent(const std::filesystem::path& url) {
    return std::filesystem::path(FileIdentity::lexicalPath(url)).filename().string();
}

// Why a drop added nothing.
std::string nothingAddedSentence(const std::vector<std::filesystem::path>& dropped, std::size_t foundMKVs,
                                 bool singleIsFolder) {
    if (foundMKVs == 0) {
        if (dropped.size() != 1) {
            return "Nothing was added: Tessary works with MKV files, and there were none in what you dropped.";
        }
        const std::string name = lastComponent(dropped.front());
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

// One file's read, made on a worker.
struct ReadOutcome {
    std::optional<MatroskaFile> file;
    MediaMetadata metadata;
    PlexNameParser::SavedFileMetadata saved;
    std::string failureDetails; // when file is absent
};

ReadOutcome readFile(const std::filesystem::path& url, LocalFolderCache* folders) {
    ReadOutcome outcome;
    try {
        auto file = MatroskaParser::parse(url, ClusterScan::automatic);
        auto [metadata, saved] = PlexNameParser::parseWithSaved(url, file, folders);
        outcome.metadata = std::move(metadata);
        outcome.saved = std::move(saved);
        outcome.file = std::move(file);
    } catch (const MatroskaError& error) {
        outcome.failureDetails = error.technicalDetails();
    } catch (const std::exception& error) {
        outcome.failureDetails = describe(error).sentence;
    }
    return outcome;
}

} // namespace

// The files of one drop being read, in order, with the drop's folder cache.
struct TessaryModel::ReadRun {
    std::vector<UUID> ids;
    std::size_t next = 0;
    std::shared_ptr<LocalFolderCache> folders;
    // What each file's own tags supplied, handed to the automatic lookup.
    std::map<UUID, PlexNameParser::SavedFileMetadata> saved;
};

void TessaryModel::addURLs(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) {
        return;
    }
    work_->run(
        [urls](std::stop_token) {
            Discovery discovery;
            std::error_code error;
            discovery.singleIsFolder = urls.size() == 1 && std::filesystem::is_directory(urls.front(), error);
            discovery.found = MKVFileDiscovery::discoverMKVFiles(urls);
            return discovery;
        },
        [this, urls](const Discovery& discovery) {
            const std::size_t added = addDiscoveredMKVs(discovery.found);
            setDropNotice(added < 1 ? std::optional(nothingAddedSentence(urls, discovery.found.size(),
                                                                         discovery.singleIsFolder))
                                    : std::nullopt);
        });
}

std::size_t TessaryModel::addDiscoveredMKVs(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) {
        return 0;
    }
    std::unordered_set<std::string> queued;
    for (const auto& item : items_) {
        queued.insert(FileIdentity::lexicalPath(item.url));
    }
    auto run = std::make_shared<ReadRun>();
    run->folders = std::make_shared<LocalFolderCache>(std::make_shared<LocalFileAccessGateway>());
    for (const auto& url : urls) {
        if (!queued.insert(FileIdentity::lexicalPath(url)).second) {
            continue;
        }
        auto item = QueuedFileItem::added(url, PlexNameParser::parse(url, run->folders.get()));
        run->ids.push_back(item.id);
        modifyItems([&](std::vector<QueuedFileItem>& items) { items.push_back(std::move(item)); });
    }
    const bool selectionValid =
        selectedID_ && std::ranges::find(items_, *selectedID_, &QueuedFileItem::id) != items_.end();
    if (!selectionValid) {
        setSelectedID(items_.empty() ? std::nullopt : std::optional(items_.front().id));
    }
    const std::size_t added = run->ids.size();
    readNextFile(run);
    return added;
}

// Strictly one file at a time: the next read starts when this one's result is in.
void TessaryModel::readNextFile(const std::shared_ptr<ReadRun>& run) {
    while (run->next < run->ids.size()) {
        const UUID id = run->ids[run->next++];
        const auto found = std::ranges::find(items_, id, &QueuedFileItem::id);
        if (found == items_.end()) {
            continue;
        }
        work_->run([url = found->url, folders = run->folders](std::stop_token) { return readFile(url, folders.get()); },
                   [this, run, id](ReadOutcome outcome) {
                       modifyItem(id, [&](QueuedFileItem& item) {
                           if (!outcome.file) {
                               item.status = QueuedFileStatus::failed;
                               item.errorTitle = "Couldn't read this file";
                               item.errorMessage =
                                   "Tessary could not read this MKV file. Your file has not been changed.";
                               item.errorTechnicalDetails = outcome.failureDetails;
                               item.fileWasRestored = false;
                               return;
                           }
                           item.parsedMKV = std::move(outcome.file);
                           item.metadata = outcome.metadata;
                           item.originalMetadata = std::move(outcome.metadata);
                           item.status = QueuedFileStatus::ready;
                           if (!outcome.saved.isEmpty()) {
                               run->saved[id] = outcome.saved;
                           }
                           if (const auto* extra = item.metadata.kind.asExtra()) {
                               item.matchStatus = MatchStatus::extra(ExtraMatchInfo{
                                   .parentTitle = extra->parentRef ? std::optional(extra->parentRef->title)
                                                                   : std::nullopt,
                                   .parentYear = extra->parentRef ? extra->parentRef->year : std::nullopt,
                                   .parentTMDBID = std::nullopt,
                                   .category = extra->category,
                               });
                           }
                       });
                       readNextFile(run);
                   });
        return;
    }
    finishReading(run);
}

// After the last file: one automatic lookup of the drop, not held as the
// toolbar's run, so a later toolbar lookup does not stop it.
void TessaryModel::finishReading(const std::shared_ptr<ReadRun>& run) {
    if (settings_->lookupOnAdd() && canLookUp()) {
        performLookup(run->ids, false, true, std::move(run->saved));
    }
}

} // namespace tessary
