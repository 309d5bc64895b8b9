#include "model/SharedMatroskaFile.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace tessary {
namespace {

// Where parsed files are freed off the main thread: a pool of our own, so that
// Qt's global pool, which splits the window's large fills among its threads and
// waits for them, never has a free to finish first. It finishes its tasks
// before the program ends.
QThreadPool& releasePool() {
    static QThreadPool pool;
    static const bool limited = (pool.setMaxThreadCount(1), true);
    (void)limited;
    return pool;
}

} // namespace

void releaseOffMainThread(std::function<void()> release) {
    releasePool().start(std::move(release));
}

std::shared_ptr<const MatroskaFile> SharedMatroskaFile::share(MatroskaFile file) {
    const auto release = [](const MatroskaFile* parsed) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread()) {
            delete parsed;
            return;
        }
        releasePool().start([parsed] { delete parsed; });
    };
    return {new MatroskaFile(std::move(file)), release};
}

} // namespace tessary
