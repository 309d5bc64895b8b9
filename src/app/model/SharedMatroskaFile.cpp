#include "model/SharedMatroskaFile.hpp"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace tessary {
namespace {

// The pools releases go to, newest last: one of our own, never Qt's global
// pool, which splits the window's large fills among its threads and waits for
// them.
struct ReleaseLanes {
    std::mutex mutex;
    std::vector<std::pair<const ReleaseLane*, std::weak_ptr<WorkPool>>> pools;
};

ReleaseLanes& releaseLanes() {
    static ReleaseLanes lanes;
    return lanes;
}

} // namespace

ReleaseLane::ReleaseLane(const std::shared_ptr<WorkPool>& pool) {
    auto& lanes = releaseLanes();
    const std::lock_guard lock(lanes.mutex);
    lanes.pools.emplace_back(this, pool);
}

ReleaseLane::~ReleaseLane() {
    auto& lanes = releaseLanes();
    const std::lock_guard lock(lanes.mutex);
    std::erase_if(lanes.pools, [this](const auto& entry) { return entry.first == this; });
}

void releaseOffMainThread(std::move_only_function<void()> release) {
    std::shared_ptr<WorkPool> pool;
    {
        auto& lanes = releaseLanes();
        const std::lock_guard lock(lanes.mutex);
        if (!lanes.pools.empty()) pool = lanes.pools.back().second.lock();
    }
    if (!pool) {
        release();
        return;
    }
    // A closed pool drops the job, and what it holds goes here; so does a pool
    // with no thread that can start none.
    try {
        pool->post([release = std::move(release)](std::stop_token) mutable { release(); });
    } catch (const std::system_error&) {
    }
}

std::shared_ptr<const MatroskaFile> SharedMatroskaFile::share(MatroskaFile file) {
    const auto release = [](const MatroskaFile* parsed) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread()) {
            delete parsed;
            return;
        }
        releaseOffMainThread([held = std::unique_ptr<const MatroskaFile>(parsed)]() mutable { held.reset(); });
    };
    return {new MatroskaFile(std::move(file)), release};
}

} // namespace tessary
