#include "model/SharedMatroskaFile.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace tessary {

std::shared_ptr<const MatroskaFile> SharedMatroskaFile::share(MatroskaFile file) {
    const auto release = [](const MatroskaFile* parsed) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread()) {
            delete parsed;
            return;
        }
        // The application's pool finishes its tasks before the application ends.
        QThreadPool::globalInstance()->start([parsed] { delete parsed; });
    };
    return {new MatroskaFile(std::move(file)), release};
}

} // namespace tessary
