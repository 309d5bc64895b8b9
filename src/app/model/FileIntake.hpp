#pragma once

#include "model/BackgroundWork.hpp"
#include "model/KnownFiles.hpp"
#include "model/MainThreadSlices.hpp"
#include "model/QueuedFileItem.hpp"

#include "Model/MKVFileDiscovery.hpp"
#include "Model/MediaMetadata.hpp"
#include "Platform/Executor.hpp"
#include "Platform/UUID.hpp"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessary {

class TessaryModel;
struct IntakePace;
struct QueuedFileItem;

// How files join the model's queue: each drop's folders are walked by a job of
// the model's waiting lane (with the first guesses from the names), its new
// files queued in order a slice of the main thread at a time, then read strictly
// one after another, a job of the computing lane each, each job posting the
// next, and each read applied to the queue in slices too. Owned by the model,
// which tells it of every removal and clear. Every job's result (a walk's files,
// a file read, the end of a drop's reads) comes back through one mailbox, taken
// on the main thread through MainThreadSlices. Main thread only.
class FileIntake final : public QObject {
    Q_OBJECT

public:
    using NodesNow = KnownFiles::NodesNow;
    using LookUps = KnownFiles::LookUps;

    FileIntake(TessaryModel& model, const IntakePace& pace, std::uint64_t decodedMemoryBound);
    // Stops its jobs, drops those not started and waits for the running ones;
    // the results not taken yet are dropped.
    ~FileIntake() override;
    FileIntake(const FileIntake&) = delete;
    FileIntake& operator=(const FileIntake&) = delete;

    // TessaryModel::addURLs: returns at once.
    void add(std::vector<std::filesystem::path> urls, std::function<void()> appended);
    // TessaryModel::addDiscoveredMKVs: queued on return.
    std::size_t addNow(std::vector<std::filesystem::path> urls);
    // The file has left the queue: it is not read, and the walks running now leave it out.
    void leaveOut(const QueuedFileItem& removed);
    // The queue was emptied: no file of a drop arrives afterwards, and none queued is read.
    void clear();
    // The drops still walked, queued or applying their reads.
    [[nodiscard]] std::size_t runningCount() const noexcept { return walks_.size() + runs_.size(); }

private:
    struct Discovery;
    struct DropWalk;
    struct Drop;
    struct ReadOutcome;
    struct ReadRun;
    struct Letter;
    struct Mailbox;

    // What the reads applied in one slice changed, told when it ends.
    struct ReadChanges {
        std::vector<std::size_t> rows; // of the files applied
        std::vector<std::shared_ptr<ReadRun>> endedRuns; // whose last read was applied
        // The reads applied, with what they replaced: a worker made most of it, so it is freed off this thread.
        std::vector<std::unique_ptr<ReadOutcome>> spent;
    };

    // Jobs of the lanes.
    [[nodiscard]] static Discovery discover(const std::vector<std::filesystem::path>& urls, std::stop_token stop);
    [[nodiscard]] static ReadOutcome readFile(const std::filesystem::path& url, std::uint64_t decodedMemoryBound,
                                              const Helpers& helpers);
    // Posts the read of the drop's next file from index on that has not left
    // the queue; the job hands it over and posts the read after it. Any thread.
    void readFrom(std::shared_ptr<ReadRun> run, std::size_t index);
    void post(Letter letter); // any thread

    void mailArrived(bool urgent);
    void walked(std::shared_ptr<DropWalk> walk, Discovery discovery);
    void walkFailed(const std::shared_ptr<DropWalk>& walk, const JobFailure& failure);
    // Looks the paths up on a worker, then hands the walk back to walked.
    void lookUpAgain(std::shared_ptr<DropWalk> walk, Discovery discovery, LookUps paths);
    // What the files of a walk are to the queue, by their index in what it found.
    struct Sorted {
        std::vector<std::size_t> toQueue; // neither queued nor being queued, each once, in order
        // Each found where a queued file was replaced under its name since it
        // was queued, with that file's id: the found file is read into its row.
        std::vector<std::pair<std::size_t, UUID>> readAgain;
        // Whether one of those a save found changed by another program in its
        // own node, not replaced.
        bool changedInPlace = false;
        // Found where the queued file being saved was replaced (one file is saved at a time).
        std::optional<std::size_t> replacedWhileSaved;
    };
    // The files of found, not left out, sorted. Complete only when nothing was
    // added to toLookUp: the paths known before to look up again before it can be told.
    [[nodiscard]] Sorted newFiles(const std::vector<MKVFileDiscovery::FoundMKVFile>& found,
                                  const std::vector<bool>& leftOut, const NodesNow& nodesNow,
                                  LookUps& toLookUp) const;
    // The files toQueue names, and room for toReadAgain more, as a drop not queued
    // yet; null when there are none.
    [[nodiscard]] static std::shared_ptr<Drop> newDrop(std::vector<MKVFileDiscovery::FoundMKVFile> found,
                                                       std::vector<MediaMetadata> guesses,
                                                       std::vector<std::size_t> toQueue, std::size_t toReadAgain = 0);
    // The drop's found file at index, as a new file still to be read, to take
    // the place of the queued file with that id; it is read ahead of the drop's new files.
    [[nodiscard]] QueuedFileItem readAgain(Drop& drop, std::size_t index, const UUID& replaced);
    void queue(const std::shared_ptr<Drop>& drop);
    void startReading(const std::shared_ptr<ReadRun>& run);
    void finishReading(ReadRun& run);
    void selectFirstIfNone();

    // The steps of the two slicings and the ends of their slices.
    SliceStep queueNextFile();
    void queueSliceEnded();
    SliceStep takeLetter();
    void readSliceEnded();

    // The queue changes: a file appended, a read applied, and the signals of a slice.
    void appendFile(Drop& drop);
    void announceAppended();
    void applyRead(ReadRun& run, std::size_t index, ReadOutcome& outcome);
    void announceReads();

    TessaryModel& model_;
    WorkPool& computing_;
    WorkPool& waiting_;
    std::chrono::milliseconds firstSlice_;
    std::chrono::milliseconds slice_;
    std::chrono::milliseconds readBeat_;
    std::uint64_t decodedMemoryBound_;
    std::vector<std::shared_ptr<DropWalk>> walks_; // drops whose walk has not come back
    std::vector<std::shared_ptr<Drop>> drops_;     // drops with files still to queue, in order
    // Each drop's reads, from its first file queued to its last read applied.
    std::vector<std::shared_ptr<ReadRun>> runs_;
    ReadChanges readChanges_;
    MainThreadSlices* queueing_;
    MainThreadSlices* applying_;
    std::unique_ptr<Mailbox> mail_;
    // Last: its destructor waits for the running jobs before the mailbox goes.
    BackgroundWork work_;
};

} // namespace tessary
