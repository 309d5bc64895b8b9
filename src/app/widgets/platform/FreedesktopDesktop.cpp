/*
 * Shows files in the desktop's file manager and opens addresses through Qt's desktop services.
 * Revealing asks the session bus first and falls back to opening the parent folder, either at once
 * when there is no bus or later when the call comes back with an error.
 */
#include "widgets/platform/FreedesktopDesktop.hpp"

#include "presenters/main/DroppedPaths.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace tessary {
namespace {

// From the path's own bytes, so a name that is not UTF-8 is found.
QUrl urlOf(const std::filesystem::path& path) {
    return QUrl::fromEncoded(QByteArray::fromStdString(fileURL(path)));
}

} // namespace

void FreedesktopDesktop::reveal(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(urlOf(folder));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(fileURL(file))} << QString();
    // The call is asynchronous, so the watcher outlives this method. It captures its own copy of
    // the folder and deletes itself once the reply or error is in.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* done) {
        if (done->isError()) {
            QDesktopServices::openUrl(urlOf(folder));
        }
        done->deleteLater();
    });
}

void FreedesktopDesktop::openAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

} // namespace tessary
