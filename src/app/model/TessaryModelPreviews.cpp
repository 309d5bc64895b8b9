// The write preview of each shown file, rebuilt one build at a time per file.
#include "model/TessaryModel.hpp"
#include "model/SharedMatroskaFile.hpp"

#include <QTimer>

#include <utility>

namespace tessary {

struct TessaryModel::PreviewRefresh::Pause {
    bool cancelled = false;
    bool over = false;
};

void TessaryModel::PreviewRefresh::cancel() {
    if (pause_) {
        pause_->cancelled = true;
    }
}

bool TessaryModel::PreviewRefresh::isPausing() const { return pause_ && !pause_->over && !pause_->cancelled; }

TessaryModel::PreviewKey TessaryModel::previewKey(const QueuedFileItem& item) const {
    PreviewKey key{
        .id = item.id,
        .metadata = item.metadata,
        .chapterImport = item.chapterImport,
        .chapterNameEdits = item.chapterNameEdits,
        .url = item.url,
        .status = item.status,
        .fileSize = std::nullopt,
        .tagCount = std::nullopt,
        .attachmentCount = std::nullopt,
        .options = settings_->writeOptions(),
        .savedSidecars = savedSidecarsRevision_,
    };
    if (item.parsedMKV) {
        key.fileSize = item.parsedMKV->fileSize;
        key.tagCount = static_cast<std::int64_t>(item.parsedMKV->tags.size());
        key.attachmentCount = static_cast<std::int64_t>(item.parsedMKV->attachments.size());
    }
    return key;
}

const TagWritePreview* TessaryModel::shownPreview(const QueuedFileItem& item) const {
    const auto found = previews_.find(item.id);
    return found == previews_.end() ? nullptr : &found->second;
}

TessaryModel::PreviewRefresh TessaryModel::refreshPreview(const UUID& id, std::optional<std::chrono::milliseconds> after) {
    PreviewRefresh refresh;
    if (!after) {
        buildPreviewNow(id);
        return refresh;
    }
    auto pause = std::make_shared<PreviewRefresh::Pause>();
    refresh.pause_ = pause;
    QTimer::singleShot(*after, Qt::PreciseTimer, this, [this, id, pause] {
        pause->over = true;
        if (!pause->cancelled) {
            buildPreviewNow(id);
        }
    });
    return refresh;
}

void TessaryModel::buildPreviewNow(const UUID& id) {
    if (queue_->find(id) == nullptr) {
        return;
    }
    if (previewsBuilding_.contains(id)) {
        previewsWanted_.insert(id);
        return;
    }
    previewsBuilding_.insert(id);
    previewsWanted_.erase(id);
    startPreviewBuild(id);
}

void TessaryModel::startPreviewBuild(const UUID& id) {
    const QueuedFileItem* found = queue_->find(id);
    if (found == nullptr) {
        previewsBuilding_.erase(id);
        return;
    }
    MediaMetadata metadata = found->metadata;
    metadata.skipSegments = found->skipSegments;
    metadata.chapterImport = found->chapterImport;
    metadata.chapterNameEdits =
        found->chapterNameEdits.empty() ? std::nullopt : std::optional(found->chapterNameEdits);
    work_->run(
        *computing_, {},
        [services = savingServices_, metadata = std::move(metadata), existing = found->parsedMKV, url = found->url,
         options = settings_->writeOptions()](std::stop_token) {
            return services->buildPreview(metadata, existing ? &*existing : nullptr, url, options);
        },
        [this, id](TagWritePreview preview) {
            if (queue_->find(id) == nullptr) {
                previewsBuilding_.erase(id);
                return;
            }
            // Stored even when the file changed meanwhile: the request that change
            // made builds again right after.
            // The preview it replaces was made on a worker too: freed here, a
            // preview of thousands of chapters went back to that worker's heap,
            // which then gave its pages back to the system on this thread.
            freeOffMainThread(std::exchange(previews_[id], std::move(preview)));
            emit previewsChanged();
            previewBuildEnded(id);
        },
        // The file keeps the preview it had; a change asked for meanwhile builds again.
        [this, id](const JobFailure& failure) {
            jobFailed(failure);
            previewBuildEnded(id);
        });
}

void TessaryModel::previewBuildEnded(const UUID& id) {
    if (previewsWanted_.erase(id) > 0) {
        startPreviewBuild(id);
    } else {
        previewsBuilding_.erase(id);
    }
}

} // namespace tessary
