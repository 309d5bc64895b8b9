#include "widgets/shell/SingleInstance.hpp"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace tessary {
namespace {

constexpr char header[] = "TESSARY-OPEN 1\n";
// A client that sends nothing more for this long is dropped.
constexpr int readTimeoutMs = 5000;

} // namespace

namespace SingleInstance {

QString defaultName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return folder + QStringLiteral("/tessary-%1.socket").arg(getuid());
}

QByteArray encode(const std::vector<std::filesystem::path>& paths) {
    QByteArray message(header);
    for (const auto& path : paths) {
        message.append(path.native().data(), static_cast<qsizetype>(path.native().size()));
        message.append('\0');
    }
    return message;
}

std::optional<std::vector<std::filesystem::path>> decode(const QByteArray& message) {
    if (!message.startsWith(header) || static_cast<std::size_t>(message.size()) > maxMessageBytes) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    qsizetype start = static_cast<qsizetype>(sizeof(header) - 1);
    while (start < message.size()) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0) {
            return std::nullopt; // cut short
        }
        const std::string path(message.constData() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
        if (path.empty() || path.front() != '/' || path.size() > maxPathBytes) {
            continue;
        }
        if (paths.size() == maxPaths) {
            return std::nullopt;
        }
        paths.emplace_back(path);
    }
    return paths;
}

bool forward(const QString& name, const std::vector<std::filesystem::path>& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(encode(paths));
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0) {
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

} // namespace SingleInstance

SingleInstanceServer::SingleInstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::accept);
}

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::listen(const QString& name) {
    // Someone answering there is a running instance (listening would take its
    // place, as the socket is made aside and renamed over the name); a socket
    // nobody answers is what a crashed instance left behind.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void SingleInstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        auto* buffer = new QByteArray;
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(readTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (static_cast<std::size_t>(buffer->size()) > SingleInstance::maxMessageBytes) {
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (auto paths = SingleInstance::decode(*buffer)) {
                emit launched(*paths);
            }
            delete buffer;
            socket->deleteLater();
        });
    }
}

} // namespace tessary
