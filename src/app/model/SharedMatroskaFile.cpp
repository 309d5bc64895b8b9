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

bool onMainThread() noexcept {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

std::shared_ptr<const MatroskaFile> SharedMatroskaFile::share(MatroskaFile file) {
    return makeFreedOffMainThread<const MatroskaFile>(std::move(file));
}

} // namespace tessary
