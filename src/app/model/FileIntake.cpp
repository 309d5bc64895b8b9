// Adding dropped or opened files to the queue and reading them, one at a time.
#include "model/FileIntake.hpp"

#include "model/ChapterList.hpp"
#include "model/FileQueue.hpp"
#include "model/KnownFiles.hpp"
#include "model/SharedMatroskaFile.hpp"
#include "model/TessaryModel.hpp"

#include "EBML/MatroskaError.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Model/LocalFolderCache.hpp"
#include "Parsing/PlexNameParser.hpp"
#include "Platform/Error.hpp"
#include "Platform/FileIdentity.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

namespace tessary {

namespace {

// A slice tells the rows it changed as it goes, in groups of this many, and not
// only at its end: a view measures each row told (shaping its text when it is near
// wrapping), a cost that varies from row to row too much for an estimate made from
// the slice before, while within a step it counts in the slice's budget.
constexpr std::size_t rowsPerTelling = 16;

using NodeSet = std::unordered_set<FileIdentity::FileNode, FileNodeHash>;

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
// by its spelled path), by why. found: the discovery's result.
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
        // By spelling: two names that differ only in Unicode form may be two items.
        if (!seen.insert(FileIdentity::spelledPath(url)).second) continue;
        std::string lexical = FileIdentity::lexicalPath(url);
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

// What a drop did with queued files it found replaced under their names:
// readAgain names those read again into their rows, whose details edited for
// the old files are gone, anyChanged whether one of them was changed by another
// program rather than replaced; saved, the one being saved, which is left to its save.
std::string replacedSentence(const std::vector<std::string>& readAgain, bool anyChanged,
                             const std::optional<std::string>& saved) {
    std::string text;
    if (readAgain.size() == 1) {
        text = "\u201C" + readAgain.front() +
               (anyChanged ? "\u201D was changed by another program since Tessary read it, so it was read again."
                           : "\u201D was replaced by another file since Tessary read it, so it was read again.") +
               " Changes not saved to the old file were discarded.";
    } else if (readAgain.size() > 1) {
        text = std::to_string(readAgain.size()) +
               (anyChanged ? " files were replaced or changed by other programs since Tessary read them,"
                           : " files were replaced by other files since Tessary read them,") +
               " so they were read again. Changes not saved to the old files were discarded.";
    }
    if (saved) {
        if (!text.empty()) text += ' ';
        text += "\u201C" + *saved +
                "\u201D was replaced by another file since Tessary read it, but it is being saved now. Add it again "
                "once the save has ended.";
    }
    return text;
}

} // namespace

// What one drop's walk found.
struct FileIntake::Discovery {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    // The first guess of each file found, in the same order.
    std::vector<MediaMetadata> guesses;
    std::size_t files = 0; // in found, each file once however many paths reach it
    bool singleIsFolder = false;
    LeftOutItems leftOut;
    // The nodes that paths known before reach now, looked up after the walk
    // where a found file matched them.
    NodesNow nodesNow;
};

// One drop's walk while it runs, until its files are sorted out (main thread
// only, but for stop). A clear stops it, and its files never arrive; the files
// removed meanwhile are left out of what it found, by the rule that tells
// queued files apart (FileIdentity::kinship).
struct FileIntake::DropWalk {
    struct Removed {
        std::filesystem::path url;
        std::string lexicalPath;
        std::optional<FileIdentity::FileNode> node;
    };
    std::vector<std::filesystem::path> urls;
    std::function<void()> appended;
    std::stop_source stop;
    std::vector<Removed> removed;
};

// One file's read, made on a worker.
struct FileIntake::ReadOutcome {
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
// ids and urls, fixed before it starts, takes the guesses, and reads gone under
// the lock; the rest belongs to the main thread.
struct FileIntake::ReadRun {
    std::vector<UUID> ids;
    std::vector<std::filesystem::path> urls;
    // A copy of each file's first guess, which only the read replaces in the
    // queue: the worker lays the file's tags over it, since they may hold
    // pictures, read from the file and decoded.
    std::vector<MediaMetadata> guesses;
    std::mutex mutex;
    std::set<UUID> gone; // files of the drop that left the queue before their turn
    // What each file's own tags supplied, handed to the automatic lookup.
    std::map<UUID, PlexNameParser::SavedFileMetadata> saved;
    // Whether a read of the drop was applied yet; main thread only.
    bool readApplied = false;
};

// The files of one drop not queued yet, queued in order, a slice at a time.
struct FileIntake::Drop {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    std::vector<MediaMetadata> guesses; // each file's first guess; empty: guessed when queued
    std::vector<std::size_t> toQueue;   // the files of found not queued before, in order
    std::size_t next = 0;               // the first of toQueue not queued yet
    std::optional<LocalFolderCache> folders;
    std::shared_ptr<ReadRun> run = std::make_shared<ReadRun>();
    std::function<void()> queued; // once every file is queued

    [[nodiscard]] bool allQueued() const noexcept { return next >= toQueue.size(); }
};

// A worker's result. A walk's files and the end of a drop's reads are taken on
// the next turn; files read wait for the read beat, so that a drop of small files
// is not shown one wake-up of the main thread per file.
struct FileIntake::Letter {
    struct Walked {
        std::shared_ptr<DropWalk> walk;
        Discovery discovery;
    };
    struct FileRead {
        std::shared_ptr<ReadRun> run;
        std::size_t index = 0;
        std::unique_ptr<ReadOutcome> outcome; // made where the worker made it, so that handing it over moves nothing
    };
    struct ReadsEnded {
        std::shared_ptr<ReadRun> run;
    };
    std::variant<Walked, FileRead, ReadsEnded> content;
};

struct FileIntake::Mailbox {
    std::mutex mutex;
    std::vector<Letter> posted; // under the lock
    // A call to take the letters is on its way or they are being taken (under the lock).
    bool callPosted = false;
    std::deque<Letter> taken; // main thread: taken, not handled yet
};

FileIntake::FileIntake(TessaryModel& model, const IntakePace& pace, std::uint64_t decodedMemoryBound)
    : model_(model), computing_(model.computingLane()), waiting_(model.waitingLane()), firstSlice_(pace.firstSlice),
      slice_(pace.slice), readBeat_(pace.readBeat),
      decodedMemoryBound_(decodedMemoryBound),
      queueing_(new MainThreadSlices(pace.slice, {.step = [this] { return queueNextFile(); },
                                                  .sliceEnded = [this] { queueSliceEnded(); }},
                                     this)),
      applying_(new MainThreadSlices(pace.slice, {.step = [this] { return takeLetter(); },
                                                  .sliceEnded = [this] { readSliceEnded(); }},
                                     this)),
      mail_(std::make_unique<Mailbox>()),
      work_(*this, [&model](const JobFailure& failure) { model.jobFailed(failure); }) {}

FileIntake::~FileIntake() = default;

// --- Jobs of the lanes

FileIntake::Discovery FileIntake::discover(const std::vector<std::filesystem::path>& urls, std::stop_token stop) {
    Discovery discovery;
    std::error_code error;
    discovery.singleIsFolder = urls.size() == 1 && std::filesystem::is_directory(urls.front(), error);
    discovery.found = MKVFileDiscovery::discoverMKVFilesWithLexicalPaths(urls, {}, stop);
    discovery.leftOut = leftOutOf(urls, discovery.found);
    NodeSet nodes;
    for (const auto& file : discovery.found) {
        if (!file.node || nodes.insert(*file.node).second) ++discovery.files;
    }
    // The guesses read every folder's names: thousands of files would hold the
    // main thread for a good part of a second. A file already queued wastes its guess.
    LocalFolderCache folders(std::make_shared<LocalFileAccessGateway>());
    discovery.guesses.reserve(discovery.found.size());
    for (const auto& file : discovery.found) {
        if (stop.stop_requested()) break;
        discovery.guesses.push_back(PlexNameParser::parse(file.url, &folders));
    }
    return discovery;
}

FileIntake::ReadOutcome FileIntake::readFile(const std::filesystem::path& url, std::uint64_t decodedMemoryBound,
                                             const Helpers& helpers) {
    ReadOutcome outcome;
    try {
        outcome.file = withChapterList(
            MatroskaParser::parse(url, ClusterScan::automatic, {}, decodedMemoryBound, helpers));
    } catch (const MatroskaError& error) {
        outcome.failureDetails = error.technicalDetails();
        // Nothing is wrong with such a file: the window says what is too large.
        if (error.kind() == MatroskaError::Kind::metadataTooLarge) outcome.failureReason = error.reason();
    } catch (const std::exception& error) {
        outcome.failureDetails = describe(error).sentence;
    }
    return outcome;
}

// Strictly one file at a time, in order: each job reads one and posts the
// next, behind the jobs the computing lane has meanwhile, so that a drop of
// thousands of files does not hold the lane for all of them. No thread is
// started per file: that would cost more than reading a small file.
void FileIntake::readFrom(std::shared_ptr<ReadRun> run, std::size_t index) {
    work_.post(computing_, [this, run = std::move(run), index, bound = decodedMemoryBound_](std::stop_token stop) {
        std::size_t next = index;
        while (next < run->ids.size()) {
            const std::lock_guard lock(run->mutex);
            if (!run->gone.contains(run->ids[next])) break;
            ++next;
        }
        if (next < run->ids.size()) {
            std::unique_ptr<ReadOutcome> outcome;
            try {
                outcome = std::make_unique<ReadOutcome>(readFile(run->urls[next], bound, model_.coreHelpers()));
                if (outcome->file) {
                    try {
                        outcome->metadata = std::move(run->guesses[next]);
                        outcome->saved = PlexNameParser::overlaySavedInPlace(outcome->metadata, *outcome->file);
                    } catch (const std::exception& error) {
                        outcome->file.reset();
                        outcome->failureDetails = describe(error).sentence;
                    }
                }
            } catch (...) {
                // Whatever a read throws fails that file alone: the files after
                // it are still read, and none stays "reading" for ever.
                outcome = std::make_unique<ReadOutcome>();
                outcome->failureDetails = jobFailure(std::current_exception()).sentence;
            }
            post({Letter::FileRead{.run = run, .index = next, .outcome = std::move(outcome)}});
            if (!stop.stop_requested()) readFrom(run, next + 1);
            return;
        }
        if (!stop.stop_requested()) post({Letter::ReadsEnded{.run = run}});
    });
}

void FileIntake::post(Letter letter) {
    const bool urgent = !std::holds_alternative<Letter::FileRead>(letter.content);
    bool call = urgent;
    {
        const std::lock_guard lock(mail_->mutex);
        mail_->posted.push_back(std::move(letter));
        call = call || !mail_->callPosted;
        mail_->callPosted = true;
    }
    // This object outlives its jobs: its destructor waits for the running ones first.
    if (call) QMetaObject::invokeMethod(this, [this, urgent] { mailArrived(urgent); }, Qt::QueuedConnection);
}

// --- Main thread

// Urgent letters are taken on the next turn the thread's slicings give, not in
// this one, which may have held a slice already.
void FileIntake::mailArrived(bool urgent) { applying_->wake(urgent ? std::chrono::milliseconds::zero() : readBeat_); }

void FileIntake::add(std::vector<std::filesystem::path> urls, std::function<void()> appended) {
    if (urls.empty()) {
        if (appended) appended();
        return;
    }
    auto walk = walks_.emplace_back(
        std::make_shared<DropWalk>(DropWalk{.urls = urls, .appended = std::move(appended)}));
    const std::stop_token walkStop = walk->stop.get_token();
    // The job's only result is its letter. A clear or the intake's end stops the walk.
    work_.post(
        waiting_, walkStop,
        [this, urls = std::move(urls), walk](std::stop_token stop) mutable {
            Discovery discovery = discover(urls, stop);
            post({Letter::Walked{.walk = std::move(walk), .discovery = std::move(discovery)}});
        },
        [this, walk](const JobFailure& failure) { walkFailed(walk, failure); });
}

// A walk that threw brings nothing: its drop ends as one stopped would, so that
// nothing counts it as running, and the failure shows as the model's notice (a
// stop shows nothing).
void FileIntake::walkFailed(const std::shared_ptr<DropWalk>& walk, const JobFailure& failure) {
    std::erase(walks_, walk);
    if (const std::function<void()> appended = std::exchange(walk->appended, {})) appended();
    model_.jobFailed(failure);
}

// Sorts out the walk's files: those removed meanwhile, those known already and
// the new ones. Where a found file matched a path known before by node or by
// lexical path alone, that path is looked up again on a worker first, and the
// walk comes back here with what it reaches now.
void FileIntake::walked(std::shared_ptr<DropWalk> walk, Discovery discovery) {
    if (walk->stop.stop_requested()) {
        std::erase(walks_, walk);
        if (walk->appended) walk->appended();
        return;
    }
    const auto& found = discovery.found;
    LookUps toLookUp;
    // Files removed while the walk ran do not come back with it.
    std::vector<bool> leftOut(found.size(), false);
    bool removedMeanwhile = false;
    if (!walk->removed.empty()) {
        KnownFiles removed(walk->removed.size());
        for (const auto& file : walk->removed) {
            removed.add(file.url, file.lexicalPath, file.node, FileIdentity::NodeAge::remembered);
        }
        for (std::size_t index = 0; index < found.size(); ++index) {
            leftOut[index] = removed.standingOf(found[index], discovery.nodesNow, toLookUp).standing ==
                             KnownFiles::Standing::known;
            removedMeanwhile = removedMeanwhile || leftOut[index];
        }
    }
    Sorted sorted = newFiles(found, leftOut, discovery.nodesNow, toLookUp);
    if (!toLookUp.empty()) {
        lookUpAgain(std::move(walk), std::move(discovery), std::move(toLookUp));
        return;
    }
    std::erase(walks_, walk);
    std::function<void()> appended = std::move(walk->appended);
    std::vector<std::string> readAgainNames;
    for (const auto& [index, replaced] : sorted.readAgain) readAgainNames.push_back(lexicalLastName(found[index].url));
    const std::optional<std::string> savedName =
        sorted.replacedWhileSaved ? std::optional(lexicalLastName(found[*sorted.replacedWhileSaved].url)) : std::nullopt;
    std::shared_ptr<Drop> drop = newDrop(std::move(discovery.found), std::move(discovery.guesses),
                                         std::move(sorted.toQueue), sorted.readAgain.size());
    if (drop) {
        // As one change of the queue, whatever the number of rows.
        std::vector<std::pair<UUID, QueuedFileItem>> fresh;
        fresh.reserve(sorted.readAgain.size());
        for (const auto& [index, replaced] : sorted.readAgain) {
            fresh.emplace_back(replaced, readAgain(*drop, index, replaced));
        }
        if (!fresh.empty()) model_.replaceItems(std::move(fresh));
    } else {
        selectFirstIfNone();
    }
    std::optional<std::string> notice;
    if (!readAgainNames.empty() || savedName) {
        notice = replacedSentence(readAgainNames, sorted.changedInPlace, savedName);
        if (const auto leftOutNotice = TessaryModel::leftOutNotice(discovery.leftOut)) *notice += " " + *leftOutNotice;
    } else if (!drop && !removedMeanwhile) {
        // Files removed meanwhile are not "already in the list".
        notice = nothingAddedSentence(walk->urls, discovery.files, discovery.singleIsFolder, discovery.leftOut);
    } else {
        notice = TessaryModel::leftOutNotice(discovery.leftOut);
    }
    model_.setDropNotice(std::move(notice));
    if (!drop) {
        if (appended) appended();
        return;
    }
    drop->queued = std::move(appended);
    queue(drop);
}

void FileIntake::lookUpAgain(std::shared_ptr<DropWalk> walk, Discovery discovery, LookUps paths) {
    // Stats that wait on the disk: the waiting lane's, answered through the mailbox.
    const std::stop_token walkStop = walk->stop.get_token();
    work_.post(
        waiting_, walkStop,
        [this, walk, discovery = std::move(discovery), paths = std::move(paths)](std::stop_token stop) mutable {
            for (const auto& path : paths) {
                if (stop.stop_requested()) break;
                discovery.nodesNow.insert_or_assign(path, FileIdentity::nodeNow(path));
            }
            post({Letter::Walked{.walk = std::move(walk), .discovery = std::move(discovery)}});
        },
        [this, walk](const JobFailure& failure) { walkFailed(walk, failure); });
}

std::size_t FileIntake::addNow(std::vector<std::filesystem::path> urls) {
    std::vector<MKVFileDiscovery::FoundMKVFile> found;
    found.reserve(urls.size());
    for (auto& url : urls) {
        std::string lexicalPath = FileIdentity::lexicalPath(url);
        found.push_back({.url = std::move(url), .lexicalPath = std::move(lexicalPath), .node = std::nullopt});
    }
    // Without nodes, lexical paths alone decide: nothing is looked up, and no
    // queued file counts as replaced.
    LookUps none;
    Sorted sorted = newFiles(found, std::vector<bool>(found.size(), false), {}, none);
    const std::shared_ptr<Drop> drop = newDrop(std::move(found), {}, std::move(sorted.toQueue));
    if (!drop) {
        selectFirstIfNone();
        return 0;
    }
    const std::size_t count = drop->toQueue.size();
    queue(drop);
    // Its callers read the queue on return: this drop (with any before it) is queued at once.
    queueing_->finishNow();
    return count;
}

FileIntake::Sorted FileIntake::newFiles(const std::vector<MKVFileDiscovery::FoundMKVFile>& found,
                                        const std::vector<bool>& leftOut, const NodesNow& nodesNow,
                                        LookUps& toLookUp) const {
    if (found.empty()) return {};
    std::size_t expected = found.size();
    for (const auto& earlier : drops_) expected += earlier->toQueue.size() - earlier->next;
    // The queued files through the queue's own index: a drop costs its files, not the queue.
    KnownFiles known(expected, model_.queue_.get());
    for (const auto& earlier : drops_) {
        for (std::size_t next = earlier->next; next < earlier->toQueue.size(); ++next) {
            const auto& file = earlier->found[earlier->toQueue[next]];
            known.add(file.url, file.lexicalPath, file.node, FileIdentity::NodeAge::remembered);
        }
    }
    Sorted sorted;
    for (std::size_t index = 0; index < found.size(); ++index) {
        if (leftOut[index]) continue;
        const auto [standing, replaced] = known.standingOf(found[index], nodesNow, toLookUp);
        switch (standing) {
        // One waiting for a look-up is not queued: the walk comes back once it is done.
        case KnownFiles::Standing::known:
        case KnownFiles::Standing::lookUpFirst: continue;
        case KnownFiles::Standing::unknown: sorted.toQueue.push_back(index); break;
        case KnownFiles::Standing::replaced:
            if (replaced->status == QueuedFileStatus::writing) {
                // Read under its save, the file would be read while it may be written.
                sorted.replacedWhileSaved = index;
                break;
            }
            sorted.readAgain.emplace_back(index, replaced->id);
            sorted.changedInPlace = sorted.changedInPlace ||
                                    (replaced->notAsRead && (!replaced->node || !found[index].node ||
                                                             *replaced->node == *found[index].node));
            break;
        }
        // Read by this walk: a file of the drop reached again by another of its paths is the same file.
        known.add(found[index].url, found[index].lexicalPath, found[index].node, FileIdentity::NodeAge::current);
    }
    return sorted;
}

std::shared_ptr<FileIntake::Drop> FileIntake::newDrop(std::vector<MKVFileDiscovery::FoundMKVFile> found,
                                                      std::vector<MediaMetadata> guesses,
                                                      std::vector<std::size_t> toQueue, std::size_t toReadAgain) {
    if (toQueue.empty() && toReadAgain == 0) return nullptr;
    const std::size_t count = toQueue.size() + toReadAgain;
    auto drop = std::make_shared<Drop>();
    drop->toQueue = std::move(toQueue);
    drop->found = std::move(found);
    drop->guesses = std::move(guesses);
    drop->run->ids.reserve(count);
    drop->run->urls.reserve(count);
    drop->run->guesses.reserve(count);
    return drop;
}

// Drops join the queue one after another. The first slice comes on the next
// turn of the thread's slicings, never in this one: called from a step of the
// slice that took the walk, it would add its budget to that slice's.
void FileIntake::queue(const std::shared_ptr<Drop>& drop) {
    drops_.push_back(drop);
    runs_.push_back(drop->run);
    if (!queueing_->isActive()) queueing_->wakeWithBudget(model_.items().empty() ? firstSlice_ : slice_);
}

// A drop's files join the queue a slice of the main thread at a time:
// thousands of files made at once would hold the event loop. A drop's last file
// ends its slice, so that its reads start once the views have it.
SliceStep FileIntake::queueNextFile() {
    if (drops_.empty()) return SliceStep::finished;
    Drop& drop = *drops_.front();
    if (!drop.allQueued()) appendFile(drop);
    if (model_.queue_->stagedCount() >= rowsPerTelling) announceAppended();
    if (!drop.allQueued()) return SliceStep::next;
    return drops_.size() > 1 ? SliceStep::endSlice : SliceStep::finished;
}

// The rest of the slice's files reach the queue. Once a drop's last file is queued,
// its files are read. Worked out from the drops as they stand, since a view's
// answer to the change may have queued or cleared some.
void FileIntake::queueSliceEnded() {
    announceAppended();
    while (!drops_.empty() && drops_.front()->allQueued()) {
        std::shared_ptr<Drop> drop = drops_.front();
        drops_.erase(drops_.begin());
        startReading(drop->run);
        // Called and gone here: it may hold what only this thread may let go of.
        if (const std::function<void()> queued = std::exchange(drop->queued, {})) queued();
        // What the walk found, its worker's making, as the ended runs are.
        freeOffMainThread(std::move(drop));
    }
}

void FileIntake::startReading(const std::shared_ptr<ReadRun>& run) { readFrom(run, 0); }

// The letters, one a step: each file read applied changes the queue, which the
// windows show again, so a backlog applied at once would hold the event loop,
// and with it a quit or a termination signal, for as long as it takes.
SliceStep FileIntake::takeLetter() {
    auto& taken = mail_->taken;
    if (taken.empty()) {
        const std::lock_guard lock(mail_->mutex);
        std::ranges::move(mail_->posted, std::back_inserter(taken));
        mail_->posted.clear();
        mail_->callPosted = false;
    }
    if (taken.empty()) return SliceStep::finished;
    Letter letter = std::move(taken.front());
    taken.pop_front();
    if (auto* walkedLetter = std::get_if<Letter::Walked>(&letter.content)) {
        walked(std::move(walkedLetter->walk), std::move(walkedLetter->discovery));
        return SliceStep::endSlice;
    }
    if (auto* ended = std::get_if<Letter::ReadsEnded>(&letter.content)) {
        // After the run's last read, which came before it.
        readChanges_.endedRuns.push_back(std::move(ended->run));
        return SliceStep::endSlice;
    }
    auto& read = std::get<Letter::FileRead>(letter.content);
    applyRead(*read.run, read.index, *read.outcome);
    readChanges_.spent.push_back(std::move(read.outcome));
    if (readChanges_.rows.size() >= rowsPerTelling) announceReads();
    // A drop's first read ends its slice: the rows it reads first are the ones
    // on screen, whose repaint the slices have not measured yet, and a full
    // slice of them repainted took as long again as the slice.
    if (!std::exchange(read.run->readApplied, true)) return SliceStep::endSlice;
    return SliceStep::next;
}

void FileIntake::readSliceEnded() {
    announceReads();
    if (!readChanges_.spent.empty()) {
        releaseOffMainThread([spent = std::make_shared<std::vector<std::unique_ptr<ReadOutcome>>>(
                                  std::exchange(readChanges_.spent, {}))] { spent->clear(); });
    }
    std::vector<std::shared_ptr<ReadRun>> ended = std::exchange(readChanges_.endedRuns, {});
    if (ended.empty()) return;
    for (const auto& run : ended) {
        std::erase(runs_, run);
        finishReading(*run);
    }
    // A drop's run holds every file's path and guess, a worker's making: thousands of
    // them freed here would take a good part of a turn.
    freeOffMainThread(std::move(ended));
}

// After the last file: one automatic lookup of the drop, not held as the
// toolbar's run, so a later toolbar lookup does not stop it.
void FileIntake::finishReading(ReadRun& run) {
    if (model_.settings().lookupOnAdd() && model_.canLookUp()) {
        model_.performLookup(run.ids, false, true, std::move(run.saved));
    }
}

void FileIntake::selectFirstIfNone() {
    const auto& items = model_.items();
    const auto& selected = model_.selectedID();
    if (!selected || model_.queue().find(*selected) == nullptr) {
        model_.setSelectedID(items.empty() ? std::nullopt : std::optional(items.front().id));
    }
}

// A file removed before its turn is not read. The drops queued already cannot
// bring it back: it was known when they were queued. Only those still being
// found can.
void FileIntake::leaveOut(const QueuedFileItem& removed) {
    for (const auto& run : runs_) {
        const std::lock_guard lock(run->mutex);
        run->gone.insert(removed.id);
    }
    if (walks_.empty()) return;
    const std::string path = FileIdentity::lexicalPath(removed.url);
    for (const auto& walk : walks_) {
        walk->removed.push_back({.url = removed.url, .lexicalPath = path, .node = removed.node});
    }
}

// Each drop still being queued ends at its next slice with nothing more to
// queue, each drop still being found ends and brings nothing, and no file queued
// is read.
void FileIntake::clear() {
    for (const auto& drop : drops_) drop->toQueue.resize(drop->next);
    for (const auto& walk : walks_) walk->stop.request_stop();
    for (const auto& run : runs_) {
        const std::lock_guard lock(run->mutex);
        run->gone.insert(run->ids.begin(), run->ids.end());
    }
}

// --- The queue changes

void FileIntake::appendFile(Drop& drop) {
    const std::size_t index = drop.toQueue[drop.next++];
    auto& file = drop.found[index];
    const std::filesystem::path& url = file.url;
    ReadRun& run = *drop.run;
    // Made in the queue, where it stays; told with the rest of the slice's files when it ends.
    QueuedFileItem& item = model_.queue_->stage(MadeInPlace{[&] {
        if (!drop.guesses.empty()) return QueuedFileItem::added(url, std::move(drop.guesses[index]));
        // Each folder's names are read once for the whole drop.
        if (!drop.folders) drop.folders.emplace(std::make_shared<LocalFileAccessGateway>());
        return QueuedFileItem::added(url, PlexNameParser::parse(url, &*drop.folders));
    }});
    item.node = file.node;
    run.ids.push_back(item.id);
    run.urls.push_back(std::move(file.url));
    run.guesses.push_back(item.originalMetadata);
}

QueuedFileItem FileIntake::readAgain(Drop& drop, std::size_t index, const UUID& replaced) {
    auto& file = drop.found[index];
    QueuedFileItem fresh = QueuedFileItem::added(file.url, std::move(drop.guesses[index]));
    fresh.node = file.node;
    ReadRun& run = *drop.run;
    run.ids.push_back(fresh.id);
    run.urls.push_back(std::move(file.url));
    run.guesses.push_back(fresh.originalMetadata);
    // A read of the old file still to come reads nothing into the new one.
    for (const auto& other : runs_) {
        const std::lock_guard lock(other->mutex);
        other->gone.insert(replaced);
    }
    return fresh;
}

// The files staged since the last telling reach the queue as one insertion.
void FileIntake::announceAppended() {
    if (model_.queue_->tellStaged()) selectFirstIfNone();
}

// Applies one file's read to the queue without signalling; nothing when the file has left it.
void FileIntake::applyRead(ReadRun& run, std::size_t index, ReadOutcome& outcome) {
    const UUID& id = run.ids[index];
    const std::optional<std::size_t> row = model_.queue_->rowOf(id);
    if (!row) {
        return;
    }
    // Changed whichever way the read went: the views work out its row again.
    readChanges_.rows.push_back(*row);
    QueuedFileItem& item = model_.items_[*row];
    if (!outcome.file) {
        item.status = QueuedFileStatus::failed;
        item.errorTitle = "Couldn't read this file";
        item.errorMessage =
            outcome.failureReason.value_or("Tessary could not read this MKV file.") + " Your file has not been changed.";
        item.errorTechnicalDetails = std::move(outcome.failureDetails);
        item.fileWasRestored = false;
        return;
    }
    // The tags went over the guess from the names, which only this read replaces.
    // Swapped: the guess, made by the walk's worker, is freed with the outcome.
    std::swap(item.originalMetadata, outcome.metadata);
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
}

// The files applied since the last telling reach the queue as one change, told as
// their rows, so the views re-apply those rows alone.
void FileIntake::announceReads() {
    if (readChanges_.rows.empty()) return;
    model_.queue_->changed(std::exchange(readChanges_.rows, {}));
}

} // namespace tessary
