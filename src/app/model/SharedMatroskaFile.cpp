#include "model/SharedMatroskaFile.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace tessary {

std::shared_ptr<const MatroskaFile> SharedMatroskaFile::share(MatroskaFile file) {
    const auto release = [](const MatroskaFile* file) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread()) {
            delete file;
            return;
        }
        // The application's pool finishes its tasks before the application ends.
        QThreadPool::globalInstance()->start([file] { delete file; });
    };
    return {new MatroskaFile(std::move(file)), release};
}

} // namespace tessary
