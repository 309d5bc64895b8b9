#pragma once

#include "ModelTestSupport.hpp"

#include "Matroska/MatroskaParser.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "model/SavingServices.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>

// Stand-ins for the saves, previews and cast-photo downloads of the batch write:
// each call can be held at a gate and its result scripted.
namespace tessary::SavingTestSupport {

// Calls pass while it is open; a closed gate holds them until it opens.
class Gate {
public:
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Called by the held call; counts it as waiting until it passes.
    void pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        ++waiting_;
        changed_.wait(lock, [&] { return open_; });
        --waiting_;
    }
    [[nodiscard]] int waiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }
    [[nodiscard]] int entered() const {
        const std::lock_guard lock(mutex_);
        return entered_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
    int entered_ = 0;
};

// A save that returns this result, or throws.
using ScriptedWrite = std::function<TagExecutionResult(const MediaMetadata&, const TagExecutionRequest&)>;

// The real tagging service over a journal folder of its own, unless a write is
// scripted; cast photos are left as they are unless a fill is given.
class ScriptedSavingServices final : public SavingServices {
public:
    explicit ScriptedSavingServices(const std::filesystem::path& journal)
        : real_(journal, std::make_shared<const LocalFileAccessGateway>()) {}

    [[nodiscard]] TagWritePreview buildPreview(const MediaMetadata& metadata, const MatroskaFile* existingMKV,
                                               const std::filesystem::path& video,
                                               const TagWriteOptions& options) const override {
        previewGate.pass();
        {
            const std::lock_guard lock(mutex_);
            previewInputs.push_back({metadata, existingMKV != nullptr});
        }
        return real_.buildPreview(metadata, existingMKV, video, options);
    }
    [[nodiscard]] TagExecutionResult execute(const MediaMetadata& metadata,
                                             const TagExecutionRequest& request) const override {
        ScriptedWrite write;
        {
            const std::lock_guard lock(mutex_);
            written.push_back(metadata);
            if (!writes.empty()) {
                write = std::move(writes.front());
                writes.pop_front();
            }
        }
        writeGate.pass();
        return write ? write(metadata, request) : real_.execute(metadata, request);
    }
    [[nodiscard]] MediaMetadata fillMissingCastPhotos(const MediaMetadata& metadata,
                                                      std::stop_token stop) const override {
        castGate.pass();
        ++castCalls;
        castStopped = stop.stop_requested();
        return castFill ? castFill(metadata) : metadata;
    }

    // The real tagging service, for a script that saves for real under conditions of its own.
    [[nodiscard]] const TaggingService& real() const noexcept { return real_; }

    void script(ScriptedWrite write) {
        const std::lock_guard lock(mutex_);
        writes.push_back(std::move(write));
    }
    [[nodiscard]] std::vector<MediaMetadata> writtenMetadata() const {
        const std::lock_guard lock(mutex_);
        return written;
    }
    [[nodiscard]] std::size_t previewCount() const {
        const std::lock_guard lock(mutex_);
        return previewInputs.size();
    }

    mutable Gate writeGate;
    mutable Gate previewGate;
    mutable Gate castGate;
    std::function<MediaMetadata(const MediaMetadata&)> castFill;
    mutable std::atomic<int> castCalls{0};
    mutable std::atomic<bool> castStopped{false};
    struct PreviewInput {
        MediaMetadata metadata;
        bool hadStructure = false;
    };
    mutable std::vector<PreviewInput> previewInputs;

private:
    TaggingService real_;
    mutable std::mutex mutex_;
    mutable std::deque<ScriptedWrite> writes;
    mutable std::vector<MediaMetadata> written;
};

// Skip-timing lookups held at a gate, each answered with the outcome given.
class HeldSkipLookups final : public SkipLookupRunner {
public:
    explicit HeldSkipLookups(SkipLookupOutcome outcome) : outcome_(std::move(outcome)) {}
    [[nodiscard]] SkipLookupOutcome lookUp(const MediaMetadata&, const MatroskaFile*, bool,
                                           std::chrono::system_clock::time_point, std::stop_token) const override {
        gate.pass();
        return outcome_;
    }
    mutable Gate gate;

private:
    SkipLookupOutcome outcome_;
};

// A save that did not touch the disk: the file in place, this long, these sidecars.
inline ScriptedWrite succeeding(double seconds = 1.0, SidecarWriteReport report = {},
                                std::optional<MatroskaFile> readBack = std::nullopt) {
    return [=](const MediaMetadata&, const TagExecutionRequest& request) {
        return TagExecutionResult{
            .mkvResult = MatroskaWriteResult{.outputURL = request.videoURL,
                                             .durationSeconds = seconds,
                                             .parsedAfterWrite = readBack},
            .sidecarReport = report,
        };
    };
}

template <class Error> ScriptedWrite throwing(Error error) {
    return [=](const MediaMetadata&, const TagExecutionRequest&) -> TagExecutionResult { throw error; };
}

// A parsed structure that weighs this many bytes.
inline MatroskaFile weighing(std::uint64_t bytes) {
    MatroskaFile mkv;
    mkv.fileSize = bytes;
    return mkv;
}

// A ready queued file at the path, with a film's metadata.
inline QueuedFileItem readyFile(const std::filesystem::path& url, std::optional<MatroskaFile> mkv = std::nullopt) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film(std::nullopt, std::nullopt);
    metadata.item.title = url.stem().string();
    QueuedFileItem item = QueuedFileItem::added(url, metadata);
    item.status = QueuedFileStatus::ready;
    item.parsedMKV = std::move(mkv);
    return item;
}

// The file with one cast member whose photo is still to be fetched.
inline QueuedFileItem withCastToFetch(QueuedFileItem item) {
    item.metadata.item.cast = {CastMember{.actor = "A", .thumbURL = "/a.jpg"}};
    return item;
}

// A model over the scratch folder whose saves go through the stand-in.
struct SavingHarness {
    explicit SavingHarness(std::function<void(TessaryModelSetup&)> adjust = {}) {
        TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
        setup.savingServices = services;
        if (adjust) adjust(setup);
        model = std::make_unique<TessaryModel>(setup);
        EXPECT_TRUE(ModelTestSupport::settled(*model));
        // Only what a test turns on: no sidecar pictures, no skip markers.
        model->settings().setWriteSidecarArtwork(false);
        model->settings().setLookUpSkipMarkers(false);
    }
    [[nodiscard]] const QueuedFileItem& item(const UUID& id) const {
        return *std::ranges::find(model->items(), id, &QueuedFileItem::id);
    }
    UUID add(QueuedFileItem file) {
        const UUID id = file.id;
        model->appendItems({std::move(file)});
        return id;
    }
    [[nodiscard]] bool batchEnds() const {
        return ModelTestSupport::waitUntil([&] { return !model->isWritingBatch() && model->runningWorkCount() == 0; });
    }

    testing::ScratchFolder folder;
    std::shared_ptr<ScriptedSavingServices> services =
        std::make_shared<ScriptedSavingServices>(folder / "scripted-journal");
    std::unique_ptr<TessaryModel> model;
};

} // namespace tessary::SavingTestSupport
